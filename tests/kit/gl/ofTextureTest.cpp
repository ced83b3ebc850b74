/*
 * Tests ofTexture and ofImage in a GL context. Textures default to a rectangle target addressed in
 * texels, copies share one GL name through a use count, draw puts row 0 at the top, and bind or
 * unbind switches the target on a unit while unit 0 stays active. ofImageTest gives each test a
 * fresh temporary data root for PNGs written with stb_image_write. expectQuadrantsDrawn draws into
 * a new fbo and checks each quadrant, so every draw path is judged the same way. The last test
 * runs only where no context is current.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <filesystem>

#include "ofFbo.h"
#include "ofFileUtils.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofShader.h"
#include "ofTexture.h"
#include "qzGLTest.h"

using qzgltest::fboPixel;
using qzgltest::near;
using qzgltest::RGBA;

namespace {

// A 2 x 2 RGBA image: red, green on the top row; blue, white below.
const unsigned char quadrants[16] = {255, 0, 0, 255, 0, 255, 0, 255,
                                     0, 0, 255, 255, 255, 255, 255, 255};
// The expected colours of the four texels, in the order quadrants stores them.
const RGBA red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
    white{255, 255, 255, 255};

// Draws `draw` into a 40 x 40 frame buffer with screen matrices and checks the four
// quadrants of the rectangle (10, 10, 20, 20): the image's top-left texel lands top-left.
template <class Draw>
void expectQuadrantsDrawn(Draw draw) {
    ofFbo fbo;
    fbo.allocate(40, 40, GL_RGBA8);
    fbo.begin();
    ofClear(0, 255);
    glColor4f(1, 1, 1, 1);
    draw();
    fbo.end();
    // The rectangle 10..30 splits at 20: (14, 14) and (25, 25) sit in the top-left and
    // bottom-right quadrants, and (5, 5) lies outside.
    EXPECT_TRUE(near(fboPixel(fbo, 14, 14), red));
    EXPECT_TRUE(near(fboPixel(fbo, 25, 14), green));
    EXPECT_TRUE(near(fboPixel(fbo, 14, 25), blue));
    EXPECT_TRUE(near(fboPixel(fbo, 25, 25), white));
    EXPECT_TRUE(near(fboPixel(fbo, 5, 5), RGBA{0, 0, 0, 255}));
}

}  // namespace

class ofTextureTest : public qzGLTest {};

TEST_F(ofTextureTest, DefaultsToARectangleTextureAddressedInTexels) {
    ofTexture t;
    EXPECT_FALSE(t.isAllocated());
    t.allocate(30, 20, GL_RGBA8);
    ASSERT_TRUE(t.isAllocated());
    EXPECT_EQ(t.getTextureData().textureTarget, static_cast<GLenum>(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(t.getWidth(), 30);
    EXPECT_EQ(t.getHeight(), 20);
    // tex_t and tex_u must equal 30 and 20, the size in texels, since a rectangle target is
    // addressed in texels.
    EXPECT_EQ(t.getTextureData().tex_t, 30);
    EXPECT_EQ(t.getTextureData().tex_u, 20);
    // (29, 19) is the last texel; a new texture reads back all zero, alpha included.
    EXPECT_TRUE(near(qzgltest::texturePixel(t, 29, 19), RGBA{0, 0, 0, 0})) << "starts cleared";
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofTextureTest, CopiesShareTheNameAndKeepItAliveUntilTheLastLetsGo) {
    auto original = std::make_unique<ofTexture>();
    original->allocate(2, 2, GL_RGBA8);
    original->loadData(quadrants, 2, 2, GL_RGBA);
    GLuint id = original->getTextureData().textureID;

    ofTexture copy = *original;
    ofTexture second;
    second = copy;
    EXPECT_EQ(copy.getTextureData().textureID, id);
    EXPECT_EQ(second.getTextureData().textureID, id);
    // original, copy and second are three holders of one name.
    EXPECT_EQ(copy.getUseCount(), 3);

    original->clear();  // releases only its own reference
    EXPECT_FALSE(original->isAllocated());
    EXPECT_TRUE(copy.isAllocated());
    original.reset();
    // original is gone, yet the name lives on while copy and second still hold it.
    EXPECT_TRUE(glIsTexture(id));
    EXPECT_TRUE(near(qzgltest::texturePixel(copy, 1, 1), white));

    copy.allocate(4, 4, GL_RGBA8);  // a new name for this copy only
    EXPECT_NE(copy.getTextureData().textureID, id);
    EXPECT_EQ(second.getTextureData().textureID, id);
    EXPECT_TRUE(glIsTexture(id));

    second.clear();
    EXPECT_FALSE(glIsTexture(id)) << "the last reference deletes the texture";
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofTextureTest, DrawShowsRowZeroAtTheTop) {
    ofTexture t;
    t.loadData(quadrants, 2, 2, GL_RGBA);
    t.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    expectQuadrantsDrawn([&] { t.draw(10, 10, 20, 20); });
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofTextureTest, BindEnablesTheTargetOnUnitZeroAndUnbindDisablesIt) {
    ofTexture t;
    t.allocate(4, 4, GL_RGBA8);
    for (int unit : {0, 1}) {
        SCOPED_TRACE(unit);
        // bind binds and enables the target on the given unit but leaves unit 0 active. The test
        // selects the unit itself to read that state, then returns to unit 0 before calling
        // unbind.
        t.bind(unit);
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(active, GL_TEXTURE0) << "unit 0 stays selected";
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), t.getTextureData().textureID);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_RECTANGLE));
        glActiveTexture(GL_TEXTURE0);
        t.unbind(unit);
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE));
        glActiveTexture(GL_TEXTURE0);
    }
    EXPECT_NO_GL_ERROR();
}

class ofImageTest : public qzGLTest {
protected:
    void SetUp() override {
        qzGLTest::SetUp();
        // The random seed and test name make the directory unique to this run and test. The data
        // root set below makes "image/..." paths resolve inside it, and TearDown deletes it.
        dir = std::filesystem::temp_directory_path() /
              ("qz-image-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "image");
        ofSetDataPathRoot(dir.string() + "/");
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        qzGLTest::TearDown();
    }
    std::filesystem::path dir;
};

TEST_F(ofImageTest, LoadsAPngWithItsTopRowAsRowZero) {
    // A row stride of 8 is two texels of 4 bytes each.
    ASSERT_TRUE(stbi_write_png((dir / "image" / "q.png").string().c_str(), 2, 2, 4, quadrants, 8));
    ofTexture t;
    ASSERT_TRUE(ofLoadImage(t, "image/q.png"));
    EXPECT_EQ(t.getWidth(), 2);
    EXPECT_EQ(t.getHeight(), 2);
    EXPECT_TRUE(near(qzgltest::texturePixel(t, 0, 0), red));
    // (0, 1) is the second row, the image's bottom row, which holds blue.
    EXPECT_TRUE(near(qzgltest::texturePixel(t, 0, 1), blue));
    t.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    expectQuadrantsDrawn([&] { t.draw(10, 10, 20, 20); });

    ofImage image;
    ASSERT_TRUE(image.load("image/q.png"));
    EXPECT_EQ(image.getColor(1, 0), ofColor(0, 255, 0, 255));
    image.getTexture().setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    expectQuadrantsDrawn([&] { image.draw(10, 10, 20, 20); });
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofImageTest, AMissingOrBrokenFileLeavesTheTextureEmpty) {
    // The file has no PNG signature, so both loaders must refuse it just as they refuse the
    // missing file.
    std::FILE* f = std::fopen((dir / "image" / "broken.png").string().c_str(), "wb");
    std::fputs("not a png", f);
    std::fclose(f);
    for (const char* name : {"image/none.png", "image/broken.png"}) {
        SCOPED_TRACE(name);
        ofTexture t;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ofLoadImage(t, name));
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << "one log line";
        EXPECT_FALSE(t.isAllocated());
        ofImage image;
        EXPECT_FALSE(image.load(name));
        EXPECT_FALSE(image.isAllocated());
    }
}

TEST_F(ofImageTest, AllocatedPixelsReachTheTextureOnUpdate) {
    ofImage image;
    image.allocate(2, 2, OF_IMAGE_COLOR_ALPHA);
    ASSERT_TRUE(image.isAllocated());
    EXPECT_EQ(image.getPixels().getNumChannels(), 4);
    const ofColor colors[4] = {ofColor(255, 0, 0), ofColor(0, 255, 0), ofColor(0, 0, 255),
                               ofColor(255, 255, 255)};
    // i % 2 and i / 2 walk (0,0), (1,0), (0,1), (1,1), which puts the colours in quadrants order.
    for (int i = 0; i < 4; ++i) image.setColor(i % 2, i / 2, colors[i]);
    // update sends the pixels set above to the texture; the draw below shows whether they arrived.
    image.update();
    image.getTexture().setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    expectQuadrantsDrawn([&] { image.draw(10, 10, 20, 20); });
    EXPECT_NO_GL_ERROR();
}

TEST(ofTextureWithoutContext, ResourcesLogAndStayEmptyInsteadOfCallingGL) {
    // Once a window existed in this process its shared context stays current.
    if (ofIsGLContextCurrent()) GTEST_SKIP() << "a context is current (run this test alone)";
    ofTexture texture;
    ofFbo fbo;
    ofShader shader;
    // Runs only without a current context. Allocation and shader set-up must log and leave every
    // object empty, and begin, end and draw on empty objects must simply return.
    testing::internal::CaptureStderr();
    texture.allocate(4, 4, GL_RGBA8);
    fbo.allocate(4, 4, GL_RGBA8);
    EXPECT_FALSE(shader.setupShaderFromSource(GL_VERTEX_SHADER, "void main() {}"));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(texture.isAllocated());
    EXPECT_FALSE(fbo.isAllocated());
    fbo.begin();
    fbo.end();
    texture.draw(0, 0);
}
