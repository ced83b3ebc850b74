// The shared-memory frame protocol without GL: names, header checks, sender and reader in
// one process and across processes (the sender tool as a child).

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "SenderProcess.h"
#include "SpoutConnection.h"
#include "SpoutSegment.h"
#include "SpoutSender.h"
#include "SpoutTestPattern.h"

using namespace spout;
using spouttest::SenderProcess;
using spouttest::uniqueSpace;
using spouttest::openNewest;
using spouttest::waitUntil;

namespace {

// For senders that publish nothing while a test looks at them: staleness out of reach of a
// slow machine.
constexpr unsigned int kNeverStaleMs = 3600u * 1000u;

bool segmentExists(const std::string& segment) {
  struct stat st {};
  return stat(segmentPath(segment).c_str(), &st) == 0;
}

// Checks a frame against the test pattern of the frame number its first pixel carries.
::testing::AssertionResult isPatternFrame(const unsigned char* pixels, unsigned int w, unsigned int h) {
  std::vector<unsigned char> expected(std::size_t(w) * h * 4);
  fillTestPattern(expected.data(), w, h, testPatternFrame(pixels));
  if (std::memcmp(expected.data(), pixels, expected.size()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "frame " << testPatternFrame(pixels) << " differs from its pattern";
}

}  // namespace

// ---- segment names ----

TEST(SpoutSegmentName, MapsEveryNameToOneSafeFileName) {
  const std::string longA = std::string(300, 'a');
  const std::string longB = std::string(254, 'a') + "b" + std::string(45, 'z');
  const std::vector<std::string> names = {
      "abc", "a/b", "/", "..", "../../etc/passwd", ".hidden", "a b", "a%2Fb", "a.b", "\xff\xfe",
      std::string(255, '/'), longA, longB, std::string(200, 'x') + "1", std::string(200, 'x') + "2"};
  std::set<std::string> seen;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string segment = segmentName("main", name);
    ASSERT_EQ(segment[0], '/');
    EXPECT_EQ(segment.find('/', 1), std::string::npos);
    EXPECT_LE(segment.size() - 1, std::size_t(NAME_MAX));
    EXPECT_EQ(segment.rfind("/qzspout.main.", 0), 0u);
    // The sender name part never holds a '.', so "." and ".." can never come out.
    EXPECT_EQ(segment.find('.', std::strlen("/qzspout.main.")), std::string::npos);
    EXPECT_TRUE(seen.insert(segment).second) << "two names share " << segment;
  }
  EXPECT_EQ(segmentName("main", "abc"), "/qzspout.main.abc");
  EXPECT_EQ(segmentName("main", "a/b"), "/qzspout.main.a%2Fb");
  // Spaces are escaped too, so one space cannot reach into another.
  EXPECT_NE(segmentName("a.b", "c"), segmentName("a", "b.c"));
  EXPECT_EQ(segmentName("x/y", "c"), "/qzspout.x%2Fy.c");
}

TEST(SpoutSegmentName, CutsNamesAt255BytesOnACharacterBoundary) {
  const std::string exact(255, 'n');
  struct CutCase {
    std::string name;
    std::size_t kept;
  };
  const std::vector<CutCase> cases = {
      {"", 0},
      {exact, 255},
      {exact + "tail", 255},
      {std::string(254, 'a') + "\xC3\xA9", 254},              // a 2-byte character across the cut
      {std::string(253, 'a') + "\xE2\x82\xAC", 253},          // 3 bytes
      {std::string(252, 'a') + "\xF0\x9F\x8E\xA5", 252},      // 4 bytes
      {std::string(255, 'a') + "\xC3\xA9", 255},              // starts just past the cut
      {std::string(253, 'a') + "\xC3\xA9\xC3\xA9", 255},       // ends at the cut
      {std::string(300, '\x80'), 252},                        // no characters at all: bounded back-off
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name.size());
    EXPECT_EQ(cutName(c.name), c.name.substr(0, c.kept));
  }
  EXPECT_EQ(segmentName("main", exact + "tail"), segmentName("main", exact));
}

