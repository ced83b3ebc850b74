// Sections: pixels; reading image files; ofImage.
#include "ofImage.h"

#include <algorithm>
#include <memory>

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

// ---- pixels -----------------------------------------------------------------------------

namespace {

int channelsOf(ofImageType type) {
    switch (type) {
    case OF_IMAGE_GRAYSCALE: return 1;
    case OF_IMAGE_COLOR: return 3;
    case OF_IMAGE_COLOR_ALPHA: return 4;
    }
    return 4;
}

}  // namespace

void ofPixels::allocate(int w, int h, ofImageType type) { allocate(w, h, channelsOf(type)); }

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
    case 1: return ofColor(p[0], p[0], p[0], 255);
    case 2: return ofColor(p[0], p[0], p[0], p[1]);
    case 3: return ofColor(p[0], p[1], p[2], 255);
    default: return ofColor(p[0], p[1], p[2], p[3]);
    }
}

void ofPixels::setColor(int x, int y, const ofColor& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    unsigned char* p = &data[(static_cast<size_t>(y) * width + x) * channels];
    const unsigned char rgba[4] = {c.r, c.g, c.b, c.a};
    switch (channels) {
    case 1: p[0] = c.r; break;
    case 2: p[0] = c.r; p[1] = c.a; break;
    default: std::copy(rgba, rgba + channels, p); break;
    }
}

void ofPixels::setColor(const ofColor& c) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) setColor(x, y, c);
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

// Decodes the image, its declared size reserved first: the decoder's output and the copy it
// makes it from (16-bit images pass through twice the bytes), with the file still held.
Decoded decode(const ImageFile& file, ofFrameMemory::Share& working) {
    const std::uint64_t decoderBytes = (file.sixteenBit ? 4 : 2) * file.pixelBytes();
    if (!reserve(working, file.bytes.size() + decoderBytes, file)) return nullptr;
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

bool loadPixels(ofPixels& pixels, const ImageFile& file, ofFrameMemory::Share& working) {
    const Decoded decoded = decode(file, working);
    if (!decoded) return false;
    pixels.allocate(file.width, file.height, file.channels);
    std::copy(decoded.get(), decoded.get() + file.pixelBytes(), pixels.getData());
    return true;
}

} // namespace

bool ofLoadImage(ofPixels& pixels, const std::string& path) {
    ImageFile file;
    ofFrameMemory::Share working;
    return readImageFile(path, file) && loadPixels(pixels, file, working);
}

bool ofLoadImage(ofTexture& texture, const std::string& path) {
    ImageFile file;
    if (!readImageFile(path, file) || !fitsTexture(file, texture)) return false;
    ofFrameMemory::Share texels, working;
    if (!reserve(texels, file.texels() * kTexelBytes, file)) return false;
    const Decoded decoded = decode(file, working);
    if (!decoded) return false;
    static const GLenum formats[] = {0, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    texture.loadData(decoded.get(), file.width, file.height, formats[file.channels]);
    texture.holdMemory(std::move(texels));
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
    ofFrameMemory::Share kept, texels, working;
    if (!reserve(kept, file.pixelBytes(), file)) return false;
    if (useTexture && !reserve(texels, file.texels() * kTexelBytes, file)) return false;
    ofPixels loaded;
    if (!loadPixels(loaded, file, working)) return false;
    pixels = std::move(loaded);
    pixelMemory = std::move(kept);
    update();
    texture.holdMemory(std::move(texels));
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

void ofImage::draw(float x, float y) const { texture.draw(x, y); }

void ofImage::draw(float x, float y, float width, float height) const {
    texture.draw(x, y, width, height);
}
