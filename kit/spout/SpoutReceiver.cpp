// The receiver, in three parts:
//   the link      PipeWire objects and their callbacks (loop thread, data thread);
//   connecting    daemon, registry look-up, stream, format acceptance (GL thread);
//   receiving     the newest frame into the caller's texture (GL thread).
#include "SpoutReceiver.h"

#include <GL/glew.h>
#include <spa/buffer/meta.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include "SpoutPipeWire.h"
#include <pipewire/data-loop.h>
#include "SpoutVideoFormat.h"
#include "ofLog.h"

using spout::PipeWireSession;
using spout::SenderInfo;

namespace {

constexpr std::uint64_t kFirstRetryNs = 250ull * 1000 * 1000;
constexpr std::uint64_t kLongestRetryNs = 5ull * 1000 * 1000 * 1000;
constexpr double kListSeconds = 2.0; // a key press may wait this long for the sender list
constexpr int kFormatsPerSecond = 8; // more format changes than this in a second: refused
// A stream that goes waits this long at most for the cycles that give its held buffers back.
constexpr int kGiveBackMs = 150;
constexpr std::uint64_t kGiveBackCycles = 2;
// A connection that got no buffer for this long is linked anew. A producer that starts a
// cycle only when it sends a frame (GStreamer's pipewiresink in provide mode) gets a buffer
// back only in a cycle; a cycle this receiver missed on a starved machine strands one for
// good, and once all are stranded the producer stops. A new link gives it a new set.
constexpr std::uint64_t kStallNs = 1000ull * 1000 * 1000;

bool isVideoSource(const char* mediaClass) {
    return mediaClass && (std::strcmp(mediaClass, "Video/Source") == 0 ||
                          std::strcmp(mediaClass, "Stream/Output/Video") == 0);
}

// BGRx and RGBx carry no alpha: their fourth byte is made opaque in the copy.
bool opaqueFormat(std::uint32_t f) {
    return f == SPA_VIDEO_FORMAT_BGRx || f == SPA_VIDEO_FORMAT_RGBx;
}
bool bgrFormat(std::uint32_t f) {
    return f == SPA_VIDEO_FORMAT_BGRx || f == SPA_VIDEO_FORMAT_BGRA;
}
bool knownFormat(std::uint32_t f) {
    return f == SPA_VIDEO_FORMAT_BGRx || f == SPA_VIDEO_FORMAT_RGBx || f == SPA_VIDEO_FORMAT_BGRA ||
           f == SPA_VIDEO_FORMAT_RGBA;
}

// BGRA or BGRx into RGBA, BGRx made opaque: llvmpipe uploads RGBA as a plain copy and
// converts BGRA pixel by pixel at about four times the cost, on the GL thread.
void bgrToRgba(const unsigned char* in, unsigned char* out, std::uint32_t pixels, bool opaque) {
    // Two pixels a word: bytes 0 and 2 of each pixel trade places.
    const std::uint64_t keep = 0xff00ff00ff00ff00ull, moved = 0x000000ff000000ffull;
    const std::uint64_t alpha = opaque ? 0xff000000ff000000ull : 0;
    std::uint32_t i = 0;
    for (; i + 2 <= pixels; i += 2) {
        std::uint64_t v;
        std::memcpy(&v, in + 4 * i, 8);
        v = (v & keep) | ((v >> 16) & moved) | ((v & moved) << 16) | alpha;
        std::memcpy(out + 4 * i, &v, 8);
    }
    if (i < pixels) {
        out[4 * i] = in[4 * i + 2];
        out[4 * i + 1] = in[4 * i + 1];
        out[4 * i + 2] = in[4 * i];
        out[4 * i + 3] = opaque ? 255 : in[4 * i + 3];
    }
}

// Unpack state that an upload changes, saved and put back around it.
struct UnpackScope {
    GLint rowLength = 0, skipRows = 0, skipPixels = 0, alignment = 4, buffer = 0;
    UnpackScope() {
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer);
        // A bound unpack buffer would turn our pointer into an offset into it.
        if (buffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    ~UnpackScope() {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        if (buffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(buffer));
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The link

// Frames between the data thread and the GL thread, under `mutex`. The newest frame is either
// a copy in `ready` (blue-first or x formats, converted into `back` and swapped in) or, for RGBA
// rows the texture takes as they are, the producer's buffer itself: the data thread keeps it out
// of the stream ("held") and the GL thread uploads straight from its mapped memory, marked as
// `reading` and without the lock. Only the data thread gives buffers back to the stream (its
// queues have one thread on each side); it gives the held one back when a newer buffer comes,
// or, when that one is being read right then, in the first cycle after the read.
struct Frames {
    std::mutex mutex;
    std::condition_variable readEnded; // `reading` was cleared
    // The format the sender last agreed (loop thread), numbered.
    std::uint32_t width = 0, height = 0, format = 0;
    std::uint64_t generation = 0;
    // The format the GL thread accepted; frames are offered only then.
    std::uint64_t accepted = 0;
    std::vector<unsigned char> back, ready; // packed rows, 4 bytes a pixel
    bool readyNew = false;                  // the newest frame is not taken by the GL thread yet
    bool readyHeld = false;                 // the newest frame is the held buffer's, not `ready`
    std::uint64_t readyNumber = 0;
    std::uint64_t offered = 0; // frames offered under this connection
    struct Held {
        pw_buffer* buffer = nullptr;
        const unsigned char* pixels = nullptr; // first row, checked to lie inside the buffer
        std::uint32_t stride = 0;              // bytes from one row to the next, a multiple of 4
        std::uint64_t number = 0;              // its frame's number
        std::uint64_t generation = 0;          // the format it was checked against
    } held;
    pw_buffer* retired = nullptr; // held until a newer one came while it was read: goes back next
    pw_buffer* reading = nullptr; // the GL thread uploads from it
    // The stream is about to go: nothing is held, and the cycles that give buffers back are
    // counted for the thread that waits to destroy it.
    bool closing = false;
    std::uint64_t cycles = 0;
    std::condition_variable cycled;
    bool haveLast = false; // the last offered frame's header, to skip repeats
    std::uint64_t lastSeq = 0;
    std::int64_t lastPts = 0;
    std::string fault; // the first faulty frame, for the GL thread to log
};

// Ends the GL thread's read of a held buffer, for a removal that waits on it.
struct ReadMark {
    Frames* frames = nullptr;
    ReadMark() = default;
    ReadMark(const ReadMark&) = delete;
    ReadMark& operator=(const ReadMark&) = delete;
    ~ReadMark() {
        if (!frames) return;
        {
            std::lock_guard<std::mutex> lock(frames->mutex);
            frames->reading = nullptr;
        }
        frames->readEnded.notify_all();
    }
};

struct SpoutReceiver::Link {
    PipeWireSession session;
    pw_registry* registry = nullptr;
    spa_hook registryListener{};
    int listSeq = -1;                            // the sync that ends the first listing
    std::map<std::uint32_t, SenderInfo> senders; // video sources by global id

    // The stream to one sender (loop thread under the loop lock, and the GL thread under it).
    pw_stream* stream = nullptr;
    spa_hook streamListener{};
    pw_proxy* linkProxy = nullptr;
    spa_hook linkListener{};
    SenderInfo target;
    std::uint32_t nodeId = 0;
    bool targetGone = false, formatCleared = false, linkFailed = false, streamFailed = false;
    bool hadFormat = false;
    std::uint64_t formatWindowNs = 0; // start of the second in which formats are counted
    int formatsInWindow = 0;
    bool flapping = false;           // formats changed faster than frames can be shown
    std::uint64_t refusedSerial = 0; // a sender refused for flapping is not taken again
    std::uint32_t maxDimension = spout::kMaxDimension;

    Frames frames;                              // shared with the data thread
    std::atomic<std::uint64_t> lastBufferNs{0}; // when the data thread last got a buffer

    bool listed() const { return listSeq >= 0 && session.answered(listSeq); }

    // Registry (loop thread).
    static void onGlobal(void* data, uint32_t id, uint32_t, const char* type, uint32_t,
                         const spa_dict* props) {
        auto* self = static_cast<Link*>(data);
        if (!props || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) return;
        const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
        if (!isVideoSource(mediaClass)) return;
        const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
        const char* serial = spa_dict_lookup(props, PW_KEY_OBJECT_SERIAL);
        SenderInfo info;
        info.name = name ? name : "";
        info.mediaClass = mediaClass;
        info.serial = serial ? std::strtoull(serial, nullptr, 10) : 0;
        info.id = id;
        self->senders[id] = info;
    }
    static void onGlobalRemove(void* data, uint32_t id) {
        auto* self = static_cast<Link*>(data);
        self->senders.erase(id);
        if (self->stream && id == self->target.id) self->targetGone = true;
    }

    // Stream (loop thread).
    static void onState(void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* self = static_cast<Link*>(data);
        if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) self->streamFailed = true;
        if (state == PW_STREAM_STATE_PAUSED && !self->linkProxy) self->makeLink();
    }
    static void onParam(void* data, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<Link*>(data);
        if (id == SPA_PARAM_Format) self->takeFormat(param);
    }
    static void onAddBuffer(void* data, pw_buffer* buffer) {
        (void)data;
        // A memfd shorter than the range mapped from it would fault on reading: such a buffer is
        // never read.
        bool readable = buffer->buffer->n_datas >= 1 && buffer->buffer->datas[0].data;
        const spa_data& d = buffer->buffer->datas[0];
        if (readable && d.type == SPA_DATA_MemFd) {
            struct stat st {};
            readable = fstat(int(d.fd), &st) == 0 &&
                       std::uint64_t(st.st_size) >= std::uint64_t(d.mapoffset) + d.maxsize;
        }
        buffer->user_data = reinterpret_cast<void*>(std::uintptr_t(readable));
    }
    // The stream drops a buffer (new format, link gone, stream destroyed: loop thread, or the
    // thread that destroys the stream) and may unmap it: a read of it ends first. The GL thread
    // reads with neither lock held, and never while it destroys the stream itself.
    static void onRemoveBuffer(void* data, pw_buffer* buffer) {
        Frames& frames = static_cast<Link*>(data)->frames;
        std::unique_lock<std::mutex> lock(frames.mutex);
        frames.readEnded.wait(lock, [&] { return frames.reading != buffer; });
        if (frames.held.buffer == buffer) frames.held = Frames::Held();
        if (frames.retired == buffer) frames.retired = nullptr;
    }
    static void onProcess(void* data) { static_cast<Link*>(data)->takeNewest(); }

    // Link proxy (loop thread).
    static void onLinkError(void* data, int, int, const char*) {
        static_cast<Link*>(data)->linkFailed = true;
    }
    static void onLinkRemoved(void* data) { static_cast<Link*>(data)->linkFailed = true; }

    void makeLink() {
        nodeId = pw_stream_get_node_id(stream);
        const auto found = senders.find(target.id);
        if (nodeId == SPA_ID_INVALID || found == senders.end() || found->second.serial != target.serial) {
            targetGone = true; // the id now names another node, or none
            return;
        }
        pw_properties* props = pw_properties_new(PW_KEY_OBJECT_LINGER, "false", nullptr);
        pw_properties_setf(props, PW_KEY_LINK_OUTPUT_NODE, "%u", target.id);
        pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", nodeId);
        linkProxy = static_cast<pw_proxy*>(pw_core_create_object(
            session.connection(), "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
        pw_properties_free(props);
        if (!linkProxy) {
            linkFailed = true;
            return;
        }
        static const pw_proxy_events events = [] {
            pw_proxy_events e{};
            e.version = PW_VERSION_PROXY_EVENTS;
            e.removed = &Link::onLinkRemoved;
            e.error = &Link::onLinkError;
            return e;
        }();
        pw_proxy_add_listener(linkProxy, &linkListener, &events, this);
    }

    void takeFormat(const spa_pod* param) {
        spa_video_info_raw info{};
        std::uint32_t mediaType = 0, mediaSubtype = 0;
        const bool set = param && spa_format_parse(param, &mediaType, &mediaSubtype) >= 0 &&
                         mediaType == SPA_MEDIA_TYPE_video && mediaSubtype == SPA_MEDIA_SUBTYPE_raw &&
                         spa_format_video_raw_parse(param, &info) >= 0 && knownFormat(info.format) &&
                         info.size.width >= 1 && info.size.height >= 1 && info.size.width <= maxDimension &&
                         info.size.height <= maxDimension;
        if (!param) {
            if (hadFormat) formatCleared = true;
            return;
        }
        const std::uint64_t now = spout::monotonicNs();
        if (now - formatWindowNs > 1000ull * 1000 * 1000) {
            formatWindowNs = now;
            formatsInWindow = 0;
        }
        if (++formatsInWindow > kFormatsPerSecond) flapping = true;
        {
            std::lock_guard<std::mutex> lock(frames.mutex);
            frames.width = set ? info.size.width : 0;
            frames.height = set ? info.size.height : 0;
            frames.format = set ? info.format : 0;
            frames.generation += 1;
        }
        // A buffer held over a new format stalled a producer that changes formats often (its
        // cycles stopped): the held one goes back now, on the data thread, which runs this while
        // the loop thread waits (so `stream` stays as it is).
        pw_data_loop_invoke(pw_context_get_data_loop(pw_core_get_context(session.connection())),
                            &Link::giveBackStale, 0, nullptr, 0, true, this);
        if (!set) return;
        hadFormat = true;
        unsigned char bytes[spout::kFormatPodBytes];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
        const spa_pod* params[2];
        spout::buildBufferParams(builder, std::uint32_t(spout::frameBytes(info.size.width, info.size.height)),
                                 0, params);
        pw_stream_update_params(stream, params, 2);
    }

    // Data thread, inside the cycle: older buffers go back unread; the newest is checked, then
    // held or copied, or given back. A newer buffer ends the hold on the one before.
    void takeNewest() {
        pw_buffer* newest = nullptr;
        while (pw_buffer* next = pw_stream_dequeue_buffer(stream)) {
            if (newest) pw_stream_queue_buffer(stream, newest);
            newest = next;
        }
        pw_buffer* giveBack[3] = {};
        int count = 0;
        bool closing = false;
        {
            std::lock_guard<std::mutex> lock(frames.mutex);
            closing = frames.closing;
            if (frames.retired && frames.retired != frames.reading) {
                giveBack[count++] = frames.retired;
                frames.retired = nullptr;
            }
            if (newest) {
                lastBufferNs = spout::monotonicNs();
                pw_buffer* before = frames.held.buffer;
                frames.held = Frames::Held();
                // Given back oldest first. A buffer being read is not the retired one too: one
                // buffer is read at a time.
                if (before && before == frames.reading)
                    frames.retired = before;
                else if (before)
                    giveBack[count++] = before;
                if (closing || frames.accepted != frames.generation || !frames.width || !take(newest))
                    giveBack[count++] = newest;
            }
        }
        for (int i = 0; i < count; ++i)
            pw_stream_queue_buffer(stream, giveBack[i]);
        if (closing) {
            {
                std::lock_guard<std::mutex> lock(frames.mutex);
                frames.cycles += 1;
            }
            frames.cycled.notify_all();
        }
    }

    // Before the stream goes (no lock held, nothing being read): what the data thread holds
    // goes back to the producer in the cycles that follow. A producer's port keeps its buffers
    // across links (the sender tool's does) and gets them back only in cycles: a buffer kept
    // here would be lost to it for good, and a producer with few buffers would stop after a few
    // reconnections. A producer that is gone or sends nothing has no cycle to take it in, and
    // one refused for its formats renews its buffers anyway: no wait then, a bounded one
    // otherwise. The loop thread goes on meanwhile: the daemon may be in the middle of a format
    // change with this stream.
    void giveBackHeld() {
        {
            PipeWireSession::Lock lock(session);
            const std::uint64_t last = lastBufferNs; // before the clock: no wrap if it moves on
            if (!stream || session.broken() || targetGone || linkFailed || streamFailed || formatCleared ||
                flapping || spout::monotonicNs() - last > kStallNs)
                return;
        }
        std::unique_lock<std::mutex> lock(frames.mutex);
        if (!frames.held.buffer && !frames.retired) return;
        frames.closing = true;
        const std::uint64_t start = frames.cycles;
        frames.cycled.wait_for(lock, std::chrono::milliseconds(kGiveBackMs), [&] {
            return !frames.held.buffer && !frames.retired && frames.cycles >= start + kGiveBackCycles;
        });
    }

    // Data thread, between cycles: gives back a held buffer checked against an older format
    // (one being read goes back after the read, or is dropped with its buffer set).
    static int giveBackStale(spa_loop*, bool, uint32_t, const void*, size_t, void* data) {
        auto* self = static_cast<Link*>(data);
        Frames& f = self->frames;
        std::lock_guard<std::mutex> lock(f.mutex);
        if (self->stream && f.held.buffer && f.held.buffer != f.reading &&
            f.held.generation != f.generation) {
            pw_stream_queue_buffer(self->stream, f.held.buffer);
            f.held = Frames::Held();
        }
        return 0;
    }

    // With frames.mutex held: the frame of `buffer`, checked against the agreed format and its
    // own memory, offered as the newest: RGBA rows as they are (true: the buffer is held now),
    // other orders copied into `back` and made the ready one.
    bool take(pw_buffer* buffer) {
        const spa_buffer* b = buffer->buffer;
        if (b->n_datas < 1 || !b->datas[0].chunk) return fail("a buffer without data");
        const spa_data& d = b->datas[0];
        const spa_chunk c = *d.chunk; // read once: the producer can write it at any time
        if (c.size == 0 || (c.flags & SPA_CHUNK_FLAG_CORRUPTED)) return false; // nothing in it this time
        auto* header = static_cast<const spa_meta_header*>(
            spa_buffer_find_meta_data(b, SPA_META_Header, sizeof(spa_meta_header)));
        if (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)) return false;
        // A repeat of the newest frame (same number and time) is no new frame: a copy is not
        // made again; a held one is held in its place, so that the one before goes back.
        const bool repeat = header && header->pts >= 0 && frames.haveLast && header->seq == frames.lastSeq &&
                            header->pts == frames.lastPts;
        if (repeat && !frames.readyHeld) return false;
        if (!buffer->user_data || !d.data) return fail("a buffer that cannot be read");
        const std::uint64_t row = std::uint64_t(frames.width) * 4;
        const std::uint64_t stride = c.stride == 0 ? row : std::uint64_t(std::int64_t(c.stride));
        const std::uint64_t needed = stride * (frames.height - 1) + row;
        char why[160] = "";
        if (c.stride < 0 || stride < row)
            std::snprintf(why, sizeof why, "a stride of %d bytes for rows of %llu", int(c.stride),
                          (unsigned long long)row);
        else if (c.offset > d.maxsize)
            std::snprintf(why, sizeof why, "an offset of %u past its %u-byte buffer", c.offset, d.maxsize);
        else if (c.size > d.maxsize - c.offset)
            std::snprintf(why, sizeof why, "%u bytes at offset %u of a %u-byte buffer", c.size, c.offset,
                          d.maxsize);
        else if (c.size < needed)
            std::snprintf(why, sizeof why, "%u bytes for %ux%u at a stride of %llu", c.size, frames.width,
                          frames.height, (unsigned long long)stride);
        if (*why) return fail(why);

        const auto* from = static_cast<const unsigned char*>(d.data) + c.offset;
        const bool held = frames.format == SPA_VIDEO_FORMAT_RGBA && stride % 4 == 0;
        if (held) {
            frames.held = {buffer, from, std::uint32_t(stride),
                           repeat ? frames.readyNumber : frames.offered + 1, frames.generation};
        } else {
            if (repeat) return false;
            unsigned char* to = frames.back.data();
            const bool opaque = opaqueFormat(frames.format);
            for (std::uint32_t y = 0; y < frames.height; ++y) {
                const unsigned char* in = from + stride * y;
                unsigned char* out = to + row * y;
                if (bgrFormat(frames.format)) {
                    bgrToRgba(in, out, frames.width, opaque);
                    continue;
                }
                std::memcpy(out, in, row);
                if (opaque)
                    for (std::uint64_t x = 3; x < row; x += 4)
                        out[x] = 255;
            }
            frames.back.swap(frames.ready);
        }
        if (!repeat) {
            frames.readyNew = true;
            frames.readyHeld = held;
            frames.readyNumber = ++frames.offered;
        }
        frames.haveLast = header != nullptr;
        if (header) {
            frames.lastSeq = header->seq;
            frames.lastPts = header->pts;
        }
        return held;
    }

    bool fail(const char* why) {
        if (frames.fault.empty()) frames.fault = why;
        return false;
    }

    // Destroys the stream and its link (loop lock held; giveBackHeld first, unless the stream
    // stalled).
    void endStream() {
        if (linkProxy) {
            spa_hook_remove(&linkListener);
            pw_proxy_destroy(linkProxy);
        }
        if (stream) pw_stream_destroy(stream);
        linkProxy = nullptr;
        stream = nullptr;
        nodeId = 0;
        target = SenderInfo();
        targetGone = formatCleared = linkFailed = streamFailed = hadFormat = flapping = false;
        formatsInWindow = 0;
        std::lock_guard<std::mutex> lock(frames.mutex);
        frames.width = frames.height = frames.format = 0;
        frames.generation = frames.accepted = 0;
        frames.back.clear();
        frames.ready.clear();
        frames.readyNew = frames.readyHeld = frames.haveLast = false;
        frames.offered = frames.readyNumber = 0;
        frames.held = Frames::Held(); // the stream's removal forgot them already
        frames.retired = nullptr;
        frames.closing = false;
        frames.fault.clear();
    }

    // Ends everything (no lock held).
    void close() {
        if (session.isOpen()) {
            giveBackHeld();
            PipeWireSession::Lock lock(session);
            endStream();
            if (registry) {
                spa_hook_remove(&registryListener);
                pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
            }
            registry = nullptr;
            senders.clear();
            listSeq = -1;
        }
        session.close();
    }

    static const pw_registry_events& registryEvents() {
        static const pw_registry_events e = [] {
            pw_registry_events made{};
            made.version = PW_VERSION_REGISTRY_EVENTS;
            made.global = &Link::onGlobal;
            made.global_remove = &Link::onGlobalRemove;
            return made;
        }();
        return e;
    }
    static const pw_stream_events& streamEvents() {
        static const pw_stream_events e = [] {
            pw_stream_events made{};
            made.version = PW_VERSION_STREAM_EVENTS;
            made.state_changed = &Link::onState;
            made.param_changed = &Link::onParam;
            made.add_buffer = &Link::onAddBuffer;
            made.remove_buffer = &Link::onRemoveBuffer;
            made.process = &Link::onProcess;
            return made;
        }();
        return e;
    }

    // Front frame of the GL thread, with its size and format when it was taken: a copy in
    // `front`, or the held buffer's while `frontHeld`.
    std::vector<unsigned char> front, flipped;
    std::uint64_t frontNumber = 0;
    bool frontHeld = false;
    std::uint32_t width = 0, height = 0, format = 0; // the accepted format
};

// ---------------------------------------------------------------------------------------------
// Connecting

SpoutReceiver::SpoutReceiver() : link(std::make_unique<Link>()) {}

SpoutReceiver::~SpoutReceiver() {
    ReleaseReceiver();
    link->close();
}

bool SpoutReceiver::reachDaemon() {
    if (link->session.isOpen()) {
        bool broken = false;
        {
            PipeWireSession::Lock lock(link->session);
            broken = link->session.broken();
        }
        if (!broken) return true;
        ReleaseReceiver();
        link->close();
        retryAtNs = 0;
    }
    const std::uint64_t now = spout::monotonicNs();
    if (now < retryAtNs) return false;
    if (!link->session.open("qz receiver")) {
        if (!daemonMissingSaid)
            ofLogWarning("SpoutReceiver") << "no PipeWire daemon at " << spout::daemonAddress()
                                          << ": the input stays as it is, looking again now and then";
        daemonMissingSaid = true;
        retryPauseNs = retryPauseNs ? std::min(retryPauseNs * 2, kLongestRetryNs) : kFirstRetryNs;
        retryAtNs = now + retryPauseNs;
        return false;
    }
    daemonMissingSaid = false;
    retryPauseNs = 0;
    PipeWireSession::Lock lock(link->session);
    link->registry = pw_core_get_registry(link->session.connection(), PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(link->registry, &link->registryListener, &Link::registryEvents(), link.get());
    link->listSeq = link->session.startSync();
    return true;
}

bool SpoutReceiver::CreateReceiver(char* name, unsigned int& width, unsigned int& height, bool useActive) {
    frameNew = false;
    if (connected) ReleaseReceiver();
    if (!reachDaemon()) return false;
    if (!link->stream) {
        const std::string wanted = (useActive || !name) ? std::string() : spout::cutName(name);
        if (!startStream(wanted)) return false;
    }
    if (lost()) {
        ReleaseReceiver();
        return false;
    }
    if (!acceptFormat()) {
        // A refused size is still reported (the caller may say why it waits).
        std::lock_guard<std::mutex> lock(link->frames.mutex);
        if (link->frames.width) width = link->frames.width, height = link->frames.height;
        return false;
    }
    connected = true;
    connections += 1;
    faultSaid = false;
    written = Written();
    if (name) {
        PipeWireSession::Lock lock(link->session);
        const std::string& taken = link->target.name;
        std::memcpy(name, taken.c_str(), std::min(taken.size(), spout::kMaxNameBytes) + 1);
        name[spout::kMaxNameBytes] = '\0';
    }
    width = link->width;
    height = link->height;
    return true;
}

bool SpoutReceiver::startStream(const std::string& wanted, std::uint64_t serial) {
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    PipeWireSession::Lock lock(link->session);
    Link& l = *link;
    // Newest first: the highest serial of the name, or of all when no name is given.
    const SenderInfo* best = nullptr;
    int named = 0;
    for (const auto& entry : l.senders) {
        const SenderInfo& s = entry.second;
        if (!wanted.empty() && spout::cutName(s.name) != wanted) continue;
        if (s.serial == l.refusedSerial || (serial && s.serial != serial)) continue;
        ++named;
        if (!best || s.serial > best->serial) best = &s;
    }
    if (!best) return false;
    if (named > 1 && !wanted.empty() && !serial && duplicateSaid != best->serial) {
        ofLogNotice("SpoutReceiver") << named << " senders are named '" << spout::printableName(wanted)
                                     << "': taking the newest";
        duplicateSaid = best->serial;
    }
    l.target = *best;
    l.maxDimension =
        maxTexture > 0 ? std::min(std::uint32_t(maxTexture), spout::kMaxDimension) : spout::kMaxDimension;
    // Not autoconnected: this receiver links itself to the node it chose, with or without a
    // session manager, and nothing else links it.
    pw_properties* props =
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE,
                          "Production", PW_KEY_NODE_NAME, "qzmapper input", PW_KEY_NODE_AUTOCONNECT, "false",
                          PW_KEY_NODE_DONT_RECONNECT, "true", nullptr);
    l.stream = pw_stream_new(l.session.connection(), "qzmapper input", props);
    if (!l.stream) return false;
    l.lastBufferNs = spout::monotonicNs();
    pw_stream_add_listener(l.stream, &l.streamListener, &Link::streamEvents(), &l);
    unsigned char bytes[spout::kFormatPodBytes];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
    const spa_pod* formats = spout::buildReceiverFormats(builder, l.maxDimension);
    // The data thread takes, copies and gives back each buffer inside the cycle it came in.
    const auto flags = pw_stream_flags(PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS |
                                       PW_STREAM_FLAG_DONT_RECONNECT);
    if (pw_stream_connect(l.stream, PW_DIRECTION_INPUT, PW_ID_ANY, flags, &formats, 1) != 0)
        l.streamFailed = true;
    return true;
}

bool SpoutReceiver::lost() const {
    PipeWireSession::Lock lock(link->session);
    const Link& l = *link;
    return !l.stream || l.session.broken() || l.targetGone || l.formatCleared || l.linkFailed ||
           l.streamFailed || l.flapping;
}

bool SpoutReceiver::acceptFormat() {
    Link& l = *link;
    std::uint32_t w = 0, h = 0, format = 0;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(l.frames.mutex);
        if (l.frames.generation == 0) return false;
        if (l.frames.accepted == l.frames.generation) return true;
        w = l.frames.width;
        h = l.frames.height;
        format = l.frames.format;
        generation = l.frames.generation;
    }
    if (w == 0) return false; // a format we cannot read: wait for another
    const std::string printable = spout::printableName(l.target.name);
    const std::uint64_t room = frameRoom ? frameRoom(w, h) : 0;
    if (!memory.resetWithRoom(4 * spout::frameBytes(w, h), room, "SpoutReceiver",
                              "sender '" + printable + "' " + std::to_string(w) + "x" + std::to_string(h) +
                                  " (its frame in a texture and three copies" +
                                  (room ? ", with a buffer to show it," : "") + ") is not connected"))
        return false;
    std::vector<unsigned char> back(spout::frameBytes(w, h)), ready(back.size());
    {
        std::lock_guard<std::mutex> lock(l.frames.mutex);
        if (l.frames.generation != generation) return false; // changed meanwhile: the next pass
        l.frames.back.swap(back);
        l.frames.ready.swap(ready);
        l.frames.readyNew = l.frames.readyHeld = false;
        l.frames.haveLast = false;
        l.frames.accepted = generation;
    }
    l.front.assign(spout::frameBytes(w, h), 0);
    l.frontNumber = 0;
    l.frontHeld = false;
    l.width = w;
    l.height = h;
    l.format = format;
    return true;
}

void SpoutReceiver::ReleaseReceiver() {
    if (link->session.isOpen()) {
        link->giveBackHeld();
        PipeWireSession::Lock lock(link->session);
        link->endStream();
    }
    link->front.clear();
    link->flipped.clear();
    link->frontNumber = 0;
    link->frontHeld = false;
    memory.release();
    connected = false;
    written = Written();
    frameNew = false;
}

std::vector<SenderInfo> SpoutReceiver::GetSenderList() {
    std::vector<SenderInfo> out;
    if (!reachDaemon()) return out;
    PipeWireSession::Lock lock(link->session);
    link->session.waitFor([&] { return link->listed(); }, kListSeconds);
    for (const auto& entry : link->senders)
        out.push_back(entry.second);
    std::sort(out.begin(), out.end(),
              [](const SenderInfo& a, const SenderInfo& b) { return a.serial < b.serial; });
    return out;
}

bool SpoutReceiver::SelectSenderPanel(const char* message) {
    if (message && *message) std::printf("%s\n", message);
    const std::vector<SenderInfo> senders = GetSenderList();
    std::printf("Spout senders (%zu):\n", senders.size());
    for (const SenderInfo& sender : senders)
        std::printf("  '%s' (%s)\n", spout::printableName(sender.name).c_str(), sender.mediaClass.c_str());
    std::fflush(stdout);
    return true;
}

std::uint32_t SpoutReceiver::GetNodeId() const {
    if (!link->session.isOpen()) return 0;
    PipeWireSession::Lock lock(link->session);
    return link->stream && link->nodeId != SPA_ID_INVALID ? link->nodeId : 0;
}

void SpoutReceiver::reportFault() {
    std::string fault;
    {
        std::lock_guard<std::mutex> lock(link->frames.mutex);
        fault = link->frames.fault;
    }
    if (fault.empty() || faultSaid) return;
    faultSaid = true;
    ofLogWarning("SpoutReceiver") << "sender '" << spout::printableName(link->target.name) << "' sent "
                                  << fault << ": frames like it are dropped";
}

// ---------------------------------------------------------------------------------------------
// Receiving

bool SpoutReceiver::ReceiveTexture(char*, unsigned int& width, unsigned int& height, unsigned int textureId,
                                   unsigned int textureTarget, bool invert, unsigned int) {
    frameNew = false;
    if (!connected) return false;
    if (lost()) {
        bool flapping = false;
        {
            PipeWireSession::Lock lock(link->session);
            flapping = link->flapping;
            if (flapping) link->refusedSerial = link->target.serial;
        }
        if (flapping)
            ofLogWarning("SpoutReceiver")
                << "sender '" << spout::printableName(link->target.name) << "' changes its format more than "
                << kFormatsPerSecond << " times a second: refused";
        ReleaseReceiver();
        return false;
    }
    Link& l = *link;
    const std::uint64_t lastBuffer = l.lastBufferNs; // before the clock: no wrap if it moves on
    if (spout::monotonicNs() - lastBuffer > kStallNs) {
        std::string name;
        std::uint64_t serial = 0;
        {
            // No cycle came for a second: none would take a held buffer back either.
            PipeWireSession::Lock lock(l.session);
            name = l.target.name;
            serial = l.target.serial;
            l.endStream();
        }
        relinks += 1;
        if (!startStream(name, serial)) {
            ReleaseReceiver();
            return false;
        }
    }
    const std::uint32_t before = l.width, beforeHeight = l.height;
    if (!acceptFormat()) {
        bool refused = false;
        {
            std::lock_guard<std::mutex> lock(l.frames.mutex);
            refused = l.frames.width != 0; // a readable format that does not fit
        }
        if (refused) {
            ReleaseReceiver();
            return false;
        }
    }
    reportFault();
    width = l.width;
    height = l.height;
    if (l.width != before || l.height != beforeHeight)
        return true; // a new size: the caller reallocates first
    if (textureId == 0) return true;
    GLenum bindingQuery = 0;
    if (textureTarget == GL_TEXTURE_2D)
        bindingQuery = GL_TEXTURE_BINDING_2D;
    else if (textureTarget == GL_TEXTURE_RECTANGLE)
        bindingQuery = GL_TEXTURE_BINDING_RECTANGLE;
    else
        return false;
    // The newest frame, and, when it is a held buffer's, a mark that keeps the buffer from being
    // given back or dropped while it is read here, without the lock.
    const unsigned char* held = nullptr;
    std::uint32_t heldStride = 0;
    ReadMark reading;
    Written next;
    {
        Frames& f = l.frames;
        std::lock_guard<std::mutex> lock(f.mutex);
        if (f.readyNew && f.accepted == f.generation) {
            if (f.readyHeld) {
                l.frontHeld = true;
                l.frontNumber = f.readyNumber;
                f.readyNew = false;
            } else if (f.ready.size() == l.front.size()) {
                f.ready.swap(l.front);
                l.frontHeld = false;
                l.frontNumber = f.readyNumber;
                f.readyNew = false;
            }
        }
        next = Written{connections, l.frontNumber, textureId, textureTarget, invert};
        if (l.frontNumber == 0 || next == written) return true;
        if (l.frontHeld) {
            // Its buffer went back (a faulty one came after it) or was dropped: nothing to
            // write until a newer frame, or a repeat of this one, is held.
            if (!f.held.buffer || f.held.number != l.frontNumber || f.held.generation != f.accepted)
                return true;
            f.reading = f.held.buffer;
            reading.frames = &f;
            held = f.held.pixels;
            heldStride = f.held.stride;
        }
    }

    GLint previous = 0;
    glGetIntegerv(bindingQuery, &previous);
    glBindTexture(textureTarget, textureId);
    GLint textureWidth = 0, textureHeight = 0;
    glGetTexLevelParameteriv(textureTarget, 0, GL_TEXTURE_WIDTH, &textureWidth);
    glGetTexLevelParameteriv(textureTarget, 0, GL_TEXTURE_HEIGHT, &textureHeight);
    if (GLint(l.width) == textureWidth && GLint(l.height) == textureHeight) {
        const std::size_t row = std::size_t(l.width) * 4;
        const unsigned char* pixels = held ? held : l.front.data();
        const std::size_t stride = held ? heldStride : row;
        if (invert) {
            l.flipped.resize(row * l.height);
            for (std::uint32_t y = 0; y < l.height; ++y)
                std::memcpy(&l.flipped[row * y], pixels + stride * (l.height - 1 - y), row);
            upload(l.flipped.data(), row, textureTarget);
        } else {
            upload(pixels, stride, textureTarget);
        }
        written = next;
        frameNew = true;
    }
    glBindTexture(textureTarget, GLuint(previous));
    return true;
}

void SpoutReceiver::upload(const unsigned char* pixels, std::size_t stride, unsigned int target) {
    UnpackScope unpack;
    // RGBA whatever the sender's order (the copies are converted, see bgrToRgba); a held buffer's
    // rows may be padded.
    if (stride != std::size_t(link->width) * 4) glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(stride / 4));
    glTexSubImage2D(target, 0, 0, 0, GLsizei(link->width), GLsizei(link->height), GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels);
}