TEST(SpoutSegmentName, AShortenedNameHoldsOnlyWholeEscapes) {
  const std::string prefix = "/qzspout.main.";
  const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  // Names of every length, each escape starting at every offset from the cut: a plain head of
  // 0, 1 or 2 bytes, then bytes that are escaped.
  for (std::size_t head = 0; head < 3; ++head) {
    for (std::size_t length = head; length <= kMaxNameBytes + 1; ++length) {
      const std::string name = std::string(head, 'a') + std::string(length - head, '.');
      SCOPED_TRACE(std::to_string(head) + " plain of " + std::to_string(length));
      const std::string part = segmentName("main", name).substr(prefix.size());
      const std::size_t tilde = part.find('~');
      const std::string kept = part.substr(0, tilde);
      std::string decoded;
      for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] != '%') {
          decoded += kept[i];
          continue;
        }
        ASSERT_TRUE(i + 2 < kept.size() && isHex(kept[i + 1]) && isHex(kept[i + 2]))
            << "escape cut at " << i << ": " << part;
        decoded += char(std::stoi(kept.substr(i + 1, 2), nullptr, 16));
        i += 2;
      }
      EXPECT_EQ(name.compare(0, decoded.size(), decoded), 0) << "the kept part is the name's head";
      if (tilde == std::string::npos) EXPECT_EQ(decoded, name);
      else EXPECT_EQ(part.size() - tilde, 17u) << "'~' and the hash close a shortened name";
    }
  }
}

TEST(SpoutSegmentName, PrintsControlBytesEscaped) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain name", "plain name"},
      {"red\x1B[31m", "red\\x1B[31m"},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {"tab\tline\n", "tab\\x09line\\x0A"},
      {"del\x7F", "del\\x7F"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 stays
      {"c1 \xC2\x9B", "c1 \\xC2\\x9B"},                          // a C1 control, encoded
      {"raw \x9B", "raw \\x9B"},                                  // not UTF-8
      {"cut \xE2\x82", "cut \\xE2\\x82"},                         // a character cut short
      {"long \xC0\xAF", "long \\xC0\\xAF"},                       // overlong '/'
  };
  for (const auto& c : cases) EXPECT_EQ(printableName(c.first), c.second);
}

// ---- header checks ----

namespace {

SegmentHeader validHeader(std::uint32_t w, std::uint32_t h) {
  SegmentHeader header = makeSegmentHeader(w, h);
  header.magic = kMagic;
  std::strcpy(header.name, "ok");
  return header;
}

struct HeaderCase {
  const char* what;
  std::function<void(SegmentHeader&, std::uint64_t&)> change;
  SegmentFault expected;
};

}  // namespace

TEST(SpoutSegmentHeader, RefusesEveryLyingField) {
  const std::vector<HeaderCase> cases = {
      {"valid at exactly its span", [](SegmentHeader&, std::uint64_t&) {}, SegmentFault::None},
      {"largest size", [](SegmentHeader& h, std::uint64_t& n) { h = validHeader(16384, 16384); n = segmentSpan(h); },
       SegmentFault::None},
      {"shorter than a header", [](SegmentHeader&, std::uint64_t& n) { n = sizeof(SegmentHeader) - 1; },
       SegmentFault::TooSmall},
      {"wrong magic", [](SegmentHeader& h, std::uint64_t&) { h.magic ^= 1; }, SegmentFault::Magic},
      {"unpublished magic", [](SegmentHeader& h, std::uint64_t&) { h.magic = 0; }, SegmentFault::Magic},
      {"other version", [](SegmentHeader& h, std::uint64_t&) { h.version = 2; }, SegmentFault::Version},
      {"other header size", [](SegmentHeader& h, std::uint64_t&) { h.headerSize += 8; }, SegmentFault::Version},
      {"other format", [](SegmentHeader& h, std::uint64_t&) { h.format = 2; }, SegmentFault::Format},
      {"zero width", [](SegmentHeader& h, std::uint64_t&) { h.width = 0; }, SegmentFault::Size},
      {"zero height", [](SegmentHeader& h, std::uint64_t&) { h.height = 0; }, SegmentFault::Size},
      {"width too large", [](SegmentHeader& h, std::uint64_t&) { h.width = 16385; }, SegmentFault::Size},
      {"height too large", [](SegmentHeader& h, std::uint64_t&) { h.height = 0xffffffffu; }, SegmentFault::Size},
      {"lying height", [](SegmentHeader& h, std::uint64_t&) { h.height *= 2; }, SegmentFault::Layout},
      {"no slots", [](SegmentHeader& h, std::uint64_t&) { h.slotCount = 0; }, SegmentFault::Layout},
      {"more slots", [](SegmentHeader& h, std::uint64_t&) { h.slotCount = 1000000; }, SegmentFault::Layout},
      {"slots over the header", [](SegmentHeader& h, std::uint64_t&) { h.slotOffset = 64; }, SegmentFault::Layout},
      {"unaligned slots", [](SegmentHeader& h, std::uint64_t&) { h.slotOffset += 4; }, SegmentFault::Layout},
      {"offset past the end", [](SegmentHeader& h, std::uint64_t& n) { h.slotOffset = n + 64; },
       SegmentFault::Layout},
      {"offset that wraps", [](SegmentHeader& h, std::uint64_t&) { h.slotOffset = ~std::uint64_t(63); },
       SegmentFault::Layout},
      {"stride that wraps", [](SegmentHeader& h, std::uint64_t&) { h.slotStride = std::uint64_t(1) << 63; },
       SegmentFault::Layout},
      {"stride shorter than a frame", [](SegmentHeader& h, std::uint64_t&) { h.slotStride = frameBytes(h.width, h.height) - 4; },
       SegmentFault::Layout},
      {"segment one byte short", [](SegmentHeader&, std::uint64_t& n) { n -= 1; }, SegmentFault::Layout},
      {"name without terminator", [](SegmentHeader& h, std::uint64_t&) { std::memset(h.name, 'x', sizeof h.name); },
       SegmentFault::Name},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    SegmentHeader header = validHeader(64, 48);
    std::uint64_t bytes = segmentSpan(header);
    c.change(header, bytes);
    EXPECT_EQ(checkSegmentHeader(header, bytes), c.expected) << describe(checkSegmentHeader(header, bytes));
  }
}

