// The texture-sharing layer without GL, against a private PipeWire daemon: names, the sender
// and the receiver's connecting, listing and lost states (sizes only, textures are the GL
// test's). Also run under the sanitizers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "SpoutPipeWire.h"
#include "SpoutReceiver.h"
#include "SpoutSender.h"
#include "SpoutTestPattern.h"
#include "SpoutUtils.h"
#include "SpoutVideoFormat.h"
#include "qzPipeWireDaemon.h"

using namespace spout;
using qztest::waitUntil;

// ---- names ----

TEST(SpoutName, CutsNamesAt255BytesOnACharacterBoundary) {
    // cutName keeps at most 255 bytes and backs off so that no UTF-8 character is split; each case
    // gives an input and how many of its leading bytes survive. Worked: 254 'a' and the two bytes
    // of é make 256 bytes, and a cut at 255 would keep half of é, so 254 are kept.
    const std::string exact(255, 'n');
    struct CutCase {
        std::string name;
        std::size_t kept;
    };
    const std::vector<CutCase> cases = {
        {"", 0},
        {exact, 255},
        {exact + "tail", 255},
        {std::string(254, 'a') + "\xC3\xA9", 254},         // a 2-byte character across the cut
        {std::string(253, 'a') + "\xE2\x82\xAC", 253},     // 3 bytes
        {std::string(252, 'a') + "\xF0\x9F\x8E\xA5", 252}, // 4 bytes
        {std::string(255, 'a') + "\xC3\xA9", 255},         // starts just past the cut
        {std::string(253, 'a') + "\xC3\xA9\xC3\xA9", 255}, // ends at the cut
        {std::string(300, '\x80'), 252},                   // no characters at all: bounded back-off
    };
    // Each case is traced by its input length. The run of 300 continuation bytes has no start byte
    // to find, and the expected 252 shows the back-off gives up after three bytes instead of
    // walking to the start.
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name.size());
        EXPECT_EQ(cutName(c.name), c.name.substr(0, c.kept));
    }
}

// printableName writes each control byte, and each byte of a sequence that is not well-formed
// UTF-8, as a \xHH escape in upper-case hex, and leaves well-formed printable characters as they
// are. A C1 control is escaped even when correctly encoded, byte by byte.
TEST(SpoutName, PrintsControlBytesEscaped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain name", "plain name"},
        {"red\x1B[31m", "red\\x1B[31m"},
        {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
        {"tab\tline\n", "tab\\x09line\\x0A"},
        {"del\x7F", "del\\x7F"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"}, // UTF-8 stays
        {"c1 \xC2\x9B", "c1 \\xC2\\x9B"},                         // a C1 control, encoded
        {"raw \x9B", "raw \\x9B"},                                // not UTF-8
        {"cut \xE2\x82", "cut \\xE2\\x82"},                       // a character cut short
        {"long \xC0\xAF", "long \\xC0\\xAF"},                     // overlong '/'
    };
    for (const auto& c : cases)
        EXPECT_EQ(printableName(c.first), c.second);
}

// Each expected count follows from keeping most × (frame + 4096) below 2^32. At four bytes a
// pixel, 8192×8192 is 2^28 bytes, and sixteen buffers would need 2^32 + 65536, so fifteen.
// 16384×16384 is 2^30 bytes, so only three fit.
TEST(SpoutBuffers, SixteenBuffersOrAsManyAsTheDaemonsOffsetsReach) {
    const std::uint64_t reach = std::uint64_t(1) << 32; // a link's buffers share one block
    const struct {
        std::uint32_t w, h;
        int preferred;
    } cases[] = {{1, 1, 16}, {1920, 1080, 16}, {1, 16384, 16}, {8192, 8192, 15}, {16384, 16384, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::uint64_t bytes = frameBytes(c.w, c.h);
        const BufferCount count = bufferCountFor(bytes);
        EXPECT_EQ(count.preferred, c.preferred);
        // The range always runs fewest ≤ preferred ≤ most, and never drops below two buffers.
        EXPECT_LE(count.fewest, count.preferred);
        EXPECT_LE(count.preferred, count.most);
        EXPECT_GE(count.fewest, 2);
        // The product is widened to 64 bits before the comparison, so it cannot wrap.
        EXPECT_LT(std::uint64_t(count.most) * (bytes + 4096), reach);
    }
}

// ---- sender and receiver ----

namespace {

// Every fixture test runs against the shared private daemon from processDaemon. SetUp's ASSERT
// ends the test before any sender or receiver is made when that daemon is not up.
class SpoutPipeWire : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qztest::processDaemon().ready()) << "no private pipewire"; }

    // Calls CreateReceiver once a pass until it connects.
    static bool connect(SpoutReceiver& receiver, char* name, unsigned int& w, unsigned int& h) {
        // waitUntil re-runs the lambda until it returns true or gives up. CreateReceiver writes
        // the chosen sender's name into `name` and its size into w and h, so the caller sees the
        // values from the call that connected.
        return waitUntil([&] { return receiver.CreateReceiver(name, w, h); });
    }
};

