// The GL state queries on a real compatibility context: which transforms land 1:1 on whole
// pixels, which blending and state let a draw write texels unchanged, when a frame buffer copy
// may stand in for it, and that the copy puts every texel where that draw puts it.
#include "qzglqueries.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ofFbo.h"
#include "ofGraphics.h"
#include "qzGLTest.h"

namespace {

class GLQueriesTest : public qzGLTest {
protected:
    // Each test gets a 48 x 40 window drawn in its own pixels, with an opaque white colour and
    // blending off but set to the usual alpha function, so a case can switch one piece of state
    // and restore it.
    void SetUp() override {
        width = 48;
        height = 40;
        qzGLTest::SetUp();
        // A skipped or failed base setup has no context, so no GL call may follow.
        if (IsSkipped() || HasFatalFailure()) return;
        window->beginDraw();
        ofSetupScreenOrtho(static_cast<float>(width), static_cast<float>(height), false);
        glColor4f(1, 1, 1, 1);
        glDisable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Reads the whole window as RGBA bytes, starting at the bottom row as glReadPixels does.
    std::vector<unsigned char> shown() const {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

// The window's own pixels (y down), then the same moved by `dx`, `dy` window pixels.
void windowMatrices(int w, int h, float dx = 0, float dy = 0) {
    // Sets up the window's projection with y pointing down, then moves the modelview by dx, dy.
    ofSetupScreenOrtho(static_cast<float>(w), static_cast<float>(h), false);
    glTranslatef(dx, dy, 0);
}

} // namespace

// A W x H quad is drawn one to one only when the transform maps its units onto whole pixels; the
// rect then gives its place in GL pixels, counted from the bottom left.
TEST_F(GLQueriesTest, OnlyTransformsPuttingUnitsOntoWholePixelsDrawOneToOne) {
    const int W = 20, H = 10;
    const struct {
        const char* what;
        std::function<void()> matrices;
        bool oneToOne;
        qzGLPixelRect rect; // x, y, width, height, left, bottom, flip_x, flip_y, whole_viewport
    } cases[] = {
        {"the window's own", [&] { windowMatrices(width, height); }, true, {0, 30, W, H, 0, 30, false, true}},
        {"moved by whole pixels",
         [&] { windowMatrices(width, height, 5, 4); },
         true,
         {5, 26, W, H, 5, 26, false, true}},
        {"cut by the left and top edges",
         [&] { windowMatrices(width, height, -6, -3); },
         true,
         {0, 33, W - 6, H - 3, -6, 33, false, true}},
        {"moved by half a pixel", [&] { windowMatrices(width, height, 0.5f, 0); }, false, {}},
        {"scaled",
         [&] {
             windowMatrices(width, height);
             glScalef(2, 2, 1);
         },
         false,
         {}},
        {"turned a quarter",
         [&] {
             windowMatrices(width, height, 20, 0);
             glRotatef(90, 0, 0, 1);
         },
         false,
         {}},
        {"y up, mirrored in x",
         [&] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             glOrtho(width, 0, 0, height, -1, 1);
             glMatrixMode(GL_MODELVIEW);
             glLoadIdentity();
         },
         true,
         {28, 0, W, H, 28, 0, true, false}},
    };
    // In the window's own case, the 20 x 10 quad's bottom row is at 40 - 10 = 30, and y is flipped
    // because the window's y points down; moved by 5, 4, the bottom row is at 40 - 4 - 10 = 26.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.matrices();
        qzGLPixelRect rect;
        ASSERT_EQ(qz_gl_draws_one_to_one(static_cast<float>(W), static_cast<float>(H), rect), c.oneToOne);
        // The rect is checked only when the query returns true.
        if (!c.oneToOne) continue;
        EXPECT_EQ(rect.x, c.rect.x);
        EXPECT_EQ(rect.y, c.rect.y);
        EXPECT_EQ(rect.width, c.rect.width);
        EXPECT_EQ(rect.height, c.rect.height);
        // left and bottom give where the quad would start if it were not cut: for the move by -6,
        // -3, the visible part is 14 x 7 at x 0, while left is -6.
        EXPECT_EQ(rect.left, c.rect.left);
        EXPECT_EQ(rect.bottom, c.rect.bottom);
        EXPECT_EQ(rect.flip_x, c.rect.flip_x);
        EXPECT_EQ(rect.flip_y, c.rect.flip_y);
        EXPECT_EQ(rect.whole_viewport, c.rect.whole_viewport);
    }
    // As large as the window, drawn as the window draws: exactly the viewport.
    windowMatrices(width, height);
    qzGLPixelRect rect;
    ASSERT_TRUE(qz_gl_draws_one_to_one(static_cast<float>(width), static_cast<float>(height), rect));
    EXPECT_TRUE(rect.whole_viewport);
    // With the viewport 8 pixels wider and matrices to match, a 56 x 40 quad fills the whole
    // viewport, but a 48 x 40 one no longer does.
    glViewport(0, 0, width + 8, height);
    windowMatrices(width + 8, height);
    ASSERT_TRUE(qz_gl_draws_one_to_one(static_cast<float>(width + 8), static_cast<float>(height), rect));
    EXPECT_TRUE(rect.whole_viewport);
    ASSERT_TRUE(qz_gl_draws_one_to_one(static_cast<float>(width), static_cast<float>(height), rect));
    EXPECT_FALSE(rect.whole_viewport);
    // The viewport is restored, so the state after the test matches what the setup left.
    glViewport(0, 0, width, height);
    EXPECT_NO_GL_ERROR();
}

// Blending counts as an identity when the blend function and the current colour leave an opaque
// source unchanged; texels are written unchanged only if, in addition, blending has no effect and
// no tint, mask or test is active.
TEST_F(GLQueriesTest, ADrawWritesTexelsUnchangedOnlyWithoutTintBlendTestOrMask) {
    const struct {
        const char* what;
        std::function<void()> set, reset;
        bool blendIdentity, writes;
    } cases[] = {
        {"as set up", [] {}, [] {}, true, true},
        {"alpha blending", [] { glEnable(GL_BLEND); }, [] { glDisable(GL_BLEND); }, true, true},
        {"additive blending, off", [] { glBlendFunc(GL_ONE, GL_ONE); },
         [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, false, true},
        {"additive blending",
         [] {
             glEnable(GL_BLEND);
             glBlendFunc(GL_ONE, GL_ONE);
         },
         [] {
             glDisable(GL_BLEND);
             glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
         },
         false, false},
        {"subtracting",
         [] {
             glEnable(GL_BLEND);
             glBlendEquation(GL_FUNC_SUBTRACT);
         },
         [] {
             glDisable(GL_BLEND);
             glBlendEquation(GL_FUNC_ADD);
         },
         false, false},
        {"translucent colour", [] { glColor4f(1, 1, 1, 0.5f); }, [] { glColor4f(1, 1, 1, 1); }, false, false},
        {"a tint", [] { glColor4f(1, 0.5f, 1, 1); }, [] { glColor4f(1, 1, 1, 1); }, true, false},
        {"alpha masked", [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); },
         [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }, true, false},
        {"a scissor", [] { glEnable(GL_SCISSOR_TEST); }, [] { glDisable(GL_SCISSOR_TEST); }, true, false},
        {"a depth test", [] { glEnable(GL_DEPTH_TEST); }, [] { glDisable(GL_DEPTH_TEST); }, true, false},
        {"a stencil test", [] { glEnable(GL_STENCIL_TEST); }, [] { glDisable(GL_STENCIL_TEST); }, true,
         false},
        {"an alpha test", [] { glEnable(GL_ALPHA_TEST); }, [] { glDisable(GL_ALPHA_TEST); }, true, false},
        {"a logic operation", [] { glEnable(GL_COLOR_LOGIC_OP); }, [] { glDisable(GL_COLOR_LOGIC_OP); }, true,
         false},
    };
    // Each case restores its state before the next one, so only one setting differs from the setup
    // at a time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_EQ(qz_gl_blending_is_identity(), c.blendIdentity);
        EXPECT_EQ(qz_gl_writes_texels_unchanged(), c.writes);
        c.reset();
    }
    EXPECT_NO_GL_ERROR();
}

