// The seamless pass on real GL, read back from the unit's frame buffer: sizes, gain ramps,
// the production shader against the literal loop form, y-flip and the GL state it leaves.
#include "qzSeamlessUnit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ofImage.h"
#include "qzGLTest.h"
#include "qzSeamlessReference.h"

namespace {

using Keys = std::vector<float>;
using qzgltest::RGBA;

const Keys defaults{1.0f, 0.75f, 0.5f, 0.25f, 0.0f};

// What a unit is given.
struct Pass {
    int inputWidth, inputHeight;
    ofRectangle roi;
    qzHomoOverlap overlap;
    Keys left = defaults, right = defaults, top = defaults, bottom = defaults;
    bool yFlip = false;
};

std::string describe(const Pass& s) {
    auto keys = [](const Keys& k) { return std::to_string(k.size()); };
    return std::to_string(s.inputWidth) + "x" + std::to_string(s.inputHeight) + " roi " + ofToString(s.roi) +
           " overlap " + ofToString(s.overlap.left) + "/" + ofToString(s.overlap.right) + "/" +
           ofToString(s.overlap.top) + "/" + ofToString(s.overlap.bottom) + " keys " + keys(s.left) + "/" +
           keys(s.right) + "/" + keys(s.top) + "/" + keys(s.bottom) + (s.yFlip ? " flipped" : "");
}

// An input texture whose texel (x, y) is colour(x, y).
template <class Colour> ofTexture makeInput(int width, int height, Colour colour) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const RGBA c = colour(x, y);
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = static_cast<unsigned char>(c.a);
        }
    }
    ofTexture texture;
    texture.loadData(pixels.data(), width, height, GL_RGBA);
    return texture;
}

ofTexture whiteInput(int width, int height) {
    return makeInput(width, height, [](int, int) { return RGBA{255, 255, 255, 255}; });
}

// Distinct, smooth content, so that a misplaced or mirrored read shows.
ofTexture patternInput(int width, int height) {
    return makeInput(width, height, [=](int x, int y) {
        return RGBA{x * 255 / (width - 1), y * 255 / (height - 1), (x * 7 + y * 3) % 256, 255};
    });
}

void configure(qzSeamlessUnit& unit, qzHasTexture* input, const Pass& s) {
    unit.setROI(s.roi);
    unit.setOverlap(s.overlap);
    unit.setLeftColorKeys(s.left);
    unit.setRightColorKeys(s.right);
    unit.setTopColorKeys(s.top);
    unit.setBottomColorKeys(s.bottom);
    unit.yFlip = s.yFlip;
    unit.setTexture(input);
}

ofPixels readBack(const ofTexture& texture) {
    ofPixels pixels;
    texture.readToPixels(pixels);
    return pixels;
}

RGBA at(const ofPixels& pixels, int x, int y) {
    const ofColor c = pixels.getColor(x, y);
    return RGBA{c.r, c.g, c.b, c.a};
}

// Gain of one band at position p (0..1 across the widened region) for a band of width o (a
// fraction of the widened region) against position 0 (near) or 1 (far): the keys spread
// evenly from the band's inner edge to its outer edge, linear in between.
double bandGain(double p, double o, const Keys& keys, bool far) {
    const int n = static_cast<int>(std::min<size_t>(keys.size(), 20));
    if (n < 2 || !(o > 0)) return 1;
    double s; // 0 at the inner edge, 1 at the outer edge
    if (far) {
        if (!(p >= 1 - o && p < 1)) return 1;
        s = (p - (1 - o)) / o;
    } else {
        if (!(p > 0 && p <= o)) return 1;
        s = (o - p) / o;
    }
    const double t = s * (n - 1);
    const int i = std::min(static_cast<int>(t), n - 2);
    const double f = t - i;
    return keys[i] * (1 - f) + keys[i + 1] * f;
}

