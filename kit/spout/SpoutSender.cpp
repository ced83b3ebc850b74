/*
 * Publishes frames to PipeWire as a video source node that drives its graph. CreateSender opens a
 * session, connects an output stream offering the given size and waits until the daemon lists the
 * node. SendImage swaps each frame into Stream under its mutex and asks for a process cycle;
 * onProcess, on PipeWire's data thread, copies the newest frame into a dequeued buffer only when
 * its size matches the format the daemon agreed in onParam. A loop timer triggers processing every
 * 100 ms so a still sender keeps delivering its last frame. ReleaseSender destroys timer, stream
 * and session, and runs first in every CreateSender and in the destructor.
 */
#include "SpoutSender.h"

#include <spa/buffer/meta.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "SpoutPipeWire.h"
#include "SpoutUtils.h"
#include "SpoutVideoFormat.h"

using spout::PipeWireSession;

namespace {
constexpr double kCreateSeconds = 30.0;       // a daemon under load can take seconds to list a node
constexpr long kRepeatNs = 100 * 1000 * 1000; // a still sender repeats its frame this often
} // namespace

struct SpoutSender::Stream {
    PipeWireSession session;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_source* repeat = nullptr;
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED; // loop thread, under the loop lock

    // The newest frame and the agreed size, shared with the data thread.
    std::mutex mutex;
    // Read by the data thread under the mutex; after a swap the old frame's vector becomes staging
    // and is reused for the next copy.
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> staging; // the caller's thread: the next frame, copied before the swap
    unsigned int pixelsWidth = 0, pixelsHeight = 0;
    std::uint64_t number = 0; // 0: no frame yet
    std::int64_t pts = 0;
    // Size of the agreed format, 0 while none; onProcess sends only frames of exactly this size.
    unsigned int formatWidth = 0, formatHeight = 0;

    static void onState(void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* self = static_cast<Stream*>(data);
        // Runs on the loop thread; the signal wakes the wait in CreateSender.
        self->state = state;
        self->session.signal();
    }

    static void onParam(void* data, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<Stream*>(data);
        // Only the agreed format matters here; other params are ignored.
        if (id != SPA_PARAM_Format) return;
        spa_video_info_raw info{};
        const bool set = param && spa_format_video_raw_parse(param, &info) >= 0;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            // A cleared format (null param) zeroes the size, which stops onProcess until a new
            // format is agreed.
            self->formatWidth = set ? info.size.width : 0;
            self->formatHeight = set ? info.size.height : 0;
        }
        if (!set) return;
        unsigned char bytes[spout::kFormatPodBytes];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
        const spa_pod* params[2];
        // Buffer needs follow the agreed size: 100x100 asks for buffers of 40000 bytes with rows
        // 400 bytes apart.
        spout::buildBufferParams(builder, std::uint32_t(spout::frameBytes(info.size.width, info.size.height)),
                                 info.size.width * 4, params);
        pw_stream_update_params(self->stream, params, 2);
    }

    // Data thread: the newest frame into a free buffer, when there is one of the agreed size.
    static void onProcess(void* data) {
        auto* self = static_cast<Stream*>(data);
        std::lock_guard<std::mutex> lock(self->mutex);
        // Nothing goes out before the first frame, nor in the gap after UpdateSender offered a new
        // size and before the daemon agreed it.
        if (self->number == 0 || self->pixelsWidth != self->formatWidth ||
            self->pixelsHeight != self->formatHeight)
            return;
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream);
        // With no free buffer the frame is skipped; the next trigger or the repeat timer tries
        // again.
        if (!buffer) return;
        spa_data& d = buffer->buffer->datas[0];
        const std::uint64_t bytes = spout::frameBytes(self->pixelsWidth, self->pixelsHeight);
        // A buffer that is unmapped or too small goes back empty (chunk size 0) rather than partly
        // filled.
        if (d.data && d.chunk && bytes <= d.maxsize) {
            std::memcpy(d.data, self->pixels.data(), bytes);
            d.chunk->offset = 0;
            d.chunk->size = std::uint32_t(bytes);
            d.chunk->stride = std::int32_t(self->pixelsWidth * 4);
            d.chunk->flags = 0;
            // The frame's number and time tell a repeat from a new frame.
            if (auto* header = static_cast<spa_meta_header*>(
                    spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
                header->flags = 0;
                header->offset = 0;
                // The timer resends the same number and time, so a receiver can tell a repeat from
                // a new frame.
                header->seq = self->number;
                header->pts = self->pts;
                header->dts_offset = 0;
            }
        } else if (d.chunk) {
            d.chunk->size = 0;
        }
        // Queued in every case, so the dequeued buffer always returns to the stream.
        pw_stream_queue_buffer(self->stream, buffer);
    }

    static void onRepeat(void* data, uint64_t) {
        auto* self = static_cast<Stream*>(data);
        // Runs on the loop thread, where state is written, and resends the current frame only
        // while streaming.
        if (self->state == PW_STREAM_STATE_STREAMING) pw_stream_trigger_process(self->stream);
    }

    static const pw_stream_events& events() {
        // Built once and shared by every Stream; the version field marks which callbacks the table
        // carries.
        static const pw_stream_events e = [] {
            pw_stream_events made{};
            made.version = PW_VERSION_STREAM_EVENTS;
            made.state_changed = &Stream::onState;
            made.param_changed = &Stream::onParam;
            made.process = &Stream::onProcess;
            return made;
        }();
        return e;
    }

    bool offer(unsigned int w, unsigned int h) {
        unsigned char bytes[spout::kFormatPodBytes];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
        const spa_pod* format = spout::buildSenderFormat(builder, w, h);
        // Called with the loop lock held; true only means the format was handed to the stream, not
        // that the daemon agreed it.
        return pw_stream_update_params(stream, &format, 1) >= 0;
    }
};

