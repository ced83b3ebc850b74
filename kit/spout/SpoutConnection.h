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

// Live, valid senders of a space, oldest first. Reads only /dev/shm entries of that space.
std::vector<SenderInfo> listSenders(const std::string& space = kDefaultSpace,
                                    unsigned int staleAfterMs = kDefaultStaleAfterMs);

// Why the last open failed.
enum class OpenFault {
  None,
  NoSender,   // no segment of that name, or none live in the space
  Refused,    // a segment that fails its checks (see lastFault)
  Gone,       // a valid segment whose sender is closed, replaced or stale
  System,     // mapping failed
};

class Connection {
public:
  // Hands a frame to a caller: pixels (rows top first, 4 bytes a pixel, no padding), size.
  using FrameUse = std::function<void(const unsigned char* pixels, unsigned int width, unsigned int height)>;

  // A closed connection in the given space.
  explicit Connection(std::string space = kDefaultSpace);
  // Closes.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects to the sender `senderName` (cut to 255 bytes); an empty name takes the most
  // recently started live sender. Closes any previous connection first.
  bool open(const std::string& senderName);
  // Lets go of the segment.
  void close();
  // True while a segment is mapped.
  bool isOpen() const { return base != nullptr; }

  // Checks that the sender is still there and follows it to a new segment after a size
  // change. False (and closed) when it is gone: closed, replaced without a successor,
  // stale, its process ended, its segment unlinked or shrunk under us.
  bool refresh();
  // Calls `use` with the newest complete frame. When the sender overwrote the slot during
  // the call, `use` is called again with a newer frame; the last call always saw an untorn
  // frame. False when no untorn frame could be had in a few tries. Sets `frameNumber`.
  bool read(const FrameUse& use, std::uint64_t* frameNumber = nullptr);

  // Name, size and frame number of the connected sender.
  const std::string& name() const { return senderName; }
  unsigned int width() const { return header.width; }
  unsigned int height() const { return header.height; }
  // Number of the newest frame the sender has published.
  std::uint64_t latestFrame() const;
  // Changes with every segment this connection opens (a size change too): frame numbers are
  // comparable only under one serial.
  std::uint64_t serial() const { return opened; }
  // Why the last open failed, and for Refused the check that failed.
  OpenFault lastOpenFault() const { return openFault; }
  SegmentFault lastFault() const { return segmentFault; }
  // Sets how long a sender may stay silent before it counts as gone.
  void setStaleAfterMs(unsigned int ms) { staleAfterMs = ms; }

private:
  // Opens, checks and maps the segment of exactly this name.
  bool openExact(const std::string& cut);
  // True while the mapped sender is live.
  bool live() const;

  std::string space;                  // space of the segment names
  std::string senderName;             // connected name
  std::string segmentFile;            // its segment's path, to notice an unlink or a successor
  SegmentHeader header{};             // checked private copy: the only geometry used
  const SegmentHeader* shared = nullptr;  // the header in the mapping, for the changing fields
  const unsigned char* base = nullptr;    // mapping, null when closed
  std::uint64_t mapped = 0;           // bytes mapped
  std::uint64_t inode = 0;            // identity of the segment, to notice an unlink
  int fd = -1;
  std::uint64_t opened = 0;           // segments opened so far
  unsigned int staleAfterMs = kDefaultStaleAfterMs;
  OpenFault openFault = OpenFault::None;
  SegmentFault segmentFault = SegmentFault::None;
};

// Opens a segment for reading without following a link and without blocking (a FIFO put
// under a segment name must not stall the caller); -1 when it cannot be opened.
int openSegmentForReading(const std::string& segmentName);
// Reads a segment header into `out` after its fd's checks (regular file of this user not
// writable by others). Shared by the listing, the sender's takeover check and Connection.
SegmentFault readSegmentHeader(int fd, SegmentHeader& out, std::uint64_t* segmentBytes = nullptr);
// True when a checked header's sender is live: not closed or replaced, stamped within
// `staleAfterMs`, and its process still exists.
bool senderLive(const SegmentHeader& shared, unsigned int staleAfterMs);

}  // namespace spout
