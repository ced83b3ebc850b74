// The run loop through real windows: show order, creation order, priorities, closing, exit.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofFbo.h"
#include "ofGraphics.h"
#include "ofShader.h"
#include "ofTexture.h"
#include "qzGLTest.h"

namespace {

using Log = std::vector<std::string>;

// The dynamic cast yields null if ofCreateWindow hands back a window of another type, which is why
// the first test asserts the result before using it.
std::shared_ptr<ofAppGLFWWindow> makeWindow(int w = 64, int h = 48) {
    ofGLFWWindowSettings s;
    s.width = w;
    s.height = h;
    return std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(s));
}

// Asks GLFW itself rather than the kit, so the answer reflects whether the window is really shown
// at that moment.
bool visible(ofAppGLFWWindow& w) {
    return glfwGetWindowAttrib(w.getGLFWWindow(), GLFW_VISIBLE) == GLFW_TRUE;
}

// Records the app's calls and closes its window after `frames` draws.
class RecordingApp : public ofBaseApp {
public:
    // The log is held by reference and must outlive the app; the window is shared so draw can
    // still ask it to close.
    RecordingApp(Log& log_, std::shared_ptr<ofAppGLFWWindow> window_, int frames_)
        : log(log_), window(std::move(window_)), frames(frames_) {}
    void setup() override {
        log.push_back("setup");
        ofSetWindowShape(90, 70); // before the window is shown: reported once, at the show
    }
    // Sampling visibility here is what lets the first test tell the hidden first update from the
    // shown second one.
    void update() override { log.push_back(visible(*window) ? "update shown" : "update hidden"); }
    void windowResized(int w, int h) override {
        log.push_back("resized " + std::to_string(w) + "x" + std::to_string(h));
    }
    void draw() override {
        log.push_back("draw");
        // frames counts the remaining draws: with 2, the second draw requests the close, so exit
        // follows two full passes.
        if (--frames == 0) window->setWindowShouldClose();
    }
    void exit() override { log.push_back("exit"); }
    void keyPressed(int key) override { log.push_back("app key " + std::to_string(key)); }

private:
    Log& log;
    std::shared_ptr<ofAppGLFWWindow> window;
    int frames;
};

// A listener object recording under a name.
struct Tag {
    // Not owned: the log passed in must outlive every listener registered with this tag.
    Log* log;
    std::string name;
    void onEvent(ofEventArgs&) { log->push_back(name); }
    void onKey(ofKeyEventArgs& k) { log->push_back(name + " key " + std::to_string(k.key)); }
};

class ofMainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        ofSetFrameRate(0);
    }
};

} // namespace

TEST_F(ofMainLoopTest, AWindowIsShownAfterItsFirstUpdateAndResizedBeforeItsFirstDraw) {
    Log log;
    // Created at 64x48, but setup reshapes to 90x70 while hidden, so the only resize reported
    // carries the new size.
    auto window = makeWindow(64, 48);
    ASSERT_TRUE(window);
    EXPECT_FALSE(visible(*window)) << "created hidden";
    // ofRunApp only attaches the app; setup and the passes run inside ofRunMainLoop below.
    ofRunApp(window, std::make_shared<RecordingApp>(log, window, 2));
    EXPECT_EQ(ofRunMainLoop(), 0);
    // Setup comes first, then a first update while still hidden; the show delivers the pending
    // 90x70 resize before the first draw, the second update already sees the window shown, and
    // exit follows the second draw.
    EXPECT_EQ(log, (Log{"setup", "update hidden", "resized 90x70", "draw", "update shown", "draw", "exit"}));
    EXPECT_TRUE(window->isClosed());
    EXPECT_TRUE(ofGetMainLoop()->getWindows().empty());
}

