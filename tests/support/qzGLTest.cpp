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
    GLint previous = 0, pack = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    if (framebuffer == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return RGBA{p[0], p[1], p[2], p[3]};
}

}  // namespace

RGBA windowPixel(int x, int y) {
    return readRaw(0, x, ofGetHeight() - 1 - y);
}

RGBA fboPixel(const ofFbo& fbo, int x, int y) { return readRaw(fbo.getId(), x, y); }

RGBA texturePixel(const ofTexture& texture, int x, int y) {
    ofPixels pixels;
    if (!texture.readToPixels(pixels)) return RGBA{};
    ofColor c = pixels.getColor(x, y);
    return RGBA{c.r, c.g, c.b, c.a};
}

::testing::AssertionResult near(const RGBA& actual, const RGBA& expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of "
                                         << expected;
}

}  // namespace qzgltest

void qzGLTest::SetUp() {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ofGLFWWindowSettings settings;
    settings.width = width;
    settings.height = height;
    window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    ASSERT_TRUE(window) << "no GL window could be opened";
    ofGetMainLoop()->setCurrentWindow(window);
    window->makeCurrent();
    window->beginDraw();
    qzgltest::glErrors();  // start clean
}

void qzGLTest::TearDown() {
    if (!window) return;
    EXPECT_NO_GL_ERROR();
    window->close();
    window.reset();
}
