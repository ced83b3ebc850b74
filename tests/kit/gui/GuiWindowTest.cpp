/*
 * Runs the fixture's one window on the main loop and feeds test input through the window's own
 * injection calls. SetUpTestSuite creates the window once, and every test afterwards reuses it.
 * Each SetUp gives the test a fresh temporary data root and hooks onDraw into the draw event;
 * TearDown undoes both. Each frame() pass fires that draw event, which draws the shown widgets and
 * copies the framebuffer into lastFrame for pixel() to read back.
 */
#include "GuiWindowTest.h"

#include "ofAppRunner.h"
#include "ofFileUtils.h"
#include "ofGraphics.h"
#include "ofxBaseGui.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

std::shared_ptr<ofAppGLFWWindow> GuiWindowTest::window;

void GuiWindowTest::SetUpTestSuite() {
    // The window is static, so it outlives each suite and later suites reuse it instead of opening
    // another.
    if (window) return;
    ofGLFWWindowSettings settings;
    settings.width = windowWidth;
    settings.height = windowHeight;
    window = ofGetMainLoop()->createWindow(settings);
    ASSERT_TRUE(window) << "no window";
    ofGetMainLoop()->setFrameRate(0);
    ofGetMainLoop()->pass();
    window->setVerticalSync(false);
}

std::shared_ptr<ofAppGLFWWindow> GuiWindowTest::openOtherWindow() {
    ofGLFWWindowSettings settings;
    settings.width = 100;
    settings.height = 100;
    return ofGetMainLoop()->createWindow(settings);
}

void GuiWindowTest::SetUp() {
    ASSERT_TRUE(window);
    // mkdtemp rewrites the XXXXXX in place, so after the call pattern holds the path of the
    // directory it created.
    char pattern[] = "/tmp/qz-gui-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dataRoot = pattern;
    ofSetDataPathRoot(dataRoot + "/");
    ofAddListener(window->events().draw, this, &GuiWindowTest::onDraw);
}

void GuiWindowTest::TearDown() {
    ofRemoveListener(window->events().draw, this, &GuiWindowTest::onDraw);
    shown.clear();
    std::error_code ignored;
    std::filesystem::remove_all(dataRoot, ignored);
}

void GuiWindowTest::show(ofxBaseGui* widget) {
    shown.push_back(widget);
}

void GuiWindowTest::frame(int count) {
    for (int i = 0; i < count; ++i)
        ofGetMainLoop()->pass();
}

void GuiWindowTest::onDraw(ofEventArgs&) {
    for (ofxBaseGui* w : shown)
        w->draw();
    // The buffer is resized and zeroed on every draw: 800 × 600 × 4 bytes of RGBA.
    lastFrame.assign(std::size_t(windowWidth) * windowHeight * 4, 0);
    // An alignment of 1 keeps the rows tightly packed, matching the width × 4 indexing in pixel().
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, windowWidth, windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, lastFrame.data());
}

ofColor GuiWindowTest::pixel(int x, int y) const {
    if (lastFrame.empty() || x < 0 || y < 0 || x >= windowWidth || y >= windowHeight)
        return ofColor(0, 0, 0, 0);
    // GL rows run bottom-up, so y is flipped: y 0 reads row 599, at byte (599 × 800 + x) × 4.
    const unsigned char* p = &lastFrame[(std::size_t(windowHeight - 1 - y) * windowWidth + x) * 4];
    return ofColor(p[0], p[1], p[2], p[3]);
}

// GLFW reports the cursor only when it moves.
void GuiWindowTest::moveTo(float x, float y) {
    // Repeating the same position would inject a move GLFW would never report. The cursor starts
    // at (-1, -1), so the first real move is always sent.
    if (x == cursorX && y == cursorY) return;
    cursorX = x;
    cursorY = y;
    window->injectCursorPos(x, y);
}

void GuiWindowTest::press(float x, float y, int button) {
    moveTo(x, y);
    window->injectMouseButton(button, GLFW_PRESS, 0);
}

void GuiWindowTest::release(float x, float y, int button) {
    moveTo(x, y);
    window->injectMouseButton(button, GLFW_RELEASE, 0);
}

void GuiWindowTest::click(float x, float y) {
    frame();
    press(x, y);
    release(x, y);
}

void GuiWindowTest::typeKey(int glfwKey, int mods) {
    window->injectKey(glfwKey, 0, GLFW_PRESS, mods);
    window->injectKey(glfwKey, 0, GLFW_RELEASE, mods);
}
