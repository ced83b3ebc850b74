// The GL receiver: frames uploaded into real textures and read back.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SenderProcess.h"
#include "SpoutReceiver.h"
#include "SpoutSender.h"
#include "SpoutTestPattern.h"
#include "ofImage.h"
#include "ofTexture.h"
#include "qzGLTest.h"

using spouttest::openNewest;
using spouttest::uniqueSpace;

namespace {

std::vector<unsigned char> pattern(unsigned int w, unsigned int h, std::uint32_t frame) {
  std::vector<unsigned char> pixels(std::size_t(w) * h * 4);
  spout::fillTestPattern(pixels.data(), w, h, frame);
  return pixels;
}

std::vector<unsigned char> flipRows(const std::vector<unsigned char>& pixels, unsigned int w, unsigned int h) {
  std::vector<unsigned char> out(pixels.size());
  const std::size_t row = std::size_t(w) * 4;
  for (unsigned int y = 0; y < h; ++y) std::memcpy(&out[row * y], &pixels[row * (h - 1 - y)], row);
  return out;
}

std::vector<unsigned char> readBack(const ofTexture& texture) {
  ofPixels pixels;
  if (!texture.readToPixels(pixels)) return {};
  return std::vector<unsigned char>(pixels.getData(), pixels.getData() + pixels.size());
}

// A sender of its own space that has published `frame` under "link", and a receiver
// connected to it.
struct Link {
  std::string space;
  SpoutSender sender;
  SpoutReceiver receiver;
  char name[256] = "link";
  unsigned int width = 0, height = 0;

  Link(const char* tag, unsigned int w, unsigned int h, const std::vector<unsigned char>& frame)
      : space(uniqueSpace(tag)), sender(space), receiver(space) {
    // The sender publishes only when a test says so: it must not look stale to a slow machine.
    receiver.GetConnection().setStaleAfterMs(3600u * 1000u);
    EXPECT_TRUE(sender.CreateSender(name, w, h) && sender.SendImage(frame.data(), w, h) &&
                receiver.CreateReceiver(name, width, height));
  }
  bool receive(const ofTexture& into, bool invert = false) {
    return receiver.ReceiveTexture(name, width, height, into.getTextureData().textureID,
                                   into.getTextureData().textureTarget, invert);
  }
};

}  // namespace

class SpoutReceiverGL : public qzGLTest {};

