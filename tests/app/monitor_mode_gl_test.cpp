// Monitor Mode on a display with two monitors (scripts/xdummy.sh: primary 1280x960 at (0, 0),
// second 1024x768 at (1280, 0)); skips with fewer. The output window opens and closes with the
// parameter, takes the renderer, shows it, gets the main window's mouse through the preview
// (what the panel does not take) and sends its keys to the application, which handles them as
// if typed in the main window. No GL object is lost on the way. The preview reads the output
// buffer from the main window's context as it is, with its own filters.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_harness.h"
#include "ofGLObjects.h"
#include "ofImage.h"
#include "ofxGuiGroup.h"
#include "qzGLTest.h"
#include "qzglstate.h"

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
        const std::string out = testing::internal::GetCapturedStdout();
        if (HasFailure()) std::printf("%s", out.c_str()); // the failures' own lines among it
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
    // Fills a window's back buffer with magenta, which no drawn pixel may keep.
    void poison(ofAppGLFWWindow* w) {
        w->makeCurrent();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
    // Turns Monitor Mode on with M and lets the output window open, show and draw.
    void turnOn() {
        key(GLFW_KEY_M);
        pass(3);
    }
    // Turns it off with M and lets the output window close.
    void turnOff() {
        key(GLFW_KEY_M);
        pass(2);
    }
    // Two quads side by side (the renderer's "Add"), the first current.
    void twoQuads() {
        app->renderer->add = true;
        pass();
        ASSERT_EQ(app->renderer->getHomos().size(), 2u);
    }
    // Every quad's control points, selection and handle visibility, and which one is current.
    struct QuadState {
        std::vector<std::vector<ofVec2f>> points;
        std::vector<bool> selected;
        int current = -1;
        bool operator==(const QuadState& o) const {
            return points == o.points && selected == o.selected && current == o.current;
        }
    };
    QuadState quadState() {
        QuadState state;
        const auto& homos = app->renderer->getHomos();
        for (std::size_t i = 0; i < homos.size(); ++i) {
            const qzHomoGrid grid = homos[i]->getGrid();
            std::vector<ofVec2f> points;
            for (int p = 0; p < grid.getNumPoints(); ++p)
                points.push_back(grid.getPoint(p).second);
            state.points.push_back(points);
            state.selected.push_back(homos[i]->isSelected());
            if (homos[i] == app->renderer->getCurrentHomo()) state.current = static_cast<int>(i);
        }
        return state;
    }
    void expectOutputInPlace() {
        ASSERT_TRUE(app->outputWindow);
        EXPECT_EQ(app->outputWindow->getWindowPosition(), ofVec2f(1280, 0));
        EXPECT_EQ(app->outputWindow->getWindowSize(), ofVec2f(1024, 768));
    }
};

// Writes down every value the parameter's change event carries.
struct BoolWatch {
    explicit BoolWatch(ofParameter<bool>& p) : parameter(p) {
        ofAddListener(parameter, this, &BoolWatch::on);
    }
    ~BoolWatch() { ofRemoveListener(parameter, this, &BoolWatch::on); }
    void on(bool& v) { seen.push_back(v); }
    ofParameter<bool>& parameter;
    std::vector<bool> seen;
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
    poison(output());
    drawOutput();
    EXPECT_TRUE(near(windowPixel(5, 5), RGBA{0, 0, 0, 255}, 0)) << "outside the quad";
    EXPECT_TRUE(near(windowPixel(276, 212), RGBA{255, 0, 0, 255}, 8)) << "the card's top-left mark";
    EXPECT_TRUE(near(windowPixel(748, 564), RGBA{255, 255, 0, 255}, 8)) << "the card's bottom-right mark";

    // The main window shows the preview: the output where the second monitor lies, the primary
    // filled, every monitor outlined; the panel over it all.
    poison(window.get());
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

    // A press on the preview outside the panel reaches the output window at the mapped point.
    PressWatch watch(app->outputWindow->events().mousePressed);
    window->injectCursorPos(from.x, from.y + 5);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    ASSERT_EQ(watch.seen.size(), 1u);
    const ofMouseEventArgs expected =
        app->mapToOutput(ofMouseEventArgs(ofMouseEventArgs::Pressed, from.x, from.y + 5));
    EXPECT_NEAR(watch.seen[0].x, expected.x, 0.01f);
    EXPECT_NEAR(watch.seen[0].y, expected.y, 0.01f);
}

