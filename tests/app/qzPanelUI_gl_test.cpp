// The panel host in a real window's tree: its hit test, what reaches the panel through it,
// and showing and hiding. Input goes in through the window's own callback entry points.
#include "qzPanelUI.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "ofParameterGroup.h"
#include "ofxToggle.h"
#include "qzFrame.h"
#include "qzGLTest.h"

namespace {

// "type x,y bbutton sscrollX,scrollY"
std::string record(int type, float x, float y, float scrollX = 0, float scrollY = 0, int button = 0) {
    std::ostringstream s;
    s << type << " " << x << "," << y << " b" << button << " s" << scrollX << "," << scrollY;
    return s.str();
}

// A panel that writes down every mouse record it is handed, then handles it as usual.
class SpyPanel : public ofxQZPanel {
public:
    bool mousePressed(ofMouseEventArgs& a) override {
        note(a);
        return ofxQZPanel::mousePressed(a);
    }
    bool mouseMoved(ofMouseEventArgs& a) override {
        note(a);
        return ofxQZPanel::mouseMoved(a);
    }
    bool mouseReleased(ofMouseEventArgs& a) override {
        note(a);
        return ofxQZPanel::mouseReleased(a);
    }
    bool mouseDragged(ofMouseEventArgs& a) override {
        note(a);
        return ofxQZPanel::mouseDragged(a);
    }
    bool mouseScrolled(ofMouseEventArgs& a) override {
        note(a);
        return ofxQZPanel::mouseScrolled(a);
    }
    bool mouseEntered(ofMouseEventArgs& a) override {
        note(a);
        return ofxQZPanel::mouseEntered(a);
    }
    bool mouseExited(ofMouseEventArgs& a) override {
        note(a);
        return ofxQZPanel::mouseExited(a);
    }

    std::vector<std::string> records;

private:
    void note(const ofMouseEventArgs& a) {
        records.push_back(record(a.type, a.x, a.y, a.scrollX, a.scrollY, a.button));
    }
};

// Window 400x300; its frame holds `floor` (a full container standing for the renderer) and
// then the host with a panel of one toggle at (10, 10).
class PanelHostTest : public qzGLTest {
protected:
    void SetUp() override {
        width = 400;
        height = 300;
        qzGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        group.setName("Panel");
        group.add(toggle.set("Toggle", false));
        panel = std::make_shared<SpyPanel>();
        panel->showIcons = false;
        panel->setup(group, "settings.xml", 10, 10);
        frame = qzFrame::get(window);
        frame->addChild(&floor);
        frame->addChild(&host);
        window->showFirstTime();
        shape = panel->getShape();
    }
    void TearDown() override {
        if (frame != nullptr) {
            frame->removeAll();
            qzFrame::remove(window);
            delete frame;
        }
        panel.reset(); // one still listening to the window goes before the window
        qzGLTest::TearDown();
    }
    void moveTo(double x, double y) { window->injectCursorPos(x, y); }
    void press(double x, double y) {
        moveTo(x, y);
        window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    }
    void release() { window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0); }
    void click(double x, double y) {
        press(x, y);
        release();
    }
    // The toggle's own box centre, in window pixels.
    ofVec2f toggleCentre() {
        const ofRectangle r = panel->getControl("Toggle")->getShape();
        return ofVec2f(r.x + r.width / 2, r.y + r.height / 2);
    }
    // Draws the frame's tree into a cleared back buffer.
    void drawFrame() {
        window->beginDraw();
        frame->drawTree();
    }

    ofParameterGroup group;
    ofParameter<bool> toggle;
    std::shared_ptr<SpyPanel> panel;
    qzFullContainer floor;
    qzPanelUI host;
    qzFrame* frame = nullptr;
    ofRectangle shape;
};

} // namespace

