// The renderer on real GL in a real window: the output buffer, the texture hand-out, the frame
// step's window handling, the window rules of the mapping file, the hot keys raised as key
// events through the window's own callback entry points, and window resizes, which never
// change the mapping.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ofAppRunner.h"
#include "ofConstants.h"
#include "qzFrame.h"
#include "qzGLTest.h"
#include "renderer_support.h"

using namespace renderertest;
using qzgltest::RGBA;

namespace {

// Passes the window's key presses to the renderer, as the application does.
struct KeyForwarder {
    // Set in SetUp before the listener is added, and onKey dereferences it, so TearDown removes
    // the listener before the renderer is destroyed.
    qzHomoRendererUI* renderer = nullptr;
    // Only the key code reaches the renderer; modifier state for the arrow cases comes from the
    // modifier keys pressed beforehand with holding().
    void onKey(ofKeyEventArgs& args) { renderer->keyPressed(args.key); }
};

// Builds a 16 x 16 texture of one colour; the alpha of c is ignored and every pixel is written
// fully opaque.
ofTexture solid(RGBA c) {
    std::vector<unsigned char> pixels(16 * 16 * 4);
    // Four bytes per pixel, so 256 pixels fill the 1024-byte buffer.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<unsigned char>(c.r);
        pixels[i + 1] = static_cast<unsigned char>(c.g);
        pixels[i + 2] = static_cast<unsigned char>(c.b);
        pixels[i + 3] = 255;
    }
    ofTexture t;
    t.loadData(pixels.data(), 16, 16, GL_RGBA);
    return t;
}

// kBlack is what the tests expect wherever no quad, or no texture, covers the window.
const RGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

class RendererGLTest : public qzGLTest {
protected:
    // Every size check below expects these values: the output buffer starts 200 wide and the
    // remembered window rectangle is 200 x 160.
    RendererGLTest() {
        width = 200;
        height = 160;
    }
    void SetUp() override {
        qzGLTest::SetUp();
        // A skipped or failed base SetUp leaves frame null, which TearDown uses to know there is
        // nothing to undo.
        if (IsSkipped() || HasFatalFailure()) return;
        frame = qzFrame::get(window);
        // The renderer is owned here and only lent to the frame tree, which is why TearDown
        // empties the tree before resetting it.
        renderer = std::make_unique<qzHomoRendererUI>(1, 1, window);
        frame->addChild(renderer.get());
        renderer->resetSetting(); // handles on their points now that the quads have a size
        forwarder.renderer = renderer.get();
        // Registered only after forwarder.renderer is set, so the first key event already has a
        // renderer to call.
        ofAddListener(window->events().keyPressed, &forwarder, &KeyForwarder::onKey);
    }
    void TearDown() override {
        if (frame != nullptr) {
            // The order matters: no key event may reach the renderer once it is gone, and the tree
            // must be emptied before the renderer it points to is destroyed and the frame deleted.
            ofRemoveListener(window->events().keyPressed, &forwarder, &KeyForwarder::onKey);
            frame->removeAll();
            renderer.reset();
            qzFrame::remove(window);
            delete frame;
        }
        qzGLTest::TearDown();
    }