// The gain at the centre of frame-buffer pixel (x, y) of a width x height frame buffer.
double expectedGain(const Pass& s, int x, int y, int width, int height) {
    const qzHomoOverlap& o = s.overlap;
    const double u = (x + 0.5) / width, v = (y + 0.5) / height;
    const double across = 1 + o.left * 0.5 + o.right * 0.5, down = 1 + o.top * 0.5 + o.bottom * 0.5;
    return bandGain(u, o.left / across, s.left, false) * bandGain(u, o.right / across, s.right, true) *
           bandGain(v, o.top / down, s.top, false) * bandGain(v, o.bottom / down, s.bottom, true);
}

// The widened region in texels, computed in single precision as the pass does.
struct Region {
    float x0, y0, w, h;
};
Region widenedTexels(const Pass& s) {
    const ofRectangle r = qzSeamlessUnit::clampROI(s.roi);
    const qzHomoOverlap& o = s.overlap;
    const float x = r.x - o.left * 0.5f * r.width, y = r.y - o.top * 0.5f * r.height;
    const float w = (o.right * 0.5f + o.left * 0.5f) * r.width + r.width;
    const float h = (o.bottom * 0.5f + o.top * 0.5f) * r.height + r.height;
    const float W = static_cast<float>(s.inputWidth), H = static_cast<float>(s.inputHeight);
    return {W * x, H * y, W * w, H * h};
}

// The pass drawn with the reference program into a frame buffer of the given size.
ofPixels renderReference(const Pass& s, const ofTexture& input, int width, int height) {
    static ofShader* reference = [] {
        ofShader* shader = new ofShader();
        shader->setupShaderFromSource(GL_VERTEX_SHADER, referenceVertexShader);
        shader->setupShaderFromSource(GL_FRAGMENT_SHADER, referenceFragmentShader);
        shader->linkProgram();
        return shader;
    }();
    ofFbo fbo;
    fbo.allocate(width, height, GL_RGB8);

    const Region r = widenedTexels(s);
    const float l = s.overlap.left, rt = s.overlap.right, t = s.overlap.top, b = s.overlap.bottom;
    static const GLfloat vertices[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    const GLfloat texCoords[] = {r.x0, r.y0, r.x0 + r.w, r.y0, r.x0 + r.w, r.y0 + r.h, r.x0, r.y0 + r.h};
    auto keys = [&](const char* count, const char* array, const Keys& k) {
        const int n = static_cast<int>(std::min<size_t>(k.size(), 20));
        reference->setUniform1i(count, n);
        reference->setUniform1fv(array, k.data(), n);
    };

    fbo.begin(false);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    reference->begin();
    reference->setUniform1i("_tex", 0);
    reference->setUniform1i("_y_flip", s.yFlip ? 1 : 0);
    reference->setUniform4f("_roi", r.x0, r.y0, r.w, r.h);
    reference->setUniform1f("_left_ov", l / (l * 0.5f + 1 + rt * 0.5f));
    reference->setUniform1f("_right_ov", rt / (l * 0.5f + 1 + rt * 0.5f));
    reference->setUniform1f("_up_ov", t / (t * 0.5f + 1 + b * 0.5f));
    reference->setUniform1f("_down_ov", b / (t * 0.5f + 1 + b * 0.5f));
    keys("_left_key_num", "_left_color_key[0]", s.left);
    keys("_right_key_num", "_right_color_key[0]", s.right);
    keys("_down_key_num", "_down_color_key[0]", s.bottom);
    keys("_up_key_num", "_up_color_key[0]", s.top);
    input.bind(0);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    input.unbind(0);
    reference->end();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    fbo.end();
    return readBack(fbo.getTexture());
}

// Every pixel within `tolerance` of the expected one; reports the first few misses.
template <class Expected>
::testing::AssertionResult everyPixel(const ofPixels& actual, Expected expected, int tolerance) {
    int misses = 0;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (int y = 0; y < actual.getHeight(); ++y) {
        for (int x = 0; x < actual.getWidth(); ++x) {
            const RGBA want = expected(x, y);
            const auto near = qzgltest::near(at(actual, x, y), want, tolerance);
            if (near) continue;
            if (misses++ == 0) result = ::testing::AssertionFailure();
            if (misses <= 5) result << "pixel (" << x << ", " << y << "): " << near.message() << "\n";
        }
    }
    if (misses > 5) result << "... " << misses << " pixels in all";
    return result;
}

// The unit's frame buffer after one pass over `input`.
ofPixels renderedPass(const Pass& s, const ofTexture& input) {
    qzTextureSet set;
    set.add(input);
    qzSeamlessUnit unit;
    configure(unit, set.get(0), s);
    unit.render();
    return readBack(unit.getTexture());
}

// A pass over flat white: every pixel is 255 x its gain.
::testing::AssertionResult showsGains(const ofPixels& out, const Pass& s) {
    const int w = out.getWidth(), h = out.getHeight();
    return everyPixel(
        out,
        [&](int x, int y) {
            const int g = static_cast<int>(std::lround(255 * expectedGain(s, x, y, w, h)));
            return RGBA{g, g, g, 255};
        },
        2);
}

class SeamlessUnitGL : public qzGLTest {};

} // namespace

