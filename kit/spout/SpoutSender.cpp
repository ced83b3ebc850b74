#include "SpoutSender.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "SpoutConnection.h"
#include "SpoutSegment.h"

using namespace spout;

namespace {

std::uint64_t randomInstance() {
  std::random_device device;
  return (std::uint64_t(device()) << 32) ^ device();
}

// True when the file under `path` is the segment open as `fd`.
bool sameFile(const std::string& path, int fd) {
  struct stat a {}, b {};
  return stat(path.c_str(), &a) == 0 && fstat(fd, &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// True when a live sender holds the segment under `segment`.
bool heldByLiveSender(const std::string& segment) {
  int fd = openSegmentForReading(segment);
  if (fd < 0) return false;
  SegmentHeader header{};
  bool held = readSegmentHeader(fd, header) == SegmentFault::None && senderLive(header, kDefaultStaleAfterMs);
  close(fd);
  return held;
}

SegmentHeader& headerOf(unsigned char* base) { return *reinterpret_cast<SegmentHeader*>(base); }

}  // namespace

SpoutSender::SpoutSender() : SpoutSender(kDefaultSpace) {}

SpoutSender::SpoutSender(std::string senderSpace) : space(std::move(senderSpace)) {}

SpoutSender::~SpoutSender() { ReleaseSender(); }

std::string SpoutSender::GetSegmentName() const { return name.empty() ? std::string() : segmentName(space, name); }

bool SpoutSender::CreateSender(const char* senderName, unsigned int w, unsigned int h) {
  ReleaseSender();
  if (!senderName || !*senderName) return false;
  name = cutName(senderName);
  if (!openSegment(w, h, nullptr)) {
    name.clear();
    return false;
  }
  return true;
}

bool SpoutSender::UpdateSender(unsigned int w, unsigned int h) {
  if (!IsInitialized()) return false;
  return openSegment(w, h, nullptr);
}

bool SpoutSender::SendImage(const unsigned char* pixels, unsigned int w, unsigned int h) {
  if (!IsInitialized() || !pixels) return false;
  if (w != width || h != height) return openSegment(w, h, pixels);
  publish(pixels);
  return true;
}

void SpoutSender::KeepAlive() {
  if (base) storeShared(headerOf(base).aliveNs, monotonicNs());
}

void SpoutSender::ReleaseSender() {
  if (base) closeSegment(kStateClosed);
  name.clear();
  width = height = 0;
  frame = 0;
}

bool SpoutSender::openSegment(unsigned int w, unsigned int h, const unsigned char* pixels) {
  if (w == 0 || h == 0 || w > kMaxDimension || h > kMaxDimension) return false;
  const std::uint64_t instance = randomInstance();
  const std::uint64_t stride = slotStrideFor(w, h);
  const std::uint64_t total = kHeaderBytes + kSlotCount * stride;

  // Build the whole segment under a private name; it gets the sender name only when complete.
  const std::string draft = "/qzspout-draft." + std::to_string(getpid()) + "." + std::to_string(instance);
  int newFd = shm_open(draft.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (newFd < 0) return false;
  fchmod(newFd, 0600);  // the umask can only narrow the mode; make it exact
  void* view = MAP_FAILED;
  // Reserve the memory now: a full /dev/shm must fail here, not fault on a later write.
  if (posix_fallocate(newFd, 0, off_t(total)) == 0)
    view = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, newFd, 0);
  if (view == MAP_FAILED) {
    close(newFd);
    shm_unlink(draft.c_str());
    return false;
  }
  auto* bytesOut = static_cast<unsigned char*>(view);
  SegmentHeader& header = headerOf(bytesOut);
  header = makeSegmentHeader(w, h);
  header.senderPid = getpid();
  header.startedNs = base ? headerOf(base).startedNs : monotonicNs();
  header.instance = instance;
  std::memcpy(header.name, name.data(), name.size());
  // The given pixels are the segment's first frame; without them it holds no frame, and
  // readers get none, until the next SendImage.
  if (pixels) {
    const std::uint64_t first = frame + 1;
    const std::uint32_t slot = std::uint32_t(first % kSlotCount);
    std::memcpy(bytesOut + kHeaderBytes + slot * stride, pixels, frameBytes(w, h));
    header.slotFrame[slot] = first;
    header.latestFrame = first;
  }
  header.aliveNs = monotonicNs();
  storeShared(header.magic, kMagic);

  const std::string segment = segmentName(space, name);
  const std::string finalPath = segmentPath(segment);
  const std::string draftPath = segmentPath(draft);
  bool placed = false;
  if (base) {
    // A size change: swap the new segment in atomically, then tell readers of the old one.
    placed = rename(draftPath.c_str(), finalPath.c_str()) == 0;
  } else {
    // A new sender: link fails when the name exists, so two senders never share one.
    placed = link(draftPath.c_str(), finalPath.c_str()) == 0;
    if (!placed && errno == EEXIST && !heldByLiveSender(segment)) {
      shm_unlink(segment.c_str());  // left behind by a sender that crashed
      placed = link(draftPath.c_str(), finalPath.c_str()) == 0;
    }
    shm_unlink(draft.c_str());
  }
  if (!placed) {
    munmap(view, total);
    close(newFd);
    shm_unlink(draft.c_str());
    return false;
  }
  if (base) closeSegment(kStateReplaced);
  base = bytesOut;
  bytes = total;
  fd = newFd;
  width = w;
  height = h;
  if (pixels) frame += 1;
  return true;
}

void SpoutSender::closeSegment(std::uint32_t state) {
  SegmentHeader& header = headerOf(base);
  storeShared(header.state, state);
  if (state == kStateClosed) {
    const std::string segment = segmentName(space, name);
    // Only our own segment: another sender may have taken the name over after a long stall.
    if (sameFile(segmentPath(segment), fd)) shm_unlink(segment.c_str());
  }
  munmap(base, bytes);
  close(fd);
  base = nullptr;
  bytes = 0;
  fd = -1;
}

void SpoutSender::publish(const unsigned char* pixels) {
  SegmentHeader& header = headerOf(base);
  const std::uint64_t next = frame + 1;
  const std::uint32_t slot = std::uint32_t(next % kSlotCount);
  const std::uint64_t sequence = header.slotSequence[slot];
  __atomic_store_n(&header.slotSequence[slot], sequence + 1, __ATOMIC_RELAXED);
  __atomic_thread_fence(__ATOMIC_RELEASE);
  std::memcpy(base + header.slotOffset + slot * header.slotStride, pixels, frameBytes(width, height));
  storeShared(header.slotFrame[slot], next);
  storeShared(header.slotSequence[slot], sequence + 2);
  storeShared(header.latestFrame, next);
  storeShared(header.aliveNs, monotonicNs());
  frame = next;
}
