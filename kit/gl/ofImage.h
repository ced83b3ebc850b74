#pragma once
// Images in memory (`ofPixels`) and on the GPU (`ofImage`, pixels plus a texture).
// Rows are stored top row first, and the texture keeps that order (row 0 = top).
#include <cstdint>
#include <string>
#include <vector>

#include "ofColor.h"
#include "ofFrameMemory.h"
#include "ofTexture.h"

//! Largest image file read: an uncompressed 8K RGBA image (128 MiB) with room to spare.
constexpr std::uint64_t OF_MAX_IMAGE_FILE_BYTES = std::uint64_t(256) << 20;
//! Images of at least these texel bytes (a 4096 x 4096 RGBA image) log a line when their load
//! starts and one with the time it took.
constexpr std::uint64_t OF_IMAGE_LOAD_NOTICE_BYTES = std::uint64_t(64) << 20;

enum ofImageType {
    OF_IMAGE_GRAYSCALE = 0,   //!< one channel
    OF_IMAGE_COLOR = 1,       //!< RGB
    OF_IMAGE_COLOR_ALPHA = 2, //!< RGBA
};

//! 8-bit pixels with 1, 3 or 4 channels, top row first.
class ofPixels {
public:
    //! w x h pixels of the type's channel count, all 0.
    void allocate(int width, int height, ofImageType type);
    void allocate(int width, int height, int channels);
    void clear();
    bool isAllocated() const { return !data.empty(); }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getNumChannels() const { return channels; }
    ofImageType getImageType() const;
    unsigned char* getData() { return data.data(); }
    const unsigned char* getData() const { return data.data(); }
    size_t size() const { return data.size(); }
    unsigned char& operator[](size_t i) { return data[i]; }
    unsigned char operator[](size_t i) const { return data[i]; }
    //! The pixel at (x, y); grey images give grey colours, RGB ones alpha 255.
    ofColor getColor(int x, int y) const;
    //! Sets the pixel at (x, y) from a colour (grey images take the red channel).
    void setColor(int x, int y, const ofColor& color);
    //! Every pixel set to `color`.
    void setColor(const ofColor& color);

private:
    std::vector<unsigned char> data;
    int width = 0;
    int height = 0;
    int channels = 0;
};

//! Reads an image file (path relative to the data folder) through the kit's file reader; false
//! and one log line when it cannot be read, or when its declared size passes the frame memory
//! budget (checked before anything is decoded).
bool ofLoadImage(ofPixels& pixels, const std::string& path);

class ofImage : public ofBaseHasTexture {
public:
    ofImage() = default;
    ~ofImage() override = default;
    ofImage(const ofImage&) = delete;
    ofImage& operator=(const ofImage&) = delete;

    //! w x h pixels of `type`, all 0, with a texture of the same size.
    void allocate(int width, int height, ofImageType type);
    //! Reads the file (relative to the data folder) and uploads it; false (image unchanged, one
    //! log line) as ofLoadImage refuses it. The pixels and texels read stay counted against the
    //! frame memory budget until replaced or cleared.
    bool load(const std::string& path);
    //! Pixels and texture released.
    void clear();
    bool isAllocated() const { return pixels.isAllocated(); }
    float getWidth() const { return static_cast<float>(pixels.getWidth()); }
    float getHeight() const { return static_cast<float>(pixels.getHeight()); }
    ofPixels& getPixels() { return pixels; }
    const ofPixels& getPixels() const { return pixels; }
    ofColor getColor(int x, int y) const { return pixels.getColor(x, y); }
    void setColor(int x, int y, const ofColor& color) { pixels.setColor(x, y, color); }
    //! Uploads the pixels into the texture (after changing them).
    void update();
    //! Draws the texture at its size or into a rectangle, in the GL current colour.
    void draw(float x, float y) const;
    void draw(float x, float y, float width, float height) const;

    const ofTexture& getTexture() const override { return texture; }
    ofTexture& getTexture() override { return texture; }
    void setUseTexture(bool use) override { useTexture = use; }
    bool isUsingTexture() const override { return useTexture; }

private:
    ofPixels pixels;
    ofTexture texture;
    ofFrameMemory::Share pixelMemory; // the budget's bytes for pixels read from a file
    bool useTexture = true;
};