namespace {
bool sizeInRange(unsigned int w, unsigned int h) {
    // The same bounds as the segment protocol: 1 to 16384 on each side.
    return w >= 1 && h >= 1 && w <= spout::kMaxDimension && h <= spout::kMaxDimension;
}
} // namespace

SpoutSender::SpoutSender() = default;

SpoutSender::~SpoutSender() {
    ReleaseSender();
}

bool SpoutSender::CreateSender(const char* senderName, unsigned int w, unsigned int h) {
    // Any previous sender ends first, so a failed create leaves none behind.
    ReleaseSender();
    if (!senderName || !*senderName || !sizeInRange(w, h)) return false;
    auto made = std::make_unique<Stream>();
    Stream& s = *made;
    // The name cut to 255 bytes serves as node name, description and stream name.
    const std::string cut = spout::cutName(senderName);
    if (!s.session.open("qz sender")) return false;
    bool listed = false;
    {
        PipeWireSession::Lock lock(s.session);
        pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                 PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_NODE_NAME,
                                                 cut.c_str(), PW_KEY_NODE_DESCRIPTION, cut.c_str(), nullptr);
        s.stream = pw_stream_new(s.session.connection(), cut.c_str(), props);
        if (s.stream) {
            pw_stream_add_listener(s.stream, &s.listener, &Stream::events(), &s);
            unsigned char bytes[spout::kFormatPodBytes];
            spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
            const spa_pod* format = spout::buildSenderFormat(builder, w, h);
            // Driver: this node paces its graph; mapped buffers give onProcess a data pointer;
            // onProcess runs on the data thread.
            const auto flags = pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS |
                                               PW_STREAM_FLAG_RT_PROCESS);
            if (pw_stream_connect(s.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, &format, 1) == 0) {
                // Listed once the daemon has made the node and answered everything sent before.
                listed = s.session.waitFor(
                             [&] {
                                 // An error ends the wait early and then counts as failure; after
                                 // the state change, sync makes the daemon answer everything sent
                                 // before, each step allowed 30 seconds.
                                 return s.state == PW_STREAM_STATE_PAUSED ||
                                        s.state == PW_STREAM_STATE_STREAMING ||
                                        s.state == PW_STREAM_STATE_ERROR;
                             },
                             kCreateSeconds) &&
                         s.state != PW_STREAM_STATE_ERROR && s.session.sync(kCreateSeconds);
            }
            if (listed) {
                // The repeat timer starts only once listed, first firing after 100 ms and then
                // every 100 ms.
                s.repeat =
                    pw_loop_add_timer(pw_thread_loop_get_loop(s.session.loop()), &Stream::onRepeat, &s);
                timespec period{0, kRepeatNs};
                pw_loop_update_timer(pw_thread_loop_get_loop(s.session.loop()), s.repeat, &period, &period,
                                     false);
            }
        }
    }
    // Moved in even on failure, so ReleaseSender destroys the stream and closes the session.
    stream = std::move(made);
    if (!listed) {
        ReleaseSender();
        return false;
    }
    name = cut;
    width = w;
    height = h;
    frame = 0;
    return true;
}

bool SpoutSender::UpdateSender(unsigned int w, unsigned int h) {
    if (!stream || !sizeInRange(w, h)) return false;
    // An unchanged size needs no new offer.
    if (w == width && h == height) return true;
    PipeWireSession::Lock lock(stream->session);
    // When the offer fails, width and height keep the old size.
    if (!stream->offer(w, h)) return false;
    width = w;
    height = h;
    return true;
}

bool SpoutSender::SendImage(const unsigned char* pixels, unsigned int w, unsigned int h) {
    // UpdateSender refuses out-of-range sizes and offers a new size; pixels must hold w * h * 4
    // bytes.
    if (!stream || !pixels || !UpdateSender(w, h)) return false;
    Stream& s = *stream;
    // Copied outside the lock, swapped in under it: the data thread never waits for a copy.
    s.staging.assign(pixels, pixels + spout::frameBytes(w, h));
    // The first frame after CreateSender is number 1, since frame was reset to 0.
    frame += 1;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.pixels.swap(s.staging);
        s.pixelsWidth = w;
        s.pixelsHeight = h;
        s.number = frame;
        s.pts = std::int64_t(spout::monotonicNs());
    }
    PipeWireSession::Lock lock(s.session);
    // When not streaming, the frame is only stored and goes out on a later process cycle.
    if (s.state == PW_STREAM_STATE_STREAMING) pw_stream_trigger_process(s.stream);
    return true;
}

void SpoutSender::ReleaseSender() {
    if (stream) {
        Stream& s = *stream;
        {
            PipeWireSession::Lock lock(s.session);
            // Timer and stream are destroyed under the loop lock before the session closes and the
            // Stream is freed, since their callbacks point at it.
            if (s.repeat) pw_loop_destroy_source(pw_thread_loop_get_loop(s.session.loop()), s.repeat);
            if (s.stream) pw_stream_destroy(s.stream);
            s.repeat = nullptr;
            s.stream = nullptr;
        }
        s.session.close();
        stream.reset();
    }
    // Cleared even with no stream, so a failed create leaves no name or size behind.
    name.clear();
    width = height = 0;
    frame = 0;
}
