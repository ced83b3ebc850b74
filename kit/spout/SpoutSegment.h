#pragma once
// The shared-memory segment through which a sender publishes RGBA8 frames to receivers
// in other processes of the same user.
//
// Layout: one page of header, then kSlotCount pixel slots. The sender writes frame F into
// slot F % kSlotCount under that slot's sequence counter (odd while writing) and then
// publishes F as `latestFrame`; a reader copies the slot of the latest frame and keeps the
// copy only when the slot's counter was even and unchanged around the copy, so it never
// keeps a torn frame. A segment never changes size: a sender that changes size creates a
// new segment under the same name and marks the old one replaced.
//
// The segment is outside input to a receiver: checkSegmentHeader validates a private copy
// of the header against the segment's real size, and only that copy's geometry is used.

#include <cstddef>
#include <cstdint>
#include <string>

namespace spout {

constexpr std::uint64_t kMagic = 0x3154554F50535A51ull;  // "QZSPOUT1" in memory order
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kFormatRGBA8 = 1;
constexpr std::uint32_t kSlotCount = 3;
constexpr std::uint32_t kMaxDimension = 16384;           // largest width or height accepted
constexpr std::size_t kMaxNameBytes = 255;               // sender names are cut to this
constexpr std::uint64_t kHeaderBytes = 4096;             // offset of the first slot
constexpr std::uint64_t kMaxSlotBytes = std::uint64_t(kMaxDimension) * kMaxDimension * 4;
constexpr char kDefaultSpace[] = "main";                 // the space used when none is given

// Life of a segment as its sender marks it.
enum SegmentState : std::uint32_t {
  kStateLive = 0,      // frames are published here
  kStateClosed = 1,    // the sender stopped
  kStateReplaced = 2,  // the sender changed size: a new segment has the name now
};

// The header at the start of every segment. Fields above `state` are written once before
// `magic` is published; those from `state` on change and are accessed atomically.
struct SegmentHeader {
  std::uint64_t magic;                    // kMagic once the segment is complete
  std::uint32_t version;                  // kVersion
  std::uint32_t headerSize;               // sizeof(SegmentHeader)
  std::uint32_t width;                    // frame width in pixels
  std::uint32_t height;                   // frame height in pixels
  std::uint32_t format;                   // kFormatRGBA8
  std::uint32_t slotCount;                // kSlotCount
  std::uint64_t slotOffset;               // first slot, in bytes from the segment start
  std::uint64_t slotStride;               // bytes from one slot to the next
  std::int32_t senderPid;                 // the publishing process
  std::uint32_t reserved0;
  std::uint64_t startedNs;                // monotonic clock when the sender started
  std::uint64_t instance;                 // tells segments of one name apart
  char name[kMaxNameBytes + 1];           // the sender name, NUL-terminated
  std::uint32_t state;                    // a SegmentState
  std::uint32_t reserved1;
  std::uint64_t aliveNs;                  // monotonic clock at the sender's last sign of life
  std::uint64_t latestFrame;              // number of the newest complete frame (from 1)
  std::uint64_t slotSequence[kSlotCount]; // odd while the slot is being written
  std::uint64_t slotFrame[kSlotCount];    // number of the frame each slot holds
};
static_assert(sizeof(SegmentHeader) <= kHeaderBytes, "the header must fit its page");

// Why a segment was refused.
enum class SegmentFault {
  None,
  TooSmall,    // shorter than a header
  Magic,       // not a segment of ours, or not yet complete
  Version,     // another protocol version or header size
  Format,      // not RGBA8
  Size,        // width or height 0 or above kMaxDimension
  Layout,      // slots outside the segment, overlapping the header or too small
  Name,        // name not terminated
  Owner,       // not a regular file of this user, or writable by others
};

// A header for frames of the given size: geometry and version filled in, everything else
// zero (the magic too, which the sender publishes last).
SegmentHeader makeSegmentHeader(std::uint32_t width, std::uint32_t height);
// Checks a copy of a header against the real byte size of its segment.
SegmentFault checkSegmentHeader(const SegmentHeader& header, std::uint64_t segmentBytes);
// A short English description of a fault.
const char* describe(SegmentFault fault);

// Bytes of one frame of the given size.
std::uint64_t frameBytes(std::uint32_t width, std::uint32_t height);
// Slot stride for a frame size: the frame rounded up to whole pages.
std::uint64_t slotStrideFor(std::uint32_t width, std::uint32_t height);
// Bytes the slots of a validated header reach, from the segment start.
std::uint64_t segmentSpan(const SegmentHeader& header);

// A sender name cut to at most kMaxNameBytes bytes, never inside a UTF-8 character (the
// cut backs off over at most three continuation bytes).
std::string cutName(const std::string& name);
// A sender name fit for a terminal: control characters (C0, DEL, C1) and bytes that are not
// UTF-8 become \xHH; everything else is kept.
std::string printableName(const std::string& name);
// The POSIX shared-memory name ("/qzspout.<space>.<name>") for a sender name in a space.
// Both parts are escaped so the result holds no '/', no '.' of theirs and stays within
// the system's name limit; a long part is shortened and given a hash.
std::string segmentName(const std::string& space, const std::string& senderName);
// The prefix that every segment name of a space starts with, without the leading '/'.
std::string segmentPrefix(const std::string& space);

// Where the system keeps a shared-memory name as a file: the listing, the exclusive publish
// (link) and the size change (an atomic rename over the old segment) work on these paths.
std::string segmentPath(const std::string& segmentName);

// Nanoseconds of the system-wide monotonic clock.
std::uint64_t monotonicNs();

// Atomic access to the changing header fields, which live in memory shared between processes.
inline std::uint64_t loadShared(const std::uint64_t& field) { return __atomic_load_n(&field, __ATOMIC_ACQUIRE); }
inline std::uint32_t loadShared(const std::uint32_t& field) { return __atomic_load_n(&field, __ATOMIC_ACQUIRE); }
inline void storeShared(std::uint64_t& field, std::uint64_t value) { __atomic_store_n(&field, value, __ATOMIC_RELEASE); }
inline void storeShared(std::uint32_t& field, std::uint32_t value) { __atomic_store_n(&field, value, __ATOMIC_RELEASE); }

}  // namespace spout