TEST_F(MonitorModeTest, APanelPressOverAQuadsPreviewIsThePanelsAlone) {
    ASSERT_FALSE(HasFatalFailure());
    twoQuads();
    ASSERT_FALSE(HasFatalFailure());
    turnOn();
    ASSERT_TRUE(app->outputWindow);
    qzHomoUI* first = app->renderer->getHomos()[0];
    qzHomoUI* second = app->renderer->getHomos()[1];
    ASSERT_EQ(app->renderer->getCurrentHomo(), first);

    // Move the panel so that the middle of its "Half Top Overlap" slider lies over the second
    // quad's preview.
    auto* group = dynamic_cast<ofxGuiGroup*>(app->panel->getControl("ROI & Overlay"));
    ASSERT_NE(group, nullptr);
    ofxBaseGui* slider = group->getControl("Half Top Overlap");
    ASSERT_NE(slider, nullptr);
    const ofVec2f target = shownAt(second->getGlobalPosition() + second->getSize() * 0.5f);
    const ofRectangle before = slider->getShape();
    const ofPoint panelAt = app->panel->getPosition();
    const ofVec2f sliderMiddle(before.x + before.width * 0.5f, before.y + before.height * 0.5f);
    app->panel->setPosition(panelAt.x + target.x - sliderMiddle.x, panelAt.y + target.y - sliderMiddle.y);
    const ofRectangle shape = slider->getShape();
    const ofVec2f at(shape.x + shape.width * 0.5f, shape.y + shape.height * 0.5f);
    ASSERT_NEAR(at.x, target.x, 1.0f);
    ASSERT_NEAR(at.y, target.y, 1.0f);

    PressWatch pressed(app->outputWindow->events().mousePressed);
    PressWatch moved(app->outputWindow->events().mouseMoved);
    PressWatch released(app->outputWindow->events().mouseReleased);
    const float halfTop = app->renderer->halfTopOverlap;
    window->injectCursorPos(at.x, at.y);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    window->injectCursorPos(at.x + 2, at.y);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_EQ(mainFrame()->getPressedTarget(), app->panelUI.get());
    EXPECT_NE(app->renderer->halfTopOverlap.get(), halfTop) << "the slider took the press";
    EXPECT_GT(first->getSeamlessUnit().getOverlap().top, 0.0f) << "on the current quad";
    EXPECT_EQ(app->renderer->getCurrentHomo(), first);
    EXPECT_FALSE(second->isSelected());
    EXPECT_EQ(second->getSeamlessUnit().getOverlap().top, 0.0f);
    EXPECT_TRUE(pressed.seen.empty());
    EXPECT_TRUE(moved.seen.empty());
    EXPECT_TRUE(released.seen.empty());
    EXPECT_EQ(qzFrame::get(app->outputWindow)->getPressedTarget(), nullptr);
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

TEST_F(MonitorModeTest, KeysTypedInTheOutputWindowActAsInTheMainWindowAndLeaveItInPlace) {
    ASSERT_FALSE(HasFatalFailure());
    twoQuads();
    ASSERT_FALSE(HasFatalFailure());
    turnOn();
    ASSERT_TRUE(app->outputWindow);
    // A mapping that puts the main window at (40, 30) 1000x700.
    window->setWindowPosition(40, 30);
    window->setWindowShape(1000, 700);
    pass();
    key(GLFW_KEY_S);
    window->setWindowPosition(200, 100);
    window->setWindowShape(900, 600);
    pass();

    struct Key {
        int glfwKey;
        int mods;
    };
    const std::vector<Key> keys{{GLFW_KEY_L, 0},   {GLFW_KEY_TAB, 0}, {GLFW_KEY_RIGHT, 0}, {GLFW_KEY_DOWN, 0},
                                {GLFW_KEY_R, 0},   {GLFW_KEY_TAB, 0}, {GLFW_KEY_LEFT, 0},  {GLFW_KEY_UP, 0},
                                {GLFW_KEY_F11, 0}, {GLFW_KEY_F11, 0}};
    QuadState typedIn[2];
    ofAppGLFWWindow* const windows[2] = {output(), window.get()};
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w == 0 ? "typed in the output window" : "typed in the main window");
        for (const Key& k : keys) {
            key(k.glfwKey, k.mods, windows[w]);
            pass(); // a full-screen change happens at the frame step
            expectOutputInPlace();
        }
        typedIn[w] = quadState();
        EXPECT_EQ(window->getWindowPosition(), ofVec2f(40, 30)) << "L and F11 address the main window";
        EXPECT_EQ(window->getWindowSize(), ofVec2f(1000, 700));
        EXPECT_FALSE(window->isFullscreen());
        window->setWindowPosition(200, 100);
        window->setWindowShape(900, 600);
        pass();
    }
    EXPECT_TRUE(typedIn[0] == typedIn[1]) << "the same keys act the same on the quads";
    EXPECT_EQ(typedIn[0].current, 1);
    EXPECT_NO_GL_ERROR();
}