    // A key press and release, with the GLFW modifier bits of the held keys.
    void press(int glfwKey, int mods = 0) {
        // Scan code 0 is passed; the release carries the same modifier bits as the press.
        window->injectKey(glfwKey, 0, GLFW_PRESS, mods);
        window->injectKey(glfwKey, 0, GLFW_RELEASE, mods);
    }
    // Holds modifier keys (GLFW key codes) while `action` runs.
    void holding(const std::vector<int>& keys, const std::function<void()>& action) {
        // Modifiers go down in the listed order with no modifier bits of their own and come up in
        // the same order after the action.
        for (int k : keys)
            window->injectKey(k, 0, GLFW_PRESS, 0);
        action();
        for (int k : keys)
            window->injectKey(k, 0, GLFW_RELEASE, 0);
    }
    // One frame as the application runs it: the frame step, then the tree into the window.
    void drawFrame() {
        // refresh is the step that applies pending window changes, so tests that expect textures
        // or full-screen state must draw through here.
        renderer->refresh();
        window->beginDraw();
        frame->drawTree();
        EXPECT_NO_GL_ERROR();
    }
    // Maps fractions of the window to pixels: on 200 x 160, at(0.25, 0.75) reads pixel (50, 120).
    RGBA at(float x, float y) {
        return qzgltest::windowPixel(static_cast<int>(x * width), static_cast<int>(y * height));
    }
    qzHomoUI* homo(int i) const { return renderer->getHomos().at(i); }
    ofVec2f activePosition() {
        qzHomoUI* h = renderer->getCurrentHomo();
        // The position of the handle marked active on the current quad; callers only use it while
        // a quad exists.
        return h->getCtrlRects().at(h->getActiveCtrlRect())->getPosition();
    }
    // Reads the cursor mode straight from GLFW, independent of the renderer's own hideCursor flag.
    int cursorMode() { return glfwGetInputMode(window->getGLFWWindow(), GLFW_CURSOR); }

    // Files written here are what loadSetting reads by bare name, and saved files are read back
    // from here for comparison.
    TempDataRoot data;
    qzFrame* frame = nullptr;
    std::unique_ptr<qzHomoRendererUI> renderer;
    KeyForwarder forwarder;
};

} // namespace

// The buffer follows each non-zero size the frame is given and ignores a zero dimension.
TEST_F(RendererGLTest, OutputBufferFollowsNonZeroSizes) {
    const ofFbo& fbo = renderer->getFbo();
    ASSERT_TRUE(fbo.isAllocated());
    EXPECT_EQ(fbo.getWidth(), 200.0f);
    frame->setSize(ofVec2f(1024, 768)); // what a window resize raises on the frame
    EXPECT_EQ(fbo.getWidth(), 1024.0f);
    EXPECT_EQ(fbo.getHeight(), 768.0f);
    EXPECT_EQ(fbo.getTexture().getTextureData().glInternalFormat, GL_RGBA);
    // A zero width is rejected as a whole, so the width stays at the previous 1024.
    frame->setSize(ofVec2f(0, 768));
    EXPECT_EQ(fbo.getWidth(), 1024.0f);
    EXPECT_NO_GL_ERROR();
}

TEST_F(RendererGLTest, TexturesAreHandedOutByIndexAndTheRestIsBlack) {
    // Each assignment adds one quad; starting from one, two assignments give the three quads of a
    // two-by-two layout.
    renderer->add = true;
    renderer->add = true; // three quads: two columns, two rows
    qzTextureSet one;
    one.add(solid(kRed));
    // With one texture for three quads, every quad shows it: quads past the end of the set get its
    // last texture.
    renderer->setTextures(one);
    drawFrame();
    EXPECT_TRUE(qzgltest::near(at(0.25f, 0.25f), kRed));
    EXPECT_TRUE(qzgltest::near(at(0.75f, 0.25f), kRed));
    EXPECT_TRUE(qzgltest::near(at(0.25f, 0.75f), kRed));
    // The fourth cell of the layout has no quad, and the window centre is also expected to stay
    // black.
    EXPECT_TRUE(qzgltest::near(at(0.75f, 0.75f), kBlack));
    EXPECT_TRUE(qzgltest::near(at(0.5f, 0.5f), kBlack));

    // Back to two quads, left and right halves; blue has no quad to land on.
    renderer->remove = true; // two quads side by side
    qzTextureSet three;
    three.add(solid(kRed));
    three.add(solid(kGreen));
    three.add(solid(kBlue));
    renderer->setTextures(three);
    drawFrame();
    EXPECT_TRUE(qzgltest::near(at(0.25f, 0.5f), kRed));
    EXPECT_TRUE(qzgltest::near(at(0.75f, 0.5f), kGreen));

    // The added third quad takes index 2, blue, but only after the frame step in drawFrame.
    renderer->add = true; // a new quad gets the last texture at the next step
    drawFrame();
    EXPECT_TRUE(qzgltest::near(at(0.25f, 0.25f), kRed));
    EXPECT_TRUE(qzgltest::near(at(0.75f, 0.25f), kGreen));
    EXPECT_TRUE(qzgltest::near(at(0.25f, 0.75f), kBlue));

    // An empty set leaves every quad without a texture.
    renderer->setTextures(qzTextureSet());
    drawFrame();
    // Only the three cells that hold quads are checked; the fourth was already black.
    for (const auto& [x, y] : {std::pair(0.25f, 0.25f), std::pair(0.75f, 0.25f), std::pair(0.25f, 0.75f)})
        EXPECT_TRUE(qzgltest::near(at(x, y), kBlack)) << x << ", " << y;
}

