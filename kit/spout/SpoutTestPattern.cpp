/*
 * Builds each pixel from its position and the frame number, then stamps that number into the first
 * pixel, where testPatternFrame reads it back.
 */
#include "SpoutTestPattern.h"

namespace spout {

void testPatternPixel(unsigned int x, unsigned int y, std::uint32_t frame, unsigned char rgba[4]) {
    rgba[0] = static_cast<unsigned char>(x + frame);
    rgba[1] = static_cast<unsigned char>(y + 2 * frame);
    // Squares are 16 pixels wide, and their colours swap every 8 frames.
    rgba[2] = ((x / 16 + y / 16 + frame / 8) & 1) ? 255 : 0; // a checkerboard drifting along
    rgba[3] = 255;
}

void fillTestPattern(unsigned char* out, unsigned int width, unsigned int height, std::uint32_t frame) {
    for (unsigned int y = 0; y < height; ++y)
        for (unsigned int x = 0; x < width; ++x)
            testPatternPixel(x, y, frame, out + (std::size_t(y) * width + x) * 4);
    // Stores the low 24 bits, least significant first: frame 70000 (0x011170) stores 0x70, 0x11,
    // 0x01.
    out[0] = static_cast<unsigned char>(frame);
    out[1] = static_cast<unsigned char>(frame >> 8);
    out[2] = static_cast<unsigned char>(frame >> 16);
    out[3] = 255;
}

std::uint32_t testPatternFrame(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
}

} // namespace spout