TEST_F(SeamlessUnitGL, FrameBufferCoversTheWidenedRegionInSinglePrecision) {
    const struct {
        Pass setup;
        int width, height;
    } cases[] = {
        {{1024, 768, {0.25f, 0.25f, 0.5f, 0.5f}, {0.25f, 0, 0, 0}}, 576, 384},
        {{1024, 768, {0, 0, 1, 1}, {}}, 1024, 768},
        // Sizes are ceilings of float products: 1920 x 0.1125 is 216 in decimals but 216.00001
        // in floats (217 texels), and 1024 x 0.0625 is 64 in floats but 64.000001 in doubles.
        {{1920, 1080, {0.3f, 0, 0.1f, 1}, {0.25f, 0, 0, 0}}, 217, 1080},
        {{1024, 768, {0.5f, 0, 0.05f, 1}, {0, 0.5f, 0, 0}}, 64, 768},
        {{640, 480, {0.5f, 0.5f, 0.25f, 0.5f}, {0, 0, 0.5f, 0.5f}}, 160, 360},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.setup));
        qzTextureSet set;
        set.add(whiteInput(c.setup.inputWidth, c.setup.inputHeight));
        qzSeamlessUnit unit;
        configure(unit, set.get(0), c.setup);
        const ofTexture& out = unit.getTexture();
        ASSERT_TRUE(out.isAllocated());
        EXPECT_EQ(out.getWidth(), c.width);
        EXPECT_EQ(out.getHeight(), c.height);
        EXPECT_EQ(out.getTextureData().textureTarget, static_cast<GLenum>(GL_TEXTURE_RECTANGLE));
        EXPECT_EQ(out.getTextureData().glInternalFormat, GL_RGB8);

        // Unchanged frames keep the frame buffer; a change reallocates it on the next use.
        const GLuint id = out.getTextureData().textureID;
        unit.render();
        unit.render();
        EXPECT_EQ(unit.getTexture().getTextureData().textureID, id);
        unit.setOverlap(c.setup.overlap);
        EXPECT_NE(unit.getTexture().getTextureData().textureID, id);
    }
    EXPECT_NO_GL_ERROR();
}

