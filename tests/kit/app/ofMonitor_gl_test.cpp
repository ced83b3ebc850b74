// Needs the two-monitor display of scripts/xdummy.sh; skips on a single monitor.
#include <gtest/gtest.h>

#include "ofAppRunner.h"
#include "qzGLTest.h"

// window, width and height used in these tests come from qzGLTest.
class ofMonitorTest : public qzGLTest {};

TEST_F(ofMonitorTest, TwoMonitorsAreListedAndMultiDisplayFullscreenSpansBoth) {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (count < 2) GTEST_SKIP() << "one monitor only";
    EXPECT_EQ(monitors[0], glfwGetPrimaryMonitor()) << "the primary is listed first";
    // Sentinels at plus and minus 2^30 are replaced by the first monitor, so the loop ends with
    // the bounding box of all monitors.
    int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0;
        glfwGetMonitorPos(monitors[i], &x, &y);
        const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        // A monitor's right and bottom edges are its position plus its current video mode size.
        maxX = std::max(maxX, x + mode->width);
        maxY = std::max(maxY, y + mode->height);
    }
    window->showFirstTime();
    window->setMultiDisplayFullscreen(true);
    window->setFullscreen(true);
    EXPECT_EQ(window->getWindowPosition(), ofVec2f(minX, minY));
    // Multi-display fullscreen covers that whole box: two 1920x1080 monitors side by side would
    // give 3840x1080 from the leftmost origin.
    EXPECT_EQ(window->getWindowSize(), ofVec2f(maxX - minX, maxY - minY));
    window->setFullscreen(false);
    // Leaving fullscreen restores the fixture's own size.
    EXPECT_EQ(window->getWindowSize(), ofVec2f(width, height));
}

TEST_F(ofMonitorTest, ABorderlessWindowLandsOnTheSecondMonitor) {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (count < 2) GTEST_SKIP() << "one monitor only";
    int x = 0, y = 0;
    // monitors[1] is the second listed, the primary being first.
    glfwGetMonitorPos(monitors[1], &x, &y);
    ofGLFWWindowSettings s;
    s.width = 200;
    s.height = 100;
    s.setPosition(ofVec2f(x, y));
    s.decorated = false;
    s.resizable = false;
    s.shareContextWith = window;
    auto output = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(s));
    ASSERT_TRUE(output);
    output->showFirstTime();
    EXPECT_EQ(output->getWindowPosition(), ofVec2f(x, y));
    EXPECT_EQ(output->getWindowSize(), ofVec2f(200, 100));
    output->close();
}

TEST_F(ofMonitorTest, FullscreenTakesTheMonitorUnderTheWindowsCentre) {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (count < 2) GTEST_SKIP() << "one monitor only";
    int x = 0, y = 0;
    glfwGetMonitorPos(monitors[1], &x, &y);
    const GLFWvidmode* mode = glfwGetVideoMode(monitors[1]);
    window->showFirstTime();
    // The offset places the window on the second monitor, so fullscreen must pick that monitor
    // rather than the primary.
    window->setWindowPosition(x + 10, y + 10);
    window->setFullscreen(true);
    EXPECT_EQ(window->getWindowSize(), ofVec2f(mode->width, mode->height));
    EXPECT_EQ(window->getWindowPosition(), ofVec2f(x, y));
    window->setFullscreen(false);
    // Leaving fullscreen puts the window back at its pre-fullscreen position.
    EXPECT_EQ(window->getWindowPosition(), ofVec2f(x + 10, y + 10));
}
