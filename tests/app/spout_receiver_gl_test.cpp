// SpoutLib::Receiver against the sender tool running as a separate process, over a private
// PipeWire daemon.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SpoutLib_Receiver.h"
#include "SpoutSender.h"
#include "SpoutTestPattern.h"
#include "ofImage.h"
#include "qzGLTest.h"
#include "qzPipeWireDaemon.h"

using qztest::ChildProcess;
using qztest::waitUntil;

namespace {

// A sender name of this process.
std::string uniqueName(const char* tag) {
    // Adding the process id keeps senders from different test runs apart; for example, tag
    // "frames" in process 1234 gives "qz test frames 1234".
    return std::string("qz test ") + tag + " " + std::to_string(getpid());
}

std::unique_ptr<ChildProcess> startTool(const std::string& name, const char* size,
                                        const char* altSize = nullptr) {
    // The tool runs as a child process that publishes at 100 frames per second; the size is given
    // as "WxH".
    std::vector<std::string> args{QZ_SPOUT_SENDER, "--name", name, "--size", size, "--fps", "100"};
    // Only the resize test passes an alternate size: after SIGUSR1 there, the receiver reports
    // 20x40 in place of 32x16.
    if (altSize) args.insert(args.end(), {"--alt-size", altSize});
    return std::make_unique<ChildProcess>(args);
}

// Calls update until it returns true; the number of calls, or -1 after a time-out.
int updateUntilTrue(SpoutLib::Receiver& receiver) {
    // Every poll counts, including the one that succeeds, so success on the first call gives 1;
    // this is why callers test for a value greater than 0.
    int calls = 0;
    bool done = waitUntil([&] {
        ++calls;
        return receiver.update(false);
    });
    return done ? calls : -1;
}

std::vector<unsigned char> readBack(const ofTexture& texture) {
    ofPixels pixels;
    // A failed read gives an empty vector, which holdsPattern then reports as a wrong size.
    if (!texture.readToPixels(pixels)) return {};
    return std::vector<unsigned char>(pixels.getData(), pixels.getData() + pixels.size());
}

::testing::AssertionResult holdsPattern(const ofTexture& texture, unsigned int w, unsigned int h) {
    const std::vector<unsigned char> got = readBack(texture);
    // Four bytes per pixel are expected, so 64x48 must read back 12288 bytes.
    if (got.size() != std::size_t(w) * h * 4)
        return ::testing::AssertionFailure() << "texture is not " << w << "x" << h;
    std::vector<unsigned char> expected(got.size());
    // The frame number is read from the received pixels, and the pattern is rebuilt for that
    // frame, so any published frame passes rather than one particular frame.
    spout::fillTestPattern(expected.data(), w, h, spout::testPatternFrame(got.data()));
    if (got != expected)
        return ::testing::AssertionFailure()
               << "texture differs from pattern frame " << spout::testPatternFrame(got.data());
    return ::testing::AssertionSuccess();
}

// A texture is allocated empty by a connection or a size change and filled by a later pass.
// Updates until the texture holds a published frame, then checks it.
::testing::AssertionResult receivesPattern(SpoutLib::Receiver& receiver, unsigned int w, unsigned int h) {
    bool updated = true;
    waitUntil([&] {
        // The update is called before the accumulated flag is tested, so every pass still updates,
        // and a single failed pass keeps the flag false.
        updated = receiver.update(false) && updated;
        const std::vector<unsigned char> got = readBack(receiver.texture);
        // Any nonzero byte counts as a frame, because the texture made on connection reads back
        // all zeros.
        for (unsigned char c : got)
            if (c != 0) return true;
        return false;
    });
    // The result of waitUntil is ignored: on a time-out, the texture still holds zeros and
    // holdsPattern reports the failure.
    if (!updated) return ::testing::AssertionFailure() << "an update failed";
    return holdsPattern(receiver.texture, w, h);
}

std::string connectLine(const std::string& name, unsigned int w, unsigned int h) {
    // This is the exact text the receiver prints on connecting, checked against captured stdout.
    return "[SpoutLib::Receiver] '" + name + "' is created " + std::to_string(w) + "x" + std::to_string(h) +
           "\n";
}

std::string lostLine(const std::string& name) {
    return "[SpoutLib::Receiver] '" + name + "' is lost\n";
}

} // namespace

class SpoutLibReceiver : public qzGLTest {
protected:
    void SetUp() override {
        // The base setup runs first; the assert then ends the test before any receiver is made if
        // the private daemon is not ready.
        qzGLTest::SetUp();
        ASSERT_TRUE(qztest::processDaemon().ready()) << "no private pipewire";
    }
};