TEST_F(GLQueriesTest, ACopyStandsInForTheDrawOnlyWithoutProgramSRGBOrDiscard) {
    // The copy can stand in only when no program is in use, sRGB conversion is off and the
    // rasterizer does not discard.
    EXPECT_TRUE(qz_gl_can_copy_framebuffer());
    glEnable(GL_FRAMEBUFFER_SRGB);
    EXPECT_FALSE(qz_gl_can_copy_framebuffer());
    glDisable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_RASTERIZER_DISCARD);
    EXPECT_FALSE(qz_gl_can_copy_framebuffer());
    glDisable(GL_RASTERIZER_DISCARD);
    const GLuint program = glCreateProgram();
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    const char* source = "void main() { gl_FragColor = vec4(1.0); }";
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glLinkProgram(program);
    // This program writes white whatever the texture, so a copy would not give the same result as
    // a draw with it.
    glUseProgram(program);
    EXPECT_FALSE(qz_gl_can_copy_framebuffer());
    glUseProgram(0);
    glDeleteShader(shader);
    glDeleteProgram(program);
    // After the program is unbound and deleted, copying is allowed again.
    EXPECT_TRUE(qz_gl_can_copy_framebuffer());
    EXPECT_NO_GL_ERROR();
}

// The copy against the textured 1:1 draw it stands in for, moved, cut by the window's edges and
// mirrored: the same window pixels, and the draw target and read binding are what they were.
TEST_F(GLQueriesTest, TheCopyPutsEveryTexelWhereTheOneToOneDrawPutsIt) {
    // Nearest filtering makes the draw take texels exactly, so its pixels can be compared byte for
    // byte with the copy.
    const int W = 30, H = 20;
    ofFbo source;
    ofFbo::Settings settings;
    settings.width = W;
    settings.height = H;
    settings.internalformat = GL_RGBA8;
    settings.minFilter = GL_NEAREST;
    settings.maxFilter = GL_NEAREST;
    source.allocate(settings);
    std::vector<unsigned char> texels(static_cast<std::size_t>(W) * H * 4);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : i * 37 % 251);
    source.getTexture().loadData(texels.data(), W, H, GL_RGBA);

    const struct {
        const char* what;
        std::function<void()> matrices;
    } cases[] = {
        {"the window's own", [&] { windowMatrices(width, height); }},
        {"moved", [&] { windowMatrices(width, height, 7, 11); }},
        {"cut by the right and bottom edges", [&] { windowMatrices(width, height, 25, 30); }},
        {"cut by the left and top edges", [&] { windowMatrices(width, height, -9, -4); }},
        {"y up, mirrored in x",
         [&] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             glOrtho(width, 0, 0, height, -1, 1);
             glMatrixMode(GL_MODELVIEW);
             glLoadIdentity();
             glTranslatef(3, 5, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.matrices();
        qzGLPixelRect rect;
        ASSERT_TRUE(qz_gl_draws_one_to_one(static_cast<float>(W), static_cast<float>(H), rect));
        // Both passes clear to the same blue, so pixels that neither the draw nor the copy reaches
        // match too.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        source.draw(0, 0);
        const std::vector<unsigned char> drawn = shown();
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        // The copy uses the rect from the one-to-one query of this case.
        qz_gl_copy_framebuffer(source.getId(), W, H, rect);
        EXPECT_TRUE(drawn == shown());
        // After the copy, the draw target is the window again and the read binding is back to 0.
        EXPECT_EQ(qz_gl_draw_framebuffer(), 0u);
        GLint read = -1;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        EXPECT_EQ(read, 0);
    }
    source.begin();
    // With the FBO bound, qz_gl_draw_framebuffer reports its id, not 0.
    EXPECT_EQ(qz_gl_draw_framebuffer(), source.getId());
    source.end();
    EXPECT_NO_GL_ERROR();
}
