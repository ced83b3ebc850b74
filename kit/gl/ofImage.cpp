// Sections: pixels; reading image files; ofImage.
#include "ofImage.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <vector>

#include "ofAllocationCheck.h"
#include "ofFileUtils.h"
#include "ofFrameMemory.h"
#include "ofLog.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#include <stb_image.h>

#include <spng.h>

// ---- pixels -----------------------------------------------------------------------------

namespace {

int channelsOf(ofImageType type) {
    switch (type) {
    case OF_IMAGE_GRAYSCALE:
        return 1;
    case OF_IMAGE_COLOR:
        return 3;
    case OF_IMAGE_COLOR_ALPHA:
        return 4;
    }
    return 4;
}

} // namespace

void ofPixels::allocate(int w, int h, ofImageType type) {
    allocate(w, h, channelsOf(type));
}

void ofPixels::allocate(int w, int h, int c) {
    if (w <= 0 || h <= 0 || c < 1 || c > 4) {
        clear();
        return;
    }
    width = w;
    height = h;
    channels = c;
    data.assign(static_cast<size_t>(w) * h * c, 0);
}

void ofPixels::clear() {
    data.clear();
    width = height = channels = 0;
}

ofImageType ofPixels::getImageType() const {
    if (channels == 1) return OF_IMAGE_GRAYSCALE;
    if (channels == 3) return OF_IMAGE_COLOR;
    return OF_IMAGE_COLOR_ALPHA;
}

ofColor ofPixels::getColor(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return ofColor(0, 0, 0, 0);
    const unsigned char* p = &data[(static_cast<size_t>(y) * width + x) * channels];
    switch (channels) {
    case 1:
        return ofColor(p[0], p[0], p[0], 255);
    case 2:
        return ofColor(p[0], p[0], p[0], p[1]);
    case 3:
        return ofColor(p[0], p[1], p[2], 255);
    default:
        return ofColor(p[0], p[1], p[2], p[3]);
    }
}

void ofPixels::setColor(int x, int y, const ofColor& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    unsigned char* p = &data[(static_cast<size_t>(y) * width + x) * channels];
    const unsigned char rgba[4] = {c.r, c.g, c.b, c.a};
    switch (channels) {
    case 1:
        p[0] = c.r;
        break;
    case 2:
        p[0] = c.r;
        p[1] = c.a;
        break;
    default:
        std::copy(rgba, rgba + channels, p);
        break;
    }
}

void ofPixels::setColor(const ofColor& c) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            setColor(x, y, c);
    }
}

// ---- reading image files ----------------------------------------------------------------

namespace {

const char* const kModule = "ofImage";
constexpr std::uint64_t kTexelBytes = 4; // a loaded texture is GL_RGBA8

// An image file read whole, with the size it declares; nothing decoded yet.
struct ImageFile {
    std::string path; // completed from the data folder, for the log
    std::string bytes;
    int width = 0;
    int height = 0;
    int channels = 0;
    bool sixteenBit = false;
    bool palette = false; // a PNG of palette indices