// Flat white input: each output pixel is 255 x the product of its bands' gains.
TEST_F(SeamlessUnitGL, GainFollowsEachBandsKeyRamp) {
    const Pass cases[] = {
        {1024, 768, {0.25f, 0.25f, 0.5f, 0.5f}, {0.25f, 0, 0, 0}},
        {800, 600, {0.2f, 0.1f, 0.6f, 0.7f}, {0.3f, 0.2f, 0.25f, 0.4f}},
        // Each band cut by its own count: 2 segments on the left, 4 on the right.
        {640, 480, {0.2f, 0.2f, 0.6f, 0.6f}, {0.4f, 0.4f, 0, 0}, {1, 0.2f, 0}, {1, 0.9f, 0.5f, 0.4f, 0}},
        {640,
         480,
         {0.1f, 0.2f, 0.8f, 0.6f},
         {0, 0, 0.5f, 0.3f},
         defaults,
         defaults,
         {0.8f, 0.6f, 0.1f},
         {1, 0.5f},
         true},
        {512, 512, {0.25f, 0.25f, 0.5f, 0.5f}, {1, 1, 1, 1}, {0.9f, 0.1f}, {1, 0}, {0, 1, 0}, defaults},
    };
    for (const Pass& s : cases) {
        SCOPED_TRACE(describe(s));
        EXPECT_TRUE(showsGains(renderedPass(s, whiteInput(s.inputWidth, s.inputHeight)), s));
    }
    EXPECT_NO_GL_ERROR();
}

