// Monitor Mode on a display with two monitors (scripts/xdummy.sh: primary 1280x960 at (0, 0),
// second 1024x768 at (1280, 0)); skips with fewer. The output window opens and closes with the
// parameter, takes the renderer, shows it, gets the main window's mouse through the preview
// and sends its keys to the application.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app_harness.h"
#include "qzGLTest.h"

using qzgltest::near;
using qzgltest::RGBA;
using qzgltest::windowPixel;

namespace {

// Writes down the positions of the records an event carries.
struct PressWatch {
    explicit PressWatch(ofEvent<ofMouseEventArgs>& e) : event(e) {
        ofAddListener(event, this, &PressWatch::on);
    }
    ~PressWatch() { ofRemoveListener(event, this, &PressWatch::on); }
    void on(ofMouseEventArgs& a) { seen.emplace_back(a.x, a.y); }
    ofEvent<ofMouseEventArgs>& event;
    std::vector<ofVec2f> seen;
};

class MonitorModeTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        testing::internal::CaptureStdout();
        start(); // GLFW is up from the first window on
        int count = 0;
        glfwGetMonitors(&count);
        if (count < 2) GTEST_SKIP() << "one monitor only";
    }
    void TearDown() override {
        testing::internal::GetCapturedStdout();
        AppTest::TearDown();
    }
    ofAppGLFWWindow* output() { return dynamic_cast<ofAppGLFWWindow*>(app->outputWindow.get()); }
    // Main-window point where the preview shows an output-window point.
    ofVec2f shownAt(ofVec2f outputPoint) {
        const ofVec3f p =
            ofVec3f(outputPoint.x + app->outputBounds.x, outputPoint.y + app->outputBounds.y, 0) *
            app->previewMatrix;
        return ofVec2f(p.x, p.y);
    }
    // Draws the output window's pass into its back buffer, to read it back.
    void drawOutput() {
        output()->makeCurrent();
        ofGetMainLoop()->setCurrentWindow(app->outputWindow);
        output()->beginDraw();
        ofEventArgs args;
        app->onOutputWindowDraw(args);
    }
    // Turns Monitor Mode on with M and lets the output window open, show and draw.
    void turnOn() {
        key(GLFW_KEY_M);
        pass(3);
    }
};

} // namespace

