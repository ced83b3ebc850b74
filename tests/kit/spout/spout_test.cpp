// The texture-sharing layer without GL, against a private PipeWire daemon: names, the sender
// and the receiver's connecting, listing and lost states (sizes only, textures are the GL
// test's). Also run under the sanitizers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SpoutReceiver.h"
#include "SpoutSender.h"
#include "SpoutTestPattern.h"
#include "SpoutUtils.h"
#include "qzPipeWireDaemon.h"

using namespace spout;
using qztest::waitUntil;

// ---- names ----

TEST(SpoutName, CutsNamesAt255BytesOnACharacterBoundary) {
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
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name.size());
        EXPECT_EQ(cutName(c.name), c.name.substr(0, c.kept));
    }
}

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

// ---- sender and receiver ----

namespace {

class SpoutPipeWire : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qztest::processDaemon().ready()) << "no private pipewire"; }

    // Calls CreateReceiver once a pass until it connects.
    static bool connect(SpoutReceiver& receiver, char* name, unsigned int& w, unsigned int& h) {
        return waitUntil([&] { return receiver.CreateReceiver(name, w, h); });
    }
};

std::vector<unsigned char> pattern(unsigned int w, unsigned int h, std::uint32_t frame) {
    std::vector<unsigned char> pixels(std::size_t(w) * h * 4);
    fillTestPattern(pixels.data(), w, h, frame);
    return pixels;
}

} // namespace

TEST_F(SpoutPipeWire, SenderRefusesBadArgumentsAndIsListedUntilReleased) {
    SpoutSender sender;
    EXPECT_FALSE(sender.CreateSender("", 4, 4));
    EXPECT_FALSE(sender.CreateSender(nullptr, 4, 4));
    EXPECT_FALSE(sender.CreateSender("zero", 0, 4));
    EXPECT_FALSE(sender.CreateSender("huge", kMaxDimension + 1, 4));
    EXPECT_FALSE(sender.IsInitialized());
    const std::string longName = std::string(300, 'l');
    ASSERT_TRUE(sender.CreateSender(longName.c_str(), 8, 8));
    EXPECT_EQ(sender.GetName(), std::string(255, 'l'));
    EXPECT_FALSE(sender.SendImage(nullptr, 8, 8));
    EXPECT_EQ(sender.GetFrame(), 0u);

    SpoutReceiver receiver;
    const auto listed = [&] {
        for (const SenderInfo& s : receiver.GetSenderList())
            if (s.name == std::string(255, 'l') && s.mediaClass == "Video/Source") return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(listed));
    sender.ReleaseSender();
    sender.ReleaseSender();
    EXPECT_TRUE(waitUntil([&] { return !listed(); }));
}

TEST_F(SpoutPipeWire, ConnectsAtTheSendersSizeFollowsANewSizeAndNoticesTheLoss) {
    SpoutSender sender;
    ASSERT_TRUE(sender.CreateSender("sized", 8, 4));
    ASSERT_TRUE(sender.SendImage(pattern(8, 4, 1).data(), 8, 4));
    SpoutReceiver receiver;
    char name[256] = "sized";
    unsigned int w = 0, h = 0;
    ASSERT_TRUE(connect(receiver, name, w, h));
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 4u);
    EXPECT_TRUE(receiver.IsConnected());
    EXPECT_NE(receiver.GetNodeId(), 0u);

    ASSERT_TRUE(sender.SendImage(pattern(16, 2, 2).data(), 16, 2));
    ASSERT_TRUE(waitUntil([&] { return receiver.ReceiveTexture(name, w, h) && w == 16 && h == 2; }));

    sender.ReleaseSender();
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
        SpoutReceiver receiver;
        char name[256] = "";
        unsigned int w = 0, h = 0;
        ASSERT_TRUE(connect(receiver, name, w, h));
        EXPECT_STREQ(name, "newer");
        EXPECT_EQ(w, 12u);
        ::testing::internal::CaptureStdout();
        receiver.SelectSenderPanel(nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "Spout senders (2):\n  'older' (Video/Source)\n  'newer' (Video/Source)\n");
    }
    ASSERT_TRUE(twin.CreateSender("older", 10, 2));
    SpoutReceiver receiver;
    char name[256] = "older";
    unsigned int w = 0, h = 0;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(connect(receiver, name, w, h));
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(w, 10u) << "the newer of the two";
    EXPECT_EQ(said, "[notice] SpoutReceiver: 2 senders are named 'older': taking the newest\n");
}
