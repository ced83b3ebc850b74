// Input through a window's GLFW callback entry points (also for a window with a command
// window), Esc, the free window functions, and frame buffers at a window's close.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "ofConstants.h"
#include "ofFbo.h"
#include "ofGLObjects.h"
#include "qzGLTest.h"

namespace {

// Records every key and mouse event of a window with what was current while it ran.
struct Recorder {
    // One line per mouse, drop and resize event in arrival order, such as "pressed 10,20 b0".
    std::vector<std::string> log;
    // Key events are kept whole so the tests can check type, key and keycode.
    std::vector<ofKeyEventArgs> keys;
    ofAppBaseWindow* window = nullptr;
    // Turns false the first time a handler runs with another window current or with ofEvents() not
    // this window's events, and stays false after that.
    bool alwaysCurrent = true;

    void check() {
        alwaysCurrent = alwaysCurrent && ofGetMainLoop()->getCurrentWindow().get() == window &&
                        &ofEvents() == &window->events();
    }
    void onKey(ofKeyEventArgs& k) {
        check();
        keys.push_back(k);
    }
    void onMouse(ofMouseEventArgs& m) {
        check();
        // Indexed by m.type, so this order must match the numbering of ofMouseEventArgs types; the
        // expected log strings depend on it.
        static const char* names[] = {"pressed",  "moved",   "released", "dragged",
                                      "scrolled", "entered", "exited"};
        std::string line = std::string(names[m.type]) + " " + std::to_string(int(m.x)) + "," +
                           std::to_string(int(m.y)) + " b" + std::to_string(m.button);
        // Only scroll lines carry the scroll amounts, as in "s0,-2".
        if (m.type == ofMouseEventArgs::Scrolled) {
            line += " s" + std::to_string(int(m.scrollX)) + "," + std::to_string(int(m.scrollY));
        }
        log.push_back(line);
    }
    void onDrop(ofDragInfo& d) {
        check();
        // Only the first dropped file is logged, with the drop position.
        log.push_back("drop " + d.files.at(0) + " at " + std::to_string(int(d.position.x)) + "," +
                      std::to_string(int(d.position.y)));
    }
    void onResize(ofResizeEventArgs& r) {
        // Resizes are logged without a check of the current window.
        log.push_back("resized " + std::to_string(r.width) + "x" + std::to_string(r.height));
    }

    // Keeps w for check. Both key events share onKey, and all seven mouse events share onMouse.
    void listen(ofAppBaseWindow& w) {
        window = &w;
        ofCoreEvents& e = w.events();
        ofAddListener(e.keyPressed, this, &Recorder::onKey);
        ofAddListener(e.keyReleased, this, &Recorder::onKey);
        for (auto* ev : {&e.mousePressed, &e.mouseReleased, &e.mouseDragged, &e.mouseMoved, &e.mouseScrolled,
                         &e.mouseEntered, &e.mouseExited}) {
            ofAddListener(*ev, this, &Recorder::onMouse);
        }
        ofAddListener(e.fileDragEvent, this, &Recorder::onDrop);
        ofAddListener(e.windowResized, this, &Recorder::onResize);
    }
};

// Writes down, for each input and resize event of a window, which window and GL context were
// current while it ran.
struct CurrentSeen {
    // windows and contexts grow together, one entry per event, so the same index in both belongs
    // to the same event.
    std::vector<ofAppBaseWindow*> windows;
    std::vector<const void*> contexts;
    void on() {
        windows.push_back(ofGetMainLoop()->getCurrentWindow().get());
        contexts.push_back(ofGetCurrentGLContext());
    }
    void onKey(ofKeyEventArgs&) { on(); }
    void onMouse(ofMouseEventArgs&) { on(); }
    void onResize(ofResizeEventArgs&) { on(); }
    // Only key presses, button presses, moves, scrolls, enters, exits and resizes are counted;
    // releases and drags are not, which sets the entry counts the tests expect.
    void listen(ofAppBaseWindow& w) {
        ofCoreEvents& e = w.events();
        ofAddListener(e.keyPressed, this, &CurrentSeen::onKey);
        for (auto* ev : {&e.mousePressed, &e.mouseMoved, &e.mouseScrolled, &e.mouseEntered, &e.mouseExited})
            ofAddListener(*ev, this, &CurrentSeen::onMouse);
        ofAddListener(e.windowResized, this, &CurrentSeen::onResize);
    }
};

// code is the kit's key value expected for glfwKey pressed with mods.
struct KeyCase {
    int glfwKey;
    int mods;
    int code;
};

// Lets gtest name a failing case by its fields.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "glfw " << c.glfwKey << " mods " << c.mods << " -> " << c.code;
}

} // namespace