std::vector<unsigned char> pattern(unsigned int w, unsigned int h, std::uint32_t frame) {
    // The byte count is computed in std::size_t so that w × h × 4 is not first wrapped in unsigned
    // int. The pixels are RGBA, four bytes each.
    std::vector<unsigned char> pixels(std::size_t(w) * h * 4);
    fillTestPattern(pixels.data(), w, h, frame);
    return pixels;
}

} // namespace

TEST_F(SpoutPipeWire, SenderRefusesBadArgumentsAndIsListedUntilReleased) {
    SpoutSender sender;
    // These are refused: an empty or null name, a zero width, and a width one past kMaxDimension.
    // None of them leaves the sender initialized.
    EXPECT_FALSE(sender.CreateSender("", 4, 4));
    EXPECT_FALSE(sender.CreateSender(nullptr, 4, 4));
    EXPECT_FALSE(sender.CreateSender("zero", 0, 4));
    EXPECT_FALSE(sender.CreateSender("huge", kMaxDimension + 1, 4));
    EXPECT_FALSE(sender.IsInitialized());
    const std::string longName = std::string(300, 'l');
    // A 300-byte name is accepted and cut to 255 bytes, by the same rule cutName follows.
    ASSERT_TRUE(sender.CreateSender(longName.c_str(), 8, 8));
    EXPECT_EQ(sender.GetName(), std::string(255, 'l'));
    // A null image is refused without counting a frame, so the frame number stays 0.
    EXPECT_FALSE(sender.SendImage(nullptr, 8, 8));
    EXPECT_EQ(sender.GetFrame(), 0u);

    SpoutReceiver receiver;
    // listed scans the receiver's list for the cut name with the video source class. It is polled
    // through waitUntil because the listing can lag behind the sender.
    const auto listed = [&] {
        for (const SenderInfo& s : receiver.GetSenderList())
            if (s.name == std::string(255, 'l') && s.mediaClass == "Video/Source") return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(listed));
    sender.ReleaseSender();
    // A second ReleaseSender on an already released sender must do no harm.
    sender.ReleaseSender();
    EXPECT_TRUE(waitUntil([&] { return !listed(); }));
}

TEST_F(SpoutPipeWire, ConnectsAtTheSendersSizeFollowsANewSizeAndNoticesTheLoss) {
    SpoutSender sender;
    ASSERT_TRUE(sender.CreateSender("sized", 8, 4));
    // A frame is sent before the receiver connects, so a sender at 8×4 is there to be found.
    ASSERT_TRUE(sender.SendImage(pattern(8, 4, 1).data(), 8, 4));
    SpoutReceiver receiver;
    char name[256] = "sized";
    unsigned int w = 0, h = 0;
    ASSERT_TRUE(connect(receiver, name, w, h));
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 4u);
    EXPECT_TRUE(receiver.IsConnected());
    EXPECT_NE(receiver.GetNodeId(), 0u);

    // Sending 16×2 through the same sender changes its size. The receiver reports the new size
    // only from a later ReceiveTexture, hence the wait.
    ASSERT_TRUE(sender.SendImage(pattern(16, 2, 2).data(), 16, 2));
    ASSERT_TRUE(waitUntil([&] { return receiver.ReceiveTexture(name, w, h) && w == 16 && h == 2; }));

    sender.ReleaseSender();
    // Once the sender is gone, ReceiveTexture turns false. The lines after check that the lost
    // state holds on later calls and that CreateReceiver finds nothing under that name.
    ASSERT_TRUE(waitUntil([&] { return !receiver.ReceiveTexture(name, w, h); }));
    EXPECT_FALSE(receiver.IsConnected());
    EXPECT_FALSE(receiver.ReceiveTexture(name, w, h)) << "stays lost until connected again";
    EXPECT_FALSE(receiver.CreateReceiver(name, w, h));
}