TEST_F(PanelHostTest, ClaimsThePanelsShapeWithLeftAndTopEdgesInside) {
    host.setPanel(panel);
    struct Case {
        const char* where;
        float x, y;
        bool host;
    };
    const Case cases[] = {
        {"inside", shape.x + 5, shape.y + 5, true},
        {"left edge", shape.x, shape.y + 5, true},
        {"top edge", shape.x + 5, shape.y, true},
        {"top-left corner", shape.x, shape.y, true},
        {"right edge", shape.x + shape.width, shape.y + 5, false},
        {"bottom edge", shape.x + 5, shape.y + shape.height, false},
        {"just inside bottom-right", shape.x + shape.width - 0.5f, shape.y + shape.height - 0.5f, true},
        {"left of it", shape.x - 0.5f, shape.y + 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(host.hitTest(ofVec2f(c.x, c.y)), c.host);
        click(c.x, c.y);
        EXPECT_EQ(frame->getPressedTarget(), c.host ? static_cast<qzContainer*>(&host) : &floor);
    }
}

TEST_F(PanelHostTest, ForwardsEachContainerEventAsTheKitsRecord) {
    host.setPanel(panel);
    const float x = shape.x + 5, y = shape.y + 5;
    moveTo(x, y);                              // entered, moved
    press(x, y + 1);                           // moved, pressed
    moveTo(shape.x + shape.width + 50, y + 1); // dragged outside: still the panel's
    release();                                 // released outside: still the panel's
    moveTo(shape.x + shape.width + 60, y);     // leaves: exited on the host
    moveTo(x, y);                              // back: entered, moved
    window->injectScroll(1.5, -2.0);
    const float outX = shape.x + shape.width + 50, farX = shape.x + shape.width + 60;
    const std::vector<std::string> expected = {
        record(5, x, y),        record(1, x, y),
        record(1, x, y + 1),    record(0, x, y + 1),
        record(3, outX, y + 1), record(2, outX, y + 1),
        record(6, farX, y),     record(5, x, y),
        record(1, x, y),        record(4, x, y, 1.5f, -2.0f),
    };
    EXPECT_EQ(panel->records, expected);
}

TEST_F(PanelHostTest, ThePanelTakesClicksOnlyThroughAVisibleHost) {
    const ofVec2f at = toggleCentre();
    panel->draw(); // the kit's widgets answer the mouse only while they are being drawn
    click(at.x, at.y);
    EXPECT_TRUE(toggle.get()) << "before setPanel the panel listens to the window itself";
    host.setPanel(panel);
    click(at.x, at.y);
    EXPECT_FALSE(toggle.get()) << "one click, one change: the window no longer reaches the panel directly";

    host.setVisible(false);
    panel->records.clear();
    click(at.x, at.y);
    EXPECT_FALSE(toggle.get());
    EXPECT_EQ(panel->records, std::vector<std::string>{record(6, at.x, at.y)})
        << "only the hover it had ends; no press reaches it";
    EXPECT_EQ(frame->getPressedTarget(), &floor);

    host.setVisible(true);
    drawFrame();
    click(at.x, at.y);
    EXPECT_TRUE(toggle.get());
}

TEST_F(PanelHostTest, DrawsThePanelOnlyWhileVisible) {
    host.setPanel(panel);
    const ofVec2f at = toggleCentre();
    drawFrame();
    const qzgltest::RGBA shown = qzgltest::windowPixel(int(shape.x + 2), int(shape.y + 4));
    EXPECT_FALSE(shown == (qzgltest::RGBA{0, 0, 0, 255})) << shown;
    host.setVisible(false);
    drawFrame();
    EXPECT_EQ(qzgltest::windowPixel(int(shape.x + 2), int(shape.y + 4)), (qzgltest::RGBA{0, 0, 0, 255}));
    EXPECT_EQ(qzgltest::windowPixel(int(at.x), int(at.y)), (qzgltest::RGBA{0, 0, 0, 255}));
    EXPECT_NO_GL_ERROR();
}

TEST_F(PanelHostTest, WithoutAPanelClaimsNothingAndDrawsNothing) {
    EXPECT_FALSE(host.hitTest(ofVec2f(shape.x + 5, shape.y + 5)));
    click(shape.x + 5, shape.y + 5);
    EXPECT_EQ(frame->getPressedTarget(), &floor);
    drawFrame();
    EXPECT_EQ(qzgltest::windowPixel(int(shape.x + 2), int(shape.y + 4)), (qzgltest::RGBA{0, 0, 0, 255}));
    EXPECT_NO_GL_ERROR();
}
