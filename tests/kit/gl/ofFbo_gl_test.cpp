/*
 * Exercises ofFbo in a live GL context under the qzGLTest fixture. It covers allocation from
 * Settings or from a size and format, refusal of empty or over-budget sizes, and the ofFrameMemory
 * account that allocation, reallocation, moves and destruction must keep. It also checks that
 * begin and end hand back the GL state they found, nested or not. Target snapshots bindings,
 * viewport and matrices so a test can compare the state before and after with one ==. Tests that
 * narrow the budget set kBudgetBytes back before they finish.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "ofFbo.h"
#include "ofGraphics.h"
#include "qzGLTest.h"

using qzgltest::fboPixel;
using qzgltest::near;
using qzgltest::RGBA;

namespace {

// The GL state an fbo's begin/end must hand back.
struct Target {
    // Draw and read bindings are kept apart, so an end that restores only one of them fails the
    // comparison; matrixMode catches an end that leaves a different mode selected.
    GLint drawBinding = 0, readBinding = 0, matrixMode = 0;
    std::array<GLint, 4> viewport{};
    // Compared with exact float equality, so end must put the matrices back exactly, not rebuild
    // something close.
    std::array<GLfloat, 16> projection{}, modelview{};

    static Target current() {
        Target t;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &t.drawBinding);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &t.readBinding);
        glGetIntegerv(GL_MATRIX_MODE, &t.matrixMode);
        glGetIntegerv(GL_VIEWPORT, t.viewport.data());
        glGetFloatv(GL_PROJECTION_MATRIX, t.projection.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, t.modelview.data());
        return t;
    }
    // All six fields must match; wrapped in EXPECT_TRUE, a failure says only that they differ, not
    // which one.
    bool operator==(const Target& o) const {
        return drawBinding == o.drawBinding && readBinding == o.readBinding && matrixMode == o.matrixMode &&
               viewport == o.viewport && projection == o.projection && modelview == o.modelview;
    }
};

} // namespace

class ofFboTest : public qzGLTest {};

TEST_F(ofFboTest, SettingsDefaultToTheKitsRectangleTarget) {
    ofFbo::Settings s;
    // Default Settings pick the rectangle target, no multisampling and no depth buffer.
    EXPECT_EQ(s.textureTarget, static_cast<GLenum>(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(s.numSamples, 0);
    EXPECT_FALSE(s.useDepth);
    ofFbo fbo;
    EXPECT_FALSE(fbo.isAllocated());
    s.width = 30;
    s.height = 20;
    s.internalformat = GL_RGB8;
    // maxFilter is checked below as the texture's magFilter.
    s.minFilter = s.maxFilter = GL_NEAREST;
    fbo.allocate(s);
    ASSERT_TRUE(fbo.isAllocated());
    EXPECT_EQ(fbo.getTexture().getWidth(), 30);
    EXPECT_EQ(fbo.getTexture().getTextureData().textureTarget, static_cast<GLenum>(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(fbo.getTexture().getTextureData().magFilter, GL_NEAREST);
    // RGB8 has no alpha channel, so GL reads alpha back as 255; opaque black is what a zero clear
    // gives here.
    EXPECT_TRUE(near(fboPixel(fbo, 0, 0), RGBA{0, 0, 0, 255})) << "cleared on allocation";
    // destroy releases the colour texture as well, so getTexture() also reports unallocated.
    fbo.destroy();
    EXPECT_FALSE(fbo.isAllocated());
    EXPECT_FALSE(fbo.getTexture().isAllocated());
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofFboTest, AnEmptySizeIsLoggedAndLeavesItUnallocated) {
    ofFbo fbo;
    testing::internal::CaptureStderr();
    // A zero width with a non-zero height still counts as empty: one stderr line, and no buffer.
    fbo.allocate(0, 384, GL_RGB8);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fbo.isAllocated());
    // With nothing allocated, begin and end must change no binding, viewport or matrix.
    Target before = Target::current();
    fbo.begin(); // nothing to draw into: nothing changes
    EXPECT_TRUE(Target::current() == before);
    fbo.end();
    EXPECT_TRUE(Target::current() == before);
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofFboTest, BuffersBeyondTheFrameMemoryBudgetAreRefusedAndGiveBackWhatTheyHeld) {
    ofFrameMemory& budget = ofFrameMemory::process();
    const std::uint64_t before = budget.used();
    // A budget room for two 64x64 RGBA8 buffers beside what the process holds already.
    budget.setBudget(before + 2 * 64 * 64 * 4);
    // Each 64 x 64 RGBA8 buffer costs 64 * 64 * 4 = 16384 bytes, and the budget leaves room for
    // exactly two (32768).
    std::vector<ofFbo> fbos(3);
    fbos[0].allocate(64, 64, GL_RGBA8);
    fbos[1].allocate(64, 64, GL_RGBA8);
    EXPECT_TRUE(fbos[0].isAllocated() && fbos[1].isAllocated());
    EXPECT_EQ(budget.used(), before + 2 * 64 * 64 * 4);
    testing::internal::CaptureStderr();
    // The budget is already full, so the 64 x 64 request and the 8 x 8 one (256 bytes) are both
    // refused, one log line each.
    fbos[2].allocate(64, 64, GL_RGBA8);
    fbos[2].allocate(8, 8, GL_RGBA8);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fbos[2].isAllocated()) << "beyond the budget";
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << "a line for each size: " << logged;
    EXPECT_NE(logged.find("8x8"), std::string::npos) << logged;
    EXPECT_EQ(budget.used(), before + 2 * 64 * 64 * 4);

    // Reallocating at another size, moving and destroying keep the account right.
    fbos[1].allocate(32, 64, GL_RGBA8);
    // Reallocating at 32 x 64 gives back 16384 and charges 8192, so used is before + 24576 and
    // 8192 are free.
    EXPECT_EQ(budget.used(), before + (64 + 32) * 64 * 4);
    // 32 x 64 RGBA8 needs exactly those 8192 bytes, so it fits and used returns to before + 32768.
    fbos[2].allocate(32, 64, GL_RGBA8);
    EXPECT_TRUE(fbos[2].isAllocated()) << "the freed half fits";
    // The charge moves with the buffer, so used does not change.
    ofFbo moved = std::move(fbos[2]);
    EXPECT_EQ(budget.used(), before + 2 * 64 * 64 * 4);
    // Clearing destroys fbos[0], fbos[1] and the moved-from fbos[2]; destroying moved returns the
    // last 8192, bringing used back to before.
    fbos.clear();
    moved.destroy();
    EXPECT_EQ(budget.used(), before);
    budget.setBudget(ofFrameMemory::kBudgetBytes);
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofFboTest, BeginAndEndRestoreTargetViewportAndMatricesAlsoNested) {
    ofFbo outer, inner;
    outer.allocate(32, 16, GL_RGBA8);
    inner.allocate(8, 4, GL_RGBA8);
    // Model-view is translated by (3, 4), so a begin that loads screen matrices can be told apart
    // from one that keeps them.
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(3, 4, 0);
    glMatrixMode(GL_TEXTURE); // a mode other than model-view must come back too
    Target window = Target::current();

    // With setupScreen true, begin must replace model-view; with false it must leave the matrices
    // alone. The viewport matches the buffer in both cases.
    for (bool setupScreen : {true, false}) {
        SCOPED_TRACE(setupScreen);
        outer.begin(setupScreen);
        Target inOuter = Target::current();
        EXPECT_EQ(static_cast<GLuint>(inOuter.drawBinding), outer.getId());
        EXPECT_EQ(inOuter.viewport, (std::array<GLint, 4>{0, 0, 32, 16}));
        EXPECT_EQ(inOuter.modelview == window.modelview, !setupScreen);

        // inner begins while outer is bound. Its end must return to inOuter, not to the window, so
        // begin has to record the binding that was current.
        inner.begin(setupScreen);
        EXPECT_EQ(static_cast<GLuint>(Target::current().drawBinding), inner.getId());
        EXPECT_EQ(Target::current().viewport, (std::array<GLint, 4>{0, 0, 8, 4}));
        inner.end();
        EXPECT_TRUE(Target::current() == inOuter) << "the inner end goes back to the outer";

        outer.end();
        EXPECT_TRUE(Target::current() == window);
    }
    // The test left GL_TEXTURE selected, so model-view is selected again before the test ends.
    glMatrixMode(GL_MODELVIEW);
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofFboTest, AllocatingWhileDrawingIntoAnotherKeepsThatOneBound) {
    ofFbo drawing, later;
    drawing.allocate(16, 16, GL_RGBA8);
    drawing.begin();
    // Allocating, destroying and reallocating another fbo while drawing is begun must leave
    // drawing's framebuffer bound.
    later.allocate(8, 8, GL_RGB8);
    later.destroy();
    later.allocate(8, 8, GL_RGB8);
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), drawing.getId());
    // Only drawing is cleared white. later was never drawn into, so it keeps its allocation clear:
    // opaque black, since RGB8 reads alpha as 255.
    ofClear(255, 255);
    drawing.end();
    EXPECT_TRUE(near(fboPixel(drawing, 3, 3), RGBA{255, 255, 255, 255}));
    EXPECT_TRUE(near(fboPixel(later, 3, 3), RGBA{0, 0, 0, 255}));
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofFboTest, ContentDrawnAtTheTopIsShownAtTheTop) {
    // Red over the top quarter of a 20 x 20 buffer, drawn with screen matrices (y down)...
    ofFbo source, target;
    source.allocate(20, 20, GL_RGBA8);
    target.allocate(40, 40, GL_RGBA8);
    source.begin(true);
    ofClear(0, 255);
    ofSetColor(255, 0, 0);
    ofFill();
    // In screen matrices y grows downward, so y 0 to 5 is the top quarter.
    ofDrawRectangle(0, 0, 20, 5);
    source.end();
    // ... lands in texture row 0 ...
    EXPECT_TRUE(near(fboPixel(source, 10, 2), RGBA{255, 0, 0, 255}));
    // Row 2 reads red and row 17 black, so the top of the drawing reads back in the low rows.
    EXPECT_TRUE(near(fboPixel(source, 10, 17), RGBA{0, 0, 0, 255}));
    // ... and `draw` shows it upright.
    target.begin(true);
    ofClear(0, 0, 255, 255);
    ofSetColor(255);
    // source covers 10..30 of the target, so its red quarter lands at y 10..15. (20, 12) is red;
    // (20, 27) maps to source row 17 and is black; (5, 5) is outside and keeps the blue clear.
    source.draw(10, 10);
    target.end();
    EXPECT_TRUE(near(fboPixel(target, 20, 12), RGBA{255, 0, 0, 255}));
    EXPECT_TRUE(near(fboPixel(target, 20, 27), RGBA{0, 0, 0, 255}));
    EXPECT_TRUE(near(fboPixel(target, 5, 5), RGBA{0, 0, 255, 255}));
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofFboTest, DepthAndStencilAreChargedAgainstTheBudgetBesideTheColour) {
    ofFrameMemory& budget = ofFrameMemory::process();
    const std::uint64_t before = budget.used();
    const struct {
        bool depth, stencil;
        std::uint64_t texelBytes; // colour, then one depth/stencil buffer of 4 bytes a texel
    } cases[] = {{false, false, 4}, {true, false, 8}, {false, true, 8}, {true, true, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", stencil " << c.stencil);
        ofFbo::Settings s;
        s.width = 32;
        s.height = 16;
        s.internalformat = GL_RGBA8;
        s.useDepth = c.depth;
        s.useStencil = c.stencil;
        ofFbo fbo;
        fbo.allocate(s);
        ASSERT_TRUE(fbo.isAllocated());
        // For 32 x 16 that is 2048 bytes with colour alone, and 4096 with depth, stencil or both.
        EXPECT_EQ(budget.used(), before + 32 * 16 * c.texelBytes);
        // A budget one byte short of that is refused.
        fbo.destroy();
        // destroy has returned the charge, so counted from before this budget is exactly one byte
        // short of what these Settings cost.
        budget.setBudget(before + 32 * 16 * c.texelBytes - 1);
        testing::internal::CaptureStderr();
        fbo.allocate(s);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fbo.isAllocated());
        budget.setBudget(ofFrameMemory::kBudgetBytes);
    }
    // Each iteration's fbo leaves scope unallocated, so nothing stays charged.
    EXPECT_EQ(budget.used(), before);
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofFboTest, WithDepthAndStencilItIsComplete) {
    ofFbo::Settings s;
    s.width = s.height = 16;
    s.useDepth = true;
    s.useStencil = true;
    ofFbo fbo;
    // No internalformat is set, so the default is used; isAllocated is the only sign that the
    // depth-stencil buffer came out complete.
    fbo.allocate(s);
    EXPECT_TRUE(fbo.isAllocated());
    EXPECT_NO_GL_ERROR();
}
