#include "SpoutVideoFormat.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/buffers.h>

#include <algorithm>
#include <climits>

namespace spout {

const spa_pod* buildReceiverFormats(spa_pod_builder& b, std::uint32_t maxDimension) {
    spa_rectangle size{320, 240}, smallest{1, 1}, largest{maxDimension, maxDimension};
    spa_fraction rate{30, 1}, slowest{0, 1}, fastest{1000, 1};
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &smallest, &largest),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &slowest, &fastest)));
}

const spa_pod* buildSenderFormat(spa_pod_builder& b, std::uint32_t width, std::uint32_t height) {
    spa_rectangle size{width, height};
    spa_fraction rate{0, 1};
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format, SPA_POD_Id(SPA_VIDEO_FORMAT_RGBA), SPA_FORMAT_VIDEO_size,
        SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
}

BufferCount bufferCountFor(std::uint64_t frameBytes) {
    // A link's buffers share one memory block addressed with 32-bit offsets: 16 frames of
    // 8192x8192 passed it, and such a link failed for good ("error use output buffers").
    // The margin covers the frame headers and alignment.
    constexpr std::uint64_t kBlockBytes = (std::uint64_t(1) << 32) - (std::uint64_t(1) << 24);
    const std::uint64_t fit = frameBytes ? kBlockBytes / frameBytes : 64;
    const int most = int(std::min<std::uint64_t>(64, fit));
    return {std::min(16, most), std::min(2, most), most};
}

void buildBufferParams(spa_pod_builder& b, std::uint32_t frameBytes, std::uint32_t stride,
                       const spa_pod* out[2]) {
    // 16 buffers, not 4: a producer that starts a cycle only when it sends a frame gets its
    // buffers back only in cycles, and must never run dry between them.
    const int dataTypes = (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr);
    const int bytes = int(frameBytes);
    const BufferCount count = bufferCountFor(frameBytes);
    if (stride)
        out[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(count.preferred, count.fewest, count.most), SPA_PARAM_BUFFERS_blocks,
            SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(bytes), SPA_PARAM_BUFFERS_stride,
            SPA_POD_Int(int(stride)), SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(dataTypes)));
    else
        // The size too: a producer that names none before the link is made (GStreamer's
        // pipewiresink until its pool starts) was given empty buffers, and crashed writing them.
        out[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(count.preferred, count.fewest, count.most), SPA_PARAM_BUFFERS_blocks,
            SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_CHOICE_RANGE_Int(bytes, bytes, INT32_MAX),
            SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(dataTypes)));
    out[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(int(sizeof(spa_meta_header)))));
}

} // namespace spout