    std::uint64_t texels() const { return std::uint64_t(width) * std::uint64_t(height); }
    std::uint64_t pixelBytes() const { return texels() * std::uint64_t(channels); }
    const stbi_uc* data() const { return reinterpret_cast<const stbi_uc*>(bytes.data()); }
    int size() const { return static_cast<int>(bytes.size()); }
    std::string named() const {
        return "\"" + path + "\" " + std::to_string(width) + "x" + std::to_string(height);
    }
};

void refuse(const std::string& file, const std::string& why) {
    ofLogWarning(kModule) << "couldn't load " << file << ": " << why;
}

// Reads the file through the kit's file reader and the size its header declares.
bool readImageFile(const std::string& path, ImageFile& file) {
    file.path = ofToDataPath(path);
    if (!ofFile::read(file.path, file.bytes, OF_MAX_IMAGE_FILE_BYTES, kModule, false)) return false;
    if (!stbi_info_from_memory(file.data(), file.size(), &file.width, &file.height, &file.channels)) {
        refuse("\"" + file.path + "\"", stbi_failure_reason());
        return false;
    }
    file.sixteenBit = stbi_is_16_bit_from_memory(file.data(), file.size()) != 0;
    // stb_image takes a PNG's palette indices past its palette from memory it never set: such
    // files go through libspng and a check of every index.
    static const char pngSignature[] = "\x89PNG\r\n\x1a\n";
    constexpr std::size_t kColourTypeAt = 25; // signature, IHDR length and type, width, height, depth
    file.palette = file.bytes.size() > kColourTypeAt && file.bytes.compare(0, 8, pngSignature, 8) == 0 &&
                   file.bytes[kColourTypeAt] == 3;
    return true;
}

// Whether `texture` can take the image: a context is current and both sides are within the
// GL's limit for the target the upload uses. Logs a refusal naming the file.
bool fitsTexture(const ImageFile& file, const ofTexture& texture) {
    const GLenum target =
        texture.isAllocated() ? texture.getTextureData().textureTarget : GL_TEXTURE_RECTANGLE;
    if (!ofIsGLContextCurrent()) {
        refuse(file.named(), "no GL context is current for its texture");
        return false;
    }
    const int limit = kitgl::maxTextureSize(target);
    if (file.width > limit || file.height > limit) {
        refuse(file.named(), "passes the GL texture limit of " + std::to_string(limit));
        return false;
    }
    return true;
}

// Takes `bytes` from the frame memory budget for the image; one line names the file on refusal.
bool reserve(ofFrameMemory::Share& share, std::uint64_t bytes, const ImageFile& file) {
    return share.reset(bytes, kModule, "image " + file.named() + " not loaded");
}

struct FreeDecoded {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};
using Decoded = std::unique_ptr<stbi_uc, FreeDecoded>;

struct FreeSpng {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// A palette PNG decoded to RGB, or RGBA when it has transparency, as stb_image would give it;
// null with a line naming the file when an index passes the palette or the file is damaged.
Decoded decodePalette(const ImageFile& file) {
    const std::unique_ptr<spng_ctx, FreeSpng> ctx(spng_ctx_new(0));
    spng_ihdr ihdr{};
    spng_plte plte{};
    spng_trns trns{};
    std::size_t indexBytes = 0;
    int error = ctx ? spng_set_png_buffer(ctx.get(), file.bytes.data(), file.bytes.size()) : SPNG_EMEM;
    if (!error) error = spng_get_ihdr(ctx.get(), &ihdr);
    if (!error) error = spng_get_plte(ctx.get(), &plte);
    if (!error) error = spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &indexBytes);
    std::vector<unsigned char> indices;
    if (!error) {
        indices.resize(indexBytes);
        error = spng_decode_image(ctx.get(), indices.data(), indices.size(), SPNG_FMT_PNG, 0);
    }
    if (error) {
        refuse(file.named(), spng_strerror(error));
        return nullptr;
    }
    const bool alpha = spng_get_trns(ctx.get(), &trns) == 0;
    if (ihdr.width != static_cast<std::uint32_t>(file.width) ||
        ihdr.height != static_cast<std::uint32_t>(file.height) || file.channels != (alpha ? 4 : 3)) {
        refuse(file.named(), "decoded at another size than its header declares");
        return nullptr;
    }
    // Rows of packed indices (1, 2, 4 or 8 bits), each row starting on a byte.
    const unsigned depth = ihdr.bit_depth;
    const std::size_t rowBytes = (std::size_t(file.width) * depth + 7) / 8;
    Decoded pixels(static_cast<stbi_uc*>(std::malloc(file.pixelBytes())));
    if (!pixels) {
        refuse(file.named(), "no memory to decode it");
        return nullptr;
    }
    stbi_uc* out = pixels.get();
    for (int y = 0; y < file.height; ++y) {
        const unsigned char* row = &indices[static_cast<std::size_t>(y) * rowBytes];
        for (int x = 0; x < file.width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * depth;
            const unsigned index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
            if (index >= plte.n_entries) {
                refuse(file.named(), "pixel index " + std::to_string(index) + " passes its palette of " +
                                         std::to_string(plte.n_entries) + " entries");
                return nullptr;
            }
            const spng_plte_entry& e = plte.entries[index];
            *out++ = e.red;
            *out++ = e.green;
            *out++ = e.blue;
            if (alpha) *out++ = index < trns.n_type3_entries ? trns.type3_alpha[index] : 255;
        }
    }
    return pixels;
}

// What decoding takes beside the file, which stays held meanwhile: the decoder's output and the
// copy it makes it from (16-bit images pass through twice the bytes).
std::uint64_t decodingBytes(const ImageFile& file) {
    return file.bytes.size() + (file.sixteenBit ? 4 : 2) * file.pixelBytes();
}

// Decodes the image; its memory was reserved by the caller.
Decoded decode(const ImageFile& file) {
    if (file.palette) return decodePalette(file);
    int w = 0, h = 0, n = 0;
    Decoded pixels(stbi_load_from_memory(file.data(), file.size(), &w, &h, &n, 0));
    if (!pixels) {
        refuse(file.named(), stbi_failure_reason());
    } else if (w != file.width || h != file.height || n != file.channels) {
        refuse(file.named(), "decoded at another size than its header declares");
        pixels.reset();
    }
    return pixels;
}

bool loadPixels(ofPixels& pixels, const ImageFile& file) {
    const Decoded decoded = decode(file);
    if (!decoded) return false;
    pixels.allocate(file.width, file.height, file.channels);
    std::copy(decoded.get(), decoded.get() + file.pixelBytes(), pixels.getData());
    return true;
}

// Says when a large image starts loading and how long it took: the window waits meanwhile.
class LoadNotice {
public:
    explicit LoadNotice(const ImageFile& file)
        : announced(file.texels() * kTexelBytes >= OF_IMAGE_LOAD_NOTICE_BYTES), named(file.named()) {
        if (announced) ofLogNotice(kModule) << "loading " << named;
    }
    ~LoadNotice() {
        if (!announced) return;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ofLogNotice(kModule) << "loading " << named << " took " << std::fixed << std::setprecision(1)
                             << seconds << " s";
    }
    LoadNotice(const LoadNotice&) = delete;
    LoadNotice& operator=(const LoadNotice&) = delete;

private:
    bool announced;
    std::string named;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

} // namespace

bool ofLoadImage(ofPixels& pixels, const std::string& path) {
    ImageFile file;
    ofFrameMemory::Share working;
    if (!readImageFile(path, file) || !reserve(working, decodingBytes(file), file)) return false;
    const LoadNotice notice(file);
    return loadPixels(pixels, file);
}

bool ofLoadImage(ofTexture& texture, const std::string& path, const ofImageRoom& room) {
    ImageFile file;
    if (!readImageFile(path, file) || !fitsTexture(file, texture)) return false;
    // One reservation for all of it, so that a refusal reports what was in use before the image;
    // the room asked for beside the texels is only checked, and the decoder's bytes go back after.
    const std::uint64_t texels = ofTexture::memoryCost(file.width, file.height, GL_RGBA8);
    const std::uint64_t beside = room ? room(file.width, file.height) : 0;
    ofFrameMemory::Share held;
    if (!reserve(held, texels + std::max(beside, decodingBytes(file)), file)) return false;
    const LoadNotice notice(file);
    const Decoded decoded = decode(file);
    if (!decoded) return false;
    static const GLenum formats[] = {0, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    texture.loadData(decoded.get(), file.width, file.height, formats[file.channels]);
    texture.holdMemory(held.split(texels));
    return texture.isAllocated();
}

// ---- ofImage ----------------------------------------------------------------------------

void ofImage::allocate(int width, int height, ofImageType type) {
    pixelMemory.release();
    pixels.allocate(width, height, type);
    update();
}

bool ofImage::load(const std::string& path) {
    ImageFile file;
    if (!readImageFile(path, file)) return false;
    if (useTexture && !fitsTexture(file, texture)) return false;
    const std::uint64_t texels = useTexture ? ofTexture::memoryCost(file.width, file.height, GL_RGBA8) : 0;
    ofFrameMemory::Share held;
    if (!reserve(held, file.pixelBytes() + texels + decodingBytes(file), file)) return false;
    const LoadNotice notice(file);
    ofPixels loaded;
    if (!loadPixels(loaded, file)) return false;
    pixels = std::move(loaded);
    pixelMemory = held.split(file.pixelBytes());
    update();
    texture.holdMemory(held.split(texels));
    return true;
}

void ofImage::clear() {
    pixelMemory.release();
    pixels.clear();
    texture.clear();
}

void ofImage::update() {
    if (useTexture && pixels.isAllocated()) texture.loadData(pixels);
}

void ofImage::draw(float x, float y) const {
    texture.draw(x, y);
}

void ofImage::draw(float x, float y, float width, float height) const {
    texture.draw(x, y, width, height);
}