// ---- hostile segments on the reading end ----

namespace {

// Writes a segment by hand under the name `sender` would map to.
void plantSegment(const std::string& space, const std::string& sender, const SegmentHeader& header,
                  std::uint64_t bytes, mode_t mode = 0600) {
  const std::string segment = segmentName(space, sender);
  shm_unlink(segment.c_str());
  int fd = shm_open(segment.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchmod(fd, mode), 0);
  ASSERT_EQ(ftruncate(fd, off_t(bytes)), 0);
  if (bytes >= sizeof header) {
    ASSERT_EQ(pwrite(fd, &header, sizeof header, 0), ssize_t(sizeof header));
  }
  close(fd);
}

struct PlantedCase {
  const char* what;
  std::function<void(SegmentHeader&, std::uint64_t&, mode_t&)> change;
  SegmentFault expected;
};

}  // namespace

TEST(SpoutConnection, RefusesHostileSegmentsWithoutReadingThem) {
  const std::string space = uniqueSpace("hostile");
  const std::vector<PlantedCase> cases = {
      {"wrong magic", [](SegmentHeader& h, std::uint64_t&, mode_t&) { h.magic = 0x1234; }, SegmentFault::Magic},
      {"lying width", [](SegmentHeader& h, std::uint64_t&, mode_t&) { h.width = 4096; }, SegmentFault::Layout},
      {"lying offset", [](SegmentHeader& h, std::uint64_t&, mode_t&) { h.slotOffset = 1ull << 40; },
       SegmentFault::Layout},
      {"cut short", [](SegmentHeader&, std::uint64_t& n, mode_t&) { n = kHeaderBytes; }, SegmentFault::Layout},
      {"only a few bytes", [](SegmentHeader&, std::uint64_t& n, mode_t&) { n = 16; }, SegmentFault::TooSmall},
      {"another name inside", [](SegmentHeader& h, std::uint64_t&, mode_t&) { std::strcpy(h.name, "other"); },
       SegmentFault::Name},
      {"writable by others", [](SegmentHeader&, std::uint64_t&, mode_t& m) { m = 0666; }, SegmentFault::Owner},
  };
  for (const PlantedCase& c : cases) {
    SCOPED_TRACE(c.what);
    SegmentHeader header = validHeader(64, 48);
    std::strcpy(header.name, "planted");
    header.senderPid = getpid();
    header.aliveNs = monotonicNs();
    std::uint64_t bytes = segmentSpan(header);
    mode_t mode = 0600;
    c.change(header, bytes, mode);
    plantSegment(space, "planted", header, bytes, mode);
    Connection connection(space);
    EXPECT_FALSE(connection.open("planted"));
    EXPECT_EQ(connection.lastOpenFault(), OpenFault::Refused);
    EXPECT_EQ(connection.lastFault(), c.expected);
    EXPECT_TRUE(listSenders(space).empty());
  }

  // Not a plain file: a FIFO would block an open for reading, a link could point anywhere.
  SpoutSender real(space);
  ASSERT_TRUE(real.CreateSender("real", 8, 8));
  const std::string fifo = segmentPath(segmentName(space, "fifo"));
  const std::string link = segmentPath(segmentName(space, "link"));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(segmentPath(real.GetSegmentName()).c_str(), link.c_str()), 0);
  Connection connection(space);
  EXPECT_FALSE(connection.open("fifo"));
  EXPECT_EQ(connection.lastFault(), SegmentFault::Owner);
  EXPECT_FALSE(connection.open("link"));
  ASSERT_EQ(listSenders(space, kNeverStaleMs).size(), 1u);
  EXPECT_EQ(listSenders(space, kNeverStaleMs)[0].name, "real");
  unlink(fifo.c_str());
  unlink(link.c_str());
  shm_unlink(segmentName(space, "planted").c_str());
}

