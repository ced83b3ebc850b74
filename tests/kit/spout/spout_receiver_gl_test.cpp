// The GL receiver against senders on a private PipeWire daemon: frames uploaded into real
// textures and read back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "SpoutReceiver.h"
#include "SpoutSender.h"
#include "SpoutTestPattern.h"
#include "ofImage.h"
#include "ofTexture.h"
#include "qzGLTest.h"
#include "qzPipeWireDaemon.h"
#include "qzResidentMemory.h"

using qztest::waitUntil;

namespace {

std::vector<unsigned char> pattern(unsigned int w, unsigned int h, std::uint32_t frame) {
    std::vector<unsigned char> pixels(std::size_t(w) * h * 4);
    spout::fillTestPattern(pixels.data(), w, h, frame);
    return pixels;
}

std::vector<unsigned char> flipRows(const std::vector<unsigned char>& pixels, unsigned int w,
                                    unsigned int h) {
    std::vector<unsigned char> out(pixels.size());
    const std::size_t row = std::size_t(w) * 4;
    for (unsigned int y = 0; y < h; ++y)
        std::memcpy(&out[row * y], &pixels[row * (h - 1 - y)], row);
    return out;
}

std::vector<unsigned char> readBack(const ofTexture& texture) {
    ofPixels pixels;
    if (!texture.readToPixels(pixels)) return {};
    return std::vector<unsigned char>(pixels.getData(), pixels.getData() + pixels.size());
}

// A sender named `name` that has published `frame`, and a receiver connected to it.
struct Link {
    SpoutSender sender;
    SpoutReceiver receiver;
    char name[256] = "";
    unsigned int width = 0, height = 0;

    Link(const char* senderName, unsigned int w, unsigned int h, const std::vector<unsigned char>& frame) {
        std::strcpy(name, senderName);
        EXPECT_TRUE(sender.CreateSender(name, w, h) && sender.SendImage(frame.data(), w, h));
        EXPECT_TRUE(waitUntil([&] { return receiver.CreateReceiver(name, width, height); }));
    }
    bool receive(const ofTexture& into, bool invert = false) {
        return receiver.ReceiveTexture(name, width, height, into.getTextureData().textureID,
                                       into.getTextureData().textureTarget, invert);
    }
    // Receives until a call writes a frame into `into`.
    bool receiveNew(const ofTexture& into, bool invert = false) {
        return waitUntil([&] { return receive(into, invert) && receiver.IsFrameNew(); });
    }
};

} // namespace

class SpoutReceiverGL : public qzGLTest {
protected:
    void SetUp() override {
        qzGLTest::SetUp();
        ASSERT_TRUE(qztest::processDaemon().ready()) << "no private pipewire";
    }
};

TEST_F(SpoutReceiverGL, UploadsTheFrameUprightOrFlippedOnBothTargets) {
    struct Case {
        GLenum target;
        bool invert;
    };
    // An odd width catches row-alignment slips.
    constexpr unsigned int w = 37, h = 23;
    const std::vector<unsigned char> frame = pattern(w, h, 5);
    Link link("gl", w, h, frame);
    for (const Case c : {Case{GL_TEXTURE_RECTANGLE, false}, Case{GL_TEXTURE_RECTANGLE, true},
                         Case{GL_TEXTURE_2D, false}, Case{GL_TEXTURE_2D, true}}) {
        SCOPED_TRACE(std::string(c.target == GL_TEXTURE_2D ? "2D" : "rectangle") +
                     (c.invert ? " inverted" : ""));
        ofTexture texture;
        texture.allocate(int(w), int(h), GL_RGBA8, c.target);

        // The caller's binding and unpack state come back unchanged.
        ofTexture other;
        other.allocate(4, 4, GL_RGBA8, c.target);
        glBindTexture(c.target, other.getTextureData().textureID);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
        ASSERT_TRUE(link.receiveNew(texture, c.invert));
        GLint bound = 0, alignment = 0, rowLength = 0;
        glGetIntegerv(c.target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE,
                      &bound);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        EXPECT_EQ(GLuint(bound), other.getTextureData().textureID);
        EXPECT_EQ(alignment, 1);
        EXPECT_EQ(rowLength, 3);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindTexture(c.target, 0);

        EXPECT_TRUE(readBack(texture) == (c.invert ? flipRows(frame, w, h) : frame));
        EXPECT_NO_GL_ERROR();
    }
}