TEST_F(SpoutLibReceiver, ConnectsOnceThenReceivesFramesAcrossProcesses) {
    const std::string name = uniqueName("frames");
    SpoutLib::Receiver receiver(name, GL_RGBA8);
    EXPECT_EQ(receiver.getName(), name);

    ::testing::internal::CaptureStdout();
    // Before the tool starts, nobody publishes under the name, so the update fails and no texture
    // is allocated.
    EXPECT_FALSE(receiver.update(false)) << "no sender yet";
    EXPECT_FALSE(receiver.texture.isAllocated());
    auto tool = startTool(name, "64x48");
    ASSERT_GT(updateUntilTrue(receiver), 0);
    EXPECT_TRUE(receiver.connected);
    EXPECT_EQ(receiver.width, 64u);
    EXPECT_EQ(receiver.height, 48u);
    ASSERT_TRUE(receiver.texture.isAllocated());
    EXPECT_EQ(receiver.texture.getWidth(), 64.0f);
    EXPECT_EQ(receiver.texture.getTextureData().glInternalFormat, GL_RGBA8);
    // The pass that connects only allocates the texture; its pixels stay zero until a later pass.
    EXPECT_EQ(readBack(receiver.texture), std::vector<unsigned char>(64 * 48 * 4, 0))
        << "no frame in the connecting call";

    // The texture id is kept to show that all later frames reuse the same texture.
    const GLuint id = receiver.texture.getTextureData().textureID;
    std::vector<std::uint32_t> frames;
    ASSERT_TRUE(waitUntil([&] {
        EXPECT_TRUE(receivesPattern(receiver, 64, 48));
        const std::uint32_t frame = spout::testPatternFrame(readBack(receiver.texture).data());
        if (frames.empty() || frames.back() != frame) frames.push_back(frame);
        // A frame number is recorded only when it differs from the last one, so three entries mean
        // at least two changes of frame.
        return frames.size() >= 3;
    })) << "frames keep arriving";
    EXPECT_EQ(receiver.texture.getTextureData().textureID, id);
    // One line for the whole test shows that frames after the connection print nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), connectLine(name, 64, 48));
    EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutLibReceiver, SenderThatGoesAndComesBackGivesOneLineWhenItGoesAndOneWhenItComes) {
    const std::string name = uniqueName("again");
    SpoutLib::Receiver receiver(name, GL_RGBA8);
    ::testing::internal::CaptureStdout();
    auto tool = startTool(name, "32x16");
    ASSERT_GT(updateUntilTrue(receiver), 0);
    // Once connected, a following pass also succeeds.
    ASSERT_TRUE(receiver.update(false));

    // The daemon tells of the node's end soon after: passes until one notices.
    tool->stop(SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !receiver.update(false); }));
    EXPECT_FALSE(receiver.connected);
    EXPECT_FALSE(receiver.texture.isAllocated());
    // Repeated passes without a sender neither reallocate the texture nor print another lost line,
    // as the stdout check below confirms.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(receiver.update(false));
        EXPECT_FALSE(receiver.texture.isAllocated());
    }

    // A crash (no clean stop) is noticed as well, before the sender comes back.
    tool = startTool(name, "40x20");
    // The restarted tool uses a new size, and the receiver takes it on reconnecting.
    ASSERT_GT(updateUntilTrue(receiver), 0);
    EXPECT_EQ(receiver.width, 40u);
    EXPECT_TRUE(receivesPattern(receiver, 40, 20));
    tool->stop(SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return !receiver.update(false); }));
    EXPECT_FALSE(receiver.texture.isAllocated());

    tool = startTool(name, "40x20");
    ASSERT_GT(updateUntilTrue(receiver), 0);
    // Each disconnection and each reconnection prints exactly one line, and a kill prints the same
    // lost line as a clean stop.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), connectLine(name, 32, 16) + lostLine(name) +
                                                            connectLine(name, 40, 20) + lostLine(name) +
                                                            connectLine(name, 40, 20));
}

TEST_F(SpoutLibReceiver, SizeChangeIsTakenOneCallLate) {
    const std::string name = uniqueName("resize");
    SpoutLib::Receiver receiver(name, GL_RGBA8);
    ::testing::internal::CaptureStdout();
    auto tool = startTool(name, "32x16", "20x40");
    ASSERT_GT(updateUntilTrue(receiver), 0);
    ASSERT_TRUE(receivesPattern(receiver, 32, 16));
    const GLuint oldId = receiver.texture.getTextureData().textureID;

    // The signal makes the tool switch to its alternate size.
    tool->signal(SIGUSR1);
    // Passes at the old size until the one that reports the new size; that pass still wrote
    // (or left) the old texture, then replaced it with a new one of the new size.
    ASSERT_TRUE(waitUntil([&] {
        EXPECT_TRUE(receiver.update(false));
        // Until the size change is seen, the old texture keeps both its id and a whole pattern at
        // the old size.
        if (receiver.width == 32) {
            EXPECT_EQ(receiver.texture.getTextureData().textureID, oldId);
            EXPECT_TRUE(holdsPattern(receiver.texture, 32, 16));
        }
        return receiver.width == 20;
    }));
    EXPECT_EQ(receiver.height, 40u);
    EXPECT_NE(receiver.texture.getTextureData().textureID, oldId);
    EXPECT_EQ(receiver.texture.getWidth(), 20.0f);
    EXPECT_EQ(receiver.texture.getHeight(), 40.0f);
    const GLuint newId = receiver.texture.getTextureData().textureID;
    // The pass that took the new size leaves the new texture empty; later passes fill it.
    EXPECT_TRUE(receivesPattern(receiver, 20, 40)) << "the next passes fill the new texture";
    EXPECT_EQ(receiver.texture.getTextureData().textureID, newId);
    // Only one connect line is printed, so resizing does not go through a disconnect and
    // reconnect.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), connectLine(name, 32, 16))
        << "a size change is no new connection";
    EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutLibReceiver, LongNameIsCutTo255BytesAndStillConnects) {
    // The name is far longer than 255 bytes, so the cut always drops part of it.
    const std::string full = uniqueName("long") + std::string(300, 'x');
    const std::string cut = full.substr(0, 255);
    SpoutLib::Receiver receiver(full, GL_RGBA8);
    EXPECT_EQ(receiver.getName(), cut);
    // The stored name buffer keeps a terminating zero after the 255 bytes.
    EXPECT_EQ(receiver.senderName[255], '\0');
    ::testing::internal::CaptureStdout();
    // The tool gets the full name, yet the receiver connects and prints the cut name.
    auto tool = startTool(full, "8x8");
    ASSERT_GT(updateUntilTrue(receiver), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), connectLine(cut, 8, 8));
    EXPECT_EQ(receiver.getName(), cut);
}