TEST_F(ofMainLoopTest, TheAppRunsAfterOrderZeroAndBeforeOrderTwoHundred) {
    Log log;
    auto window = makeWindow();
    Tag before{&log, "0"}, after{&log, "200"}, alsoAfter{&log, "200 later"};
    ofCoreEvents& e = window->events();
    // Registered out of order: the order-0 listener is added last yet runs first, while the two at
    // 200 keep their registration order.
    ofAddListener(e.update, &after, &Tag::onEvent, OF_EVENT_ORDER_AFTER_APP);
    ofAddListener(e.update, &alsoAfter, &Tag::onEvent, OF_EVENT_ORDER_AFTER_APP);
    ofAddListener(e.update, &before, &Tag::onEvent, OF_EVENT_ORDER_BEFORE_APP);
    ofAddListener(e.keyPressed, &after, &Tag::onKey, OF_EVENT_ORDER_AFTER_APP);
    auto app = std::make_shared<RecordingApp>(log, window, 1);
    // Keys are injected before the loop runs, so their entries come before setup in the log.
    ofRunApp(window, app);
    // A key through the window's own callback: the app's ofKeyEventArgs form forwards the
    // code to keyPressed(int), before the listener at 200.
    window->injectKey(GLFW_KEY_Q, 0, GLFW_PRESS, 0);
    // Another window's keys reach the app through its kit-default ofKeyEventArgs form.
    auto output = makeWindow();
    // Only a raw pointer to the app is registered, so the app must stay alive while output can
    // still fire keyPressed; output is closed just after.
    ofAddListener(output->events().keyPressed, app.get(), &ofBaseApp::keyPressed, OF_EVENT_ORDER_AFTER_APP);
    // With shift, GLFW_KEY_X arrives as 88 ('X'), while the unshifted GLFW_KEY_Q above arrives as
    // 113 ('q').
    output->injectKey(GLFW_KEY_X, 0, GLFW_PRESS, GLFW_MOD_SHIFT);
    output->close();
    ofRunMainLoop();
    Log expected{"app key 113", "200 key 113",   "app key 88", "setup",
                 "0",           "update hidden", "200",        "200 later"};
    // Compared as a prefix, since the entries after the first update are not pinned here.
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(Log(log.begin(), log.begin() + expected.size()), expected);
    EXPECT_EQ(app.use_count(), 1) << "the loop let go of the app";
    ofRemoveListener(e.update, &after, &Tag::onEvent, OF_EVENT_ORDER_AFTER_APP); // still valid
}

TEST_F(ofMainLoopTest, WindowsRunInCreationOrderAndAClosedOneRaisesExitAndStaysValid) {
    Log log;
    // a is created before b, and the loop visits windows in that order on each pass.
    auto a = makeWindow(), b = makeWindow();
    Tag ua{&log, "a update"}, da{&log, "a draw"}, ub{&log, "b update"}, db{&log, "b draw"},
        xa{&log, "a exit"}, xb{&log, "b exit"};
    ofAddListener(a->events().update, &ua, &Tag::onEvent);
    ofAddListener(a->events().draw, &da, &Tag::onEvent);
    ofAddListener(a->events().exit, &xa, &Tag::onEvent);
    ofAddListener(b->events().update, &ub, &Tag::onEvent);
    ofAddListener(b->events().draw, &db, &Tag::onEvent);
    ofAddListener(b->events().exit, &xb, &Tag::onEvent);

    auto loop = ofGetMainLoop();
    // pass() runs one iteration over every open window and returns whether any window remains.
    ASSERT_TRUE(loop->pass());
    EXPECT_EQ(log, (Log{"a update", "a draw", "b update", "b draw"}));
    log.clear();
    b->injectClose(); // what GLFW reports when the user closes the window
    ASSERT_TRUE(loop->pass());
    // The closed window's exit fires at the start of the next pass, and b gets no update or draw
    // in it.
    EXPECT_EQ(log, (Log{"b exit", "a update", "a draw"}));
    EXPECT_TRUE(b->isClosed());
    EXPECT_EQ(b->getWindowSize(), ofVec2f(0, 0));
    // Removing a listener from a closed window's events must still work, since the events outlive
    // the close.
    ofRemoveListener(b->events().update, &ub, &Tag::onEvent);
    b->setWindowPosition(1, 1); // harmless on a closed window
    log.clear();
    a->setWindowShouldClose();
    // a's exit is still raised during the pass that finds no window left, and that pass returns
    // false.
    EXPECT_FALSE(loop->pass()) << "the last window closed";
    EXPECT_EQ(log, (Log{"a exit"}));
}