class ofAppGLFWWindowTest : public qzGLTest {
protected:
    void SetUp() override {
        qzGLTest::SetUp();
        // When the base fixture has skipped the test, no second window is made.
        if (IsSkipped()) return;
        // Another window is current before each event: the callback must switch and restore.
        other = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(ofGLFWWindowSettings()));
        // other is current before every event, so each injected event has to switch to window and
        // back; tests check other is current afterwards.
        ofGetMainLoop()->setCurrentWindow(other);
        recorder.listen(*window);
    }
    void TearDown() override {
        // other can be null here, when SetUp returned early.
        if (other) other->close();
        qzGLTest::TearDown();
    }
    // A window that only shows, naming `command` as its command window.
    static std::shared_ptr<ofAppGLFWWindow> showingWindow(const std::shared_ptr<ofAppBaseWindow>& command) {
        // Default settings apart from the command window.
        ofGLFWWindowSettings settings;
        settings.commandWindow = command;
        return std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    }

    std::shared_ptr<ofAppGLFWWindow> other;
    Recorder recorder;
};

class ofKeyCodeTest : public ofAppGLFWWindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ofKeyCodeTest, PressAndReleaseCarryTheKitsCode) {
    const KeyCase& c = GetParam();
    // The scancode is 38 for every case; only the GLFW key and mods vary.
    window->injectKey(c.glfwKey, 38, GLFW_PRESS, c.mods);
    window->injectKey(c.glfwKey, 38, GLFW_RELEASE, 0); // Shift let go first: same code
    ASSERT_EQ(recorder.keys.size(), 2u);
    EXPECT_EQ(recorder.keys[0].type, ofKeyEventArgs::Pressed);
    EXPECT_EQ(recorder.keys[0].key, c.code);
    EXPECT_EQ(recorder.keys[0].keycode, c.glfwKey);
    EXPECT_EQ(recorder.keys[1].type, ofKeyEventArgs::Released);
    EXPECT_EQ(recorder.keys[1].key, c.code);
    EXPECT_TRUE(recorder.alwaysCurrent);
    EXPECT_EQ(ofGetMainLoop()->getCurrentWindow(), other) << "restored after the callback";
    // After the release nothing counts as held.
    EXPECT_FALSE(ofGetKeyPressed());
}

// Traced cases: caps lock alone gives 'M', caps lock with shift gives 'm', and control with L
// still gives 'l'. Keypad 5 gives '5'. F1, F11 and F12 give 257, 267 and 268, and the arrows left,
// up, right and down give 356 to 359.
INSTANTIATE_TEST_SUITE_P(
    Keys, ofKeyCodeTest,
    ::testing::Values(KeyCase{GLFW_KEY_A, 0, 'a'}, KeyCase{GLFW_KEY_B, GLFW_MOD_SHIFT, 'B'},
                      KeyCase{GLFW_KEY_M, GLFW_MOD_CAPS_LOCK, 'M'},
                      KeyCase{GLFW_KEY_M, GLFW_MOD_CAPS_LOCK | GLFW_MOD_SHIFT, 'm'},
                      KeyCase{GLFW_KEY_L, GLFW_MOD_CONTROL, 'l'}, KeyCase{GLFW_KEY_1, 0, '1'},
                      KeyCase{GLFW_KEY_1, GLFW_MOD_SHIFT, '!'}, KeyCase{GLFW_KEY_SPACE, 0, ' '},
                      KeyCase{GLFW_KEY_KP_5, 0, '5'}, KeyCase{GLFW_KEY_TAB, 0, OF_KEY_TAB},
                      KeyCase{GLFW_KEY_ENTER, 0, OF_KEY_RETURN}, KeyCase{GLFW_KEY_KP_ENTER, 0, OF_KEY_RETURN},
                      KeyCase{GLFW_KEY_ESCAPE, 0, OF_KEY_ESC},
                      KeyCase{GLFW_KEY_BACKSPACE, 0, OF_KEY_BACKSPACE},
                      KeyCase{GLFW_KEY_DELETE, 0, OF_KEY_DEL}, KeyCase{GLFW_KEY_F1, 0, 257},
                      KeyCase{GLFW_KEY_F11, 0, 267}, KeyCase{GLFW_KEY_F12, 0, 268},
                      KeyCase{GLFW_KEY_LEFT, 0, 356}, KeyCase{GLFW_KEY_UP, 0, 357},
                      KeyCase{GLFW_KEY_RIGHT, 0, 358}, KeyCase{GLFW_KEY_DOWN, 0, 359},
                      KeyCase{GLFW_KEY_RIGHT_ALT, 0, OF_KEY_RIGHT_ALT}));

