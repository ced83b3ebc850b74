/*
 * Tests ofTexture and ofImage in a GL context: rectangle-target defaults, zero-filled allocation,
 * names shared by copies, upright drawing, binding on units, refusal of sides beyond GL's limit,
 * and image loading within the frame memory budget. ofImageTest gives each test its own temporary
 * data root. There the tests write PNGs through stb_image_write or through pngFile, which builds
 * the chunks by hand so bit depth, palette and indices can be chosen, and TGA headers that declare
 * a size but carry no pixels. Budget tests compare ofFrameMemory::process() before and after and
 * set kBudgetBytes back, so later tests start from the default budget.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ofFbo.h"
#include "ofFileUtils.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofShader.h"
#include "ofTexture.h"
#include "qzFedFifo.h"
#include "qzGLTest.h"

using qzgltest::fboPixel;
using qzgltest::near;
using qzgltest::RGBA;

namespace {

// A 2 x 2 RGBA image: red, green on the top row; blue, white below.
const unsigned char quadrants[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
// The expected colours of the four texels, in the order quadrants stores them.
const RGBA red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};

// Draws `draw` into a 40 x 40 frame buffer with screen matrices and checks the four
// quadrants of the rectangle (10, 10, 20, 20): the image's top-left texel lands top-left.
template <class Draw> void expectQuadrantsDrawn(Draw draw) {
    ofFbo fbo;
    fbo.allocate(40, 40, GL_RGBA8);
    fbo.begin();
    ofClear(0, 255);
    glColor4f(1, 1, 1, 1);
    draw();
    fbo.end();
    // The rectangle 10..30 splits at 20; the four points each fall in one quadrant, and (5, 5)
    // lies outside the rectangle.
    EXPECT_TRUE(near(fboPixel(fbo, 14, 14), red));
    EXPECT_TRUE(near(fboPixel(fbo, 25, 14), green));
    EXPECT_TRUE(near(fboPixel(fbo, 14, 25), blue));
    EXPECT_TRUE(near(fboPixel(fbo, 25, 25), white));
    EXPECT_TRUE(near(fboPixel(fbo, 5, 5), RGBA{0, 0, 0, 255}));
}

} // namespace

class ofTextureTest : public qzGLTest {};

TEST_F(ofTextureTest, DefaultsToARectangleTextureAddressedInTexels) {
    ofTexture t;
    EXPECT_FALSE(t.isAllocated());
    t.allocate(30, 20, GL_RGBA8);
    ASSERT_TRUE(t.isAllocated());
    EXPECT_EQ(t.getTextureData().textureTarget, static_cast<GLenum>(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(t.getWidth(), 30);
    EXPECT_EQ(t.getHeight(), 20);
    // tex_t and tex_u must equal 30 and 20, the size in texels.
    EXPECT_EQ(t.getTextureData().tex_t, 30);
    EXPECT_EQ(t.getTextureData().tex_u, 20);
    EXPECT_TRUE(near(qzgltest::texturePixel(t, 29, 19), RGBA{0, 0, 0, 0})) << "starts cleared";
    EXPECT_NO_GL_ERROR();
}

// A height that is no multiple of the zero-fill's band (63 rows at this width): the last,
// shorter band is cleared too, also where a texture of the same size was just freed dirty.
TEST_F(ofTextureTest, ANewTextureOfAnOddHeightReadsBackAllZeros) {
    // 2049 x 1025 RGBA comes to 8,400,900 bytes, all filled with 0xff.
    const int w = 2049, h = 1025;
    const std::vector<unsigned char> dirt(static_cast<std::size_t>(w) * h * 4, 0xff);
    for (int round = 0; round < 2; ++round) {
        ofTexture dirty;
        dirty.loadData(dirt.data(), w, h, GL_RGBA);
        dirty.clear();
        // Waits for the upload and the delete to finish before the new texture is allocated.
        glFinish();
        ofTexture fresh;
        fresh.allocate(w, h, GL_RGBA8);
        ofPixels pixels;
        ASSERT_TRUE(fresh.readToPixels(pixels));
        const unsigned char* p = pixels.getData();
        // Counts non-zero bytes over all four channels; any byte left over from the dirty texture
        // fails the round.
        const std::size_t nonZero = static_cast<std::size_t>(
            std::count_if(p, p + pixels.size(), [](unsigned char v) { return v != 0; }));
        EXPECT_EQ(nonZero, 0u) << "round " << round;
    }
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
    // original, copy and second hold one name, so the count is 3.
    EXPECT_EQ(copy.getUseCount(), 3);

    original->clear(); // releases only its own reference
    EXPECT_FALSE(original->isAllocated());
    EXPECT_TRUE(copy.isAllocated());
    // The name survives original's destruction while copy and second hold it.
    original.reset();
    EXPECT_TRUE(glIsTexture(id));
    EXPECT_TRUE(near(qzgltest::texturePixel(copy, 1, 1), white));

    copy.allocate(4, 4, GL_RGBA8); // a new name for this copy only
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
        // bind binds and enables on the given unit but leaves unit 0 active. The test selects the
        // unit to read that state and returns to unit 0 before calling unbind.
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

TEST_F(ofTextureTest, SidesBeyondTheGLTextureLimitAreRefusedInOneLine) {
    for (const GLenum target : {GLenum(GL_TEXTURE_RECTANGLE), GLenum(GL_TEXTURE_2D)}) {
        GLint limit = 0;
        // Rectangle and 2D targets have separate limits, each queried from GL.
        glGetIntegerv(target == GL_TEXTURE_RECTANGLE ? GL_MAX_RECTANGLE_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE,
                      &limit);
        ASSERT_GT(limit, 0);
        const struct {
            int width, height;
            bool allocates;
        } cases[] = {{limit, 1, true}, {1, limit, true}, {limit + 1, 1, false}, {1, limit + 1, false}};
        // Each side exactly at the limit allocates; one past the limit on either side is refused.
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << target << ": " << c.width << "x" << c.height);
            ofTexture texture;
            ofFbo fbo;
            ofFbo::Settings s;
            s.width = c.width;
            s.height = c.height;
            s.textureTarget = target;
            // The texture and an fbo with the same size and target are both tried, so a refusal
            // logs two lines, one from each.
            testing::internal::CaptureStderr();
            texture.allocate(c.width, c.height, GL_RGBA8, target);
            fbo.allocate(s);
            const std::string logged = testing::internal::GetCapturedStderr();
            EXPECT_EQ(texture.isAllocated(), c.allocates);
            EXPECT_EQ(fbo.isAllocated(), c.allocates);
            if (c.allocates) {
                // At the limit, neither may log anything.
                EXPECT_EQ(logged, "");
            } else {
                EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << "one line each: " << logged;
                EXPECT_NE(logged.find("passes the GL texture limit of " + std::to_string(limit)),
                          std::string::npos)
                    << logged;
            }
            EXPECT_NO_GL_ERROR();
        }
    }
}

class ofImageTest : public qzGLTest {
protected:
    void SetUp() override {
        qzGLTest::SetUp();
        // The random seed and test name make each test's directory unique; the data root set below
        // resolves "image/..." inside it, and TearDown removes it.
        dir = std::filesystem::temp_directory_path() /
              ("qz-image-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
    // A row stride of 8 is two RGBA texels.
    ASSERT_TRUE(stbi_write_png((dir / "image" / "q.png").string().c_str(), 2, 2, 4, quadrants, 8));
    ofTexture t;
    ASSERT_TRUE(ofLoadImage(t, "image/q.png"));
    EXPECT_EQ(t.getWidth(), 2);
    EXPECT_EQ(t.getHeight(), 2);
    EXPECT_TRUE(near(qzgltest::texturePixel(t, 0, 0), red));
    // Row 1 is the image's bottom row, blue on the left.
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
    // The file has no PNG signature, so both loaders must refuse it like the missing one.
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
    // i % 2 and i / 2 visit (0,0), (1,0), (0,1), (1,1), which puts the colours in quadrants order.
    for (int i = 0; i < 4; ++i)
        image.setColor(i % 2, i / 2, colors[i]);
    // update sends the set pixels to the texture; the draw below checks that they arrived.
    image.update();
    image.getTexture().setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    expectQuadrantsDrawn([&] { image.draw(10, 10, 20, 20); });
    EXPECT_NO_GL_ERROR();
}

namespace {

// An 18-byte TGA header of an uncompressed grey image, top row first, without its pixels: a
// decoder reads it as a black image of any size the header declares.
std::string tgaHeader(int width, int height) {
    // Width and height are written low byte first in 16 bits, so sizes up to 65535 fit; 46340 is
    // written as 4, then 181.
    const unsigned char header[18] = {0,
                                      0,
                                      3,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      static_cast<unsigned char>(width & 255),
                                      static_cast<unsigned char>(width >> 8),
                                      static_cast<unsigned char>(height & 255),
                                      static_cast<unsigned char>(height >> 8),
                                      8,
                                      0x20};
    // Built with sizeof header, all 18 bytes are kept, including zeros that a constructor reading
    // to the first zero would stop at.
    return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

// Reads the whole file in binary, so the PNG bytes come back unchanged.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(ofImageTest, AnImageIsRefusedBeforeDecodingWhenItsFileOrDeclaredSizeCannotBeHeld) {
    GLint limit = 0;
    glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);
    // With the limit below 46340, the 46340 x 46340 case also passes the limit, and limit + 1
    // still fits the header's 16-bit sides.
    ASSERT_LT(limit, 46340);
    ASSERT_TRUE(stbi_write_png((dir / "image" / "q.png").string().c_str(), 2, 2, 4, quadrants, 8));
    const std::string png = fileText(dir / "image" / "q.png");
    // The FIFO is fed the PNG's bytes; the check at the end expects them all unread, so the
    // refusal must come before any read.
    qztest::FedFifo fifo((dir / "image" / "fifo.png").string(), png);
    ofFrameMemory& budget = ofFrameMemory::process();
    const std::uint64_t before = budget.used();

    const struct {
        const char* name;
        int width, height;   // declared in a TGA header; 0 for the FIFO
        std::uint64_t room;  // the budget beside what is in use; 0: the whole budget
        const char* refusal; // in the one line logged
    } cases[] = {
        {"fifo.png", 0, 0, 0, "not a regular file"},
        {"wide.tga", limit + 1, 1, 0, "passes the GL texture limit of"},
        {"tall.tga", 1, limit + 1, 0, "passes the GL texture limit of"},
        {"huge.tga", 46340, 46340, 0, "passes the GL texture limit of"},
        {"big.tga", 2048, 2048, 1 << 20, "would pass the frame memory budget"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "image/" + std::string(c.name);
        // The FIFO case writes no file, and the TGA cases write only a header, so only the
        // declared size can cause their refusal.
        if (c.width > 0) {
            std::ofstream(dir / path, std::ios::binary) << tgaHeader(c.width, c.height);
        }
        // Only big.tga narrows the budget, to 1 MiB beside what is in use; at 2048 x 2048, even
        // one byte a texel would take 4 MiB.
        if (c.room > 0) budget.setBudget(before + c.room);
        ofTexture texture;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ofLoadImage(texture, path));
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(texture.isAllocated());
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        EXPECT_NE(logged.find(c.refusal), std::string::npos) << logged;
        // The log must name the quoted full path, followed for TGAs by the declared size, such as
        // 2048x2048.
        const std::string named =
            "\"" + (dir / path).string() + "\"" +
            (c.width > 0 ? " " + std::to_string(c.width) + "x" + std::to_string(c.height) : "");
        EXPECT_NE(logged.find(named), std::string::npos) << "names the file and its size: " << logged;

        // ofImage::load must refuse the same file; its log is discarded, and nothing may stay
        // charged.
        ofImage image;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(image.load(path));
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image.isAllocated());
        EXPECT_EQ(budget.used(), before);
        budget.setBudget(ofFrameMemory::kBudgetBytes);
    }
    EXPECT_EQ(fifo.unread(), png) << "the FIFO is not read";
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofImageTest, ALoadedImageIsChargedForItsTexelsAndDecodesWithinTheBudget) {
    // 8 x 4 RGB is 96 bytes of pixels; as RGBA texels it is charged 8 * 4 * 4 = 128 bytes.
    std::vector<unsigned char> rgb(8 * 4 * 3, 200);
    ASSERT_TRUE(stbi_write_png((dir / "image" / "rgb.png").string().c_str(), 8, 4, 3, rgb.data(), 8 * 3));
    const std::uint64_t texels = 8 * 4 * 4, pixels = 8 * 4 * 3;
    ofFrameMemory& budget = ofFrameMemory::process();
    const std::uint64_t before = budget.used();

    ofTexture texture;
    ASSERT_TRUE(ofLoadImage(texture, "image/rgb.png"));
    EXPECT_EQ(budget.used(), before + texels) << "the decoder's memory is given back, the texels kept";
    ofTexture copy = texture;
    texture.clear();
    EXPECT_EQ(budget.used(), before + texels) << "a copy keeps the texture";
    // Reloading into copy returns its old 128 bytes while charging the new 128, so used stays the
    // same.
    ASSERT_TRUE(ofLoadImage(copy, "image/rgb.png"));
    EXPECT_EQ(budget.used(), before + texels) << "a reload gives the old texels back";
    copy.clear();
    EXPECT_EQ(budget.used(), before);

    ofImage image;
    // An ofImage keeps its 96 bytes of pixels beside the 128 of texels, 224 in all.
    ASSERT_TRUE(image.load("image/rgb.png"));
    EXPECT_EQ(budget.used(), before + pixels + texels);
    image.clear();
    EXPECT_EQ(budget.used(), before);

    // Room for the texels alone does not cover decoding them.
    budget.setBudget(before + texels);
    // With exactly 128 bytes free, the load fails and names the frame memory budget, and the
    // failed decode must leave nothing charged.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ofLoadImage(texture, "image/rgb.png"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("frame memory budget"), std::string::npos);
    EXPECT_EQ(budget.used(), before);
    budget.setBudget(ofFrameMemory::kBudgetBytes);
    EXPECT_NO_GL_ERROR();
}

namespace {

// A PNG file of `rows` (filter bytes added here) with the header's depth and colour type, and a
// palette and its transparency when given (3 bytes an entry; 1 byte an entry).
std::string pngFile(int width, int height, int depth, int colourType, const std::vector<std::string>& rows,
                    const std::string& palette = "", const std::string& transparency = "") {
    // Builds one PNG chunk: the data's length as big-endian 32 bits, the type and data, then
    // zlib's crc32 over the type and data.
    const auto chunk = [](const char* type, const std::string& data) {
        std::string out;
        const auto u32 = [&out](std::uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8)
                out += static_cast<char>((v >> shift) & 0xff);
        };
        u32(static_cast<std::uint32_t>(data.size()));
        const std::string body = type + data;
        out += body;
        u32(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
        return out;
    };
    std::string header;
    // IHDR data: width and height as big-endian 32 bits, then depth and colour type, then three
    // zero bytes for compression, filter and interlace.
    for (int v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>((v >> shift) & 0xff);
    header += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0};
    std::string raw;
    // Each row gets a leading zero byte, PNG's filter type None, so its bytes are stored as given.
    for (const std::string& row : rows)
        raw += '\0' + row;
    // compressBound gives room for the worst case; packed is then cut to the size compress
    // reports.
    std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n" + chunk("IHDR", header);
    // PLTE and tRNS are added only when given, and always before IDAT.
    if (!palette.empty()) png += chunk("PLTE", palette);
    if (!transparency.empty()) png += chunk("tRNS", transparency);
    return png + chunk("IDAT", packed) + chunk("IEND", "");
}

} // namespace

TEST_F(ofImageTest, APaletteImageShowsItsPaletteAndOneWhoseIndicesPassItIsRefused) {
    const std::string twoColours("\xff\x00\x00\x00\x00\xff", 6); // red, blue
    const struct {
        const char* name;
        int depth;
        std::vector<std::string> rows;
        std::string transparency;
        const char* refusal; // nullptr: loads as red, blue / blue, red (alpha 255, then 0 for blue)
    } cases[] = {
        {"eight bits", 8, {std::string("\0\1", 2), std::string("\1\0", 2)}, "", nullptr},
        {"one bit", 1, {"\x40", "\x80"}, "", nullptr},
        {"transparent blue",
         8,
         {std::string("\0\1", 2), std::string("\1\0", 2)},
         std::string("\xff\x00", 2),
         nullptr},
        {"index 63 of 2",
         8,
         {std::string("\0\x3f", 2), std::string("\1\0", 2)},
         "",
         "index 63 passes its palette of 2"},
        {"index 2 of 2 in two bits", 2, {"\x20", "\x40"}, "", "index 2 passes its palette of 2"},
    };
    ofFrameMemory& budget = ofFrameMemory::process();
    const std::uint64_t before = budget.used();
    // Rows hold palette indices. At 8 bits each byte is one index; at 1 and 2 bits a byte packs
    // pixels from its high bits down, so in the two-bit case the first row's second pixel carries
    // index 2, which the refusal names.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 2 x 2 image of colour type 3, indexed, with the two-colour palette.
        std::ofstream(dir / "image" / "p.png", std::ios::binary)
            << pngFile(2, 2, c.depth, 3, c.rows, twoColours, c.transparency);
        for (int attempt = 0; attempt < 3; ++attempt) { // process memory would differ between runs
            ofTexture texture;
            ofImage image;
            testing::internal::CaptureStderr();
            const bool loaded = ofLoadImage(texture, "image/p.png");
            const bool imageLoaded = image.load("image/p.png");
            const std::string logged = testing::internal::GetCapturedStderr();
            // Both loaders refuse, one line each, and each line names the file and its 2x2 size.
            if (c.refusal != nullptr) {
                EXPECT_FALSE(loaded);
                EXPECT_FALSE(imageLoaded);
                EXPECT_FALSE(texture.isAllocated());
                EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << "one line each: " << logged;
                EXPECT_NE(logged.find(c.refusal), std::string::npos) << logged;
                EXPECT_NE(logged.find("p.png\" 2x2"), std::string::npos) << logged;
                continue;
            }
            ASSERT_TRUE(loaded) << logged;
            ASSERT_TRUE(imageLoaded) << logged;
            EXPECT_EQ(logged, "");
            // A tRNS chunk gives the image an alpha channel, so blue reads alpha 0; without one
            // the pixels have 3 channels.
            const bool alpha = !c.transparency.empty();
            EXPECT_EQ(image.getPixels().getNumChannels(), alpha ? 4 : 3);
            const RGBA r{255, 0, 0, 255}, b{0, 0, 255, alpha ? 0 : 255};
            EXPECT_EQ(qzgltest::texturePixel(texture, 0, 0), r);
            EXPECT_EQ(qzgltest::texturePixel(texture, 1, 0), b);
            EXPECT_EQ(qzgltest::texturePixel(texture, 0, 1), b);
            EXPECT_EQ(qzgltest::texturePixel(texture, 1, 1), r);
            EXPECT_EQ(image.getColor(1, 0), ofColor(b.r, b.g, b.b, b.a));
        }
    }
    // Refused and loaded attempts alike must give back every byte.
    EXPECT_EQ(budget.used(), before);
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofImageTest, DecodingIsChargedForTheFileAndForTwiceTheWorkOfASixteenBitImage) {
    // Noisy RGB pictures of one size, 8 and 16 bits a channel: the files hardly compress.
    const int w = 64, h = 32;
    std::vector<std::string> rows8(h), rows16(h);
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i < w * 3; ++i) {
            // A fixed linear congruential sequence, so the noise and the file sizes are the same
            // on every run; each value is its top byte.
            seed = seed * 1103515245u + 12345u;
            const char v = static_cast<char>(seed >> 24);
            rows8[y] += v;
            // Each 16-bit sample repeats the 8-bit value in both bytes, so both files hold the
            // same picture.
            rows16[y] += {v, v};
        }
    }
    const std::string png8 = pngFile(w, h, 8, 2, rows8), png16 = pngFile(w, h, 16, 2, rows16);
    std::ofstream(dir / "image" / "8.png", std::ios::binary) << png8;
    std::ofstream(dir / "image" / "16.png", std::ios::binary) << png16;
    // pixels is 64 * 32 * 3 = 6144 bytes, one decoded RGB copy at 8 bits.
    const std::uint64_t texels = ofTexture::memoryCost(w, h, GL_RGBA8), pixels = std::uint64_t(w) * h * 3;
    // The file must exceed 3072 bytes, so a sum that left it out would fall far short of need8
    // rather than by one byte.
    ASSERT_GT(png8.size(), pixels / 2) << "the file must weigh in the sums";
    ofFrameMemory& budget = ofFrameMemory::process();
    const std::uint64_t before = budget.used();
    // Sets the budget for one load and restores the default before any check runs. A successful
    // load must log nothing, and the texture is freed when the lambda returns.
    const auto loads = [&](const char* name, std::uint64_t room) {
        budget.setBudget(before + room);
        ofTexture texture;
        testing::internal::CaptureStderr();
        const bool loaded = ofLoadImage(texture, std::string("image/") + name);
        const std::string logged = testing::internal::GetCapturedStderr();
        budget.setBudget(ofFrameMemory::kBudgetBytes);
        EXPECT_TRUE(!loaded || logged.empty()) << logged;
        return loaded;
    };
    // The 8-bit image: its texels, then its file with two copies of its pixels while it decodes.
    const std::uint64_t need8 = texels + png8.size() + 2 * pixels;
    // need8 is the least room that loads: one byte less is refused.
    EXPECT_TRUE(loads("8.png", need8));
    EXPECT_FALSE(loads("8.png", need8 - 1)) << "the file's own bytes count";
    // Room for the larger file and the 8-bit image's work does not decode 16 bits.
    EXPECT_FALSE(loads("16.png", texels + png16.size() + 2 * pixels));
    // At 16 bits the decoding work doubles, so 4 * pixels covers it where 2 * pixels did not.
    EXPECT_TRUE(loads("16.png", texels + png16.size() + 4 * pixels));
    EXPECT_EQ(budget.used(), before);
    EXPECT_NO_GL_ERROR();
}

TEST(ofTextureWithoutContext, ResourcesLogAndStayEmptyInsteadOfCallingGL) {
    // Once a window existed in this process its shared context stays current.
    if (ofIsGLContextCurrent()) GTEST_SKIP() << "a context is current (run this test alone)";
    ofTexture texture;
    ofFbo fbo;
    ofShader shader;
    // Runs only without a current context. Texture, fbo and shader set-up must log and stay empty,
    // and begin, end and draw on them must simply return.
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