TEST_F(SeamlessUnitGL, DefaultRampIsHalfAtTheRegionsEdgeAndCornersMultiply) {
    const ofPixels out =
        renderedPass({1024, 768, {0.25f, 0.25f, 0.5f, 0.5f}, {0.25f, 0, 0.25f, 0}}, whiteInput(1024, 768));
    ASSERT_EQ(out.getWidth(), 576);
    ASSERT_EQ(out.getHeight(), 432);
    // The left band is the frame buffer's left 128 pixels, 64 of them outside the region.
    const int row = 300;
    EXPECT_TRUE(qzgltest::near(at(out, 0, row), {1, 1, 1, 255}, 2));
    EXPECT_TRUE(qzgltest::near(at(out, 63, row), {127, 127, 127, 255}, 2));
    EXPECT_TRUE(qzgltest::near(at(out, 64, row), {129, 129, 129, 255}, 2));
    EXPECT_TRUE(qzgltest::near(at(out, 127, row), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(qzgltest::near(at(out, 128, row), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(qzgltest::near(at(out, 575, row), {255, 255, 255, 255}, 0));
    // Half way into both the left and the top band: 0.5 x 0.5.
    EXPECT_TRUE(qzgltest::near(at(out, 64, 48), {64, 64, 64, 255}, 2));
    EXPECT_NO_GL_ERROR();
}

// The production shader against the literal loop form, on a patterned input.
TEST_F(SeamlessUnitGL, ShaderEqualsTheLiteralLoopFormOnEveryPixel) {
    Keys twenty(20), long27(27);
    for (size_t i = 0; i < twenty.size(); ++i)
        twenty[i] = static_cast<float>(std::fabs(std::sin(i * 0.7)));
    for (size_t i = 0; i < long27.size(); ++i)
        long27[i] = 1.0f - static_cast<float>(i) / 26.0f;
    const Pass cases[] = {
        {640, 480, {0.25f, 0.25f, 0.5f, 0.5f}, {0.25f, 0, 0, 0}},
        {640,
         480,
         {0.1f, 0.3f, 0.7f, 0.4f},
         {0.3f, 0.2f, 0.25f, 0.4f},
         defaults,
         defaults,
         defaults,
         defaults,
         true},
        {512, 384, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 0.2f, 0}, {1, 0.9f, 0.5f, 0.4f, 0}, {0.5f, 0.5f}, {0, 1}},
        {800,
         600,
         {0.3f, 0.2f, 0.4f, 0.6f},
         {0.6f, 0.05f, 0.7f, 0.15f},
         twenty,
         long27,
         {1, 0.8f, 0.3f},
         twenty,
         true},
        {300,
         200,
         {0.5f, 0.5f, 0.5f, 0.5f},
         {0.5f, 0.5f, 0.5f, 0.5f},
         {0.2f, 1, 0.4f},
         defaults,
         long27,
         defaults},
        // Keys partly on one line: one ramp with a step at its inner edge, a ramp then a bend,
        // a drop then flat.
        {640,
         480,
         {0.2f, 0.2f, 0.6f, 0.6f},
         {0.4f, 0.4f, 0.4f, 0.4f},
         {0.75f, 0.5f, 0.25f, 0},
         {1, 0.75f, 0.5f, 0.125f, 0},
         {1, 0.5f, 0.5f, 0.5f},
         defaults},
    };
    for (const Pass& s : cases) {
        SCOPED_TRACE(describe(s));
        const ofTexture input = patternInput(s.inputWidth, s.inputHeight);
        const ofPixels out = renderedPass(s, input);
        const ofPixels want = renderReference(s, input, out.getWidth(), out.getHeight());
        EXPECT_TRUE(everyPixel(
            out, [&](int x, int y) { return at(want, x, y); }, 1));
    }
    EXPECT_NO_GL_ERROR();
}

// Lists past 20 keys give the shader their first 20, with a count of 20.
TEST_F(SeamlessUnitGL, LongKeyListsPassTheirFirstTwentyKeys) {
    Keys longList(33);
    for (size_t i = 0; i < longList.size(); ++i)
        longList[i] = (i % 3) * 0.4f + 0.1f;
    const Keys first20(longList.begin(), longList.begin() + 20);
    Pass s{400,      300,     {0.2f, 0.2f, 0.6f, 0.6f}, {0.8f, 0.8f, 0.8f, 0.8f}, longList, longList,
           longList, longList};
    const ofPixels out = renderedPass(s, whiteInput(s.inputWidth, s.inputHeight));
    s.left = s.right = s.top = s.bottom = first20;
    EXPECT_TRUE(showsGains(out, s));
    EXPECT_NO_GL_ERROR();
}

// Row y of the input carries red y (its other channels are constant), so a pixel's red tells
// which input row it shows; columns away from the bands have gain 1.
TEST_F(SeamlessUnitGL, YFlipMirrorsWithinTheWidenedRegionOnBothPaths) {
    const int W = 320, H = 240;
    qzTextureSet set;
    set.add(makeInput(W, H, [](int, int y) { return RGBA{y, 100, 50, 255}; }));
    // Not centred vertically: rows 36..108 of 240.
    const ofRectangle roi(0.1f, 0.15f, 0.6f, 0.3f);
    const qzHomoOverlap sidesOnly(0.01f, 0, 0, 0), vertical(0, 0, 0.2f, 0.1f);

    // Input row shown at the centre of each frame-buffer row, at the middle column.
    auto rows = [&](const qzHomoOverlap& overlap, bool flip) {
        qzSeamlessUnit unit;
        configure(unit, set.get(0), {W, H, roi, overlap});
        unit.yFlip = flip;
        unit.render();
        const ofPixels out = readBack(unit.getTexture());
        std::vector<int> red;
        for (int y = 0; y < out.getHeight(); ++y)
            red.push_back(at(out, out.getWidth() / 2, y).r);
        return red;
    };
    // A texel coordinate t samples between rows t - 0.5 and t + 0.5: red t - 0.5. Rows
    // [from, to) of n, the frame buffer spanning input rows top .. top + height.
    auto expectRows = [](const std::vector<int>& red, float top, float height, bool flip, int from, int to) {
        const int n = static_cast<int>(red.size());
        for (int y = from; y < to; ++y) {
            const float offset = (y + 0.5f) * height / n;
            const float t = flip ? top + height - offset : top + offset;
            EXPECT_NEAR(red[y], t - 0.5f, 1.0f) << "row " << y;
        }
    };

    const std::vector<int> plain = rows({}, true), banded = rows(sidesOnly, true);
    ASSERT_EQ(plain.size(), 72u);
    EXPECT_EQ(plain, banded);
    expectRows(plain, 36, 72, true, 0, 72);
    expectRows(rows(sidesOnly, false), 36, 72, false, 0, 72);

    // With top and bottom bands the mirror spans the widened rows 28.8 .. 111.6, and the bands
    // stay where they are (the top 14.4 and the bottom 7.2 rows): only the rows between have gain 1.
    const std::vector<int> widened = rows(vertical, true);
    ASSERT_EQ(widened.size(), 83u);
    expectRows(widened, 28.8f, 82.8f, true, 15, 75);
    EXPECT_NO_GL_ERROR();
}

TEST_F(SeamlessUnitGL, PassLeavesTheGLStateAsItFoundIt) {
    // Sampled nearest, so that render draws the pass without overlap too (a quad could not
    // draw that from the input itself).
    ofTexture input = patternInput(256, 256);
    input.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    qzTextureSet set;
    set.add(input);
    for (bool blend : {false, true}) {
        for (const qzHomoOverlap& overlap : {qzHomoOverlap(), qzHomoOverlap(0.2f, 0.1f, 0.3f, 0)}) {
            SCOPED_TRACE(std::string(blend ? "blending" : "no blending") +
                         (overlap.left > 0 ? ", shader" : ", no shader"));
            qzSeamlessUnit unit;
            configure(unit, set.get(0), {256, 256, {0.1f, 0.1f, 0.5f, 0.5f}, overlap});
            unit.getTexture();

            if (blend)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0, 64, 64, 0, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glTranslatef(3, 4, 0);
            glMatrixMode(GL_TEXTURE);
            glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
            GLfloat projection[16], modelview[16], colour[4];
            GLint viewport[4], binding = 0;
            glGetFloatv(GL_PROJECTION_MATRIX, projection);
            glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
            glGetFloatv(GL_CURRENT_COLOR, colour);
            glGetIntegerv(GL_VIEWPORT, viewport);
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &binding);
            // Enabled beforehand, so that disabled afterwards shows the pass disabled them.
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);

            unit.render();

            EXPECT_EQ(glIsEnabled(GL_BLEND), blend ? GL_TRUE : GL_FALSE);
            GLint mode = 0, afterViewport[4], afterBinding = -1;
            glGetIntegerv(GL_MATRIX_MODE, &mode);
            EXPECT_EQ(mode, GL_TEXTURE);
            GLfloat m[16], c[4];
            glGetFloatv(GL_PROJECTION_MATRIX, m);
            EXPECT_TRUE(std::equal(m, m + 16, projection));
            glGetFloatv(GL_MODELVIEW_MATRIX, m);
            EXPECT_TRUE(std::equal(m, m + 16, modelview));
            glGetFloatv(GL_CURRENT_COLOR, c);
            EXPECT_TRUE(std::equal(c, c + 4, colour));
            EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
            glGetIntegerv(GL_VIEWPORT, afterViewport);
            EXPECT_TRUE(std::equal(afterViewport, afterViewport + 4, viewport));
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &afterBinding);
            EXPECT_EQ(afterBinding, binding);
            glMatrixMode(GL_MODELVIEW);
            glDisable(GL_BLEND);
            EXPECT_NO_GL_ERROR();
        }
    }
}

// A region of size 0 has no frame buffer: the pass must not draw over the bound target.
TEST_F(SeamlessUnitGL, EmptyRegionDrawsNothing) {
    qzTextureSet set;
    set.add(whiteInput(128, 128));
    ofFbo target;
    target.allocate(16, 16, GL_RGBA);
    target.begin();
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (const ofRectangle& roi : {ofRectangle(0.5f, 0.5f, 0, 0.5f), ofRectangle(0.2f, 1, 0.5f, 0.5f)}) {
        qzSeamlessUnit unit;
        configure(unit, set.get(0), {128, 128, roi, {0.5f, 0.5f, 0.5f, 0.5f}});
        unit.render();
        EXPECT_FALSE(unit.getTexture().isAllocated());
    }
    target.end();
    EXPECT_TRUE(qzgltest::near(qzgltest::fboPixel(target, 8, 8), {26, 51, 77, 255}, 1));
    qzgltest::glErrors(); // the refused allocations may leave a GL error of their own
}