TEST_F(MonitorModeTest, TheOutputWindowNeverTakesTheKeyboardFocus) {
    ASSERT_FALSE(HasFatalFailure());
    turnOn();
    ASSERT_TRUE(app->outputWindow);
    EXPECT_TRUE(output()->isShown());
    // Other tests' windows may share this display and take the focus meanwhile, so only what
    // this window does is checked: it asks for none when shown, and has none.
    EXPECT_EQ(glfwGetWindowAttrib(output()->getGLFWWindow(), GLFW_FOCUS_ON_SHOW), GLFW_FALSE);
    EXPECT_EQ(glfwGetWindowAttrib(window->getGLFWWindow(), GLFW_FOCUS_ON_SHOW), GLFW_TRUE);
    EXPECT_FALSE(glfwGetWindowAttrib(output()->getGLFWWindow(), GLFW_FOCUSED));
}

TEST_F(MonitorModeTest, KeysInTheOutputWindowLoseNoGLObject) {
    ASSERT_FALSE(HasFatalFailure());
    twoQuads();
    ASSERT_FALSE(HasFatalFailure());
    for (qzHomoUI* homo : app->renderer->getHomos())
        homo->setOverlap(qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f)); // blend buffers wider than the ROI
    turnOn();
    ASSERT_TRUE(app->outputWindow);
    const ofGLObjectCounts before = ofGetGLObjectCounts();
    const int cycle[] = {GLFW_KEY_R,     GLFW_KEY_T,    GLFW_KEY_TAB, GLFW_KEY_LEFT, GLFW_KEY_UP,
                         GLFW_KEY_RIGHT, GLFW_KEY_DOWN, GLFW_KEY_T,   GLFW_KEY_R,    GLFW_KEY_TAB};
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) {
        key(cycle[i % 10], 0, output());
        for (qzHomoUI* homo : app->renderer->getHomos()) {
            const ofFbo& blend = homo->getSeamlessUnit().getFbo();
            if (blend.isAllocated()) {
                ASSERT_EQ(blend.getContext(), window->getGLFWWindow()) << "key " << i;
            }
        }
        if (i % 10 == 9) {
            for (qzHomoUI* homo : app->renderer->getHomos())
                homo->setOverlap(qzHomoOverlap(0.2f, 0.1f, 0.2f, 0.1f)); // R reallocates again
            pass();
        }
    }
    pass();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ofGetGLObjectCounts(), before);
    EXPECT_EQ(log.find("another GL context"), std::string::npos)
        << "every blend buffer is the main window's: " << log;
    expectOutputInPlace();

    // The quads still show the card: their blend passes ran in the main window's context.
    drawOutput();
    const qzHomoUI* current = app->renderer->getCurrentHomo();
    ASSERT_NE(current, nullptr);
    const qzHomoGrid grid = current->getGrid(); // destinations normalised over the quad
    const ofVec2f middle =
        (grid.getTopLeftPoint().second + grid.getBottomRightPoint().second) * 0.5f * current->getSize();
    EXPECT_FALSE(windowPixel(int(middle.x), int(middle.y)) == (RGBA{0, 0, 0, 255}));
    EXPECT_NO_GL_ERROR();
}