TEST_F(SpoutReceiverGL, ReportsANewSizeWithoutWritingTheOldTexture) {
    const std::vector<unsigned char> first = pattern(8, 4, 1);
    Link link("sized", 8, 4, first);
    ofTexture texture;
    texture.allocate(8, 4, GL_RGBA8);
    const GLuint id = texture.getTextureData().textureID;
    const GLenum target = texture.getTextureData().textureTarget;
    ASSERT_TRUE(link.receiveNew(texture));
    ASSERT_EQ(readBack(texture), first);

    const std::vector<unsigned char> larger = pattern(16, 2, 2);
    ASSERT_TRUE(link.sender.SendImage(larger.data(), 16, 2));
    ASSERT_TRUE(waitUntil([&] { return link.receive(texture) && link.width == 16; }));
    EXPECT_EQ(link.height, 2u);
    EXPECT_EQ(readBack(texture), first) << "the old texture keeps its frame";

    // An unsupported target: no write, false.
    EXPECT_FALSE(link.receiver.ReceiveTexture(link.name, link.width, link.height, id, GL_TEXTURE_3D));
    texture.allocate(16, 2, GL_RGBA8);
    ASSERT_TRUE(link.receiveNew(texture));
    EXPECT_EQ(readBack(texture), larger);
    EXPECT_NE(texture.getTextureData().textureID, 0u);
    (void)target;

    link.sender.ReleaseSender();
    EXPECT_TRUE(waitUntil([&] { return !link.receive(texture); }));
    EXPECT_FALSE(link.receiver.IsConnected());
    EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutReceiverGL, WritesAFrameOnceAndSaysWhenItIsNew) {
    constexpr unsigned int w = 9, h = 5;
    const std::vector<unsigned char> first = pattern(w, h, 1);
    Link link("fresh", w, h, first);
    SpoutReceiver& receiver = link.receiver;
    EXPECT_FALSE(receiver.IsFrameNew());
    ofTexture texture, other;
    texture.allocate(int(w), int(h), GL_RGBA8);
    other.allocate(int(w), int(h), GL_RGBA8);
    const GLenum target = texture.getTextureData().textureTarget;
    // A marker written behind the receiver's back shows whether a call wrote anything.
    const std::vector<unsigned char> marker(std::size_t(w) * h * 4, 0x5a);
    const auto mark = [&](const ofTexture& into) {
        glBindTexture(target, into.getTextureData().textureID);
        glTexSubImage2D(target, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, marker.data());
        glBindTexture(target, 0);
    };

    ASSERT_TRUE(link.receiveNew(texture));
    EXPECT_EQ(readBack(texture), first);
    mark(texture);
    // The still sender repeats its frame a few times a second: the repeats are no new frames.
    const std::uint64_t until = spout::monotonicNs() + 400ull * 1000 * 1000;
    while (spout::monotonicNs() < until) {
        ASSERT_TRUE(link.receive(texture)) << "the frame in the texture is still the sender's current one";
        ASSERT_FALSE(receiver.IsFrameNew());
    }
    EXPECT_EQ(readBack(texture), marker) << "an unchanged frame is not uploaded again";

    // Another texture or another flip gets the frame written.
    ASSERT_TRUE(link.receive(other));
    EXPECT_TRUE(receiver.IsFrameNew());
    EXPECT_EQ(readBack(other), first);
    ASSERT_TRUE(link.receive(other, true));
    EXPECT_TRUE(receiver.IsFrameNew());
    EXPECT_EQ(readBack(other), flipRows(first, w, h));

    const std::vector<unsigned char> second = pattern(w, h, 2);
    ASSERT_TRUE(link.sender.SendImage(second.data(), w, h));
    EXPECT_TRUE(waitUntil(
        [&] { return link.receive(texture) && receiver.IsFrameNew() && readBack(texture) == second; }));

    // A new connection writes its frames even into the same texture (the first may be one the
    // daemon's buffers still held: newest wins, soon).
    mark(texture);
    ASSERT_TRUE(waitUntil([&] { return receiver.CreateReceiver(link.name, link.width, link.height); }));
    ASSERT_TRUE(link.receiveNew(texture));
    EXPECT_TRUE(waitUntil([&] { return link.receive(texture) && readBack(texture) == second; }));

    link.sender.ReleaseSender();
    EXPECT_TRUE(waitUntil([&] { return !link.receive(texture); }));
    EXPECT_FALSE(receiver.IsFrameNew());
    EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutReceiverGL, ASenderTooLargeForTheFrameMemoryBudgetIsNotConnected) {
    // The largest size: 4 GiB for a receiver that took it (texture and three copies).
    const std::uint64_t before = ofFrameMemory::process().used();
    SpoutSender huge;
    ASSERT_TRUE(huge.CreateSender("huge", spout::kMaxDimension, spout::kMaxDimension));
    SpoutReceiver receiver;
    char name[256] = "huge";
    unsigned int width = 0, height = 0;
    ::testing::internal::CaptureStderr();
    // Passes until the format is agreed and refused, and a few more; the link's buffers (3 GiB,
    // never written) must not become this process's memory on the way.
    const double residentBefore = qztest::residentMiB();
    double residentMost = residentBefore;
    const auto refused = [&] {
        const bool no = !receiver.CreateReceiver(name, width, height);
        residentMost = std::max(residentMost, qztest::residentMiB());
        return no;
    };
    EXPECT_TRUE(waitUntil([&] { return refused() && width == spout::kMaxDimension; }));
    for (int pass = 0; pass < 20; ++pass)
        EXPECT_TRUE(refused());
    EXPECT_LT(residentMost - residentBefore, 256.0) << "MiB more resident while refusing";
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << "said once: " << logged;
    EXPECT_NE(logged.find("'huge' 16384x16384"), std::string::npos) << logged;
    EXPECT_FALSE(receiver.IsConnected());
    EXPECT_EQ(ofFrameMemory::process().used(), before);
    huge.ReleaseSender();

    // A sender within the budget holds its share while connected, and gives it back.
    const std::vector<unsigned char> frame = pattern(16, 8, 1);
    {
        Link link("fits", 16, 8, frame);
        EXPECT_TRUE(link.receiver.IsConnected());
        EXPECT_EQ(ofFrameMemory::process().used(), before + 4 * 16 * 8 * 4);
        // Growing past the budget ends the connection, with its share.
        ofFrameMemory::process().setBudget(before + 4 * 16 * 8 * 4);
        const std::vector<unsigned char> larger = pattern(32, 8, 2);
        ASSERT_TRUE(link.sender.SendImage(larger.data(), 32, 8));
        ::testing::internal::CaptureStderr();
        ofTexture texture;
        texture.allocate(16, 8, GL_RGBA8);
        EXPECT_TRUE(waitUntil([&] { return !link.receive(texture); }));
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(link.receiver.IsConnected());
        EXPECT_EQ(ofFrameMemory::process().used(), before);
        ofFrameMemory::process().setBudget(ofFrameMemory::kBudgetBytes);
    }
    EXPECT_EQ(ofFrameMemory::process().used(), before);
    EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutReceiverGL, ASenderOfAQuarterGibibyteAFrameShowsItsFrames) {
    // 16 buffers of 8192x8192 passed the daemon's 32-bit offsets: the link failed for good.
    constexpr unsigned int kSide = 8192, kBlock = 64;
    std::vector<unsigned char> frame = pattern(kSide, kSide, 1);
    // The last rows' last texels, where an offset past the reach would land.
    std::vector<unsigned char> corner;
    for (unsigned int y = kSide - kBlock; y < kSide; ++y) {
        const unsigned char* row = &frame[(std::size_t(y) * kSide + kSide - kBlock) * 4];
        corner.insert(corner.end(), row, row + kBlock * 4);
    }
    Link link("quarter", kSide, kSide, frame);
    frame = std::vector<unsigned char>(); // 256 MiB this test need not hold
    ASSERT_TRUE(link.receiver.IsConnected());
    ofTexture texture;
    texture.allocate(kSide, kSide, GL_RGBA8);
    ASSERT_TRUE(link.receiveNew(texture));
    std::vector<unsigned char> read(corner.size());
    const ofTextureData& data = texture.getTextureData();
    glGetTextureSubImage(data.textureID, 0, kSide - kBlock, kSide - kBlock, 0, kBlock, kBlock, 1, GL_RGBA,
                         GL_UNSIGNED_BYTE, GLsizei(read.size()), read.data());
    EXPECT_EQ(read, corner);
    EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutReceiverGL, ASenderIsConnectedOnlyWithRoomForTheBufferThatShowsIt) {
    constexpr unsigned int w = 16, h = 8;
    const std::uint64_t before = ofFrameMemory::process().used();
    const std::uint64_t frames = 4 * std::uint64_t(w) * h * 4; // texture and three copies
    const std::uint64_t buffer = std::uint64_t(w) * h * 4;
    const std::vector<unsigned char> frame = pattern(w, h, 1);
    SpoutSender sender;
    ASSERT_TRUE(sender.CreateSender("room", w, h));
    ASSERT_TRUE(sender.SendImage(frame.data(), w, h));
    SpoutReceiver receiver;
    receiver.SetFrameRoom([](unsigned int fw, unsigned int fh) { return std::uint64_t(fw) * fh * 4; });
    char name[256] = "room";
    unsigned int width = 0, height = 0;

    // The frames alone would fit; with the buffer beside them they do not.
    ofFrameMemory::process().setBudget(before + frames + buffer - 1);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(waitUntil([&] { return !receiver.CreateReceiver(name, width, height) && width == w; }));
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("'room' 16x8"), std::string::npos) << logged;
    EXPECT_NE(logged.find("a buffer to show it"), std::string::npos) << logged;
    EXPECT_FALSE(receiver.IsConnected());
    EXPECT_EQ(ofFrameMemory::process().used(), before);

    // Room enough: connected, holding its frames only (the buffer is its shower's to take).
    ofFrameMemory::process().setBudget(before + frames + buffer);
    EXPECT_TRUE(waitUntil([&] { return receiver.CreateReceiver(name, width, height); }));
    EXPECT_EQ(ofFrameMemory::process().used(), before + frames);
    receiver.ReleaseReceiver();
    ofFrameMemory::process().setBudget(ofFrameMemory::kBudgetBytes);
    EXPECT_EQ(ofFrameMemory::process().used(), before);
}