TEST_F(SpoutPipeWire, EmptyNameTakesTheNewestAndOfTwoWithOneNameTheNewestWithOneLine) {
    SpoutSender older, newer, twin;
    ASSERT_TRUE(older.CreateSender("older", 4, 4));
    ASSERT_TRUE(newer.CreateSender("newer", 12, 6));
    {
        // The first receiver lives only in this block, so it is gone before the twin appears.
        SpoutReceiver receiver;
        // An empty name asks for the newest sender. CreateReceiver writes the chosen name back,
        // which is why the name is a writable 256-byte array.
        char name[256] = "";
        unsigned int w = 0, h = 0;
        ASSERT_TRUE(connect(receiver, name, w, h));
        EXPECT_STREQ(name, "newer");
        EXPECT_EQ(w, 12u);
        ::testing::internal::CaptureStdout();
        // With a null argument SelectSenderPanel prints the list to stdout, oldest first, each
        // name with its media class.
        receiver.SelectSenderPanel(nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "Spout senders (2):\n  'older' (Video/Source)\n  'newer' (Video/Source)\n");
    }
    // The twin reuses the name "older" at 10×2 and is created after the sender it copies.
    ASSERT_TRUE(twin.CreateSender("older", 10, 2));
    SpoutReceiver receiver;
    char name[256] = "older";
    unsigned int w = 0, h = 0;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(connect(receiver, name, w, h));
    // The duplicate name is reported once, as a notice on stdout. w being 10 shows that the twin,
    // the later of the two, was taken.
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(w, 10u) << "the newer of the two";
    EXPECT_EQ(said, "[notice] SpoutReceiver: 2 senders are named 'older': taking the newest\n");
}

// ---- producers that lie ----

namespace {

// How a producer gets its buffers wrong, if it does.
enum class Lie {
    None,
    // The chunk size is one byte short of stride × height: 8191 instead of 8192 at 64×32.
    ShortChunk,
    // The stride is one pixel, four bytes, short of a row: 252 at 64 wide.
    NarrowStride,
    // The row length is negated: -256 at 64 wide.
    NegativeStride,
    // The offset lies 4096 bytes beyond the buffer's maxsize.
    OffsetPastBuffer,
    // The offset sits at half the buffer, so a whole frame from there runs past its end.
    ChunkPastBuffer,
    // A new format is proposed on each timer tick, with the width cycling through seven values.
    FormatEveryFrame
};

// A raw PipeWire video source of RGBA frames that fills its buffers' chunks as `lie` says, with
// the receiver's choice of buffers or, when `buffers` is given, exactly that many; with
// kNamesNoBuffers it asks nothing of its buffers, as GStreamer's pipewiresink before its pool starts.
class LyingProducer {
public:
    // With this count, onParam returns before pw_stream_update_params, so the producer sends no
    // buffer parameters at all.
    static constexpr int kNamesNoBuffers = -1;