// Full-screen changes wait for the frame step, and the cursor is hidden only while full-screen.
TEST_F(RendererGLTest, FrameStepAppliesFullscreenAndTheCursorRuleOnce) {
    // The first step records the window's position and its 200 x 160 size.
    renderer->refresh();
    EXPECT_EQ(renderer->getWindowRect(),
              ofRectangle(window->getWindowPosition().x, window->getWindowPosition().y, 200, 160));
    // Windowed, the flag alone does not hide the cursor.
    renderer->hideCursor = true;
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL); // not full-screen yet
    renderer->fullscreen = true;
    EXPECT_FALSE(window->isFullscreen());
    // Only this step enters full-screen; setting the flag did not.
    renderer->refresh();
    EXPECT_TRUE(window->isFullscreen());
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_HIDDEN);
    EXPECT_EQ(renderer->getWindowRect().width, 200.0f); // kept while full-screen
    renderer->fullscreen = false;
    renderer->refresh();
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL);
}

// A second window is made current to show the renderer still acts on the window it was built with.
TEST_F(RendererGLTest, WindowOperationsActOnTheRenderersWindowWhicheverIsCurrent) {
    ofGLFWWindowSettings settings;
    settings.width = 90;
    settings.height = 70;
    // The cast yields null if the created window is not a GLFW window, which the assert catches.
    auto other = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    ASSERT_TRUE(other);
    other->setWindowPosition(300, 200);
    {
        // What a draw listener, a test or a key typed in a window that only shows would see.
        ofScopedWindow scope(other);
        renderer->refresh();
        const ofVec2f place = window->getWindowPosition();
        EXPECT_EQ(renderer->getWindowRect(), ofRectangle(place.x, place.y, 200, 160));
        // Multi-display full-screen applies at once, and only to the renderer's window.
        renderer->multiwindowFullscreen = true;
        EXPECT_TRUE(window->isMultiDisplayFullscreen());
        EXPECT_FALSE(other->isMultiDisplayFullscreen());
        renderer->multiwindowFullscreen = false;
        renderer->hideCursor = true;
        renderer->fullscreen = true;
        renderer->refresh();
        EXPECT_TRUE(window->isFullscreen());
        EXPECT_EQ(cursorMode(), GLFW_CURSOR_HIDDEN);
        EXPECT_FALSE(other->isFullscreen());
        EXPECT_EQ(glfwGetInputMode(other->getGLFWWindow(), GLFW_CURSOR), GLFW_CURSOR_NORMAL);
        renderer->fullscreen = false;
        renderer->refresh();
        EXPECT_FALSE(window->isFullscreen());
        data.write("w.xml", "<X>30</X><Y>40</Y><W>180</W><H>150</H>");
        // Loaded while the other window is current; the checks after the scope show the file moved
        // and sized only the renderer's window.
        renderer->loadSetting("w.xml");
        renderer->fullscreen = false; // the file's default, not applied in this test
    }
    EXPECT_EQ(window->getWindowPosition(), ofVec2f(30, 40));
    EXPECT_EQ(window->getWindowSize(), ofVec2f(180, 150));
    EXPECT_EQ(other->getWindowPosition(), ofVec2f(300, 200));
    EXPECT_EQ(other->getWindowSize(), ofVec2f(90, 70));
    // The extra window is closed here because the fixture's TearDown only knows its own window.
    other->close();
}

