#include "SpoutConnection.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace spout {

namespace {

// A reader skips a frame after this many tries that found its slot busy or overwritten.
constexpr int kReadTries = 16;

// Reads exactly `bytes` at `offset`; false when the file ends first or the read fails.
bool preadAll(int fd, void* out, std::uint64_t bytes, std::uint64_t offset) {
  auto* to = static_cast<unsigned char*>(out);
  while (bytes > 0) {
    const ssize_t got = pread(fd, to, bytes, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    bytes -= std::uint64_t(got);
    offset += std::uint64_t(got);
  }
  return true;
}

// Offset of a field of the header from the start of the segment.
std::uint64_t offsetIn(const SegmentHeader& header, const void* field) {
  return std::uint64_t(static_cast<const unsigned char*>(field) - reinterpret_cast<const unsigned char*>(&header));
}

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

bool senderLive(const SegmentHeader& shared, unsigned int staleAfterMs, std::uint64_t now) {
  if (loadShared(shared.state) != kStateLive) return false;
  const std::uint64_t alive = loadShared(shared.aliveNs);
  // A stamp further ahead than a reader that took its clock a moment early can see is no
  // sign of life: taken at its word, a segment left with one would hold its name for ever.
  if (alive > now && alive - now > std::uint64_t(kAliveAheadMs) * 1000000ull) return false;
  if (now > alive && now - alive > std::uint64_t(staleAfterMs) * 1000000ull) return false;
  // kill(0 or negative) would address process groups: such a pid is no sender.
  if (shared.senderPid <= 0) return false;
  return kill(shared.senderPid, 0) == 0 || errno != ESRCH;
}

bool readListedSender(const std::string& space, const char* entry, unsigned int staleAfterMs, std::uint64_t now,
                      SenderInfo& out) {
  const std::string prefix = segmentPrefix(space);
  if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return false;
  const std::string segment = std::string("/") + entry;
  int fd = openSegmentForReading(segment);
  if (fd < 0) return false;
  SegmentHeader header{};
  // A segment counts only under the file name its own sender name maps to.
  const bool live = readSegmentHeader(fd, header) == SegmentFault::None && segmentName(space, header.name) == segment &&
                    senderLive(header, staleAfterMs, now);
  ::close(fd);
  if (live) out = {header.name, header.width, header.height, header.startedNs};
  return live;
}

std::vector<SenderInfo> listSenders(const std::string& space, unsigned int staleAfterMs) {
  std::vector<SenderInfo> senders;
  DIR* dir = opendir(segmentPath("").c_str());
  if (!dir) return senders;
  const std::uint64_t now = monotonicNs();
  SenderInfo sender;
  while (dirent* entry = readdir(dir))
    if (readListedSender(space, entry->d_name, staleAfterMs, now, sender)) senders.push_back(sender);
  closedir(dir);
  std::sort(senders.begin(), senders.end(),
            [](const SenderInfo& a, const SenderInfo& b) { return a.startedNs < b.startedNs; });
  return senders;
}

Connection::Connection(std::string space) : space(std::move(space)) {}

Connection::~Connection() {
  close();
  if (lookDir) closedir(static_cast<DIR*>(lookDir));
}

bool Connection::open(const std::string& requested) {
  close();
  if (!requested.empty()) return openExact(cutName(requested));
  const std::uint64_t now = clock ? clock() : monotonicNs();
  if (looked && now - lastLookNs < std::uint64_t(kLookIntervalMs) * 1000000ull) {
    openFault = OpenFault::NoSender;
    return false;
  }
  looked = true;
  lastLookNs = now;
  const std::string newest = lookForNewest(now);
  if (newest.empty()) {
    openFault = OpenFault::NoSender;
    return false;
  }
  return openExact(newest);
}

std::string Connection::lookForNewest(std::uint64_t now) {
  ++stats.looks;
  stats.lastEntries = 0;
  if (!lookDir) {
    lookDir = opendir(segmentPath("").c_str());
    lookBest = SenderInfo();
    if (!lookDir) return std::string();
  }
  DIR* dir = static_cast<DIR*>(lookDir);
  SenderInfo sender;
  while (stats.lastEntries < kEntriesPerLook) {
    dirent* entry = readdir(dir);
    if (!entry) {
      // The pass is complete: its newest sender is the answer, and the next look starts afresh.
      closedir(dir);
      lookDir = nullptr;
      return lookBest.name;
    }
    ++stats.lastEntries;
    ++stats.entries;
    if (readListedSender(space, entry->d_name, staleAfterMs, now, sender) &&
        (lookBest.name.empty() || sender.startedNs >= lookBest.startedNs))
      lookBest = sender;
  }
  return std::string();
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
  struct stat st {};
  if (fstat(segmentFd, &st) != 0) {
    openFault = OpenFault::System;
    ::close(segmentFd);
    return false;
  }
  if (!senderLive(copy, staleAfterMs, clock ? clock() : monotonicNs())) {
    openFault = OpenFault::Gone;
    ::close(segmentFd);
    return false;
  }
  header = copy;
  span = segmentSpan(copy);
  inode = st.st_ino;
  fd = segmentFd;
  senderName = cut;
  segmentFile = segmentPath(segment);
  ++opened;
  openFault = OpenFault::None;
  return true;
}

void Connection::close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  span = 0;
  std::vector<unsigned char>().swap(frame);  // a closed connection holds no frame memory
}

bool Connection::readAt(void* out, std::uint64_t bytes, std::uint64_t offset) const {
  return fd >= 0 && preadAll(fd, out, bytes, offset);
}

bool Connection::readField(const std::uint64_t& field, std::uint64_t& out) const {
  return readAt(&out, sizeof out, offsetIn(header, &field));
}

bool Connection::readLive(SegmentHeader& out) const {
  out = header;
  const std::uint64_t from = offsetof(SegmentHeader, state);
  return readAt(reinterpret_cast<unsigned char*>(&out) + from, sizeof(SegmentHeader) - from, from);
}

bool Connection::refresh() {
  if (!isOpen()) return false;
  // A segment cut shorter than its slots has lost its sender; reads of it come back short.
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < 0 || std::uint64_t(st.st_size) < span) {
    close();
    return false;
  }
  struct stat named {};
  const bool unlinked = stat(segmentFile.c_str(), &named) != 0;
  if (unlinked) {
    close();
    return false;
  }
  SegmentHeader live{};
  if (!readLive(live)) {
    close();
    return false;
  }
  // A size change puts a new segment under the name and marks this one replaced.
  if (named.st_ino != inode || loadShared(live.state) == kStateReplaced) {
    const std::string followed = senderName;
    close();
    return openExact(followed);
  }
  if (!senderLive(live, staleAfterMs, clock ? clock() : monotonicNs())) {
    close();
    return false;
  }
  return true;
}

