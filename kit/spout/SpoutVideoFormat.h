#pragma once
// The raw video formats the texture-sharing layer speaks, as PipeWire format objects.

#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cstdint>

namespace spout {

// Bytes enough for any format object built here.
constexpr std::size_t kFormatPodBytes = 1024;

// What a receiver offers: BGRx, RGBx, BGRA or RGBA at any size from 1x1 to
// maxDimension^2 and any rate.
const spa_pod* buildReceiverFormats(spa_pod_builder& builder, std::uint32_t maxDimension);
// What a sender offers: RGBA at exactly this size, frames at a variable rate.
const spa_pod* buildSenderFormat(spa_pod_builder& builder, std::uint32_t width, std::uint32_t height);
// How many buffers of `frameBytes` either end asks for: 16, fewer where 16 would not fit the
// daemon's 32-bit offsets into the one block that holds a link's buffers.
struct BufferCount {
    int preferred, fewest, most;
};
BufferCount bufferCountFor(std::uint64_t frameBytes);
// The buffers and the frame header either end asks for. A sender (`stride` given) asks for
// buffers of exactly `frameBytes`; a receiver (`stride` 0) for at least `frameBytes`, the
// stride left to the producer. Writes two objects into `out`.
void buildBufferParams(spa_pod_builder& builder, std::uint32_t frameBytes, std::uint32_t stride,
                       const spa_pod* out[2]);

} // namespace spout