TEST_F(RendererGLTest, PressingAQuadMakesItCurrentAndRaisesTexPressed) {
    // The cursor at (150, 80) of 200 x 160 is the centre of the right half, where quad 1's middle
    // lies.
    renderer->add = true; // quad 1 fills the middle half of the right half
    MouseRecorder pressed;
    ofAddListener(renderer->texPressed, &pressed, &MouseRecorder::onEvent);
    window->injectCursorPos(150, 80);
    // Press and release together must raise texPressed once.
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_EQ(renderer->getCurrentHomo(), homo(1));
    EXPECT_TRUE(homo(1)->isSelected());
    EXPECT_FALSE(homo(0)->isSelected());
    ASSERT_EQ(pressed.events.size(), 1u);
    // The event names the renderer as its container and gives the point in the quad's input, from
    // 0 to 1.
    EXPECT_EQ(pressed.events[0].container, renderer.get());
    EXPECT_NEAR(pressed.events[0].x, 0.5f, 0.02f); // the quad's centre: the input's centre
    EXPECT_NEAR(pressed.events[0].y, 0.5f, 0.02f);
    ofRemoveListener(renderer->texPressed, &pressed, &MouseRecorder::onEvent);
}

TEST_F(RendererGLTest, WindowParametersReachTheKitAtOnce) {
    // These parameters take effect when set, with no frame step in between.
    renderer->multiwindowFullscreen = true;
    EXPECT_TRUE(window->isMultiDisplayFullscreen());
    renderer->multiwindowFullscreen = false;
    EXPECT_FALSE(window->isMultiDisplayFullscreen());
    renderer->targetFPS = 30;
    EXPECT_EQ(ofGetMainLoop()->getTargetFrameRate(), 30.0f);
    data.write("fps.xml", "<TARGET_FPS>24</TARGET_FPS><MULTI_WIN_FULL_SCREEN>1</MULTI_WIN_FULL_SCREEN>");
    // Loading applies the frame rate and multi-display full-screen at once as well.
    renderer->loadSetting("fps.xml");
    EXPECT_EQ(ofGetMainLoop()->getTargetFrameRate(), 24.0f);
    EXPECT_TRUE(window->isMultiDisplayFullscreen());
    // Leaves the main loop at 60 rather than the 24 read from the file.
    renderer->targetFPS = 60;
}

TEST_F(RendererGLTest, LoadMovesTheWindowButAppliesOnlyRealSizes) {
    const struct {
        const char* rect;
        int x, y, w, h;
    } cases[] = {
        {"<X>30</X><Y>40</Y><W>180</W><H>150</H>", 30, 40, 180, 150},
        {"<X>35.9</X><Y>41</Y><W>0</W><H>120</H>", 35, 41, 180, 120}, // W 0 keeps the width
        {"<X>20</X><Y>20</Y><W>-50</W><H>-1</H>", 20, 20, 180, 120},
    };
    // Cases build on each other: a rejected width or height keeps the previous one, so case two
    // keeps 180 from case one and case three keeps 180 x 120 from case two; X 35.9 lands on 35.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect);
        data.write("w.xml", std::string("<TARGET_FPS>60</TARGET_FPS>") + c.rect);
        renderer->loadSetting("w.xml");
        EXPECT_EQ(window->getWindowPosition(), ofVec2f(c.x, c.y));
        EXPECT_EQ(window->getWindowSize(), ofVec2f(c.w, c.h));
        // Every load marks full-screen for reapplication, even with no frame step between loads.
        EXPECT_TRUE(renderer->isFullscreenDirty());
    }
    // Positions far outside the int range must not stop the valid size from applying.
    data.write("far.xml", "<X>1e12</X><Y>-1e30</Y><W>200</W><H>160</H>");
    renderer->loadSetting("far.xml"); // clamped into the int range: no crash, the size applies
    EXPECT_EQ(window->getWindowSize(), ofVec2f(200, 160));
}