TEST_F(ofAppGLFWWindowTest, ModifiersAreHeldWhileEitherSideIsDown) {
    struct Modifier {
        int left, right, code;
    };
    for (Modifier m : {Modifier{GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT, OF_KEY_ALT},
                       Modifier{GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL, OF_KEY_CONTROL},
                       Modifier{GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT, OF_KEY_SHIFT}}) {
        SCOPED_TRACE(m.code);
        // Either side alone must hold the kit's modifier code, and the other two modifiers stay
        // released.
        for (int side : {m.left, m.right}) {
            EXPECT_FALSE(ofGetKeyPressed(m.code));
            window->injectKey(side, 0, GLFW_PRESS, 0);
            EXPECT_TRUE(ofGetKeyPressed(m.code));
            EXPECT_TRUE(ofGetKeyPressed());
            for (int otherCode : {OF_KEY_ALT, OF_KEY_CONTROL, OF_KEY_SHIFT}) {
                if (otherCode != m.code) {
                    EXPECT_FALSE(ofGetKeyPressed(otherCode));
                }
            }
            window->injectKey(side, 0, GLFW_RELEASE, 0);
        }
        // Released after both sides have been pressed and let go.
        EXPECT_FALSE(ofGetKeyPressed(m.code));
    }
    window->injectKey(GLFW_KEY_A, 0, GLFW_REPEAT, 0); // a held key repeats as presses
    EXPECT_TRUE(ofGetKeyPressed('a'));
    window->injectKey(GLFW_KEY_A, 0, GLFW_RELEASE, 0);
    window->injectKey(GLFW_KEY_UNKNOWN, 0, GLFW_PRESS, 0); // nothing for keys without a code
    // After a's release and the unknown key, no key counts as held.
    EXPECT_FALSE(ofGetKeyPressed());
}

TEST_F(ofAppGLFWWindowTest, MouseInputArrivesAsTheKitsEventsAtThePointer) {
    // The enter line reports 0,0 because no cursor position has been given yet.
    window->injectCursorEnter(true);
    window->injectCursorPos(10, 20);
    // The press takes the last cursor position, 10,20.
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    window->injectCursorPos(-5, 25); // drags go on outside the window
    EXPECT_TRUE(ofGetMousePressed(OF_MOUSE_BUTTON_LEFT));
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    // The right button is logged as b1, pressed at the last position, -5,25.
    window->injectMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    window->injectCursorPos(7, 8);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
    // The scroll and the drop both take the last cursor position, 7,8; the scroll line shows b0.
    window->injectScroll(0, -2);
    window->injectDrop({"/tmp/a.png"});
    window->injectCursorEnter(false);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{
                                "entered 0,0 b0", "moved 10,20 b0", "pressed 10,20 b0", "dragged -5,25 b0",
                                "released -5,25 b0", "pressed -5,25 b1", "dragged 7,8 b1", "released 7,8 b1",
                                "scrolled 7,8 b0 s0,-2", "drop /tmp/a.png at 7,8", "exited 7,8 b0"}));
    // Both buttons have been released.
    EXPECT_FALSE(ofGetMousePressed());
    EXPECT_TRUE(recorder.alwaysCurrent);
}