namespace {

// GStreamer's stock producer: a solid test pattern published under `name` in provide mode.
std::unique_ptr<qztest::ChildProcess> gstreamerProducer(const std::string& name, const char* pattern,
                                                        const char* format, unsigned int w, unsigned int h) {
    const std::string caps = std::string("video/x-raw,format=") + format + ",width=" + std::to_string(w) +
                             ",height=" + std::to_string(h) + ",framerate=60/1";
    return std::make_unique<qztest::ChildProcess>(std::vector<std::string>{
        "gst-launch-1.0", "-q", "videotestsrc", "is-live=true", std::string("pattern=") + pattern, "!", caps,
        "!", "pipewiresink", "mode=provide", "stream-properties=p,node.name=" + name});
}

// Such a producer and a receiver connected to it, at the producer's size.
struct GStreamerLink {
    std::unique_ptr<qztest::ChildProcess> producer;
    SpoutReceiver receiver;
    char name[256] = ""; // the names here are short
    unsigned int width = 0, height = 0;
    bool connected = false;

    GStreamerLink(const std::string& senderName, const char* pattern, const char* format, unsigned int w,
                  unsigned int h)
        : producer(gstreamerProducer(senderName, pattern, format, w, h)) {
        std::strcpy(name, senderName.c_str());
        connected = waitUntil([&] { return receiver.CreateReceiver(name, width, height); }) && width == w &&
                    height == h;
    }
    // Writes the newest frame into `into`; true when it was a new one.
    bool receiveNew(const ofTexture& into) {
        return receiver.ReceiveTexture(name, width, height, into.getTextureData().textureID,
                                       into.getTextureData().textureTarget) &&
               receiver.IsFrameNew();
    }
};

} // namespace

