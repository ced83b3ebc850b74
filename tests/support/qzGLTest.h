#pragma once
// The GL test bed. `qzGLTest` opens a hidden kit window with a compatibility context, makes it
// the main loop's current window and its context current, and closes it after the test,
// failing the test when GL errors are pending. Without a display the test is skipped.
//
// Pixels are read as RGBA bytes. Coordinates are the kit's: x right, y down from the top row
// of the window, of a frame buffer's texture or of a texture.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "ofAppGLFWWindow.h"
#include "ofFbo.h"
#include "ofTexture.h"

namespace qzgltest {

struct RGBA {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& os, const RGBA& c);

//! Every pending GL error as text ("" when there is none); clears them.
std::string glErrors();
//! A pixel of the current window's back buffer (the default frame buffer).
RGBA windowPixel(int x, int y);
//! A pixel of a frame buffer's colour texture.
RGBA fboPixel(const ofFbo& fbo, int x, int y);
//! A texel of a texture.
RGBA texturePixel(const ofTexture& texture, int x, int y);
//! Whether each channel is within `tolerance` of the expected one.
::testing::AssertionResult near(const RGBA& actual, const RGBA& expected, int tolerance = 2);
//! A width x height opaque RGBA texture whose texel (x, y) is colour(x, y) (its alpha ignored).
ofTexture makeTexture(int width, int height, const std::function<RGBA(int, int)>& colour);
//! Overwrites every texel of `texture` with `colour` by its GL name, past the kit's own calls.
void fillTexels(const ofTexture& texture, RGBA colour);

} // namespace qzgltest

class qzGLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Window size of the fixture (override before SetUp to change it).
    int width = 64;
    int height = 64;
    std::shared_ptr<ofAppGLFWWindow> window;
};

//! Fails the current test when GL errors are pending.
#define EXPECT_NO_GL_ERROR() EXPECT_EQ(qzgltest::glErrors(), "")