TEST_F(ofAppGLFWWindowTest, WindowFunctionsAddressTheCurrentWindow) {
    // window is made current so the free functions act on it and not on other.
    ofGetMainLoop()->setCurrentWindow(window);
    window->showFirstTime(); // sizes are reported once the window is shown
    recorder.log.clear();
    ofSetWindowPosition(30, 40);
    ofSetWindowShape(120, 90);
    EXPECT_EQ(ofGetWidth(), 120);
    EXPECT_EQ(ofGetHeight(), 90);
    EXPECT_EQ(ofGetWindowPositionX(), 30);
    EXPECT_EQ(ofGetWindowPositionY(), 40);
    EXPECT_EQ(window->getWindowSize(), ofVec2f(120, 90));
    // other keeps its own size.
    EXPECT_NE(other->getWidth(), 120);
    // The size comes back from the X server; only a lost event takes the whole bound.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls events a tenth of a second at a time until the resize arrives.
    while (recorder.log.empty() && std::chrono::steady_clock::now() < bound)
        glfwWaitEventsTimeout(0.1);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"resized 120x90"}));

    // Full-screen covers the monitor and leaving it puts the window back.
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    ofSetFullscreen(true);
    EXPECT_TRUE(window->isFullscreen());
    // Full screen takes the primary monitor's mode size.
    EXPECT_EQ(window->getWindowSize(), ofVec2f(mode->width, mode->height));
    ofSetFullscreen(false);
    EXPECT_FALSE(window->isFullscreen());
    // Leaving full screen restores the size and position set above.
    EXPECT_EQ(window->getWindowSize(), ofVec2f(120, 90));
    EXPECT_EQ(window->getWindowPosition(), ofVec2f(30, 40));

    ofHideCursor();
    // The cursor mode is read back from GLFW directly.
    EXPECT_EQ(glfwGetInputMode(window->getGLFWWindow(), GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
    ofShowCursor();
    EXPECT_EQ(glfwGetInputMode(window->getGLFWWindow(), GLFW_CURSOR), GLFW_CURSOR_NORMAL);
    ofSetVerticalSync(true);
    ofSetVerticalSync(false);
}

// A window that only shows and names `window` as its command window: its input is handled with
// `window` current.
TEST_F(ofAppGLFWWindowTest, InputOfAWindowWithACommandWindowRunsWithThatWindowCurrent) {
    // shows names window as its command window.
    auto shows = showingWindow(window);
    ASSERT_TRUE(shows);
    CurrentSeen seen;
    seen.listen(*shows);
    shows->injectKey(GLFW_KEY_A, 0, GLFW_PRESS, 0);
    shows->injectCursorPos(3, 4);
    shows->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    shows->injectScroll(0, 1);
    // Four entries, for the key press, move, button press and scroll, all with window and its own
    // GL context current rather than shows.
    EXPECT_EQ(seen.windows, std::vector<ofAppBaseWindow*>(4, window.get()));
    EXPECT_EQ(seen.contexts, std::vector<const void*>(4, window->getGLFWWindow()));
    EXPECT_EQ(ofGetMainLoop()->getCurrentWindow(), other) << "put back afterwards";

    // Its own size is its own: the resize runs with it current.
    shows->showFirstTime();
    // Two more entries are expected after showFirstTime and this resize; the last one, the resize,
    // runs with shows and its own context current.
    shows->injectWindowSize(50, 40);
    ASSERT_EQ(seen.windows.size(), 6u);
    EXPECT_EQ(seen.windows.back(), shows.get());
    EXPECT_EQ(seen.contexts.back(), shows->getGLFWWindow());
    shows->close();
}

TEST_F(ofAppGLFWWindowTest, EnterLeaveAndEscOfAWindowThatOnlyShowsGoToItsCommandWindow) {
    auto shows = showingWindow(window);
    ASSERT_TRUE(shows);
    CurrentSeen seen;
    seen.listen(*shows);
    // Enter and exit both run with window current.
    shows->injectCursorEnter(true);
    shows->injectCursorEnter(false);
    EXPECT_EQ(seen.windows, std::vector<ofAppBaseWindow*>(2, window.get()));
    EXPECT_EQ(seen.contexts, std::vector<const void*>(2, window->getGLFWWindow()));

    // Esc is a command: it closes the command window, which the program ends with.
    shows->injectKey(GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
    // Esc pressed in shows closes window, not shows or other.
    EXPECT_TRUE(window->shouldClose());
    EXPECT_FALSE(shows->shouldClose());
    EXPECT_FALSE(other->shouldClose());
    shows->close();
}

TEST_F(ofAppGLFWWindowTest, OnceItsCommandWindowHasClosedAWindowsInputRunsWithItselfCurrent) {
    auto command = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(ofGLFWWindowSettings()));
    ASSERT_TRUE(command);
    auto shows = showingWindow(command);
    ASSERT_TRUE(shows);
    // The command window is closed before any input, so shows handles its input with itself
    // current.
    command->close();
    CurrentSeen seen;
    seen.listen(*shows);
    shows->injectKey(GLFW_KEY_A, 0, GLFW_PRESS, 0);
    shows->injectCursorPos(3, 4);
    shows->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    shows->injectScroll(0, 1);
    shows->injectCursorEnter(false);
    // Five entries, for the key press, move, button press, scroll and exit.
    EXPECT_EQ(seen.windows, std::vector<ofAppBaseWindow*>(5, shows.get()));
    EXPECT_EQ(seen.contexts, std::vector<const void*>(5, shows->getGLFWWindow()));
    EXPECT_EQ(ofGetMainLoop()->getCurrentWindow(), other) << "put back afterwards";

    shows->injectKey(GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0); // now it closes itself
    EXPECT_TRUE(shows->shouldClose());
    shows->close();
}

TEST_F(ofAppGLFWWindowTest, EscClosesTheWindowItWasHandledInUnlessSwitchedOff) {
    window->injectKey(GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
    window->injectKey(GLFW_KEY_ESCAPE, 0, GLFW_RELEASE, 0);
    // The key events are raised before the window is marked to close.
    ASSERT_EQ(recorder.keys.size(), 2u) << "the key event is raised first";
    EXPECT_TRUE(window->shouldClose());
    EXPECT_FALSE(other->shouldClose());

    // With Esc quitting switched off, Esc in other leaves it open; the setting is turned back on
    // straight after, before the check.
    ofSetEscapeQuitsApp(false);
    other->injectKey(GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
    ofSetEscapeQuitsApp(true);
    EXPECT_FALSE(other->shouldClose());
}

TEST_F(ofAppGLFWWindowTest, ClosingAWindowReleasesTheFrameBuffersOfItsContext) {
    const ofGLObjectCounts before = ofGetGLObjectCounts();
    ofFbo mine, others;
    mine.allocate(8, 8); // the fixture's window is current
    {
        // other is current inside the braces, and the previous window is current again after them.
        ofScopedWindow scope(other);
        others.allocate(8, 8);
    }
    // Each allocate adds one frame buffer and one texture.
    EXPECT_EQ(ofGetGLObjectCounts().frameBuffers, before.frameBuffers + 2);
    EXPECT_EQ(ofGetGLObjectCounts().textures, before.textures + 2);

    // Released in another context, a frame buffer is deleted in its own.
    ofFbo moved;
    mine.destroy();
    // Destroyed in its own context, the buffer is freed at once, so the count drops to before + 1.
    EXPECT_EQ(ofGetGLObjectCounts().frameBuffers, before.frameBuffers + 1);
    // Allocated again in window's context (+2). Reallocating inside other's scope frees the old
    // buffer in window's context and makes a new one in other's, so the count stays at +2; the
    // move hands that buffer to moved.
    mine.allocate(4, 4);
    {
        ofScopedWindow scope(other);
        mine.allocate(4, 4); // the old one goes in the fixture's context
        EXPECT_EQ(ofGetCurrentGLContext(), other->getGLFWWindow());
        moved = std::move(mine);
    }
    EXPECT_EQ(ofGetCurrentGLContext(), window->getGLFWWindow());
    EXPECT_EQ(ofGetGLObjectCounts().frameBuffers, before.frameBuffers + 2);

    // Closing other frees everything made in its context, moved's buffer included, so every count
    // is back to its starting value.
    other->close();
    EXPECT_FALSE(others.isAllocated());
    EXPECT_FALSE(moved.isAllocated()) << "a moved buffer is still its context's";
    EXPECT_EQ(ofGetGLObjectCounts(), before);
    EXPECT_EQ(ofGetCurrentGLContext(), window->getGLFWWindow());
    EXPECT_NO_GL_ERROR();
}
