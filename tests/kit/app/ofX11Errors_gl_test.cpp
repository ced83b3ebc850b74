// Window sizes and positions X cannot take: the kit clamps what it asks for, and an X protocol
// error is logged instead of ending the process.
#include <gtest/gtest.h>

#include "ofX11Errors.h"
#include "qzGLTest.h"

namespace {

class WindowLimitsTest : public qzGLTest {
protected:
    void SetUp() override {
        qzGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A second window, never made current: no drawing buffer follows its size.
        ofGLFWWindowSettings settings;
        settings.width = 80;
        settings.height = 60;
        ASSERT_TRUE(other.setup(settings));
    }

    ofAppGLFWWindow other;
};

TEST_F(WindowLimitsTest, SizesAndPositionsAreClampedToWhatXTakes) {
    const int errorsBefore = ofX11Errors::count();
    const int max = ofAppBaseWindow::MAX_WINDOW_SIZE;
    const struct {
        int w, h;
        ofVec2f size;
    } sizes[] = {
        {70000, 70000, {float(max), float(max)}}, // would wrap to 4464
        {65536, 300, {float(max), 300}},          // would be 0: refused by X
        {120, 65535, {120, float(max)}},          {max, 1, {float(max), 1}}, {200, 100, {200, 100}},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        other.setWindowShape(c.w, c.h);
        EXPECT_EQ(other.getWindowSize(), c.size);
    }
    const struct {
        int x, y;
        ofVec2f position;
    } positions[] = {
        {100000, -100000, {32767, -32768}}, // would wrap
        {40, 50, {40, 50}},
    };
    for (const auto& c : positions) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        other.setWindowPosition(c.x, c.y);
        EXPECT_EQ(other.getWindowPosition(), c.position);
    }
    EXPECT_EQ(ofX11Errors::count(), errorsBefore);
}

TEST_F(WindowLimitsTest, AnXErrorIsLoggedAndTheProgramGoesOn) {
    // Straight to GLFW, past the kit's clamping: X refuses a width of 0 (65536 in 16 bits).
    // GLFW had put Xlib's exiting handler back while it created the window.
    const int errorsBefore = ofX11Errors::count();
    glfwSetWindowSize(other.getGLFWWindow(), 65536, 65536);
    const ofVec2f size = other.getWindowSize(); // a round trip: X's answer arrives
    EXPECT_EQ(size, ofVec2f(80, 60));
    EXPECT_EQ(ofX11Errors::count(), errorsBefore + 1);
}

} // namespace