TEST_F(ofMainLoopTest, EachPassMakesTheWindowCurrentWithItsContext) {
    auto a = makeWindow(), b = makeWindow();
    std::vector<std::pair<ofAppBaseWindow*, GLFWwindow*>> seen;
    struct Probe {
        std::vector<std::pair<ofAppBaseWindow*, GLFWwindow*>>* seen;
        void onDraw(ofEventArgs&) {
            // Records, from inside the draw, the window the loop calls current and the GL context
            // GLFW has current.
            seen->push_back({ofGetMainLoop()->getCurrentWindow().get(), glfwGetCurrentContext()});
        }
    } probe{&seen};
    ofAddListener(a->events().draw, &probe, &Probe::onDraw);
    ofAddListener(b->events().draw, &probe, &Probe::onDraw);
    ofGetMainLoop()->pass();
    ofGetMainLoop()->pass();
    // Two passes over two windows give four draws; only the first pass is checked below.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(static_cast<ofAppBaseWindow*>(a.get()), a->getGLFWWindow()));
    EXPECT_EQ(seen[1], std::make_pair(static_cast<ofAppBaseWindow*>(b.get()), b->getGLFWWindow()));
    EXPECT_GT(ofGetFrameRate(), 0.0f);
    a->close();
    b->close();
}