TEST_F(MonitorModeTest, ThirtyCyclesLoseNoGLObjectFrameOrWindow) {
    ASSERT_FALSE(HasFatalFailure());
    twoQuads();
    ASSERT_FALSE(HasFatalFailure());
    for (qzHomoUI* homo : app->renderer->getHomos())
        homo->setOverlap(qzHomoOverlap(0.2f, 0.1f, 0.2f, 0.1f)); // blend passes, so blend buffers
    key(GLFW_KEY_F1); // the panel's text makes the font's texture now, not in the first cycle
    pass();
    const ofGLObjectCounts before = ofGetGLObjectCounts();
    EXPECT_EQ(before.frameBuffers, 3) << "the renderer's output and the two blend buffers";
    std::weak_ptr<ofAppBaseWindow> last;
    for (int cycle = 0; cycle < 30; ++cycle) {
        SCOPED_TRACE(cycle);
        turnOn();
        ASSERT_TRUE(app->outputWindow);
        EXPECT_EQ(ofGetGLObjectCounts(), before) << "the renderer's buffer moved to the output context";
        last = app->outputWindow;
        turnOff();
        ASSERT_FALSE(app->outputWindow);
        EXPECT_EQ(ofGetGLObjectCounts(), before);
        EXPECT_TRUE(last.expired()) << "no frame holds the closed window";
        EXPECT_EQ(qzFrame::getFrames().size(), 1u);
    }
    EXPECT_NO_GL_ERROR();
}

TEST_F(MonitorModeTest, TheDestroyedApplicationLeavesNoGLObject) {
    ASSERT_FALSE(HasFatalFailure());
    twoQuads();
    ASSERT_FALSE(HasFatalFailure());
    key(GLFW_KEY_F1);
    turnOn();
    ASSERT_TRUE(app->outputWindow);
    EXPECT_NE(ofGetGLObjectCounts(), ofGLObjectCounts());
    stop();
    EXPECT_EQ(ofGetGLObjectCounts(), ofGLObjectCounts());
    EXPECT_NO_GL_ERROR();
}

TEST_F(MonitorModeTest, AnOutputWindowClosedFromOutsideEndsMonitorModeAtOnce) {
    ASSERT_FALSE(HasFatalFailure());
    key(GLFW_KEY_F1);
    pass();
    const ofGLObjectCounts off = ofGetGLObjectCounts();
    turnOn();
    ASSERT_TRUE(app->outputWindow);
    std::shared_ptr<ofAppBaseWindow> closed = app->outputWindow;
    PressWatch watch(closed->events().mousePressed);
    BoolWatch monitorMode(app->renderer->monitorMode);

    output()->injectClose(); // the window manager's close
    pass();
    EXPECT_TRUE(closed->isClosed());
    EXPECT_FALSE(app->outputWindow);
    EXPECT_EQ(monitorMode.seen, std::vector<bool>{false}) << "through the parameter's setter";
    EXPECT_EQ(mainFrame()->getChildren(),
              (std::vector<qzContainer*>{app->renderer.get(), app->panelUI.get()}));
    EXPECT_EQ(qzFrame::getFrames().count(closed), 0u);
    EXPECT_EQ(ofGetMainLoop()->getWindows().size(), 1u);

    // The forwarders are gone; the renderer draws in the main window with a buffer of its own.
    window->injectCursorPos(700, 400);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_TRUE(watch.seen.empty());
    pass(2);
    EXPECT_FALSE(app->outputWindow) << "stays off";
    EXPECT_EQ(ofGetGLObjectCounts(), off);
    drawMain();
    EXPECT_TRUE(near(windowPixel(345, 695), RGBA{0, 0, 255, 255}, 8)) << "the card's bottom-left mark";
    EXPECT_NO_GL_ERROR();
}

TEST_F(MonitorModeTest, EscEndsTheProgramFromEitherWindow) {
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_STREQ(testApp::mainWindowSettings().title.c_str(), "qzmapper");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "typed in the main window" : "typed in the output window");
        if (round == 1) start();
        turnOn();
        ASSERT_TRUE(app->outputWindow);
        auto outputWindow = app->outputWindow;
        key(GLFW_KEY_ESCAPE, 0, round == 0 ? window.get() : output());
        pass();
        EXPECT_TRUE(window->isClosed());
        EXPECT_TRUE(outputWindow->isClosed());
        EXPECT_EQ(ofRunMainLoop(), 0);
        stop();
    }
}