TEST_F(SpoutLibReceiver, SaysWhetherAPassBroughtANewFrameAndWritesNoFrameTwice) {
    const std::string name = uniqueName("fresh");
    constexpr unsigned int w = 6, h = 4;
    // An in-process sender is used so the test decides exactly when a new frame is published.
    SpoutSender sender;
    ASSERT_TRUE(sender.CreateSender(name.c_str(), w, h));
    std::vector<unsigned char> frame(std::size_t(w) * h * 4);
    spout::fillTestPattern(frame.data(), w, h, 3);
    ASSERT_TRUE(sender.SendImage(frame.data(), w, h));

    SpoutLib::Receiver receiver(name, GL_RGBA8);
    ::testing::internal::CaptureStdout();
    const int calls = updateUntilTrue(receiver);
    ::testing::internal::GetCapturedStdout();
    ASSERT_GT(calls, 0);
    EXPECT_FALSE(receiver.isFrameNew()) << "the connecting pass writes no frame";
    const auto newFrame = [&] {
        // The helper polls until a pass both succeeds and reports a new frame.
        return waitUntil([&] { return receiver.update(false) && receiver.isFrameNew(); });
    };
    ASSERT_TRUE(newFrame());
    EXPECT_EQ(readBack(receiver.texture), frame);

    const ofTextureData& data = receiver.texture.getTextureData();
    // The texture is overwritten directly through GL with 0x33 bytes, so any later rewrite by the
    // receiver would show in the read-back.
    const std::vector<unsigned char> marker(frame.size(), 0x33);
    glBindTexture(data.textureTarget, data.textureID);
    glTexSubImage2D(data.textureTarget, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, marker.data());
    glBindTexture(data.textureTarget, 0);
    // The still sender repeats its frame a few times a second; the repeats write nothing.
    for (const std::uint64_t until = spout::monotonicNs() + 300ull * 1000 * 1000;
         spout::monotonicNs() < until;) {
        // For 300 ms, every pass must still succeed and report no new frame.
        ASSERT_TRUE(receiver.update(false)) << "no new frame is still a received pass";
        ASSERT_FALSE(receiver.isFrameNew());
    }
    EXPECT_EQ(readBack(receiver.texture), marker) << "the frame already there is not written again";

    // Frame number 4 differs from the earlier frame 3, so the receiver must see it as new.
    spout::fillTestPattern(frame.data(), w, h, 4);
    ASSERT_TRUE(sender.SendImage(frame.data(), w, h));
    ASSERT_TRUE(newFrame());
    EXPECT_EQ(readBack(receiver.texture), frame);

    sender.ReleaseSender();
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(waitUntil([&] { return !receiver.update(false); }));
    ::testing::internal::GetCapturedStdout();
    // After the sender is gone, the frame-new flag is cleared.
    EXPECT_FALSE(receiver.isFrameNew());
    EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutLibReceiver, PrintsTheNameEscapedAndCutsItOnACharacterBoundary) {
    // The cut keeps the name valid UTF-8, so that S writes what L reads back.
    const std::string wide = std::string(254, 'w') + "\xC3\xA9";
    EXPECT_EQ(SpoutLib::Receiver(wide, GL_RGBA8).getName(), std::string(254, 'w'));

    // An escape sequence and a bell character follow the readable part of the name.
    const std::string name = uniqueName("esc") + "\x1B[2J\x07";
    SpoutSender sender;
    ASSERT_TRUE(sender.CreateSender(name.c_str(), 4, 4));
    std::vector<unsigned char> frame(4 * 4 * 4, 200);
    ASSERT_TRUE(sender.SendImage(frame.data(), 4, 4));
    SpoutLib::Receiver receiver(name, GL_RGBA8);
    ::testing::internal::CaptureStdout();
    EXPECT_GT(updateUntilTrue(receiver), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              connectLine(uniqueName("esc") + "\\x1B[2J\\x07", 4, 4));
    EXPECT_EQ(receiver.getName(), name) << "only the printing is escaped";
}