    // If the session cannot be opened, the constructor returns with no stream or timer, and vanish
    // then only closes the session. Everything else is set up under the session lock, so the loop
    // thread cannot run callbacks on a half-built stream.
    LyingProducer(const char* name, unsigned int w, unsigned int h, Lie how, int buffers = 0)
        : width(w), height(h), lie(how), bufferCount(buffers) {
        if (!session.open("qz liar")) return;
        PipeWireSession::Lock lock(session);
        pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CLASS,
                                                 "Video/Source", PW_KEY_NODE_NAME, name, nullptr);
        stream = pw_stream_new(session.connection(), name, props);
        // The event table is built once and shared by every producer. Each registration passes
        // `this` as callback data, which is how the static callbacks reach their producer.
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.param_changed = &LyingProducer::onParam;
            e.process = &LyingProducer::onProcess;
            return e;
        }();
        pw_stream_add_listener(stream, &listener, &events, this);
        unsigned char bytes[kFormatPodBytes];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
        const spa_pod* format = buildSenderFormat(builder, w, h);
        // PW_STREAM_FLAG_DRIVER makes this node drive the graph, so cycles happen only when the
        // timer calls pw_stream_trigger_process. MAP_BUFFERS maps buffer memory so that onProcess
        // can write through d.data.
        pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), &format, 1);
        // Frames at 100 Hz, driven by this producer.
        timer = pw_loop_add_timer(pw_thread_loop_get_loop(session.loop()), &LyingProducer::onTimer, this);
        // 10 ms serves as both the first expiry and the interval, and the final false makes it
        // relative to now.
        timespec period{0, 10 * 1000 * 1000};
        pw_loop_update_timer(pw_thread_loop_get_loop(session.loop()), timer, &period, &period, false);
    }
    // Copying is deleted because the stream listener and the timer both hold `this`; a copy's
    // callbacks would still point at the original.
    ~LyingProducer() { vanish(); }
    LyingProducer(const LyingProducer&) = delete;
    LyingProducer& operator=(const LyingProducer&) = delete;

    // Ends the node at once, between two of its frames or in the middle of one.
    void vanish() {
        // The timer goes before the stream, so no tick can trigger a destroyed stream. Both
        // pointers are then nulled, so a later call, such as the destructor's after an explicit
        // vanish, destroys nothing twice.
        if (session.isOpen()) {
            PipeWireSession::Lock lock(session);
            if (timer) pw_loop_destroy_source(pw_thread_loop_get_loop(session.loop()), timer);
            if (stream) pw_stream_destroy(stream);
            timer = nullptr;
            stream = nullptr;
        }
        session.close();
    }
    // The count covers only buffers actually queued. It is incremented on the loop thread and read
    // from the test thread.
    std::uint64_t framesSent() const { return sent; }
    // The smallest buffer it was given to fill.
    std::uint32_t smallestBuffer() const { return smallest; }

private:
    // This runs on the loop thread when a format is set or cleared; a cleared format or any other
    // parameter is ignored. The negotiated width is stored for onProcess, and it differs from the
    // constructor's width once FormatEveryFrame has proposed others.
    static void onParam(void* data, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<LyingProducer*>(data);
        if (id != SPA_PARAM_Format || !param) return;
        spa_video_info_raw info{};
        spa_format_video_raw_parse(param, &info);
        self->formatWidth = info.size.width;
        unsigned char bytes[kFormatPodBytes];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
        const spa_pod* params[2];
        // buildBufferParams fills both entries of params from the frame size and the row stride.
        buildBufferParams(builder, std::uint32_t(frameBytes(info.size.width, info.size.height)),
                          info.size.width * 4, params);
        if (self->bufferCount == kNamesNoBuffers) return;
        // A fixed count replaces the first entry with a Buffers object asking for exactly that
        // many buffers, each of one block with the frame size and row stride.
        if (self->bufferCount)
            params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
                SPA_POD_Int(self->bufferCount), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
                SPA_PARAM_BUFFERS_size, SPA_POD_Int(int(frameBytes(info.size.width, info.size.height))),
                SPA_PARAM_BUFFERS_stride, SPA_POD_Int(int(info.size.width * 4))));
        pw_stream_update_params(self->stream, params, 2);
    }
    // On FormatEveryFrame, each tick first proposes width + sent mod 7, which is 64 to 70 for a
    // 64-wide producer. Every tick then asks for a cycle, which reaches onProcess.
    static void onTimer(void* data, uint64_t) {
        auto* self = static_cast<LyingProducer*>(data);
        if (self->lie == Lie::FormatEveryFrame) {
            // Another width every frame.
            unsigned char bytes[kFormatPodBytes];
            spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
            const spa_pod* format =
                buildSenderFormat(builder, self->width + std::uint32_t(self->sent % 7), self->height);
            pw_stream_update_params(self->stream, &format, 1);
        }
        pw_stream_trigger_process(self->stream);
    }
    static void onProcess(void* data) {
        auto* self = static_cast<LyingProducer*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream);
        // When the consumer holds every buffer, dequeue returns null and the tick sends nothing,
        // so framesSent stops growing. The tests measure progress by that count.
        if (!buffer) return;
        spa_data& d = buffer->buffer->datas[0];
        // Row and size come from the negotiated width: at 64×32 the row is 256 bytes and a full
        // frame 8192.
        const std::uint32_t row = self->formatWidth * 4, full = row * self->height;
        self->smallest = std::min<std::uint32_t>(self->smallest, d.maxsize);
        if (d.data) std::memset(d.data, 0x7f, d.maxsize);
        spa_chunk& c = *d.chunk;
        // An honest chunk is written first, and the switch then spoils one field for the chosen
        // lie.
        c.offset = 0;
        c.size = full;
        c.stride = std::int32_t(row);
        switch (self->lie) {
        case Lie::ShortChunk:
            c.size = full - 1;
            break;
        case Lie::NarrowStride:
            c.stride = std::int32_t(row - 4);
            break;
        case Lie::NegativeStride:
            c.stride = -std::int32_t(row);
            break;
        case Lie::OffsetPastBuffer:
            c.offset = d.maxsize + 4096;
            break;
        case Lie::ChunkPastBuffer:
            c.offset = d.maxsize / 2;
            break;
        case Lie::None:
        case Lie::FormatEveryFrame:
            break;
        }
        self->sent += 1;
        pw_stream_queue_buffer(self->stream, buffer);
    }

    // The session owns the connection and the loop thread. The stream and timer are made on it and
    // destroyed under its lock in vanish.
    PipeWireSession session;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_source* timer = nullptr;
    std::uint32_t width, height, formatWidth = 0;
    Lie lie;
    int bufferCount;
    // sent and smallest are written on the loop thread and read by the test, so both are atomic.
    // smallest starts at UINT32_MAX so that the first buffer's maxsize replaces it.
    std::atomic<std::uint64_t> sent{0};
    std::atomic<std::uint32_t> smallest{UINT32_MAX};
};

} // namespace

