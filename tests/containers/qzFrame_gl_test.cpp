// Window frames driven through real kit windows: the window's own input entry points raise its
// core events, which the frame routes to containers. Also resizing, the registry and drawTree.
#include "qzFrame.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "event_log.h"
#include "ofAppRunner.h"
#include "painter.h"
#include "qzFullContainer.h"
#include "qzGLTest.h"
#include "qzStubWindow.h"

namespace {

// Window 200x150 with a frame; `panel` (20, 20) 100x80 holds `knob` (10, 10) 20x20; `side`
// (150, 20) 40x40. The frame is made before the window is shown.
class FrameTest : public qzGLTest {
protected:
    // The sizes are set before the base SetUp runs; the frame's 200x150 size checked in
    // SizeFollowsTheWindowAndItsResizes depends on them.
    void SetUp() override {
        width = 200;
        height = 150;
        qzGLTest::SetUp();
        // When the base setup skipped or failed, `frame` stays null, and TearDown then skips the
        // tree and registry cleanup.
        if (IsSkipped() || HasFatalFailure()) return;
        // The frame comes from the per-window registry, but the fixture deletes it in TearDown
        // after unregistering it.
        frame = qzFrame::get(window);
        place(panel, 20, 20, 100, 80);
        place(*knob, 10, 10, 20, 20);
        place(side, 150, 20, 40, 40);
        frame->addChild(&panel);
        panel.addChild(knob.get());
        frame->addChild(&side);
        // Recorders are attached only after the tree is built, so the setup's own attached and
        // resized events are never logged.
        recorders.push_back(std::make_unique<EventRecorder>(*frame, "frame", log));
        recorders.push_back(std::make_unique<EventRecorder>(panel, "panel", log));
        recorders.push_back(std::make_unique<EventRecorder>(*knob, "knob", log));
        recorders.push_back(std::make_unique<EventRecorder>(side, "side", log));
    }
    void TearDown() override {
        // Recorders go first, so nothing writes into the log while detaching. The children are
        // then detached, the knob before the panel and the frame's children after, so no container
        // keeps a parent link into the deleted frame. remove only unregisters the window; this
        // fixture still owns the frame and deletes it.
        if (frame != nullptr) {
            recorders.clear();
            panel.removeAll();
            frame->removeAll();
            qzFrame::remove(window);
            delete frame;
        }
        qzGLTest::TearDown();
    }
    static void place(qzContainer& c, float x, float y, float w, float h) {
        c.setPosition(x, y);
        c.setSize(ofVec2f(w, h));
    }
    // Shows the window: the kit raises its first windowResized now.
    void show() {
        window->showFirstTime();
        log.clear();
    }
    // Each helper takes the window explicitly, so the two-window test can drive either window. The
    // mouse helpers always use the left button, which the log prints as b0, with no modifiers.
    void moveTo(ofAppGLFWWindow& w, double x, double y) { w.injectCursorPos(x, y); }
    void press(ofAppGLFWWindow& w) { w.injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0); }
    void release(ofAppGLFWWindow& w) { w.injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0); }

public:
    // Detaches the knob and deletes it.
    void destroyKnob() {
        // The knob is unlinked from its parent first, because the container destructor leaves the
        // parent's child list alone. The reset then raises destroyed, which the frame uses to drop
        // the knob as a pressed or hovered target.
        if (knob->getParent() != nullptr) knob->getParent()->removeChild(knob.get());
        knob.reset();
    }

protected:
    qzFrame* frame = nullptr;
    qzContainer panel, side;
    // The knob is held by pointer, so tests can destroy it mid-gesture and recreate it.
    std::unique_ptr<qzContainer> knob = std::make_unique<qzContainer>();
    EventLog log;
    std::vector<std::unique_ptr<EventRecorder>> recorders;
};

TEST_F(FrameTest, SizeFollowsTheWindowAndItsResizes) {
    EXPECT_EQ(frame->getSize(), ofVec2f(200, 150));
    // The frame reports the window's size, but its stored size stays zero until the first
    // windowResized is delivered.
    EXPECT_EQ(frame->qzContainer::getSize(), ofVec2f(0, 0)); // stored: nothing reported yet
    EXPECT_EQ(frame->getPreviousSize(), ofVec2f(0, 0));
    qzFullContainer full;
    EventRecorder recorder(full, "full", log);
    frame->addChild(&full);
    // The first show raises windowResized. `full` was already sized 200x150 on attach because the
    // frame reported the window's size, and it is resized again when the frame's stored size
    // catches up.
    window->showFirstTime();
    EXPECT_EQ(log, (EventLog{"full attached", "full resized 200x150", "frame resized 200x150",
                             "full resized 200x150"}));
    log.clear();
    // setWindowShape does not raise windowResized by itself here, so the resize is injected. The
    // ASSERT makes sure the window really took the size first.
    window->setWindowShape(320, 240);
    ASSERT_EQ(window->getWindowSize(), ofVec2f(320, 240));
    window->injectWindowSize(320, 240);
    EXPECT_EQ(log, (EventLog{"frame resized 320x240", "full resized 320x240"}));
    EXPECT_EQ(full.getSize(), ofVec2f(320, 240));
    EXPECT_EQ(frame->getPreviousSize(), ofVec2f(200, 150));
    frame->removeChild(&full);
}

