/*
 * Implements the GL test bed's pixel helpers and fixture. Window and frame-buffer pixels go
 * through `readRaw`, which binds the frame buffer for reading, reads one RGBA pixel and restores
 * the bindings it changed, while texture texels are read through the kit's pixel copy.
 * `windowPixel` turns the kit's top-down y into GL's bottom-up row, and `fboPixel` passes y
 * through unchanged. SetUp opens the window, makes it current and begins a draw before draining
 * old GL errors, so TearDown's error check sees only what the test caused.
 */
#include "qzGLTest.h"

#include <GL/glew.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "ofAppRunner.h"
#include "ofImage.h"

namespace qzgltest {

std::ostream& operator<<(std::ostream& os, const RGBA& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Drains the error queue: it stops at the first GL_NO_ERROR or after 32 codes, and writes the
// codes in hex separated by spaces.
std::string glErrors() {
    std::ostringstream out;
    for (int i = 0; i < 32; ++i) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        out << (i ? " " : "") << "0x" << std::hex << e;
    }
    return out.str();
}

namespace {

// Reads one pixel of the bound read frame buffer at GL row `row` (counted from the bottom).
RGBA readRaw(GLuint framebuffer, int x, int row) {
    // Saves the read binding and pack alignment, so reading a pixel leaves the caller's GL state
    // as it found it.
    GLint previous = 0, pack = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Frame buffer 0 is the window, whose drawing is read from the back buffer before any swap.
    if (framebuffer == 0) glReadBuffer(GL_BACK);
    // Alignment 1 packs the single pixel into the 4-byte array with no row padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return RGBA{p[0], p[1], p[2], p[3]};
}

} // namespace

RGBA windowPixel(int x, int y) {
    // Turns the kit's top-down y into GL's bottom-up row: with height 64, y 0 reads row 63.
    return readRaw(0, x, ofGetHeight() - 1 - y);
}

RGBA fboPixel(const ofFbo& fbo, int x, int y) {
    return readRaw(fbo.getId(), x, y);
}

RGBA texturePixel(const ofTexture& texture, int x, int y) {
    ofPixels pixels;
    // A failed read gives RGBA{}, all channels 0, which a comparison against any opaque colour
    // rejects.
    if (!texture.readToPixels(pixels)) return RGBA{};
    ofColor c = pixels.getColor(x, y);
    return RGBA{c.r, c.g, c.b, c.a};
}

::testing::AssertionResult near(const RGBA& actual, const RGBA& expected, int tolerance) {
    // Compares each channel separately: with tolerance 2, 130 against 128 passes and 131 fails.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

ofTexture makeTexture(int width, int height, const std::function<RGBA(int, int)>& colour) {
    // Texel (x, y) starts at byte (y * width + x) * 4, so row 0 of `colour` is the first row
    // uploaded.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const RGBA c = colour(x, y);
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            // Alpha is always 255, whatever `colour` returns, so the texture is opaque.
            p[3] = 255;
        }
    }
    ofTexture t;
    t.loadData(pixels.data(), width, height, GL_RGBA);
    return t;
}

void fillTexels(const ofTexture& texture, RGBA colour) {
    const ofTextureData& data = texture.getTextureData();
    const int w = static_cast<int>(texture.getWidth()), h = static_cast<int>(texture.getHeight());
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<unsigned char>(colour.r);
        pixels[i + 1] = static_cast<unsigned char>(colour.g);
        pixels[i + 2] = static_cast<unsigned char>(colour.b);
        pixels[i + 3] = static_cast<unsigned char>(colour.a);
    }
    GLint bound = 0;
    // Saves the binding of the texture's own target, taken as rectangle when it is not 2D, and
    // restores it once the upload is done.
    glGetIntegerv(data.textureTarget == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE,
                  &bound);
    glBindTexture(data.textureTarget, data.textureID);
    // Replaces the whole image at level 0 in place, so the texture keeps its GL name and size.
    glTexSubImage2D(data.textureTarget, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(data.textureTarget, static_cast<GLuint>(bound));
}

} // namespace qzgltest

void qzGLTest::SetUp() {
    // Without DISPLAY no window can open, so the test is skipped rather than failed.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ofGLFWWindowSettings settings;
    settings.width = width;
    settings.height = height;
    // The cast gives null when the created window is not a GLFW one, and the assertion then stops
    // SetUp.
    window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    ASSERT_TRUE(window) << "no GL window could be opened";
    ofGetMainLoop()->setCurrentWindow(window);
    window->makeCurrent();
    window->beginDraw();
    // Drains the errors left by window creation.
    qzgltest::glErrors(); // start clean
}

void qzGLTest::TearDown() {
    // A skipped or failed SetUp leaves no window, so there is nothing to check or close.
    if (!window) return;
    // Checks for errors while the context is still current, before closing the window.
    EXPECT_NO_GL_ERROR();
    window->close();
    window.reset();
}