// One hot key: its GLFW code, a name for the failure trace, and a reading of the state the key
// must change, as an int.
struct LetterCase {
    int glfwKey;
    const char* name;
    std::function<int(qzHomoRendererUI&)> observe;
};

TEST_F(RendererGLTest, LetterKeysActInBothCases) {
    const std::vector<LetterCase> cases{
        {GLFW_KEY_B, "b",
         [](qzHomoRendererUI& r) { return int(r.getCurrentHomo()->isCtrlPntRearrangedByHomo()); }},
        {GLFW_KEY_C, "c", [](qzHomoRendererUI& r) { return int(r.getHomos()[1]->isCtrlRectsVisible()); }},
        {GLFW_KEY_O, "o", [](qzHomoRendererUI& r) { return int(r.getHomos()[1]->isTextureVisible()); }},
        {GLFW_KEY_T, "t", [](qzHomoRendererUI& r) { return int(r.getCurrentHomo()->isTextureVisible()); }},
        {GLFW_KEY_H, "h", [](qzHomoRendererUI& r) { return r.getCurrentHomo()->getGrid().getRows(); }},
        {GLFW_KEY_V, "v", [](qzHomoRendererUI& r) { return r.getCurrentHomo()->getGrid().getCols(); }},
    };
    // A second quad is needed because some readings look at getHomos()[1].
    renderer->add = true;
    for (const LetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int mods : {0, GLFW_MOD_SHIFT}) {
            // Read again before each press, so a toggle that flips back on the shifted press still
            // counts as a change.
            const int before = c.observe(*renderer);
            press(c.glfwKey, mods);
            EXPECT_NE(c.observe(*renderer), before) << "mods " << mods;
        }
    }
}

TEST_F(RendererGLTest, SaveLoadAndResetKeys) {
    renderer->add = true;
    for (int mods : {0, GLFW_MOD_SHIFT}) {
        SCOPED_TRACE(mods);
        // Removing the file first makes its existence proof that this press wrote it.
        ofFile::removeFile(qzHomoRendererUI::SETTINGS_PATH);
        homo(1)->setTexSubdivision(3, 3);
        press(GLFW_KEY_S, mods);
        EXPECT_TRUE(ofFile::doesFileExist(qzHomoRendererUI::SETTINGS_PATH));
        // Changed after saving, so only a load can bring the rows back to 3.
        homo(1)->setTexSubdivision(9, 9);
        press(GLFW_KEY_L, mods);
        EXPECT_EQ(homo(1)->getTexRows(), 3);
        // Tab moves the current quad from 0 to 1; after R returns it to 0, the next round's Tab
        // does the same again.
        press(GLFW_KEY_TAB);
        EXPECT_EQ(renderer->getCurrentHomo(), homo(1));
        press(GLFW_KEY_R, mods);
        EXPECT_EQ(renderer->getCurrentHomo(), homo(0));
        // Reset puts the current quad back on 0 and quad 1's rows on 25.
        EXPECT_EQ(homo(1)->getTexRows(), 25);
    }
}

TEST_F(RendererGLTest, LockHotkeyMakesEveryKeyOnlySave) {
    renderer->add = true;
    renderer->lockHotkey = true;
    // Captured before the keys so the end can show Right arrow moved nothing.
    const ofRectangle layout = layoutRect(homo(1));
    for (int key : {GLFW_KEY_TAB, GLFW_KEY_RIGHT, GLFW_KEY_R, GLFW_KEY_F11, GLFW_KEY_Q}) {
        SCOPED_TRACE(key);
        ofFile::removeFile(qzHomoRendererUI::SETTINGS_PATH);
        // Every key, F11 and Q included, only writes the settings file.
        press(key);
        EXPECT_TRUE(ofFile::doesFileExist(qzHomoRendererUI::SETTINGS_PATH));
        EXPECT_EQ(renderer->getCurrentHomo(), homo(0));
        EXPECT_FALSE(renderer->fullscreen);
        EXPECT_FALSE(renderer->isFullscreenDirty());
    }
    EXPECT_EQ(layoutRect(homo(1)), layout);
}

