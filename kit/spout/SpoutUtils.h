#pragma once
// Small helpers of the texture-sharing layer that need no transport: sender names, frame
// sizes and a clock.

#include <cstddef>
#include <cstdint>
#include <string>

namespace spout {

constexpr std::uint32_t kMaxDimension = 16384; // largest width or height accepted
constexpr std::size_t kMaxNameBytes = 255;     // sender names are cut to this

// Bytes of one RGBA8 frame of the given size.
std::uint64_t frameBytes(std::uint32_t width, std::uint32_t height);

// A sender name cut to at most kMaxNameBytes bytes, never inside a UTF-8 character (the
// cut backs off over at most three continuation bytes).
std::string cutName(const std::string& name);
// A sender name fit for a terminal: control characters (C0, DEL, C1) and bytes that are not
// UTF-8 become \xHH; everything else is kept.
std::string printableName(const std::string& name);

// Nanoseconds of the system-wide monotonic clock.
std::uint64_t monotonicNs();

} // namespace spout