TEST_F(SpoutReceiverGL, ShowsAGStreamerProducersPixelsInEachRawFormat) {
    const struct {
        const char* format;
        const char* pattern;
        unsigned char rgb[3];
    } cases[] = {
        {"BGRx", "red", {255, 0, 0}},
        {"RGBx", "green", {0, 255, 0}},
        {"BGRA", "blue", {0, 0, 255}},
        {"RGBA", "white", {255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // GStreamer parses spaces: none in the name.
        GStreamerLink link(std::string("gst-") + c.format, c.pattern, c.format, 50, 30);
        ASSERT_TRUE(link.connected) << link.width << "x" << link.height;
        ofTexture texture;
        texture.allocate(int(link.width), int(link.height), GL_RGBA8);
        const auto shows = [&] {
            if (!link.receiveNew(texture)) return false;
            const std::vector<unsigned char> got = readBack(texture);
            for (std::size_t i = 0; i < got.size(); i += 4)
                for (int k = 0; k < 3; ++k)
                    if (std::abs(int(got[i + k]) - int(c.rgb[k])) > 2 || got[i + 3] != 255) return false;
            return true;
        };
        EXPECT_TRUE(waitUntil(shows)) << "the producer's colour, opaque, on every pixel";
    }
    EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutReceiverGL, TheStockGStreamerLineKeepsFeedingFrames) {
    // The line from the README, at 1920x1080 and 60 frames a second: a receiver that gave its
    // buffers back late would see this sink stall. RGBA frames are read from the sink's buffers,
    // which the receiver keeps out between cycles: a second texture keeps reads going most of
    // the time, so that frames arrive while one is read.
    for (const char* format : {"BGRx", "RGBA"}) {
        SCOPED_TRACE(format);
        GStreamerLink link(std::string("gst-stock-") + format, "smpte", format, 1920, 1080);
        ASSERT_TRUE(link.connected) << link.width << "x" << link.height;
        ofTexture texture, other;
        texture.allocate(int(link.width), int(link.height), GL_RGBA8);
        other.allocate(int(link.width), int(link.height), GL_RGBA8);
        int fresh = 0;
        EXPECT_TRUE(waitUntil([&] {
            fresh += link.receiveNew(texture);
            link.receiveNew(other);
            return fresh >= 120;
        })) << fresh
            << " new frames, " << link.receiver.GetRelinks() << " new links";
    }
    EXPECT_NO_GL_ERROR();
}

// RGBA frames are uploaded from the sender's own buffers: a new size drops them and the
// sender's end unmaps them, here while frames are read back to back (two textures in turn, so
// that every call uploads). Neither may crash, read freed memory or leave a removal waiting for
// good, and the receiver keeps up through the sizes.
TEST_F(SpoutReceiverGL, NewSizesAndTheSendersEndWhileFramesAreReadFromItsBuffers) {
    struct Size {
        unsigned int w, h;
    };
    const Size sizes[] = {{640, 480}, {320, 200}};
    const std::vector<unsigned char> frames[] = {pattern(640, 480, 1), pattern(320, 200, 2)};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto sender = std::make_unique<SpoutSender>();
        ASSERT_TRUE(sender->CreateSender("resized", 640, 480));
        std::atomic<bool> ending{false};
        // Another size every 30 frames; the end comes from this thread while the test reads.
        std::thread sending([&] {
            for (std::uint32_t n = 0; !ending; ++n) {
                const int k = (n / 30) % 2;
                sender->SendImage(frames[k].data(), sizes[k].w, sizes[k].h);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            sender.reset();
        });
        SpoutReceiver receiver;
        char name[256] = "resized";
        unsigned int w = 0, h = 0;
        ASSERT_TRUE(waitUntil([&] { return receiver.CreateReceiver(name, w, h); }));
        ofTexture textures[2];
        const auto allocate = [&] {
            for (ofTexture& t : textures)
                t.allocate(int(w), int(h), GL_RGBA8);
        };
        allocate();
        int newSizes = 0, written = 0;
        const std::uint64_t deadline = spout::monotonicNs() + 60ull * 1000 * 1000 * 1000;
        bool connected = true;
        while (connected && spout::monotonicNs() < deadline) {
            for (const ofTexture& t : textures) {
                const unsigned int before = w * 100000 + h;
                connected = receiver.ReceiveTexture(name, w, h, t.getTextureData().textureID,
                                                    t.getTextureData().textureTarget);
                if (!connected) break;
                written += receiver.IsFrameNew();
                if (w * 100000 + h != before) {
                    allocate();
                    ++newSizes;
                }
            }
            if (newSizes >= 4 && written >= 200) ending = true;
        }
        sending.join();
        EXPECT_TRUE(ending) << newSizes << " new sizes, " << written << " frames written";
        EXPECT_FALSE(connected) << "the sender's end is noticed";
    }
    EXPECT_NO_GL_ERROR();
}

// GStreamer's producer sends blue-first pixels: they reach the texture in RGBA order, BGRx made
// opaque, on a width whose last pixel is left over from the receiver's two-pixel steps.
TEST_F(SpoutReceiverGL, GStreamerBlueFirstPixelsArriveInRgbaOrder) {
    struct Case {
        const char* format;
        unsigned char alpha;
    };
    constexpr unsigned int w = 37, h = 5;
    for (const Case c : {Case{"BGRx", 255}, Case{"BGRA", 0x80}}) {
        SCOPED_TRACE(c.format);
        const std::string name = "qz-gst-" + std::string(c.format) + "-" + std::to_string(getpid());
        qztest::ChildProcess producer(
            {"gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "pattern=solid-color",
             "foreground-color=0x80102030", "!",
             "video/x-raw,format=" + std::string(c.format) + ",width=37,height=5,framerate=30/1", "!",
             "pipewiresink", "mode=provide", "stream-properties=p,node.name=" + name});
        SpoutReceiver receiver;
        char wanted[256] = "";
        std::strcpy(wanted, name.c_str());
        unsigned int width = 0, height = 0;
        ASSERT_TRUE(waitUntil([&] { return receiver.CreateReceiver(wanted, width, height); }));
        ASSERT_EQ(width, w);
        ofTexture texture;
        texture.allocate(int(w), int(h), GL_RGBA8, GL_TEXTURE_RECTANGLE);
        ASSERT_TRUE(waitUntil([&] {
            return receiver.ReceiveTexture(wanted, width, height, texture.getTextureData().textureID,
                                           GL_TEXTURE_RECTANGLE) &&
                   receiver.IsFrameNew();
        }));
        std::vector<unsigned char> expected;
        for (unsigned int i = 0; i < w * h; ++i)
            expected.insert(expected.end(), {0x10, 0x20, 0x30, c.alpha});
        EXPECT_TRUE(readBack(texture) == expected);
    }
}