TEST_F(RendererGLTest, ArrowsMoveTheActiveHandleByTheModifierStep) {
    // Alt with Right changes the active handle; the assert needs handle 0 active before any move
    // is measured.
    holding({GLFW_KEY_LEFT_ALT}, [&] { press(GLFW_KEY_RIGHT, GLFW_MOD_ALT); });
    ASSERT_EQ(renderer->getCurrentHomo()->getActiveCtrlRect(), 0);
    // The step per modifier: Ctrl 0.1, Shift 10, none 1; Ctrl with Shift gives 0.1, and Up is
    // negative y.
    const struct {
        std::vector<int> held;
        int arrow;
        ofVec2f offset;
    } cases[] = {
        {{GLFW_KEY_LEFT_CONTROL}, GLFW_KEY_RIGHT, {0.1f, 0}},
        {{GLFW_KEY_RIGHT_SHIFT}, GLFW_KEY_RIGHT, {10, 0}},
        {{}, GLFW_KEY_RIGHT, {1, 0}},
        {{GLFW_KEY_LEFT_SHIFT}, GLFW_KEY_UP, {0, -10}},
        {{GLFW_KEY_LEFT_CONTROL, GLFW_KEY_LEFT_SHIFT}, GLFW_KEY_DOWN, {0, 0.1f}},
        {{}, GLFW_KEY_LEFT, {-1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrow);
        // Measured per case, since each case moves the handle on from where the last one left it.
        const ofVec2f before = activePosition();
        holding(c.held, [&] { press(c.arrow); });
        const ofVec2f moved = activePosition() - before;
        // A tolerance of 1e-4 absorbs the float error of the 0.1 steps.
        EXPECT_NEAR(moved.x, c.offset.x, 1e-4);
        EXPECT_NEAR(moved.y, c.offset.y, 1e-4);
    }
    // Alt selects, with or without another modifier, and moves nothing.
    for (const std::vector<int>& held :
         {std::vector<int>{GLFW_KEY_LEFT_ALT}, std::vector<int>{GLFW_KEY_RIGHT_ALT, GLFW_KEY_LEFT_SHIFT}}) {
        // With Alt held, Left only changes which handle is active; the handle that was active must
        // not move.
        const int active = renderer->getCurrentHomo()->getActiveCtrlRect();
        const ofVec2f before = activePosition();
        holding(held, [&] { press(GLFW_KEY_LEFT); });
        EXPECT_NE(renderer->getCurrentHomo()->getActiveCtrlRect(), active);
        EXPECT_EQ(renderer->getCurrentHomo()->getCtrlRects()[active]->getPosition(), before);
    }
}

TEST_F(RendererGLTest, F11RestoresTheWindowAndF12TogglesTheCursor) {
    // Windowed, the key flips hideCursor but the cursor stays shown.
    renderer->refresh(); // remembers 200 x 160
    press(GLFW_KEY_F12);
    EXPECT_TRUE(renderer->hideCursor);
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL); // windowed: shown
    press(GLFW_KEY_F12);
    EXPECT_FALSE(renderer->hideCursor);

    press(GLFW_KEY_F11);
    // F11 only sets the flag; the window stays windowed until the frame step.
    EXPECT_TRUE(renderer->fullscreen);
    EXPECT_FALSE(window->isFullscreen());
    renderer->refresh();
    EXPECT_TRUE(window->isFullscreen());
    press(GLFW_KEY_F12);
    // While full-screen, the toggle hides the cursor at once, without a frame step.
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_HIDDEN);
    press(GLFW_KEY_F12);
    press(GLFW_KEY_F11);
    EXPECT_FALSE(renderer->fullscreen);
    renderer->refresh(); // still read while full-screen: the window leaves it afterwards
    EXPECT_FALSE(window->isFullscreen());
    // The step after leaving full-screen records the window again at its remembered 200 wide.
    renderer->refresh();
    EXPECT_EQ(renderer->getWindowRect().width, 200.0f);

    // Restored at once from the remembered rectangle, before any frame step.
    window->setWindowShape(120, 100);
    press(GLFW_KEY_F11);
    press(GLFW_KEY_F11);
    EXPECT_EQ(window->getWindowSize(), ofVec2f(200, 160));
}