bool Connection::read(const FrameUse& use, std::uint64_t* frameNumber) {
  if (!isOpen()) return false;
  const std::uint64_t bytes = frameBytes(header.width, header.height);
  // A short read: the segment was cut under us, so its sender is gone.
  const auto gone = [this] {
    close();
    return false;
  };
  for (int attempt = 0; attempt < kReadTries; ++attempt) {
    std::uint64_t latest = 0, before = 0, number = 0, after = 0;
    if (!readField(header.latestFrame, latest)) return gone();
    if (latest == 0) return false;  // nothing published yet
    const std::uint32_t slot = std::uint32_t(latest % kSlotCount);
    if (!readField(header.slotSequence[slot], before)) return gone();
    if (before & 1) {
      sched_yield();
      continue;
    }
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    if (!readField(header.slotFrame[slot], number)) return gone();
    frame.resize(bytes);
    const std::uint64_t at = header.slotOffset + slot * header.slotStride;
    const std::uint64_t half = midCopy ? bytes / 2 : bytes;
    if (!readAt(frame.data(), half, at)) return gone();
    if (midCopy) {
      midCopy();
      if (!readAt(frame.data() + half, bytes - half, at + half)) return gone();
    }
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    if (!readField(header.slotSequence[slot], after)) return gone();
    if (after == before) {
      use(frame.data(), header.width, header.height);
      if (frameNumber) *frameNumber = number;
      return true;
    }
  }
  return false;  // the slot stayed busy: this frame is skipped
}

std::uint64_t Connection::latestFrame() const {
  std::uint64_t latest = 0;
  return readField(header.latestFrame, latest) ? latest : 0;
}

}  // namespace spout
