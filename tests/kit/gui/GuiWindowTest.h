#pragma once
// A test fixture with one real kit window: widgets registered with show() are drawn in its
// draw event on every frame(); the mouse and keys go through the window's GLFW callbacks, as
// real input does. The data folder is a fresh temporary one per test.
#include "ofAppGLFWWindow.h"
#include "ofColor.h"
#include "ofEvents.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class ofxBaseGui;

class GuiWindowTest : public ::testing::Test {
public:
    static constexpr int windowWidth = 800;
    static constexpr int windowHeight = 600;

protected:
    //! Opens the window once per test program and shows it.
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    //! Draws `widget` on every frame from now on (the caller keeps ownership).
    void show(ofxBaseGui* widget);
    //! Draws nothing from now on.
    void hideAll() { shown.clear(); }
    //! Runs `count` passes of the main loop: update, draw, swap.
    void frame(int count = 1);

    //! Mouse through the window's callbacks: move there, then press, move or release.
    void press(float x, float y, int button = 0);
    void moveTo(float x, float y);
    void release(float x, float y, int button = 0);
    //! A whole click with a frame before it, so the widgets count as drawn.
    void click(float x, float y);
    //! A key pressed and released (GLFW key code and modifier bits).
    void typeKey(int glfwKey, int mods = 0);

    //! A second, small window on the main loop (the test closes it).
    static std::shared_ptr<ofAppGLFWWindow> openOtherWindow();
    //! The colour of a window pixel (y down) as drawn by the last frame.
    ofColor pixel(int x, int y) const;
    //! The data folder of this test.
    const std::string& dataDir() const { return dataRoot; }

    static std::shared_ptr<ofAppGLFWWindow> window;

private:
    void onDraw(ofEventArgs&);

    std::vector<ofxBaseGui*> shown;
    std::vector<unsigned char> lastFrame; // RGBA rows bottom-up, as GL reads them
    std::string dataRoot;
    float cursorX = -1, cursorY = -1;
};