TEST_F(RendererGLTest, KeysWithoutAQuadDoLittle) {
    // Removes the only quad, so no quad is current.
    renderer->remove = true;
    for (int key : {GLFW_KEY_TAB, GLFW_KEY_B, GLFW_KEY_H, GLFW_KEY_V, GLFW_KEY_LEFT, GLFW_KEY_R})
        press(key);
    EXPECT_EQ(renderer->getCurrentHomo(), nullptr);
    // These keys still act on the renderer's own flags, which exist without any quad; the test
    // expects the values asserted below.
    for (int key : {GLFW_KEY_C, GLFW_KEY_O, GLFW_KEY_T})
        press(key);
    EXPECT_TRUE(renderer->ctrlRectsVisible);
    EXPECT_TRUE(renderer->showCurrentOnly);
    EXPECT_FALSE(renderer->textureVisible);
}

namespace {

// One step of a sequence: the window takes a size at once (X, a window manager), or its size
// callback runs with a size (what a poll delivers, possibly later than the change).
struct Step {
    // Window steps call setWindowShape; Callback steps call injectWindowSize.
    enum Kind { Window, Callback } kind;
    int w, h;
};

std::vector<Step> quickResizes() {
    // The window runs ahead of the callbacks by one size, as with a slow frame.
    std::vector<Step> steps;
    // The callback starts one size behind: i = 1 sets 923 x 711 while the callback reports 1280 x
    // 960; i = 2 sets 946 x 722 and reports 923 x 711.
    int lastW = 1280, lastH = 960;
    for (int i = 1; i <= 40; ++i) {
        const int w = 900 + 23 * i, h = 700 + 11 * i;
        steps.push_back({Step::Window, w, h});
        steps.push_back({Step::Callback, lastW, lastH});
        lastW = w;
        lastH = h;
    }
    // After i = 40 (1820 x 1140), the window goes back to 1280 x 960, the late 1820 x 1140 report
    // arrives, then the final 1280 x 960; 83 steps in all.
    steps.push_back({Step::Window, 1280, 960});
    steps.push_back({Step::Callback, lastW, lastH});
    steps.push_back({Step::Callback, 1280, 960});
    return steps;
}

struct WindowResizeCounter {
    int count = 0;
    // Counts windowResized events so TwoRealResizesInOnePollChangeNothing can wait for both real
    // resizes.
    void onResized(ofResizeEventArgs&) { ++count; }
};

// A 1280 x 960 window, shown, with three quads (one corner moved freely) saved as they are.
class ResizeTest : public RendererGLTest {
protected:
    ResizeTest() {
        width = 1280;
        height = 960;
    }
    void SetUp() override {
        RendererGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Two adds make three quads.
        renderer->add = true;
        renderer->add = true;
        window->showFirstTime(); // the first size report; later ones come from the callback
        ofAddListener(window->events().windowResized, &counter, &WindowResizeCounter::onResized);
        qzHomoCtrlRect* corner = homo(0)->getCtrlRects()[0];
        // Handle 0 of quad 0 is moved 317 by 211 pixels so the baseline is not the layout's
        // default.
        corner->setPosition(corner->getPosition() + ofVec2f(317, 211));
        drawFrame();
        // The saved baseline that every later save must match byte for byte.
        renderer->saveSetting("before.xml");
    }
    void TearDown() override {
        // Same guard as the base TearDown: nothing was registered if SetUp stopped early.
        if (frame != nullptr)
            ofRemoveListener(window->events().windowResized, &counter, &WindowResizeCounter::onResized);
        RendererGLTest::TearDown();
    }
    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            if (s.kind == Step::Window) {
                window->setWindowShape(s.w, s.h);
            } else {
                window->injectWindowSize(s.w, s.h);
            }
        }
    }
    // Copies, so a later comparison sees the state at the time of the call.
    std::vector<qzHomoGrid> grids() const {
        std::vector<qzHomoGrid> out;
        for (qzHomoUI* h : renderer->getHomos())
            out.push_back(h->getGrid());
        return out;
    }
    // Every destination as it was, every handle on its destination, the same saved file.
    void expectMappingUnchanged(const std::vector<qzHomoGrid>& before) {
        const ofVec2f size = window->getWindowSize();
        // Destinations are compared against handles in pixels, so the window must be back at 1280
        // x 960 first.
        ASSERT_EQ(size, ofVec2f(1280, 960));
        const auto after = grids();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t q = 0; q < after.size(); ++q) {
            const auto& handles = homo(static_cast<int>(q))->getCtrlRects();
            for (int i = 0; i < after[q].getNumPoints(); ++i) {
                // The second of the pair is the destination, in fractions of the window.
                const ofVec2f d = after[q].getPoint(i).second;
                EXPECT_EQ(d, before[q].getPoint(i).second) << "quad " << q << " point " << i;
                const ofVec2f c = handles[i]->getCenter();
                // A handle's centre is its destination times the window size: 0.5 across is 640
                // pixels.
                EXPECT_NEAR(c.x, d.x * size.x, 0.01) << "quad " << q << " handle " << i;
                EXPECT_NEAR(c.y, d.y * size.y, 0.01) << "quad " << q << " handle " << i;
            }
        }
        // Equal files show the resize left nothing saved differently.
        renderer->saveSetting("after.xml");
        EXPECT_EQ(data.read("after.xml"), data.read("before.xml"));
    }

    WindowResizeCounter counter;
};

} // namespace