// Each lie gets a fresh 64×32 producer and receiver. Stderr is captured over the whole exchange
// and must hold exactly one line containing the expected fragment, e.g. "a stride of 252 bytes",
// which is 64 × 4 − 4.
TEST_F(SpoutPipeWire, AProducerThatLiesIsRefusedWithOneLineAndNeverReadOutsideItsBuffer) {
    const struct {
        const char* what;
        Lie lie;
        const char* said; // part of the one line
    } cases[] = {
        {"a chunk smaller than stride x height", Lie::ShortChunk, "bytes for 64x32"},
        {"a stride smaller than a row", Lie::NarrowStride, "a stride of 252 bytes"},
        {"a negative stride", Lie::NegativeStride, "a stride of -256 bytes"},
        {"an offset past the buffer", Lie::OffsetPastBuffer, "past its"},
        {"a chunk that runs past the buffer", Lie::ChunkPastBuffer, "bytes at offset"},
        {"a format that changes every frame", Lie::FormatEveryFrame, "changes its format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LyingProducer liar("liar", 64, 32, c.lie);
        SpoutReceiver receiver;
        char name[256] = "liar";
        unsigned int w = 0, h = 0;
        ::testing::internal::CaptureStderr();
        // The connect result is kept and checked only after the capture ends; an ASSERT here would
        // leave the test with stderr still captured.
        const bool connected = waitUntil([&] { return receiver.CreateReceiver(name, w, h); });
        // Passes while the lies go on: the receiver drops each lying frame (or, for the format, the
        // producer), says so once, and keeps going.
        const std::uint64_t until = liar.framesSent() + 30;
        waitUntil([&] {
            receiver.ReceiveTexture(name, w, h);
            return liar.framesSent() > until;
        });
        for (int pass = 0; pass < 20; ++pass)
            receiver.ReceiveTexture(name, w, h);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(connected);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // A format that keeps changing gets the producer dropped and refused for good. The other
        // lies only cost their frames, so the link stays up.
        if (c.lie == Lie::FormatEveryFrame) {
            EXPECT_FALSE(receiver.IsConnected());
            EXPECT_FALSE(receiver.CreateReceiver(name, w, h)) << "a refused producer is not taken again";
        } else {
            EXPECT_TRUE(receiver.IsConnected());
        }
    }
}

TEST_F(SpoutPipeWire, AProducerWithThreeBuffersKeepsSendingToReceiverAfterReceiver) {
    // The receiver keeps the newest buffer out between cycles; one kept when it went, or more
    // kept while it ran, would leave this producer without a buffer to send.
    LyingProducer producer("few", 64, 32, Lie::None, 3);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        SpoutReceiver receiver;
        char name[256] = "few";
        unsigned int w = 0, h = 0;
        ASSERT_TRUE(waitUntil([&] { return receiver.CreateReceiver(name, w, h); }));
        const std::uint64_t until = producer.framesSent() + 20;
        EXPECT_TRUE(waitUntil(
            [&] {
                receiver.ReceiveTexture(name, w, h);
                return producer.framesSent() > until;
            },
            20.0))
            << producer.framesSent() << " frames sent, " << receiver.GetRelinks() << " new links";
        // Stopping at the first failed round keeps a stuck producer from costing seven more
        // timeouts.
        if (HasFailure()) break;
    }
}