TEST_F(MonitorModeTest, MeasuresTheMonitorsAndOpensTheOutputWindowOverTheSecond) {
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<ofRectangle> monitors{{0, 0, 1280, 960}, {1280, 0, 1024, 768}};
    EXPECT_EQ(app->monitorRects, monitors);
    EXPECT_EQ(app->primaryMonitorIndex, 0);
    EXPECT_EQ(app->desktopBounds, ofRectangle(0, 0, 2304, 960));
    EXPECT_EQ(app->outputBounds, ofRectangle(1280, 0, 1024, 768));

    key(GLFW_KEY_M);
    EXPECT_TRUE(app->renderer->monitorMode.get()) << "the parameter follows the key at once";
    EXPECT_FALSE(app->outputWindow) << "the window waits for the next update";
    pass();
    ASSERT_TRUE(app->outputWindow);
    EXPECT_EQ(mainFrame()->getChildren(), std::vector<qzContainer*>{app->panelUI.get()});
    EXPECT_TRUE(app->panelUI->isVisible());
    EXPECT_EQ(qzFrame::get(app->outputWindow)->getChildren(), std::vector<qzContainer*>{app->renderer.get()});
    pass(2);
    EXPECT_TRUE(output()->isShown());
    EXPECT_EQ(app->outputWindow->getWindowPosition(), ofVec2f(1280, 0));
    EXPECT_EQ(app->outputWindow->getWindowSize(), ofVec2f(1024, 768));
    EXPECT_EQ(ofGetMainLoop()->getWindows().size(), 2u);
    EXPECT_FALSE(glfwGetWindowAttrib(output()->getGLFWWindow(), GLFW_DECORATED));
    EXPECT_FALSE(glfwGetWindowAttrib(output()->getGLFWWindow(), GLFW_RESIZABLE));

    // The output window shows the quad: the middle half of 1024x768, the card at half size.
    drawOutput();
    EXPECT_TRUE(near(windowPixel(276, 212), RGBA{255, 0, 0, 255}, 8)) << "the card's top-left mark";
    EXPECT_TRUE(near(windowPixel(748, 564), RGBA{255, 255, 0, 255}, 8)) << "the card's bottom-right mark";

    // The main window shows the preview: the output where the second monitor lies, the primary
    // filled, every monitor outlined; the panel over it all.
    drawMain();
    struct Probe {
        const char* what;
        ofVec2f at;
        RGBA colour;
    };
    const ofVec3f greenEdge = ofVec3f(2304, 200, 0) * app->previewMatrix;
    const ofVec3f primary = ofVec3f(640, 480, 0) * app->previewMatrix;
    const Probe probes[] = {
        {"output's top-left mark", shownAt(ofVec2f(276, 212)), {255, 0, 0, 255}},
        {"output's bottom-right mark", shownAt(ofVec2f(748, 564)), {255, 255, 0, 255}},
        {"primary monitor", ofVec2f(primary.x, primary.y), {255, 92, 92, 255}},
        {"second monitor's right outline", ofVec2f(greenEdge.x, greenEdge.y), {92, 255, 92, 255}},
        {"outside the desktop", ofVec2f(640, 5), {0, 0, 0, 255}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(near(windowPixel(int(p.at.x), int(p.at.y)), p.colour, 8));
    }
    const ofRectangle panel = app->panel->getShape();
    EXPECT_FALSE(windowPixel(int(panel.x + 2), int(panel.y + 4)) == (RGBA{0, 0, 0, 255}))
        << "the panel is drawn";
    EXPECT_NO_GL_ERROR();
}

TEST_F(MonitorModeTest, PreviewMouseReachesTheOutputWindowMappedAndDragsAHandle) {
    ASSERT_FALSE(HasFatalFailure());
    turnOn();
    ASSERT_TRUE(app->outputWindow);
    key(GLFW_KEY_C); // the quads show their handles
    pass();
    qzHomoUI* quad = app->renderer->getHomos().front();
    ASSERT_FALSE(quad->getCtrlRects().empty());
    qzHomoCtrlRect* handle = quad->getCtrlRects().front();
    const ofVec2f before = handle->getGlobalPosition() + handle->getSize() * 0.5f;
    const ofVec2f from = shownAt(before);
    const float s = app->previewMatrix(0, 0);

    window->injectCursorPos(from.x, from.y);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    EXPECT_EQ(qzFrame::get(app->outputWindow)->getPressedTarget(), handle);
    window->injectCursorPos(from.x + 20, from.y + 10);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    const ofVec2f after = handle->getGlobalPosition() + handle->getSize() * 0.5f;
    EXPECT_NEAR(after.x - before.x, 20 / s, 0.5f);
    EXPECT_NEAR(after.y - before.y, 10 / s, 0.5f);

    // A press on the panel is the panel's in the main window and is re-sent all the same.
    PressWatch watch(app->outputWindow->events().mousePressed);
    const ofRectangle panel = app->panel->getShape();
    window->injectCursorPos(panel.x + 5, panel.y + 5);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_EQ(mainFrame()->getPressedTarget(), app->panelUI.get());
    ASSERT_EQ(watch.seen.size(), 1u);
    const ofMouseEventArgs expected =
        app->mapToOutput(ofMouseEventArgs(ofMouseEventArgs::Pressed, panel.x + 5, panel.y + 5));
    EXPECT_NEAR(watch.seen[0].x, expected.x, 0.01f);
    EXPECT_NEAR(watch.seen[0].y, expected.y, 0.01f);
}

TEST_F(MonitorModeTest, KeysTypedInTheOutputWindowReachTheApplication) {
    ASSERT_FALSE(HasFatalFailure());
    turnOn();
    ASSERT_TRUE(app->outputWindow);
    const bool panelShown = app->panelUI->isVisible();
    const bool handles = app->renderer->ctrlRectsVisible;
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    key(GLFW_KEY_F1, 0, output());
    key(GLFW_KEY_C, 0, output());
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_EQ(out, "keyPressed()\nkeyPressed()\n");
    EXPECT_NE(app->panelUI->isVisible(), panelShown);
    EXPECT_NE(app->renderer->ctrlRectsVisible, handles) << "the renderer's hot keys too";
}

TEST_F(MonitorModeTest, MTwiceBetweenTwoPassesChangesNothing) {
    ASSERT_FALSE(HasFatalFailure());
    key(GLFW_KEY_M);
    key(GLFW_KEY_M);
    pass(2);
    EXPECT_FALSE(app->outputWindow);
    EXPECT_EQ(ofGetMainLoop()->getWindows().size(), 1u);
    turnOn();
    ASSERT_TRUE(app->outputWindow);
    key(GLFW_KEY_M);
    key(GLFW_KEY_M);
    pass(2);
    EXPECT_TRUE(app->outputWindow);
    EXPECT_EQ(ofGetMainLoop()->getWindows().size(), 2u);
}

TEST_F(MonitorModeTest, TurningOffPutsTheRendererBackDrawingInTheMainWindow) {
    ASSERT_FALSE(HasFatalFailure());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        turnOn();
        ASSERT_TRUE(app->outputWindow);
        auto closing = app->outputWindow;
        key(GLFW_KEY_M);
        pass();
        EXPECT_FALSE(app->outputWindow);
        EXPECT_EQ(mainFrame()->getChildren(),
                  (std::vector<qzContainer*>{app->renderer.get(), app->panelUI.get()}));
        EXPECT_TRUE(app->panelUI->isVisible()) << "the panel keeps its visibility";
        pass();
        EXPECT_TRUE(closing->isClosed());
        EXPECT_EQ(ofGetMainLoop()->getWindows().size(), 1u);
        EXPECT_EQ(qzFrame::getFrames().count(closing), 0u);

        // The renderer's frame buffer belongs to the main window's context again: the card
        // shows in the middle half of the main window.
        drawMain();
        EXPECT_TRUE(near(windowPixel(345, 695), RGBA{0, 0, 255, 255}, 8)) << "the card's bottom-left mark";
        EXPECT_NO_GL_ERROR();
    }
}

TEST_F(MonitorModeTest, AMappingFileSavedInMonitorModeOpensTheWindowAtTheFirstUpdate) {
    ASSERT_FALSE(HasFatalFailure());
    turnOn();
    key(GLFW_KEY_S); // the renderer saves the mapping with Monitor Mode on
    stop();
    start();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(app->renderer->monitorMode.get());
    EXPECT_TRUE(app->outputWindow) << "the first pass's update opened it";
    EXPECT_EQ(qzFrame::get(app->outputWindow)->getChildren(), std::vector<qzContainer*>{app->renderer.get()});
}

TEST_F(MonitorModeTest, ClosingTheMainWindowEndsTheOutputWindowAndTheLoop) {
    ASSERT_FALSE(HasFatalFailure());
    turnOn();
    ASSERT_TRUE(app->outputWindow);
    auto outputWindow = app->outputWindow;
    window->injectClose();
    pass();
    EXPECT_TRUE(window->isClosed());
    EXPECT_TRUE(outputWindow->isClosed());
    EXPECT_TRUE(ofGetMainLoop()->getWindows().empty());
    EXPECT_EQ(ofRunMainLoop(), 0);
}