TEST_F(FrameTest, PressDragAndReleaseFollowThePressedContainer) {
    show();
    moveTo(*window, 5, 5);
    // At (5, 5) no child is hit, so the frame itself gets the press in window coordinates.
    press(*window); // nothing hit: the frame itself, in window coordinates
    release(*window);
    // The knob's origin is at window (30, 30), the panel's 20 plus the knob's 10, so (35, 36) is
    // knob-local (5, 6).
    moveTo(*window, 35, 36);
    log.clear();
    press(*window);
    // While the button is down, drags keep going to the pressed knob in its coordinates, even off
    // the window: (300-30, -20-30) gives (270, -50).
    moveTo(*window, 300, -20); // outside its rectangle and the window
    moveTo(*window, 160, 30);  // over another container
    release(*window);
    // After the release, the move hits `side` at (150, 20), giving local (11, 10). The knob first
    // gets exited at its own local (131, 0).
    moveTo(*window, 161, 30); // released: a plain move again
    EXPECT_EQ(log,
              (EventLog{"knob pressed (5, 6) b0", "knob dragged (270, -50) b0", "knob dragged (130, 0) b0",
                        "knob released (130, 0) b0", "knob exited (131, 0) b0", "side entered (11, 10) b0",
                        "side moved (11, 10) b0"}));
    EXPECT_EQ(frame->getPressedTarget(), knob.get()); // kept after the release
}

TEST_F(FrameTest, PressOnNothingGoesToTheFrameWithItsButton) {
    show();
    moveTo(*window, 5, 7);
    log.clear();
    // The right button shows up as b1. With nothing under the pointer, press, drag and release all
    // go to the frame.
    window->injectMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    moveTo(*window, 6, 8);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
    EXPECT_EQ(log,
              (EventLog{"frame pressed (5, 7) b1", "frame dragged (6, 8) b1", "frame released (6, 8) b1"}));
}

TEST_F(FrameTest, HoverRaisesExitedOnlyWhenLeavingOntoSomethingOutside) {
    show();
    struct Step {
        double x, y;
        EventLog events;
    };
    // exited fires only when the new target is not inside the old one. Frame to panel and panel to
    // knob raise none. Knob back to its ancestor panel does, at knob-local (25-30, 25-30) = (-5,
    // -5).
    const Step steps[] = {
        {5, 5, {"frame entered (5, 5) b0", "frame moved (5, 5) b0"}},
        {25, 25, {"panel entered (5, 5) b0", "panel moved (5, 5) b0"}}, // into a child: no exited
        {35, 35, {"knob entered (5, 5) b0", "knob moved (5, 5) b0"}},
        {36, 35, {"knob moved (6, 5) b0"}},
        {25, 25, {"knob exited (-5, -5) b0", "panel entered (5, 5) b0", "panel moved (5, 5) b0"}},
        {160, 30, {"panel exited (140, 10) b0", "side entered (10, 10) b0", "side moved (10, 10) b0"}},
    };
    for (const Step& step : steps) {
        log.clear();
        moveTo(*window, step.x, step.y);
        EXPECT_EQ(log, step.events) << step.x << ", " << step.y;
    }
    EXPECT_EQ(frame->getHoveredTarget(), &side);
}

TEST_F(FrameTest, ScrollCarriesTheWheelAmounts) {
    show();
    moveTo(*window, 35, 35);
    log.clear();
    // The scroll goes to the hovered knob at its local (5, 5) and carries both wheel amounts.
    window->injectScroll(1.5, -2);
    EXPECT_EQ(log, (EventLog{"knob scrolled (5, 5) b0 s(1.5, -2)"}));
}