TEST_F(SpoutPipeWire, AProducerThatNamesNoBufferSizeIsGivenBuffersItsFramesFit) {
    // Such buffers were made empty, and GStreamer's sink crashed writing its first frame into one.
    LyingProducer producer("sizeless", 64, 32, Lie::None, LyingProducer::kNamesNoBuffers);
    SpoutReceiver receiver;
    char name[256] = "sizeless";
    unsigned int w = 0, h = 0;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(waitUntil([&] { return receiver.CreateReceiver(name, w, h); }));
    const std::uint64_t until = producer.framesSent() + 20;
    const bool sending = waitUntil([&] {
        receiver.ReceiveTexture(name, w, h);
        return producer.framesSent() > until;
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no frame refused";
    EXPECT_TRUE(sending);
    // Every buffer the producer was handed must hold one 64×32 RGBA frame: 8192 bytes.
    EXPECT_GE(producer.smallestBuffer(), 64u * 32u * 4u);
}

TEST_F(SpoutPipeWire, AProducerThatVanishesMidStreamIsALostSender) {
    // Round r reads 5 × r frames before the sender stops (0, 5, …, 20), so the sender disappears
    // at a different point in the stream each time.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto producer = std::make_unique<SpoutSender>();
        ASSERT_TRUE(producer->CreateSender("vanishing", 256, 128));
        std::vector<unsigned char> frame = pattern(256, 128, 1);
        SpoutReceiver receiver;
        char name[256] = "vanishing";
        unsigned int w = 0, h = 0;
        std::atomic<bool> sending{true};
        // This thread sends the same frame as fast as it can until `sending` turns false.
        std::thread frames([&] {
            for (std::uint32_t n = 1; sending; ++n)
                producer->SendImage(frame.data(), 256, 128);
        });
        ASSERT_TRUE(waitUntil([&] { return receiver.CreateReceiver(name, w, h); }));
        for (int pass = 0; pass < 5 * round; ++pass)
            receiver.ReceiveTexture(name, w, h);
        sending = false;
        // The thread is joined before the reset, so it never calls SendImage on a destroyed
        // sender.
        frames.join();
        producer.reset(); // gone while its last frames are on their way
        EXPECT_TRUE(waitUntil([&] { return !receiver.ReceiveTexture(name, w, h); }));
    }
}

TEST_F(SpoutPipeWire, TheLargestSizesAreTakenOrRefusedWithOneLine) {
    {
        // A 1 × kMaxDimension sender is taken whole.
        SpoutSender tall;
        ASSERT_TRUE(tall.CreateSender("tall", 1, kMaxDimension));
        ASSERT_TRUE(tall.SendImage(pattern(1, kMaxDimension, 1).data(), 1, kMaxDimension));
        SpoutReceiver receiver;
        char name[256] = "tall";
        unsigned int w = 0, h = 0;
        ASSERT_TRUE(waitUntil([&] { return receiver.CreateReceiver(name, w, h); }));
        EXPECT_EQ(w, 1u);
        EXPECT_EQ(h, kMaxDimension);
    }
    SpoutSender huge;
    ASSERT_TRUE(huge.CreateSender("huge", kMaxDimension, kMaxDimension));
    SpoutReceiver receiver;
    char name[256] = "huge";
    unsigned int w = 0, h = 0;
    ::testing::internal::CaptureStderr();
    // At kMaxDimension squared, CreateReceiver returns false yet has already reported the size, so
    // the refusal comes after the size is known. Twenty more tries must add no further line.
    EXPECT_TRUE(waitUntil([&] { return !receiver.CreateReceiver(name, w, h) && w == kMaxDimension; }));
    for (int pass = 0; pass < 20; ++pass)
        EXPECT_FALSE(receiver.CreateReceiver(name, w, h));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// ---- the daemon ----

TEST(SpoutDaemon, NoDaemonIsSaidOnceAndOneStartedLaterIsFound) {
    // This daemon is started only to be stopped. For 1.5 s on the monotonic clock the receiver
    // must fail, and the sender too, with the whole period reported once, naming the socket path
    // runtimeDir/pipewire-0.
    qztest::PipeWireDaemon daemon; // its own folder, so it can stop and start again
    ASSERT_TRUE(daemon.ready());
    daemon.stop();
    SpoutReceiver receiver;
    char name[256] = "late";
    unsigned int w = 0, h = 0;
    ::testing::internal::CaptureStderr();
    for (const std::uint64_t until = monotonicNs() + 1500ull * 1000 * 1000; monotonicNs() < until;)
        ASSERT_FALSE(receiver.CreateReceiver(name, w, h));
    SpoutSender sender;
    EXPECT_FALSE(sender.CreateSender("late", 4, 4)) << "no daemon, no sender";
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no PipeWire daemon at " + daemon.runtimeDir() + "/pipewire-0"), std::string::npos)
        << said;

    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(sender.CreateSender("late", 4, 4));
    // The same receiver object finds the restarted daemon, so it looks for the daemon again on
    // later calls.
    EXPECT_TRUE(waitUntil([&] { return receiver.CreateReceiver(name, w, h); })) << "found after a pause";

    // The daemon going ends the connection; it is looked for again.
    daemon.stop();
    // The receiver learns of the loss through ReceiveTexture turning false.
    EXPECT_TRUE(waitUntil([&] { return !receiver.ReceiveTexture(name, w, h); }));
    // The sender is released and made again because its connection ended with the daemon. At 6×2,
    // w == 6 tells the new sender from the old.
    sender.ReleaseSender();
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(sender.CreateSender("late", 6, 2));
    EXPECT_TRUE(waitUntil([&] { return receiver.CreateReceiver(name, w, h) && w == 6; }));
}

namespace {

// Links into the node `input`, as the daemon lists them.
int linksInto(std::uint32_t input) {
    // pw-cli lists the Link objects on pipewire-0 with its stderr discarded; -1 means it could not
    // be started.
    FILE* out = popen("pw-cli -r pipewire-0 ls Link 2>/dev/null", "r");
    if (!out) return -1;
    std::string text;
    char chunk[4096];
    // All output is read in 4 KiB pieces before anything is counted.
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
        text.append(chunk, got);
    pclose(out);
    const std::string key = "link.input.node = \"" + std::to_string(input) + "\"";
    int count = 0;
    // Every occurrence is counted, each search starting one past the previous hit.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
        ++count;
    return count;
}

} // namespace

// The check runs both without and with wireplumber, since a session manager could add its own link
// to the receiver. Exactly one link into the receiver is expected either way.
TEST(SpoutDaemon, LinksItselfOnceWithOrWithoutASessionManager) {
    for (const bool withManager : {false, true}) {
        SCOPED_TRACE(withManager ? "with wireplumber" : "without");
        qztest::PipeWireDaemon daemon(withManager);
        ASSERT_TRUE(daemon.ready());
        SpoutSender sender;
        ASSERT_TRUE(sender.CreateSender("managed", 8, 8));
        ASSERT_TRUE(sender.SendImage(pattern(8, 8, 1).data(), 8, 8));
        SpoutReceiver receiver;
        char name[256] = "managed";
        unsigned int w = 0, h = 0;
        ASSERT_TRUE(waitUntil([&] { return receiver.CreateReceiver(name, w, h); }));
        // A size change goes through a whole negotiation: time for anyone else to link as well.
        ASSERT_TRUE(sender.SendImage(pattern(16, 8, 2).data(), 16, 8));
        ASSERT_TRUE(waitUntil([&] { return receiver.ReceiveTexture(name, w, h) && w == 16; }));
        EXPECT_EQ(linksInto(receiver.GetNodeId()), 1);
    }
}
