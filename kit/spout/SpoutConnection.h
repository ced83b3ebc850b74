#pragma once
// The reading end of a sender's segment: finds senders, connects to one, follows its size
// changes, notices when it is gone and hands out its newest frame untorn. CPU only; the GL
// receiver (SpoutReceiver) builds on it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SpoutSegment.h"

namespace spout {

// A live sender as a listing sees it.
struct SenderInfo {
  std::string name;            // sender name
  unsigned int width = 0;      // frame size
  unsigned int height = 0;
  std::uint64_t startedNs = 0; // monotonic start time
};

// Milliseconds without a sign of life after which a sender counts as gone.
constexpr unsigned int kDefaultStaleAfterMs = 2000;
// Milliseconds a sign of life may lie ahead of a reader's clock (taken before a look through
// the segment folder); a stamp further ahead counts as none.
constexpr unsigned int kAliveAheadMs = 1000;

// Live, valid senders of a space, oldest first. Reads only /dev/shm entries of that space.
std::vector<SenderInfo> listSenders(const std::string& space = kDefaultSpace,
                                    unsigned int staleAfterMs = kDefaultStaleAfterMs);

// How often, at most, an empty name looks for the newest sender, and how many directory
// entries one look reads: a directory crowded with entries (even decoys named like segments)
// costs each look little, and a look resumes where the previous one stopped.
constexpr unsigned int kLookIntervalMs = 250;
constexpr unsigned int kEntriesPerLook = 1024;

// Work done looking for the newest sender (for diagnostics and tests).
struct LookStats {
  std::uint64_t looks = 0;        // looks made
  std::uint64_t entries = 0;      // directory entries read by them
  std::uint64_t lastEntries = 0;  // entries read by the last look
};

// Why the last open failed.
enum class OpenFault {
  None,
  NoSender,   // no segment of that name, or none live in the space (or no look was due)
  Refused,    // a segment that fails its checks (see lastFault)
  Gone,       // a valid segment whose sender is closed, replaced or stale
  System,     // the segment could not be read
};

// The reading end of one sender. It never maps the segment: every read is a pread from the
// segment's descriptor, which comes back short instead of faulting when the sender's owner
// cuts the file under us.
class Connection {
public:
  // Hands a frame to a caller: pixels (rows top first, 4 bytes a pixel, no padding; the
  // connection's private copy, which the caller may change), size.
  using FrameUse = std::function<void(unsigned char* pixels, unsigned int width, unsigned int height)>;
  // Nanoseconds of a monotonic clock.
  using Clock = std::function<std::uint64_t()>;

  // A closed connection in the given space.
  explicit Connection(std::string space = kDefaultSpace);
  // Closes.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects to the sender `senderName` (cut to 255 bytes); an empty name takes the most
  // recently started live sender, looking for it at most every kLookIntervalMs and reading
  // at most kEntriesPerLook directory entries a look (so in a crowded directory it may take
  // several looks). Closes any previous connection first.
  bool open(const std::string& senderName);
  // Lets go of the segment.
  void close();
  // True while connected to a segment.
  bool isOpen() const { return fd >= 0; }

  // Checks that the sender is still there and follows it to a new segment after a size
  // change. False (and closed) when it is gone: closed, replaced without a successor,
  // stale, its process ended, its segment unlinked or shrunk under us.
  bool refresh();
  // Copies the newest complete frame into private memory and, when the slot's counter shows
  // it untorn, calls `use` with that copy once and sets `frameNumber`. False when the sender
  // has published no frame yet, when the slot stayed busy for a few tries (a frame to skip),
  // or when the segment came back short (then also closed: the sender is gone).
  bool read(const FrameUse& use, std::uint64_t* frameNumber = nullptr);

  // Name, size and frame number of the connected sender.
  const std::string& name() const { return senderName; }
  unsigned int width() const { return header.width; }
  unsigned int height() const { return header.height; }
  // Number of the newest frame the sender has published; 0 for none (or closed).
  std::uint64_t latestFrame() const;
  // Changes with every segment this connection opens (a size change too): frame numbers are
  // comparable only under one serial.
  std::uint64_t serial() const { return opened; }
  // Why the last open failed, and for Refused the check that failed.
  OpenFault lastOpenFault() const { return openFault; }
  SegmentFault lastFault() const { return segmentFault; }
  // Sets how long a sender may stay silent before it counts as gone.
  void setStaleAfterMs(unsigned int ms) { staleAfterMs = ms; }
  // The clock against which liveness stamps and looks are timed (tests set their own).
  void setClock(Clock now) { clock = std::move(now); }
  // Called between the two halves of each frame copy (tests overwrite the slot there).
  void setMidCopyHook(std::function<void()> hook) { midCopy = std::move(hook); }
  // Work of the looks for the newest sender so far.
  const LookStats& lookStats() const { return stats; }

private:
  // Opens and checks the segment of exactly this name.
  bool openExact(const std::string& cut);
  // One bounded step of the look for the newest sender; its name, or empty.
  std::string lookForNewest(std::uint64_t now);
  // Reads `bytes` at `offset` of the segment; false when it comes back short.
  bool readAt(void* out, std::uint64_t bytes, std::uint64_t offset) const;
  // Reads one changing 64-bit header field; false when the segment came back short.
  bool readField(const std::uint64_t& field, std::uint64_t& out) const;
  // The changing header fields as they are now, in `out`; false when the segment is short.
  bool readLive(SegmentHeader& out) const;

  std::string space;                  // space of the segment names
  std::string senderName;             // connected name
  std::string segmentFile;            // its segment's path, to notice an unlink or a successor
  SegmentHeader header{};             // checked private copy: the only geometry used
  std::uint64_t span = 0;             // bytes the slots reach
  std::uint64_t inode = 0;            // identity of the segment, to notice an unlink
  int fd = -1;
  std::uint64_t opened = 0;           // segments opened so far
  std::vector<unsigned char> frame;   // private copy of the frame being read
  unsigned int staleAfterMs = kDefaultStaleAfterMs;
  Clock clock;                        // empty: monotonicNs
  std::function<void()> midCopy;
  OpenFault openFault = OpenFault::None;
  SegmentFault segmentFault = SegmentFault::None;
  // The look for the newest sender: an open directory stream a pass goes through in steps.
  void* lookDir = nullptr;            // DIR*, null between passes
  SenderInfo lookBest;                // newest live sender of the pass so far
  std::uint64_t lastLookNs = 0;
  bool looked = false;
  LookStats stats;
};

// Opens a segment for reading without following a link and without blocking (a FIFO put
// under a segment name must not stall the caller); -1 when it cannot be opened.
int openSegmentForReading(const std::string& segmentName);
// Reads a segment header into `out` after its fd's checks (regular file of this user not
// writable by others). Shared by the listing, the sender's takeover check and Connection.
SegmentFault readSegmentHeader(int fd, SegmentHeader& out, std::uint64_t* segmentBytes = nullptr);
// True when a checked header's sender is live: not closed or replaced, stamped within
// `staleAfterMs` before `nowNs` and at most kAliveAheadMs after it, and its process still exists.
bool senderLive(const SegmentHeader& shared, unsigned int staleAfterMs, std::uint64_t nowNs = monotonicNs());
// A listed segment's sender, when the file `entry` (a directory entry of /dev/shm) is a
// valid segment of `space` under its own name and its sender is live.
bool readListedSender(const std::string& space, const char* entry, unsigned int staleAfterMs,
                      std::uint64_t nowNs, SenderInfo& out);

}  // namespace spout