TEST(SpoutConnection, SurvivesASegmentChangedAfterConnecting) {
  const std::string space = uniqueSpace("changed");
  SpoutSender sender(space);
  ASSERT_TRUE(sender.CreateSender("victim", 32, 16));
  Connection connection(space);
  ASSERT_TRUE(connection.open("victim"));

  int fd = shm_open(sender.GetSegmentName().c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  // A lying size written later is never used: the geometry is the one checked at open.
  SegmentHeader* shared = static_cast<SegmentHeader*>(mmap(nullptr, kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  ASSERT_NE(shared, MAP_FAILED);
  shared->width = 16384;
  shared->height = 16384;
  shared->latestFrame = ~std::uint64_t(0);
  ASSERT_TRUE(connection.refresh());
  unsigned int seenW = 0, seenH = 0;
  EXPECT_TRUE(connection.read([&](const unsigned char*, unsigned int w, unsigned int h) { seenW = w, seenH = h; }));
  EXPECT_EQ(seenW, 32u);
  EXPECT_EQ(seenH, 16u);
  munmap(shared, kHeaderBytes);

  // A segment cut shorter than the mapping is noticed before a read could fault.
  ASSERT_EQ(ftruncate(fd, off_t(kHeaderBytes)), 0);
  close(fd);
  EXPECT_FALSE(connection.refresh());
  EXPECT_FALSE(connection.read([](const unsigned char*, unsigned int, unsigned int) {}));
}

TEST(SpoutConnection, SegmentCutDuringTheCopyCannotFaultTheReader) {
  // The segment's owner cuts the file in the middle of a frame copy (a copy from a mapping
  // would take SIGBUS there); some cuts are undone before the copy goes on. The reader
  // lives through all of them.
  struct CutCase {
    const char* what;
    off_t cutTo;
    bool restore;
  };
  for (const CutCase c : {CutCase{"cut to nothing", 0, false}, CutCase{"cut to the header", off_t(kHeaderBytes), false},
                          CutCase{"cut and restored", 0, true}, CutCase{"slots cut and restored", off_t(kHeaderBytes), true}}) {
    SCOPED_TRACE(c.what);
    const std::string space = uniqueSpace("cut");
    SpoutSender sender(space);
    ASSERT_TRUE(sender.CreateSender("cut", 256, 256));
    std::vector<unsigned char> frame(256 * 256 * 4);
    fillTestPattern(frame.data(), 256, 256, 1);
    ASSERT_TRUE(sender.SendImage(frame.data(), 256, 256));
    Connection connection(space);
    ASSERT_TRUE(connection.open("cut"));
    int fd = shm_open(sender.GetSegmentName().c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    connection.setMidCopyHook([&] {
      ASSERT_EQ(ftruncate(fd, c.cutTo), 0);
      if (c.restore) {
        ASSERT_EQ(ftruncate(fd, st.st_size), 0);
      }
    });
    bool used = false;
    const bool read = connection.read([&](const unsigned char*, unsigned int, unsigned int) { used = true; });
    EXPECT_EQ(read, used);
    // A cut that stays is a gone sender; one undone leaves zeroed memory, which is harmless.
    if (!c.restore) {
      EXPECT_FALSE(used) << "a frame cut under the copy is never handed out";
      EXPECT_FALSE(connection.isOpen()) << "a cut segment's sender is gone";
      EXPECT_FALSE(connection.refresh());
    }
    // Give the file its size back, or the sender's own release would fault on its mapping.
    ASSERT_EQ(ftruncate(fd, st.st_size), 0);
    close(fd);
  }
}

// ---- one process ----

TEST(SpoutSender, RefusesBadArgumentsAndTakenNames) {
  const std::string space = uniqueSpace("args");
  SpoutSender sender(space);
  EXPECT_FALSE(sender.CreateSender("", 8, 8));
  EXPECT_FALSE(sender.CreateSender(nullptr, 8, 8));
  EXPECT_FALSE(sender.CreateSender("s", 0, 8));
  EXPECT_FALSE(sender.CreateSender("s", 8, 16385));
  EXPECT_FALSE(sender.IsInitialized());
  ASSERT_TRUE(sender.CreateSender("s", 8, 8));
  EXPECT_FALSE(sender.SendImage(nullptr, 8, 8));
  EXPECT_FALSE(sender.UpdateSender(16385, 8));
  EXPECT_EQ(sender.GetWidth(), 8u);

  SpoutSender rival(space);
  EXPECT_FALSE(rival.CreateSender("s", 8, 8)) << "a live sender's name is taken";
  sender.ReleaseSender();
  EXPECT_FALSE(segmentExists(segmentName(space, "s")));
  EXPECT_TRUE(rival.CreateSender("s", 8, 8));
}

TEST(SpoutSender, SegmentIsPrivateToTheUser) {
  const std::string space = uniqueSpace("mode");
  const mode_t old = umask(0);  // even a permissive umask must not widen the mode
  SpoutSender sender(space);
  ASSERT_TRUE(sender.CreateSender("private", 8, 8));
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(segmentPath(sender.GetSegmentName()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST(SpoutSender, LongNamesAreCutTo255Bytes) {
  const std::string space = uniqueSpace("long");
  const std::string longName = std::string(255, 'L') + "beyond";
  SpoutSender sender(space);
  ASSERT_TRUE(sender.CreateSender(longName.c_str(), 8, 8));
  EXPECT_EQ(sender.GetName(), std::string(255, 'L'));
  Connection connection(space);
  connection.setStaleAfterMs(kNeverStaleMs);
  ASSERT_TRUE(connection.open(longName));
  EXPECT_EQ(connection.name(), std::string(255, 'L'));
  ASSERT_EQ(listSenders(space, kNeverStaleMs).size(), 1u);
  EXPECT_EQ(listSenders(space, kNeverStaleMs)[0].name, std::string(255, 'L'));
}

TEST(SpoutConnection, ReadsFramesAndFollowsASizeChange) {
  const std::string space = uniqueSpace("frames");
  SpoutSender sender(space);
  Connection connection(space);
  EXPECT_FALSE(connection.open("cam"));
  EXPECT_EQ(connection.lastOpenFault(), OpenFault::NoSender);
  ASSERT_TRUE(sender.CreateSender("cam", 4, 2));
  ASSERT_TRUE(connection.open("cam"));
  EXPECT_EQ(connection.width(), 4u);
  EXPECT_EQ(connection.height(), 2u);

  std::vector<unsigned char> got;
  std::uint64_t number = 0;
  auto copy = [&](const unsigned char* p, unsigned int w, unsigned int h) { got.assign(p, p + std::size_t(w) * h * 4); };
  EXPECT_EQ(connection.latestFrame(), 0u);
  EXPECT_FALSE(connection.read(copy, &number)) << "no frame before the first publish";
  EXPECT_TRUE(connection.isOpen()) << "which is no lost sender";

  std::vector<unsigned char> frame(32);
  for (int i = 0; i < 5; ++i) {
    fillTestPattern(frame.data(), 4, 2, 100 + i);
    ASSERT_TRUE(sender.SendImage(frame.data(), 4, 2));
    ASSERT_TRUE(connection.refresh());
    ASSERT_TRUE(connection.read(copy, &number));
    EXPECT_EQ(got, frame);
    EXPECT_EQ(number, std::uint64_t(1 + i));
  }

  // A new size moves the sender to a new segment; the reader follows under the same name.
  std::vector<unsigned char> larger(6 * 3 * 4);
  fillTestPattern(larger.data(), 6, 3, 7);
  const std::string segment = sender.GetSegmentName();
  ASSERT_TRUE(sender.SendImage(larger.data(), 6, 3));
  EXPECT_EQ(sender.GetSegmentName(), segment);
  ASSERT_TRUE(connection.refresh());
  EXPECT_EQ(connection.width(), 6u);
  EXPECT_EQ(connection.height(), 3u);
  ASSERT_TRUE(connection.read(copy, &number));
  EXPECT_EQ(got, larger) << "the first frame of the new size";
  EXPECT_EQ(number, 6u);

  // A size change without pixels leaves the new segment without a frame until the next one.
  ASSERT_TRUE(sender.UpdateSender(2, 2));
  ASSERT_TRUE(connection.refresh());
  EXPECT_EQ(connection.width(), 2u);
  EXPECT_FALSE(connection.read(copy));
  EXPECT_TRUE(connection.isOpen());
  fillTestPattern(frame.data(), 2, 2, 9);
  ASSERT_TRUE(sender.SendImage(frame.data(), 2, 2));
  ASSERT_TRUE(connection.read(copy, &number));
  EXPECT_EQ(got, std::vector<unsigned char>(frame.begin(), frame.begin() + 16));
  EXPECT_EQ(number, 7u);
}

TEST(SpoutConnection, NoticesEveryWayASenderGoes) {
  // Liveness is judged on the connection's clock: held at `late`, 150 ms after the sender's
  // last stamp, so no case depends on how fast this machine runs the test.
  std::uint64_t late = 0;
  struct GoneCase {
    const char* what;
    std::function<void(SpoutSender&)> act;
    bool live;
  };
  const std::vector<GoneCase> cases = {
      {"released", [](SpoutSender& s) { s.ReleaseSender(); }, false},
      {"segment unlinked", [](SpoutSender& s) { shm_unlink(s.GetSegmentName().c_str()); }, false},
      {"silent past the stale limit", [](SpoutSender&) {}, false},
      {"slow but kept alive",
       [&](SpoutSender& s) {
         ASSERT_TRUE(waitUntil([&] { return monotonicNs() > late; }));
         s.KeepAlive();
       },
       true},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string space = uniqueSpace("gone");
    SpoutSender sender(space);
    ASSERT_TRUE(sender.CreateSender("s", 8, 8));
    Connection connection(space);
    connection.setStaleAfterMs(100);
    ASSERT_TRUE(connection.open("s"));
    ASSERT_TRUE(connection.refresh());
    late = monotonicNs() + 150 * 1000000ull;
    connection.setClock([&] { return late; });
    c.act(sender);
    EXPECT_EQ(connection.refresh(), c.live);
    EXPECT_EQ(connection.isOpen(), c.live);
    EXPECT_EQ(connection.open("s"), c.live);
  }
}

TEST(SpoutConnection, ASignOfLifeAheadOfTheClockIsNone) {
  constexpr std::uint64_t ms = 1000000ull;
  const std::uint64_t now = 1000000 * ms;
  SegmentHeader header = validHeader(8, 8);
  header.senderPid = 1;  // a process that always exists
  const struct {
    const char* what;
    std::uint64_t alive;
    bool live;
  } cases[] = {
      {"stamped now", now, true},
      {"stamped at the stale limit", now - kDefaultStaleAfterMs * ms, true},
      {"stamped past the stale limit", now - kDefaultStaleAfterMs * ms - 1, false},
      {"a reader's clock a little behind", now + kAliveAheadMs * ms, true},
      {"ahead beyond the allowance", now + kAliveAheadMs * ms + 1, false},
      {"far in the future", ~std::uint64_t(0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    header.aliveNs = c.alive;
    EXPECT_EQ(senderLive(header, kDefaultStaleAfterMs, now), c.live);
  }
}

TEST(SpoutConnection, ASegmentLeftWithAStampInTheFutureLosesItsName) {
  // What a sender that lied about its pid and its last sign of life leaves when it exits.
  const std::string space = uniqueSpace("liar");
  SegmentHeader header = validHeader(8, 8);
  std::strcpy(header.name, "cam");
  header.senderPid = 1;
  header.aliveNs = monotonicNs() + 3600 * 1000000000ull;
  plantSegment(space, "cam", header, segmentSpan(header));

  Connection connection(space);
  EXPECT_FALSE(connection.open("cam"));
  EXPECT_EQ(connection.lastOpenFault(), OpenFault::Gone);
  EXPECT_TRUE(listSenders(space).empty());

  // An honest sender takes the name over, and a reader finds it.
  SpoutSender honest(space);
  ASSERT_TRUE(honest.CreateSender("cam", 4, 4));
  ASSERT_TRUE(connection.open("cam"));
  EXPECT_EQ(connection.width(), 4u);
}

TEST(SpoutConnection, NeverKeepsATornFrame) {
  const std::string space = uniqueSpace("torn");
  constexpr unsigned int kSide = 128;
  const std::size_t bytes = std::size_t(kSide) * kSide * 4;
  SpoutSender sender(space);
  ASSERT_TRUE(sender.CreateSender("busy", kSide, kSide));
  Connection connection(space);
  ASSERT_TRUE(connection.open("busy"));

  // Each frame is one byte value throughout, so a mix of two frames shows at once.
  struct Writer {
    std::atomic<bool> stop{false};
    std::thread thread;
    ~Writer() {
      stop = true;
      thread.join();
    }
  } writer;
  writer.thread = std::thread([&] {
    std::vector<unsigned char> frame(bytes);
    while (!writer.stop) {
      std::memset(frame.data(), int((sender.GetFrame() + 1) & 255), bytes);
      sender.SendImage(frame.data(), kSide, kSide);
      // A real sender paces its frames; an unpaced one can lap a descheduled reader on every retry.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  // Copy half, let the writer come round to this slot again, copy the rest: a torn copy,
  // on the first try of every read.
  int copies = 0;
  bool firstTry = true;
  connection.setMidCopyHook([&] {
    ++copies;
    if (!firstTry) return;
    firstTry = false;
    const std::uint64_t start = connection.latestFrame();
    waitUntil([&] { return connection.latestFrame() >= start + kSlotCount + 1; });
  });
  std::vector<unsigned char> copy(bytes);
  for (int read = 0; read < 100; ++read) {
    firstTry = true;
    std::uint64_t number = 0;
    bool ok = false;
    // A read may find the slot busy on every try and skip the frame; the next one gets one.
    ASSERT_TRUE(waitUntil([&] {
      ok = connection.read([&](const unsigned char* p, unsigned int, unsigned int) { std::memcpy(copy.data(), p, bytes); },
                           &number);
      return ok;
    }));
    ASSERT_EQ(copy[0], number & 255);
    ASSERT_EQ(std::memcmp(copy.data(), copy.data() + 1, bytes - 1), 0) << "torn frame kept at read " << read;
  }
  EXPECT_GE(copies, 200) << "every read had to throw its torn first copy away";
}

TEST(SpoutConnection, EmptyNameTakesTheNewestLiveSender) {
  const std::string space = uniqueSpace("newest");
  SpoutSender first(space), second(space);
  // Each answer comes from a fresh connection, after a whole pass over the segment folder.
  const auto newest = [&] {
    Connection connection(space);
    connection.setStaleAfterMs(kNeverStaleMs);
    return openNewest(connection, [&] { return connection.open(""); }) ? connection.name() : std::string();
  };
  EXPECT_EQ(newest(), "");
  ASSERT_TRUE(first.CreateSender("first", 8, 8));
  ASSERT_TRUE(second.CreateSender("second", 16, 4));
  const std::vector<SenderInfo> senders = listSenders(space, kNeverStaleMs);
  ASSERT_EQ(senders.size(), 2u);
  EXPECT_EQ(senders[0].name, "first");
  EXPECT_EQ(senders[1].name, "second");
  EXPECT_EQ(senders[1].width, 16u);
  EXPECT_EQ(newest(), "second");
  second.ReleaseSender();
  EXPECT_EQ(newest(), "first");
  EXPECT_TRUE(listSenders(uniqueSpace("empty")).empty());
}

TEST(SpoutConnection, LooksForTheNewestSenderRarelyAndBoundedAmongDecoys) {
  const std::string space = uniqueSpace("decoys");
  constexpr int kDecoys = 3000;
  // Empty files named like segments of the space, as a hostile user could leave them.
  std::vector<std::string> decoys;
  for (int i = 0; i < kDecoys; ++i) {
    decoys.push_back(segmentName(space, "decoy" + std::to_string(i)));
    int fd = shm_open(decoys.back().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  SpoutSender real(space);
  ASSERT_TRUE(real.CreateSender("real", 8, 8));

  // The connection's own clock, moved by hand; the sender never goes stale meanwhile.
  std::uint64_t now = monotonicNs();
  Connection connection(space);
  connection.setClock([&] { return now; });
  connection.setStaleAfterMs(3600u * 1000u);
  bool found = false;
  for (int look = 0; look < 1000 && !found; ++look) {
    const std::uint64_t looks = connection.lookStats().looks;
    found = connection.open("");
    ASSERT_EQ(connection.lookStats().looks, looks + 1);
    EXPECT_LE(connection.lookStats().lastEntries, kEntriesPerLook);
    if (found) break;
    // Within the interval no look is made, so nothing is read.
    now += (kLookIntervalMs - 1) * 1000000ull;
    const std::uint64_t entries = connection.lookStats().entries;
    EXPECT_FALSE(connection.open(""));
    EXPECT_EQ(connection.lookStats().looks, looks + 1);
    EXPECT_EQ(connection.lookStats().entries, entries);
    now += 1000000ull;
  }
  ASSERT_TRUE(found) << "the sender is found in the end";
  EXPECT_EQ(connection.name(), "real");
  EXPECT_GE(connection.lookStats().looks, std::uint64_t(kDecoys / kEntriesPerLook)) << "spread over several looks";
  for (const std::string& decoy : decoys) shm_unlink(decoy.c_str());
}

// ---- across processes, with the sender tool ----

TEST(SpoutTool, PublishesTheMovingPatternUntilStopped) {
  const std::string space = uniqueSpace("tool");
  SenderProcess tool({"--space", space, "--name", "pattern", "--size", "64x48", "--fps", "120"});
  ASSERT_TRUE(tool.running());
  Connection connection(space);
  ASSERT_TRUE(waitUntil([&] { return connection.open("pattern"); }));
  EXPECT_EQ(connection.width(), 64u);
  EXPECT_EQ(connection.height(), 48u);

  std::vector<unsigned char> got;
  auto copy = [&](const unsigned char* p, unsigned int w, unsigned int h) { got.assign(p, p + std::size_t(w) * h * 4); };
  std::set<std::uint32_t> frames;
  // The reader may come before the tool's first frame: then a read gets none, never a blank slot.
  ASSERT_TRUE(waitUntil([&] {
    EXPECT_TRUE(connection.refresh());
    if (!connection.read(copy)) return false;
    EXPECT_TRUE(isPatternFrame(got.data(), 64, 48));
    frames.insert(testPatternFrame(got.data()));
    return frames.size() >= 5;
  })) << "the pattern moves";

  // SIGTERM: a clean stop removes the segment, and the reader notices at once.
  const int status = tool.stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(segmentExists(segmentName(space, "pattern")));
  EXPECT_FALSE(connection.refresh());
}

TEST(SpoutTool, ChangesSizeOnSignalAndReplacesACrashedSender) {
  const std::string space = uniqueSpace("crash");
  auto start = [&] {
    return std::make_unique<SenderProcess>(std::vector<std::string>{
        "--space", space, "--name", "cam", "--size", "32x16", "--alt-size", "20x40", "--fps", "100"});
  };
  auto tool = start();
  Connection connection(space);
  ASSERT_TRUE(waitUntil([&] { return connection.open("cam"); }));

  tool->signal(SIGUSR1);
  ASSERT_TRUE(waitUntil([&] { return connection.refresh() && connection.width() == 20; }));
  EXPECT_EQ(connection.height(), 40u);
  std::vector<unsigned char> got;
  ASSERT_TRUE(connection.read([&](const unsigned char* p, unsigned int w, unsigned int h) {
    got.assign(p, p + std::size_t(w) * h * 4);
  }));
  EXPECT_TRUE(isPatternFrame(got.data(), 20, 40));

  // A second tool cannot take a live sender's name.
  SenderProcess rival({"--space", space, "--name", "cam", "--fps", "10"});
  const int rivalStatus = rival.wait();
  EXPECT_TRUE(WIFEXITED(rivalStatus) && WEXITSTATUS(rivalStatus) == 1);

  // A crash leaves the segment behind; the reader sees the process gone and a new
  // sender of the same name takes the leftover over.
  tool->stop(SIGKILL);
  EXPECT_TRUE(segmentExists(segmentName(space, "cam")));
  EXPECT_FALSE(connection.refresh());
  tool = start();
  ASSERT_TRUE(waitUntil([&] { return connection.open("cam"); }));
  EXPECT_EQ(connection.width(), 32u);
  tool->stop(SIGINT);
  EXPECT_FALSE(segmentExists(segmentName(space, "cam")));
}

TEST(SpoutTool, PublishesAPngAtItsOwnSize) {
  const std::string space = uniqueSpace("png");
  constexpr int w = 7, h = 5;
  std::vector<unsigned char> image(w * h * 4);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 37 + 11);
  const std::string path = "/tmp/qz-spout-" + space + ".png";
  ASSERT_NE(stbi_write_png(path.c_str(), w, h, 4, image.data(), w * 4), 0);
  SenderProcess tool({"--space", space, "--name", "still", "--png", path, "--size", "64x64"});
  Connection connection(space);
  ASSERT_TRUE(waitUntil([&] { return connection.open("still") && connection.latestFrame() > 0; }));
  EXPECT_EQ(connection.width(), unsigned(w));
  EXPECT_EQ(connection.height(), unsigned(h));
  std::vector<unsigned char> got;
  ASSERT_TRUE(connection.read([&](const unsigned char* p, unsigned int pw, unsigned int ph) {
    got.assign(p, p + std::size_t(pw) * ph * 4);
  }));
  EXPECT_EQ(got, image);
  std::remove(path.c_str());

  SenderProcess missing({"--space", space, "--name", "none", "--png", path});
  const int status = missing.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}