TEST_F(ofMainLoopTest, DrawStartsClearedWithTheWindowsPixelsYDown) {
    auto window = makeWindow(64, 48);
    struct Painter {
        std::vector<qzgltest::RGBA> seen;
        void onDraw(ofEventArgs&) {
            seen.push_back(qzgltest::windowPixel(5, 5)); // cleared before the draw event
            ofSetColor(255, 0, 0);
            ofDrawRectangle(0, 0, 64, 10); // the top rows of the window
            seen.push_back(qzgltest::windowPixel(5, 5));
            // Row 40 lies below the 10-row band, so it keeps the cleared black.
            seen.push_back(qzgltest::windowPixel(5, 40));
            // The last column and row 9 are the band's far corner, checking that the rectangle
            // covers it with y counted from the top.
            seen.push_back(qzgltest::windowPixel(63, 9));
        }
    } painter;
    ofAddListener(window->events().draw, &painter, &Painter::onDraw);
    ofGetMainLoop()->pass();
    window->close();
    using qzgltest::RGBA;
    ASSERT_EQ(painter.seen.size(), 4u);
    EXPECT_EQ(painter.seen[0], (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(painter.seen[1], (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(painter.seen[2], (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(painter.seen[3], (RGBA{255, 0, 0, 255}));
}

// Background auto, per window: off, beginDraw sets up the pass and leaves every pixel as it was.
TEST_F(ofMainLoopTest, BackgroundAutoOffLeavesTheBackBufferToTheDraw) {
    auto a = makeWindow(64, 48);
    auto b = makeWindow(64, 48);
    ofGetMainLoop()->setCurrentWindow(a);
    // Both the loop's current window and the GL context must be a's, so the global
    // ofSetBackgroundAuto below applies to a.
    a->makeCurrent();
    EXPECT_TRUE(ofGetBackgroundAuto());
    ofSetBackgroundAuto(false);
    EXPECT_FALSE(ofGetBackgroundAuto());
    EXPECT_TRUE(b->getBackgroundAuto()) << "the other window keeps its own";
    using qzgltest::RGBA;
    // Each iteration fills the default framebuffer red through GL directly, then calls beginDraw:
    // with auto off the red stays, with it on the pixel becomes opaque black.
    for (bool clears : {false, true}) {
        SCOPED_TRACE(clears ? "on" : "off");
        a->setBackgroundAuto(clears);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The clear colour is reset away from red, so red read afterwards can only be the
        // untouched fill.
        glClearColor(0, 0, 0, 0);
        a->beginDraw();
        EXPECT_EQ(qzgltest::windowPixel(5, 5), clears ? (RGBA{0, 0, 0, 255}) : (RGBA{255, 0, 0, 255}));
    }
    a->close();
    b->close();
}

TEST_F(ofMainLoopTest, TexturesAreSharedBetweenWindowsAndOutliveThem) {
    ofGLFWWindowSettings s;
    s.width = s.height = 16;
    auto a = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(s));
    // b shares a's context, so texture names created in a are valid when b is current.
    s.shareContextWith = a;
    auto b = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(s));
    a->makeCurrent();
    const unsigned char green[4] = {0, 255, 0, 255};
    ofTexture texture;
    texture.loadData(green, 1, 1, GL_RGBA);
    // The texture is drawn while b is current, which works only through the shared context; the
    // FBO is made in b.
    b->makeCurrent();
    ofFbo fbo;
    fbo.allocate(4, 4, GL_RGBA8);
    fbo.begin();
    texture.draw(0, 0, 4, 4);
    fbo.end();
    EXPECT_TRUE(qzgltest::near(qzgltest::fboPixel(fbo, 2, 2), qzgltest::RGBA{0, 255, 0, 255}));
    fbo.destroy();
    a->close();
    b->close();
    GLuint id = texture.getTextureData().textureID;
    EXPECT_TRUE(glIsTexture(id)) << "a context stays current after the last window";
    texture.clear();
    EXPECT_FALSE(glIsTexture(id));
    EXPECT_EQ(qzgltest::glErrors(), "");
}

TEST_F(ofMainLoopTest, AFrameBufferFromAnotherContextIsNeitherUsedNorDeletedThere) {
    auto a = makeWindow(), b = makeWindow();
    a->makeCurrent();
    ofFbo fromA;
    fromA.allocate(8, 8, GL_RGBA8);
    b->makeCurrent();
    ofFbo inB;
    inB.allocate(8, 8, GL_RGBA8); // may get the same name as fromA: names are per context
    testing::internal::CaptureStderr();
    // begin on an FBO allocated in a while b is current: something is written to stderr and no
    // framebuffer is bound.
    fromA.begin();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "nothing bound in b's context";
    fromA.end();
    // destroy in b's context must not delete a name in b, since inB may have the same number as
    // fromA.
    fromA.destroy();
    EXPECT_TRUE(glIsFramebuffer(inB.getId())) << "b's own buffer survives";
    EXPECT_EQ(qzgltest::glErrors(), "");
    a->close();
    b->close();
}

// Made before main and destroyed after it returns, when no window is left: the release must
// not reach into GL.
ofTexture processWideTexture;
ofFbo processWideFbo;
ofShader processWideShader;

TEST_F(ofMainLoopTest, ProcessWideObjectsAreReleasedSafelyAfterMainReturns) {
    auto w = makeWindow();
    w->makeCurrent();
    // Real GL objects are created in the globals while w's context is current, so their later
    // release has something to free.
    processWideTexture.allocate(4, 4, GL_RGBA8);
    processWideFbo.allocate(4, 4, GL_RGBA8);
    ASSERT_TRUE(processWideShader.setupShaderFromSource(
        GL_FRAGMENT_SHADER, "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n"));
    ASSERT_TRUE(processWideShader.linkProgram());
    // The copy still reports allocated after the window closes.
    ofTexture copy = processWideTexture;
    w->close();
    EXPECT_TRUE(copy.isAllocated());
    // The test passes when the process then exits cleanly (ctest checks the exit status).
}