TEST_F(ResizeTest, NoSequenceOfSizesChangesTheMapping) {
    using S = Step;
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"maximise and restore in one event pass",
         {{S::Window, 1900, 1100},
          {S::Window, 1280, 960},
          {S::Callback, 1900, 1100},
          {S::Callback, 1280, 960}}},
        {"many quick resizes", quickResizes()},
        {"extreme sizes and back",
         {{S::Callback, 16384, 16},
          {S::Callback, 1280, 960},
          {S::Callback, 1, 1},
          {S::Callback, 1280, 960},
          {S::Callback, 16, 16384},
          {S::Callback, 1280, 960}}},
        {"a size reported again",
         {{S::Window, 640, 480},
          {S::Callback, 640, 480},
          {S::Window, 1280, 960},
          {S::Callback, 1280, 960},
          {S::Callback, 1280, 960}}},
        {"minimised and back", {{S::Callback, 0, 0}, {S::Callback, 1280, 960}}},
    };
    // One baseline for all cases: they run in turn on the same renderer, and each must end with
    // the mapping as it started.
    const auto before = grids();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.steps);
        drawFrame();
        expectMappingUnchanged(before);
    }
}

TEST_F(ResizeTest, TwoRealResizesInOnePollChangeNothing) {
    const auto before = grids();
    window->setWindowShape(1900, 1100);
    window->setWindowShape(1280, 960);
    // Both size changes reach the window's callback in the next polls.
    for (int i = 0; i < 3000 && counter.count < 2; ++i)
        glfwWaitEventsTimeout(0.01);
    // Exactly two events: one per real resize, none doubled or dropped.
    EXPECT_EQ(counter.count, 2);
    drawFrame();
    expectMappingUnchanged(before);
}