TEST_F(FrameTest, DestroyedTargetsAreForgotten) {
    show();
    moveTo(*window, 35, 35);
    press(*window);
    destroyKnob();
    // Both targets are dropped on the knob's destroyed event while the button is still down.
    EXPECT_EQ(frame->getPressedTarget(), nullptr);
    EXPECT_EQ(frame->getHoveredTarget(), nullptr);
    log.clear();
    // With no pressed target, this drag reaches nobody and logs nothing.
    moveTo(*window, 36, 36); // a drag: nobody pressed now
    release(*window);
    // (37, 37) is panel-local (17, 17). The panel gets entered without any exited, since the
    // hovered knob was forgotten.
    moveTo(*window, 37, 37); // the hovered one is gone: entered, no exited
    press(*window);
    EXPECT_EQ(
        log, (EventLog{"panel entered (17, 17) b0", "panel moved (17, 17) b0", "panel pressed (17, 17) b0"}));
}

// A listener of one of the knob's events destroys it while the frame is dispatching.
TEST_F(FrameTest, TargetDestroyedByItsOwnListenerIsSafe) {
    struct Destroyer {
        FrameTest* test;
        void onEvent(qzMouseEventArgs&) { test->destroyKnob(); }
    };
    using Member = ofEvent<qzMouseEventArgs> qzContainer::*;
    // Each of the knob's five pointer events gets its turn as the one whose listener destroys it.
    const std::pair<const char*, Member> events[] = {{"entered", &qzContainer::entered},
                                                     {"moved", &qzContainer::moved},
                                                     {"pressed", &qzContainer::pressed},
                                                     {"dragged", &qzContainer::dragged},
                                                     {"released", &qzContainer::released}};
    show();
    for (const auto& [name, event] : events) {
        SCOPED_TRACE(name);
        // An earlier round destroyed the knob, so a fresh one is placed and attached again.
        if (!knob) {
            knob = std::make_unique<qzContainer>();
            place(*knob, 10, 10, 20, 20);
            panel.addChild(knob.get());
        }
        // Starting on the frame makes the move to (35, 35) a fresh entry into the knob, so entered
        // fires.
        moveTo(*window, 5, 5);
        Destroyer destroyer{this};
        const qzContainer* doomed = knob.get();
        // The same priority must be given to ofRemoveListener below for the removal to match.
        ofAddListener((*knob).*event, &destroyer, &Destroyer::onEvent, 200);
        moveTo(*window, 35, 35);
        press(*window);
        moveTo(*window, 36, 36);
        release(*window);
        moveTo(*window, 37, 37);
        // Every round raises all five events on the knob while it lives, so whichever one is
        // listened to destroys it.
        EXPECT_EQ(knob, nullptr);
        // The removal runs only if the knob survived, so the stack-held destroyer is not left
        // registered.
        if (knob) ofRemoveListener((*knob).*event, &destroyer, &Destroyer::onEvent, 200);
        // Only the address is compared; the pointer is never dereferenced.
        EXPECT_NE(frame->getPressedTarget(), doomed);
        // The pointer rests at (37, 37), inside the panel, so the panel becomes hovered once the
        // knob is gone.
        EXPECT_EQ(frame->getHoveredTarget(), &panel);
    }
}

