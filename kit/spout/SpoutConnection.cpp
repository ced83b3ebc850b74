#include "SpoutConnection.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace spout {

namespace {

// A reader gives up on a frame after this many overwritten copies.
constexpr int kReadTries = 16;

}  // namespace

int openSegmentForReading(const std::string& segmentName) {
  return ::open(segmentPath(segmentName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

SegmentFault readSegmentHeader(int fd, SegmentHeader& out, std::uint64_t* segmentBytes) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 022) != 0)
    return SegmentFault::Owner;
  std::uint64_t bytes = st.st_size < 0 ? 0 : std::uint64_t(st.st_size);
  if (segmentBytes) *segmentBytes = bytes;
  if (bytes < sizeof(SegmentHeader)) return SegmentFault::TooSmall;
  if (pread(fd, &out, sizeof out, 0) != ssize_t(sizeof out)) return SegmentFault::TooSmall;
  return checkSegmentHeader(out, bytes);
}

bool senderLive(const SegmentHeader& shared, unsigned int staleAfterMs) {
  if (loadShared(shared.state) != kStateLive) return false;
  std::uint64_t alive = loadShared(shared.aliveNs);
  std::uint64_t now = monotonicNs();
  if (now > alive && now - alive > std::uint64_t(staleAfterMs) * 1000000ull) return false;
  // kill(0 or negative) would address process groups: such a pid is no sender.
  if (shared.senderPid <= 0) return false;
  return kill(shared.senderPid, 0) == 0 || errno != ESRCH;
}

std::vector<SenderInfo> listSenders(const std::string& space, unsigned int staleAfterMs) {
  std::vector<SenderInfo> senders;
  const std::string prefix = segmentPrefix(space);
  DIR* dir = opendir(segmentPath("").c_str());
  if (!dir) return senders;
  while (dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const std::string segment = std::string("/") + entry->d_name;
    int fd = openSegmentForReading(segment);
    if (fd < 0) continue;
    SegmentHeader header{};
    // A segment counts only under the file name its own sender name maps to.
    if (readSegmentHeader(fd, header) == SegmentFault::None && segmentName(space, header.name) == segment &&
        senderLive(header, staleAfterMs))
      senders.push_back({header.name, header.width, header.height, header.startedNs});
    ::close(fd);
  }
  closedir(dir);
  std::sort(senders.begin(), senders.end(),
            [](const SenderInfo& a, const SenderInfo& b) { return a.startedNs < b.startedNs; });
  return senders;
}

Connection::Connection(std::string space) : space(std::move(space)) {}

Connection::~Connection() { close(); }

bool Connection::open(const std::string& requested) {
  close();
  if (!requested.empty()) return openExact(cutName(requested));
  std::vector<SenderInfo> senders = listSenders(space, staleAfterMs);
  if (senders.empty()) {
    openFault = OpenFault::NoSender;
    return false;
  }
  return openExact(senders.back().name);
}

bool Connection::openExact(const std::string& cut) {
  segmentFault = SegmentFault::None;
  openFault = OpenFault::NoSender;
  if (cut.empty()) return false;
  const std::string segment = segmentName(space, cut);
  int segmentFd = openSegmentForReading(segment);
  if (segmentFd < 0) return false;
  SegmentHeader copy{};
  segmentFault = readSegmentHeader(segmentFd, copy);
  if (segmentFault == SegmentFault::None && cut != copy.name) segmentFault = SegmentFault::Name;
  if (segmentFault != SegmentFault::None) {
    openFault = OpenFault::Refused;
    ::close(segmentFd);
    return false;
  }
  const std::uint64_t span = segmentSpan(copy);
  void* view = mmap(nullptr, span, PROT_READ, MAP_SHARED, segmentFd, 0);
  struct stat st {};
  if (view == MAP_FAILED || fstat(segmentFd, &st) != 0) {
    if (view != MAP_FAILED) munmap(view, span);
    openFault = OpenFault::System;
    ::close(segmentFd);
    return false;
  }
  if (!senderLive(*static_cast<const SegmentHeader*>(view), staleAfterMs)) {
    munmap(view, span);
    openFault = OpenFault::Gone;
    ::close(segmentFd);
    return false;
  }
  header = copy;
  shared = static_cast<const SegmentHeader*>(view);
  base = static_cast<const unsigned char*>(view);
  mapped = span;
  inode = st.st_ino;
  fd = segmentFd;
  senderName = cut;
  segmentFile = segmentPath(segment);
  ++opened;
  openFault = OpenFault::None;
  return true;
}

void Connection::close() {
  if (base) munmap(const_cast<unsigned char*>(base), mapped);
  if (fd >= 0) ::close(fd);
  base = nullptr;
  shared = nullptr;
  mapped = 0;
  fd = -1;
}

bool Connection::live() const { return senderLive(*shared, staleAfterMs); }

bool Connection::refresh() {
  if (!isOpen()) return false;
  // A segment cut shorter than our mapping would fault on the next read. (Only the same user
  // can cut it, and one who does so between this check and the read still can: a crash of
  // the reader, never a read out of bounds.)
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < 0 || std::uint64_t(st.st_size) < mapped) {
    close();
    return false;
  }
  struct stat named {};
  const bool unlinked = stat(segmentFile.c_str(), &named) != 0;
  if (unlinked) {
    close();
    return false;
  }
  // A size change puts a new segment under the name and marks this one replaced.
  if (named.st_ino != inode || loadShared(shared->state) == kStateReplaced) {
    const std::string followed = senderName;
    close();
    return openExact(followed);
  }
  if (!live()) {
    close();
    return false;
  }
  return true;
}

bool Connection::read(const FrameUse& use, std::uint64_t* frameNumber) {
  if (!isOpen()) return false;
  for (int attempt = 0; attempt < kReadTries; ++attempt) {
    const std::uint64_t latest = loadShared(shared->latestFrame);
    const std::uint32_t slot = std::uint32_t(latest % kSlotCount);
    const std::uint64_t before = loadShared(shared->slotSequence[slot]);
    if (before & 1) {
      sched_yield();
      continue;
    }
    const std::uint64_t number = loadShared(shared->slotFrame[slot]);
    use(base + header.slotOffset + slot * header.slotStride, header.width, header.height);
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    if (__atomic_load_n(&shared->slotSequence[slot], __ATOMIC_RELAXED) == before) {
      if (frameNumber) *frameNumber = number;
      return true;
    }
  }
  return false;
}

std::uint64_t Connection::latestFrame() const { return isOpen() ? loadShared(shared->latestFrame) : 0; }

}  // namespace spout