namespace {

// The current window's back buffer, rows from the bottom.
std::vector<unsigned char> backBuffer(ofAppGLFWWindow& w) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w.getWidth()) * w.getHeight() * 4);
    glReadPixels(0, 0, w.getWidth(), w.getHeight(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Whether the filters GL holds for `texture` are the ones it was made with.
::testing::AssertionResult ownFilters(const ofTexture& texture) {
    const ofTextureData& data = texture.getTextureData();
    const qzGLBoundTexture bound(data.textureTarget, data.textureID);
    GLint minFilter = 0, magFilter = 0;
    glGetTexParameteriv(data.textureTarget, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(data.textureTarget, GL_TEXTURE_MAG_FILTER, &magFilter);
    if (minFilter == data.minFilter && magFilter == data.magFilter) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "filters " << minFilter << ", " << magFilter << " instead of "
                                         << data.minFilter << ", " << data.magFilter;
}

} // namespace

// Whatever the output window's last frame did with the buffer (nothing yet, a copy, a 1:1 draw
// of its texture sampled nearest), the preview then reads it from the main window's context:
// the buffer's and the input's filters are their own again, the preview is what those filters
// give, and drawing it writes nothing into the buffer.
TEST_F(MonitorModeTest, ThePreviewReadsTheOutputBufferWithItsOwnFiltersAndDrawsNothingIntoIt) {
    ASSERT_FALSE(HasFatalFailure());
    twoQuads();
    ASSERT_FALSE(HasFatalFailure());
    for (qzHomoUI* homo : app->renderer->getHomos())
        homo->setOverlap(qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f));
    key(GLFW_KEY_M);
    // The next update opens the output window, whose context makes the buffer.
    const auto update = [this] {
        window->makeCurrent();
        ofGetMainLoop()->setCurrentWindow(window);
        app->update();
    };
    // A new input frame of the same texels: the next output frame fills the buffer again.
    const auto changed = [&] {
        inputTextures.get(0)->contentChanged();
        update();
    };
    const struct {
        const char* what;
        std::function<void()> outputFrames;
    } cases[] = {
        {"the output window not drawn yet", update},
        {"an output frame that copies the buffer",
         [&] {
             changed();
             drawOutput();
         }},
        {"an output frame that draws the buffer 1:1 sampled nearest",
         [&] {
             changed();
             drawOutput();
             // Additive blending over the window's black: the kept buffer is drawn, not copied.
             output()->beginDraw();
             glBlendFunc(GL_ONE, GL_ONE);
             qzFrame::get(app->outputWindow)->drawTree();
             glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
         }},
        {"a new input frame the output window has not drawn", changed},
        {"handles shown",
         [&] {
             key(GLFW_KEY_C);
             update();
             drawOutput();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.outputFrames();
        ASSERT_TRUE(app->outputWindow);
        const ofFbo& fbo = app->renderer->getFbo();
        ASSERT_TRUE(fbo.isAllocated());
        ASSERT_EQ(fbo.getContext(), output()->getGLFWWindow());
        drawMain();
        EXPECT_TRUE(ownFilters(fbo.getTexture()));
        EXPECT_TRUE(ownFilters(inputTextures.get(0)->getTexture()));
        const std::vector<unsigned char> preview = backBuffer(*window);

        // The buffer's own filters set by hand give the same preview.
        ofTexture& texture = app->renderer->getTexture();
        texture.setTextureMinMagFilter(texture.getTextureData().minFilter,
                                       texture.getTextureData().magFilter);
        drawMain();
        EXPECT_TRUE(backBuffer(*window) == preview) << "the preview sampled the buffer otherwise";

        // Poisoned, the buffer keeps every texel through the preview.
        const int w = static_cast<int>(fbo.getWidth()), h = static_cast<int>(fbo.getHeight());
        qzgltest::fillTexels(texture, RGBA{255, 0, 255, 255});
        drawMain();
        ofPixels after;
        ASSERT_TRUE(texture.readToPixels(after));
        int drawn = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                drawn += after.getColor(x, y) != ofColor(255, 0, 255, 255);
        EXPECT_EQ(drawn, 0) << "texels the preview drew into the buffer";
        EXPECT_NO_GL_ERROR();
    }
}
