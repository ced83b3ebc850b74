// Drawing a container tree: transforms, colour, skip rules and restored GL state, read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "painter.h"
#include "qzContainer.h"
#include "qzGLTest.h"
#include "qzstackmemory.h"

namespace {

using qzgltest::RGBA;
using qzgltest::windowPixel;

// Pixels are compared as 8-bit RGBA through near.
const RGBA kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

class RenderTest : public qzGLTest {
protected:
    // The window size is set before the base SetUp runs.
    void SetUp() override {
        width = 200;
        height = 150;
        qzGLTest::SetUp();
    }
    void place(qzContainer& c, float x, float y, float w, float h) {
        c.setPosition(x, y);
        c.setSize(ofVec2f(w, h));
    }
    static std::array<GLfloat, 16> matrix(GLenum query) {
        std::array<GLfloat, 16> m{};
        glGetFloatv(query, m.data());
        return m;
    }
    static std::array<GLfloat, 4> colour() {
        std::array<GLfloat, 4> c{};
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    }
    static GLint mode() {
        GLint m = 0;
        glGetIntegerv(GL_MATRIX_MODE, &m);
        return m;
    }
};

TEST_F(RenderTest, DrawsChildrenWithTheirTransformsAndRestoresState) {
    qzContainer root;
    Painter a(1, 0, 0), b(0, 1, 0), c(0, 0, 1);
    root.setSize(ofVec2f(200, 150));
    place(a, 10, 10, 40, 30);
    place(b, 5, 5, 10, 10);
    place(c, 100, 50, 20, 20);
    root.addChild(&a);
    a.addChild(&b);
    root.addChild(&c);

    glMatrixMode(GL_MODELVIEW);
    glTranslatef(2, 3, 0); // the tree is drawn in whatever coordinates are current
    const auto modelView = matrix(GL_MODELVIEW_MATRIX);
    const auto projection = matrix(GL_PROJECTION_MATRIX);
    glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
    // The children draw in the translated coordinates set above.
    root.render();

    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelView);
    EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(mode(), GL_MODELVIEW);
    EXPECT_EQ(colour(), (std::array<GLfloat, 4>{0.2f, 0.3f, 0.4f, 0.5f}));
    for (Painter* p : {&a, &b, &c}) {
        EXPECT_EQ(p->updates, 1);
        // Each child draws in white even though the caller's current colour is (0.2, 0.3, 0.4,
        // 0.5).
        EXPECT_EQ(p->colourAtDraw, (std::array<GLfloat, 4>{1, 1, 1, 1}));
    }
    EXPECT_EQ(a.modelViewAtDraw[12], 12); // (2, 3) + (10, 10)
    EXPECT_EQ(a.modelViewAtDraw[13], 13);
    EXPECT_EQ(b.modelViewAtDraw[12], 17); // + (5, 5)
    // The offset is (2, 3) + (100, 50) = (102, 53).
    EXPECT_EQ(c.modelViewAtDraw[12], 102);
    EXPECT_EQ(c.modelViewAtDraw[13], 53);

    // a covers window (12..52, 13..43) and b covers (17..27, 18..28), so (14, 15) is in a only.
    EXPECT_TRUE(qzgltest::near(windowPixel(14, 15), kRed));   // a, beside b
    EXPECT_TRUE(qzgltest::near(windowPixel(20, 20), kGreen)); // b over a
    EXPECT_TRUE(qzgltest::near(windowPixel(110, 60), kBlue));
    EXPECT_TRUE(qzgltest::near(windowPixel(11, 12), kBlack)); // outside a, which starts at (12, 13)
    // (60, 60) lies right of a, which ends at 52, and left of c, which starts at 102.
    EXPECT_TRUE(qzgltest::near(windowPixel(60, 60), kBlack));
    EXPECT_NO_GL_ERROR();
    a.removeAll();
    root.removeAll();
}

TEST_F(RenderTest, SkipsHiddenAndEmptyChildrenWithTheirSubtrees) {
    struct Case {
        const char* name;
        float w, h;
        bool visible;
        bool drawn;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"shown", 10, 10, true, true},
        {"zero width", 0, 10, true, false},
        {"zero height", 10, 0, true, false},
        {"hidden", 10, 10, false, false},
        {"NaN width counts as non-zero", nan, 10, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        qzContainer root;
        Painter child(1, 0, 0), grandchild(0, 1, 0);
        place(child, 0, 0, k.w, k.h);
        place(grandchild, 0, 0, 5, 5);
        child.setVisible(k.visible);
        root.addChild(&child);
        child.addChild(&grandchild);
        root.render();
        // A skipped child gets neither update nor draw, and its subtree is not drawn either.
        EXPECT_EQ(child.updates, k.drawn ? 1 : 0);
        EXPECT_EQ(child.draws, k.drawn ? 1 : 0);
        EXPECT_EQ(grandchild.draws, k.drawn ? 1 : 0);
        child.removeAll();
        root.removeAll();
    }
}

TEST_F(RenderTest, ReadsTheListAgainAtEveryStep) {
    qzContainer root;
    Painter first(1, 0, 0), second(0, 1, 0), late(0, 0, 1);
    for (Painter* p : {&first, &second, &late})
        place(*p, 0, 0, 4, 4);
    root.addChild(&first);
    root.addChild(&second);
    // During the first child's update, the list becomes first, late. The second child is never
    // reached, and `late` is drawn.
    first.onUpdate = [&] {
        root.removeChild(&second);
        root.addChild(&late);
    };
    root.render();
    EXPECT_EQ(first.draws, 1);
    EXPECT_EQ(second.updates, 0);
    EXPECT_EQ(late.draws, 1);
    root.removeAll();
}

TEST_F(RenderTest, ExceptionFromDrawPassesOutWithStateRestored) {
    qzContainer root;
    Painter child(1, 0, 0);
    place(child, 30, 40, 10, 10);
    root.addChild(&child);
    // The draw leaves the matrix mode at GL_TEXTURE before throwing, so the restored GL_MODELVIEW
    // shows render restoring it.
    child.onDraw = [] {
        glMatrixMode(GL_TEXTURE);
        throw std::runtime_error("broken draw");
    };
    const auto modelView = matrix(GL_MODELVIEW_MATRIX);
    glColor4f(0, 0, 1, 1);
    EXPECT_THROW(root.render(), std::runtime_error);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelView);
    EXPECT_EQ(mode(), GL_MODELVIEW);
    EXPECT_EQ(colour(), (std::array<GLfloat, 4>{0, 0, 1, 1}));
    // Exactly one owner remains registered with qzStackMemory after the exception passes out.
    EXPECT_EQ(qzStackMemory::instance().owner_count(), 1u);
    root.removeAll();
}

} // namespace