// The new hovered container leaves the tree during its own move events: it is not hovered
// afterwards, and neither is the previous one once it was told it was left, so nobody gets a
// second exited or a moved without entered. One the pointer went into (an ancestor) stays.
TEST_F(FrameTest, ATargetThatLeavesTheTreeInItsMoveEventsIsNotHovered) {
    struct Leaver {
        FrameTest* test;
        qzContainer* target;
        bool destroy;
        void onEvent(qzMouseEventArgs&) {
            if (destroy) {
                test->destroyKnob();
            } else {
                // The target is only detached and stays alive, so its listener must be removed
                // later.
                target->getParent()->removeChild(target);
            }
        }
    };
    using Member = ofEvent<qzMouseEventArgs> qzContainer::*;
    struct Row {
        const char* name;
        qzContainer* target;
        Member event;
        bool destroy;
        ofVec2f previous, next; // the pointer goes previous -> next -> previous
        EventLog log;
    };
    // In the first row, side's exited at (-125, 5) is (25-150, 25-20). In the last row, (-115, 15)
    // is (35-150, 35-20).
    const Row rows[] = {
        {"sibling, detached on entered",
         &panel,
         &qzContainer::entered,
         false,
         {160, 30},
         {25, 25},
         {"side entered (10, 10) b0", "side moved (10, 10) b0", "side exited (-125, 5) b0",
          "panel entered (5, 5) b0", "panel detached", "side entered (10, 10) b0", "side moved (10, 10) b0"}},
        {"sibling, detached on moved",
         &panel,
         &qzContainer::moved,
         false,
         {160, 30},
         {25, 25},
         {"side entered (10, 10) b0", "side moved (10, 10) b0", "side exited (-125, 5) b0",
          "panel entered (5, 5) b0", "panel moved (5, 5) b0", "panel detached", "side entered (10, 10) b0",
          "side moved (10, 10) b0"}},
        {"the frame, detached on entered",
         &panel,
         &qzContainer::entered,
         false,
         {5, 5},
         {25, 25},
         {"frame moved (5, 5) b0", "panel entered (5, 5) b0", "panel detached", "frame moved (5, 5) b0"}},
        {"an ancestor, detached on entered",
         knob.get(),
         &qzContainer::entered,
         false,
         {25, 25},
         {35, 35},
         {"panel entered (5, 5) b0", "panel moved (5, 5) b0", "knob entered (5, 5) b0", "knob detached",
          "panel moved (5, 5) b0"}},
        {"sibling, destroyed on entered",
         knob.get(),
         &qzContainer::entered,
         true,
         {160, 30},
         {35, 35},
         {"side entered (10, 10) b0", "side moved (10, 10) b0", "side exited (-115, 15) b0",
          "knob entered (5, 5) b0", "knob detached", "knob destroyed", "side entered (10, 10) b0",
          "side moved (10, 10) b0"}},
    };
    show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Index 0 puts the panel back before `side`, as in SetUp.
        if (panel.getParent() == nullptr) frame->addChild(&panel, 0);
        if (knob && knob->getParent() == nullptr) panel.addChild(knob.get());
        // Each row begins with the frame hovered, before the log is cleared.
        moveTo(*window, 5, 5);
        log.clear();
        Leaver leaver{this, row.target, row.destroy};
        ofAddListener(row.target->*row.event, &leaver, &Leaver::onEvent, 200);
        moveTo(*window, row.previous.x, row.previous.y);
        moveTo(*window, row.next.x, row.next.y);
        // A destroyed target has no event left to remove the listener from.
        const bool gone = row.destroy;
        if (!gone) ofRemoveListener(row.target->*row.event, &leaver, &Leaver::onEvent, 200);
        // Moving back to `previous` shows who is hovered now: side or the frame gets entered
        // again, or the ancestor panel just gets moved.
        moveTo(*window, row.previous.x, row.previous.y);
        EXPECT_EQ(log, row.log);
    }
}

// A container moved into another window's tree during a gesture gets nothing more from this
// window; the other window's frame routes to it.
TEST_F(FrameTest, TargetsMovedToAnotherWindowGetNothingFromThisOne) {
    show();
    ofGLFWWindowSettings settings;
    settings.width = 100;
    settings.height = 100;
    // ofCreateWindow returns the base window type, so the cast checks that a kit window was made.
    auto other = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    ASSERT_TRUE(other);
    other->showFirstTime();
    qzFrame* otherFrame = qzFrame::get(other);
    ASSERT_NE(otherFrame, frame);

    moveTo(*window, 35, 35);
    press(*window);
    log.clear();
    // Moving the knob mid-press raises detached, then attached and resized with its own 20x20.
    panel.removeChild(knob.get());
    otherFrame->addChild(knob.get());
    // The press still held in this window reaches the knob no more, now that it is in another
    // tree.
    moveTo(*window, 40, 40); // drag in this window
    release(*window);
    // In this window the hover lands on the panel at (41-20, 41-20) = (21, 21), and the knob gets
    // no exited here.
    moveTo(*window, 41, 41); // hover leaves the knob: no exited from this window
    // In the other window the knob sits at (10, 10) under a frame at the origin, so (12, 13) is
    // knob-local (2, 3).
    moveTo(*other, 12, 13);
    press(*other);
    EXPECT_EQ(log, (EventLog{"knob detached", "knob attached", "knob resized 20x20",
                             "panel entered (21, 21) b0", "panel moved (21, 21) b0", "knob entered (2, 3) b0",
                             "knob moved (2, 3) b0", "knob pressed (2, 3) b0"}));

    // The other frame is emptied, unregistered and deleted before its window closes, matching
    // TearDown's order.
    otherFrame->removeAll();
    qzFrame::remove(other);
    delete otherFrame;
    other->close();
}

TEST_F(FrameTest, RegistryGivesOneFramePerWindow) {
    EXPECT_EQ(qzFrame::get(window), frame);
    EXPECT_EQ(qzFrame::get(), frame); // the main loop's current window
    // After remove, get builds a new frame for the same window, and the test must delete it.
    qzFrame::remove(window);
    qzFrame* fresh = qzFrame::get(window);
    EXPECT_NE(fresh, frame);
    EXPECT_EQ(qzFrame::get(window), fresh);
    qzFrame::remove(window);
    delete fresh;
}

