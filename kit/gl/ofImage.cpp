#include "ofImage.h"

#include <algorithm>

#include "ofLog.h"
#include "ofFileUtils.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#include <stb_image.h>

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

bool ofLoadImage(ofPixels& pixels, const std::string& path) {
    std::string file = ofToDataPath(path);
    int w = 0, h = 0, n = 0;
    unsigned char* loaded = stbi_load(file.c_str(), &w, &h, &n, 0);
    if (loaded == nullptr) {
        ofLogError("ofImage") << "could not load \"" << file << "\": " << stbi_failure_reason();
        return false;
    }
    pixels.allocate(w, h, n);
    std::copy(loaded, loaded + static_cast<size_t>(w) * h * n, pixels.getData());
    stbi_image_free(loaded);
    return true;
}

void ofImage::allocate(int width, int height, ofImageType type) {
    pixels.allocate(width, height, type);
    update();
}

bool ofImage::load(const std::string& path) {
    ofPixels loaded;
    if (!ofLoadImage(loaded, path)) return false;
    pixels = std::move(loaded);
    update();
    return true;
}

void ofImage::clear() {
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