TEST_F(SpoutReceiverGL, UploadsTheFrameUprightOrFlippedOnBothTargets) {
  struct Case {
    GLenum target;
    bool invert;
  };
  // An odd width catches row-alignment slips.
  constexpr unsigned int w = 37, h = 23;
  for (const Case c : {Case{GL_TEXTURE_RECTANGLE, false}, Case{GL_TEXTURE_RECTANGLE, true},
                       Case{GL_TEXTURE_2D, false}, Case{GL_TEXTURE_2D, true}}) {
    SCOPED_TRACE(std::string(c.target == GL_TEXTURE_2D ? "2D" : "rectangle") + (c.invert ? " inverted" : ""));
    const std::string space = uniqueSpace("gl");
    SpoutSender sender(space);
    ASSERT_TRUE(sender.CreateSender("gl", w, h));
    const std::vector<unsigned char> frame = pattern(w, h, 5);
    ASSERT_TRUE(sender.SendImage(frame.data(), w, h));

    SpoutReceiver receiver(space);
    char name[256] = "gl";
    unsigned int width = 0, height = 0;
    ASSERT_TRUE(receiver.CreateReceiver(name, width, height));
    ofTexture texture;
    texture.allocate(int(width), int(height), GL_RGBA8, c.target);

    // The caller's binding and unpack state come back unchanged.
    ofTexture other;
    other.allocate(4, 4, GL_RGBA8, c.target);
    glBindTexture(c.target, other.getTextureData().textureID);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    ASSERT_TRUE(receiver.ReceiveTexture(name, width, height, texture.getTextureData().textureID, c.target, c.invert));
    GLint bound = 0, alignment = 0, rowLength = 0;
    glGetIntegerv(c.target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE, &bound);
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
  const std::string space = uniqueSpace("glsize");
  SpoutSender sender(space);
  ASSERT_TRUE(sender.CreateSender("sized", 8, 4));
  const std::vector<unsigned char> first = pattern(8, 4, 1);
  ASSERT_TRUE(sender.SendImage(first.data(), 8, 4));
  SpoutReceiver receiver(space);
  char name[256] = "sized";
  unsigned int width = 0, height = 0;
  ASSERT_TRUE(receiver.CreateReceiver(name, width, height));
  ofTexture texture;
  texture.allocate(8, 4, GL_RGBA8);
  const GLuint id = texture.getTextureData().textureID;
  const GLenum target = texture.getTextureData().textureTarget;
  ASSERT_TRUE(receiver.ReceiveTexture(name, width, height, id, target));
  ASSERT_EQ(readBack(texture), first);

  const std::vector<unsigned char> larger = pattern(16, 2, 2);
  ASSERT_TRUE(sender.SendImage(larger.data(), 16, 2));
  EXPECT_TRUE(receiver.ReceiveTexture(name, width, height, id, target));
  EXPECT_EQ(width, 16u);
  EXPECT_EQ(height, 2u);
  EXPECT_EQ(readBack(texture), first) << "the old texture keeps its frame";

  // No texture: the size alone. An unsupported target: no write, false.
  width = height = 0;
  EXPECT_TRUE(receiver.ReceiveTexture(name, width, height, 0, 0));
  EXPECT_EQ(width, 16u);
  EXPECT_FALSE(receiver.ReceiveTexture(name, width, height, id, GL_TEXTURE_3D));
  texture.allocate(16, 2, GL_RGBA8);
  EXPECT_TRUE(receiver.ReceiveTexture(name, width, height, texture.getTextureData().textureID, target));
  EXPECT_EQ(readBack(texture), larger);

  sender.ReleaseSender();
  EXPECT_FALSE(receiver.ReceiveTexture(name, width, height, texture.getTextureData().textureID, target));
  EXPECT_FALSE(receiver.IsConnected());
  EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutReceiverGL, EmptyNameConnectsToTheNewestSenderAndListsThem) {
  const std::string space = uniqueSpace("glactive");
  SpoutReceiver receiver(space);
  char name[256] = "";
  unsigned int width = 0, height = 0;
  EXPECT_FALSE(receiver.CreateReceiver(name, width, height));
  EXPECT_FALSE(receiver.IsConnected());

  SpoutSender older(space), newer(space);
  const std::string longName = std::string(255, 'n') + "cut";
  ASSERT_TRUE(older.CreateSender("older", 4, 4));
  ASSERT_TRUE(newer.CreateSender(longName.c_str(), 12, 6));
  ASSERT_TRUE(older.SendImage(pattern(4, 4, 1).data(), 4, 4));
  // A sender without a frame yet is not connected to.
  SpoutReceiver early(space);
  EXPECT_FALSE(early.CreateReceiver(name, width, height));
  ASSERT_TRUE(newer.SendImage(pattern(12, 6, 1).data(), 12, 6));
  // A receiver looks for the newest sender at most every few hundred ms: fresh ones here.
  SpoutReceiver first(space), second(space);
  ASSERT_TRUE(openNewest(first.GetConnection(), [&] { return first.CreateReceiver(name, width, height); }));
  EXPECT_EQ(std::string(name), std::string(255, 'n'));
  EXPECT_EQ(width, 12u);
  EXPECT_EQ(height, 6u);
  std::strcpy(name, "older");
  ASSERT_TRUE(openNewest(second.GetConnection(), [&] { return second.CreateReceiver(name, width, height, true); }))
      << "useActive ignores the name";
  EXPECT_EQ(std::string(name), std::string(255, 'n'));

  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(receiver.SelectSenderPanel(nullptr));
  const std::string listed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(listed, "Spout senders (2):\n  'older' 4x4\n  '" + std::string(255, 'n') + "' 12x6\n");
}

TEST_F(SpoutReceiverGL, WritesAFrameOnceAndSaysWhenItIsNew) {
  constexpr unsigned int w = 9, h = 5;
  const std::vector<unsigned char> first = pattern(w, h, 1);
  Link link("glnew", w, h, first);
  SpoutSender& sender = link.sender;
  SpoutReceiver& receiver = link.receiver;
  EXPECT_FALSE(receiver.IsFrameNew());
  ofTexture texture, other;
  texture.allocate(int(w), int(h), GL_RGBA8);
  other.allocate(int(w), int(h), GL_RGBA8);
  const GLenum target = texture.getTextureData().textureTarget;
  const auto receive = [&](const ofTexture& into, bool invert = false) { return link.receive(into, invert); };
  // A marker written behind the receiver's back shows whether a call wrote anything.
  const std::vector<unsigned char> marker(std::size_t(w) * h * 4, 0x5a);
  const auto mark = [&](const ofTexture& into) {
    glBindTexture(target, into.getTextureData().textureID);
    glTexSubImage2D(target, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, marker.data());
    glBindTexture(target, 0);
  };

  ASSERT_TRUE(receive(texture));
  EXPECT_TRUE(receiver.IsFrameNew());
  EXPECT_EQ(readBack(texture), first);
  mark(texture);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(receive(texture)) << "the frame in the texture is still the sender's current one";
    EXPECT_FALSE(receiver.IsFrameNew());
  }
  EXPECT_EQ(readBack(texture), marker) << "an unchanged frame is not uploaded again";

  // Another texture or another flip gets the frame written.
  ASSERT_TRUE(receive(other));
  EXPECT_TRUE(receiver.IsFrameNew());
  EXPECT_EQ(readBack(other), first);
  ASSERT_TRUE(receive(other, true));
  EXPECT_TRUE(receiver.IsFrameNew());
  EXPECT_EQ(readBack(other), flipRows(first, w, h));

  const std::vector<unsigned char> second = pattern(w, h, 2);
  ASSERT_TRUE(sender.SendImage(second.data(), w, h));
  ASSERT_TRUE(receive(texture));
  EXPECT_TRUE(receiver.IsFrameNew());
  EXPECT_EQ(readBack(texture), second);

  // A new connection writes its first frame even into the same texture.
  mark(texture);
  ASSERT_TRUE(receiver.CreateReceiver(link.name, link.width, link.height));
  ASSERT_TRUE(receive(texture));
  EXPECT_TRUE(receiver.IsFrameNew());
  EXPECT_EQ(readBack(texture), second);

  sender.ReleaseSender();
  EXPECT_FALSE(receive(texture));
  EXPECT_FALSE(receiver.IsFrameNew());
  EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutReceiverGL, ASenderRestartedAtTheSameFrameNumberIsUploadedAsNew) {
  // The new sender counts its frames from 1 again: its first frame carries the number the
  // receiver saw last, in the same texture, at the same size.
  constexpr unsigned int w = 6, h = 4;
  const struct {
    const char* what;
    bool receiveBetween;  // a receive between the stop and the restart notices the loss
  } cases[] = {{"restarted between two receives", false}, {"lost, then restarted", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Link link("glrestart", w, h, pattern(w, h, 1));
    ofTexture texture;
    texture.allocate(int(w), int(h), GL_RGBA8);
    ASSERT_TRUE(link.receive(texture));
    ASSERT_EQ(link.sender.GetFrame(), 1u);

    link.sender.ReleaseSender();
    if (c.receiveBetween) {
      EXPECT_FALSE(link.receive(texture));
    }
    const std::vector<unsigned char> next = pattern(w, h, 2);
    ASSERT_TRUE(link.sender.CreateSender(link.name, w, h));
    ASSERT_TRUE(link.sender.SendImage(next.data(), w, h));
    ASSERT_EQ(link.sender.GetFrame(), 1u);
    if (c.receiveBetween) {
      ASSERT_TRUE(link.receiver.CreateReceiver(link.name, link.width, link.height));
    }
    ASSERT_TRUE(link.receive(texture));
    EXPECT_TRUE(link.receiver.IsFrameNew());
    EXPECT_EQ(readBack(texture), next);
  }
  EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutReceiverGL, ABusySlotIsAFrameToSkipNotALostSender) {
  constexpr unsigned int w = 8, h = 8;
  const std::vector<unsigned char> first = pattern(w, h, 1);
  Link link("glbusy", w, h, first);
  SpoutSender& sender = link.sender;
  SpoutReceiver& receiver = link.receiver;
  ofTexture texture;
  texture.allocate(int(w), int(h), GL_RGBA8);

  // A sender (or anyone with its segment) that keeps the newest slot's counter odd.
  int fd = shm_open(sender.GetSegmentName().c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  auto* shared = static_cast<spout::SegmentHeader*>(
      mmap(nullptr, spout::kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  close(fd);
  ASSERT_NE(shared, MAP_FAILED);
  std::uint64_t& counter = shared->slotSequence[sender.GetFrame() % spout::kSlotCount];
  counter += 1;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(link.receive(texture)) << "pass " << i;
    EXPECT_FALSE(receiver.IsFrameNew());
    EXPECT_TRUE(receiver.IsConnected());
  }
  counter += 1;
  ASSERT_TRUE(link.receive(texture));
  EXPECT_TRUE(receiver.IsFrameNew());
  EXPECT_EQ(readBack(texture), first);
  munmap(shared, spout::kHeaderBytes);
  EXPECT_NO_GL_ERROR();
}

TEST_F(SpoutReceiverGL, ASenderTooLargeForTheFrameMemoryBudgetIsNotConnected) {
  // A sparse segment of the largest size: free for its maker, 2 GiB for a receiver that
  // took it (texture and copy).
  const std::string space = uniqueSpace("glhuge");
  spout::SegmentHeader header = spout::makeSegmentHeader(spout::kMaxDimension, spout::kMaxDimension);
  header.magic = spout::kMagic;
  std::strcpy(header.name, "huge");
  header.senderPid = getpid();
  header.aliveNs = spout::monotonicNs();
  header.latestFrame = 1;
  header.slotFrame[1] = 1;
  const std::string segment = spout::segmentName(space, "huge");
  int fd = shm_open(segment.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(spout::segmentSpan(header))), 0);
  ASSERT_EQ(pwrite(fd, &header, sizeof header, 0), ssize_t(sizeof header));
  close(fd);

  const std::uint64_t before = ofFrameMemory::process().used();
  SpoutReceiver receiver(space);
  char name[256] = "huge";
  unsigned int width = 0, height = 0;
  ::testing::internal::CaptureStderr();
  for (int pass = 0; pass < 5; ++pass) EXPECT_FALSE(receiver.CreateReceiver(name, width, height));
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << "said once: " << logged;
  EXPECT_NE(logged.find("'huge' 16384x16384"), std::string::npos) << logged;
  EXPECT_FALSE(receiver.IsConnected());
  EXPECT_EQ(ofFrameMemory::process().used(), before);
  shm_unlink(segment.c_str());

  // A sender within the budget holds its share while connected, and gives it back.
  const std::vector<unsigned char> frame = pattern(16, 8, 1);
  {
    Link link("glfits", 16, 8, frame);
    EXPECT_TRUE(link.receiver.IsConnected());
    EXPECT_EQ(ofFrameMemory::process().used(), before + 2 * 16 * 8 * 4);
    // Growing past the budget ends the connection, with its share.
    ofFrameMemory::process().setBudget(before + 2 * 16 * 8 * 4);
    const std::vector<unsigned char> larger = pattern(32, 8, 2);
    ASSERT_TRUE(link.sender.SendImage(larger.data(), 32, 8));
    ::testing::internal::CaptureStderr();
    ofTexture texture;
    texture.allocate(16, 8, GL_RGBA8);
    EXPECT_FALSE(link.receive(texture));
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(link.receiver.IsConnected());
    EXPECT_EQ(ofFrameMemory::process().used(), before);
    ofFrameMemory::process().setBudget(ofFrameMemory::kBudgetBytes);
  }
  EXPECT_EQ(ofFrameMemory::process().used(), before);
  EXPECT_NO_GL_ERROR();
}