TEST_F(FrameTest, FileDropPrintsItsPosition) {
    show();
    moveTo(*window, 12.7, 30.2);
    testing::internal::CaptureStdout();
    // The cursor position, not the files, is printed, truncated to 12, 30.
    window->injectDrop({"/tmp/a.png", "/tmp/b.png"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "drag_info.position = 12, 30\n");
}

// Positions no int can hold are clamped into the int range, NaN reads 0.
TEST_F(FrameTest, FileDropPositionsBeyondTheIntRangeAreClamped) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x, y;
        const char* line;
    } cases[] = {
        {std::nanf(""), -1e30f, "drag_info.position = 0, -2147483648\n"},
        {1e30f, inf, "drag_info.position = 2147483647, 2147483647\n"},
        {-inf, 2147483648.0f, "drag_info.position = -2147483648, 2147483647\n"},
        {-0.9f, 2147483520.0f, "drag_info.position = 0, 2147483520\n"},
    };
    show();
    for (const auto& c : cases) {
        ofDragInfo drop;
        drop.files = {"/tmp/a.png"};
        // -0.9 prints 0, so conversion truncates toward zero. 2147483648.0f is 2^31 and clamps to
        // 2147483647, while 2147483520.0f, the largest float below 2^31, passes through unchanged.
        drop.position = ofPoint(c.x, c.y, 0);
        testing::internal::CaptureStdout();
        // The drag event is raised directly, so the test can give positions no cursor can reach.
        window->events().notifyDragEvent(drop);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
}

TEST_F(FrameTest, DrawTreeDrawsWithModelViewSelectedAndRestores) {
    show();
    Painter red(1, 0, 0);
    place(red, 60, 40, 30, 20);
    frame->addChild(&red);
    // Non-default clear colour, colour and matrix mode let the test see that drawTree sets its own
    // state and then puts these back.
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glColor4f(0.5f, 0.5f, 0.25f, 1);
    glMatrixMode(GL_PROJECTION);
    std::array<GLfloat, 16> modelView{}, projection{};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());

    frame->drawTree();

    EXPECT_EQ(red.modeAtDraw, GL_MODELVIEW);
    // While drawing, the clear colour is zero, the colour is white and the mode is modelview.
    EXPECT_EQ(red.clearAtDraw, (std::array<GLfloat, 4>{0, 0, 0, 0}));
    EXPECT_EQ(red.colourAtDraw, (std::array<GLfloat, 4>{1, 1, 1, 1}));
    // The red painter covers window (60..90, 40..60), so (70, 50) is red and (59, 50), just left
    // of it, shows black.
    EXPECT_TRUE(qzgltest::near(qzgltest::windowPixel(70, 50), qzgltest::RGBA{255, 0, 0, 255}));
    EXPECT_TRUE(qzgltest::near(qzgltest::windowPixel(59, 50), qzgltest::RGBA{0, 0, 0, 255}));
    std::array<GLfloat, 4> clear{}, colour{};
    std::array<GLfloat, 16> modelViewAfter{}, projectionAfter{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, modelViewAfter.data());
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter.data());
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(clear, (std::array<GLfloat, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(colour, (std::array<GLfloat, 4>{0.5f, 0.5f, 0.25f, 1}));
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(modelViewAfter, modelView);
    EXPECT_EQ(projectionAfter, projection);
    frame->removeChild(&red);
}

// A window whose client area has no size (a stand-in: a real window cannot have size 0).
struct EmptyWindow : qztest::StubWindow {
    // The zero width is enough to make drawTree skip.
    EmptyWindow() { size.set(0, 100); }
};

TEST_F(FrameTest, DrawTreeDrawsNothingWhileTheWindowHasNoArea) {
    auto empty = std::make_shared<EmptyWindow>();
    struct CountingFrame : qzFrame {
        using qzFrame::qzFrame;
        void update() override { ++updates; }
        int updates = 0;
    } counting(empty);
    Painter child(1, 0, 0);
    place(child, 0, 0, 10, 10);
    counting.addChild(&child);
    // Only the last size has both sides non-zero, so the frame and its child update exactly once
    // across the three calls.
    for (ofVec2f size : {ofVec2f(0, 100), ofVec2f(100, 0), ofVec2f(100, 100)}) {
        empty->size = size;
        counting.drawTree();
    }
    EXPECT_EQ(counting.updates, 1);
    EXPECT_EQ(child.updates, 1);
    counting.removeAll();
}

} // namespace
