#pragma once
// A moving RGBA8 test pattern whose frames can be told apart and checked after a trip
// through a sender: pixel (0, 0) carries the frame number, every other pixel follows from
// its position and that number.

#include <cstddef>
#include <cstdint>

namespace spout {

// Fills width*height RGBA8 pixels (rows top first) with the pattern of frame `frame`.
void fillTestPattern(unsigned char* out, unsigned int width, unsigned int height, std::uint32_t frame);
// The pixel (x, y) of frame `frame` (x, y not both 0), as RGBA bytes.
void testPatternPixel(unsigned int x, unsigned int y, std::uint32_t frame, unsigned char rgba[4]);
// The frame number (24 bits) carried by a pattern's first pixel.
std::uint32_t testPatternFrame(const unsigned char* firstPixel);

} // namespace spout
