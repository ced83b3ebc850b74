/*
 * Builds and checks the header of a shared-memory frame segment and derives the names under which
 * segments are found. makeSegmentHeader and the size helpers fix the geometry a sender writes.
 * checkSegmentHeader runs the same helpers over a header copied from a segment, and describe turns
 * its verdict into text. cutName, escape and segmentPrefix compose a segment name from a space and
 * a sender name, so every name of one space starts with the same prefix; printableName is only for
 * showing names, not for building them.
 */
#include "SpoutSegment.h"

#include <cstring>
#include <ctime>

namespace spout {

namespace {

// Longest escaped form of each part of a segment name: together with "/qzspout." and the
// separator they stay far below the 255-byte limit of a file name.
constexpr std::size_t kMaxSpacePart = 48;
constexpr std::size_t kMaxNamePart = 160;

// Every byte outside this set, including '.', '/' and '%' itself, is escaped, so an escaped part
// holds no separator of its own.
bool keptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// 64-bit FNV-1a over the unescaped text, so two long names whose escaped heads agree still end
// differently.
std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Letters, digits, '_' and '-' stay; every other byte becomes %XX. A result longer than
// `limit` keeps a head of whole escapes and ends in "~" and a hash of the whole text.
std::string escape(const std::string& text, std::size_t limit) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (keptAsIs(c)) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (out.size() <= limit) return out;
  // Room for '~' and 16 hex digits: with a limit of 48 the head is 31 bytes and the result is
  // exactly 48.
  std::size_t head = limit - 17;
  // Do not cut an escape in two.
  if (head >= 1 && out[head - 1] == '%') head -= 1;
  else if (head >= 2 && out[head - 2] == '%') head -= 2;
  // When out[30] is '%' the head drops to 30, and when out[29] is, to 29, so the result can be one
  // or two bytes under the limit.
  out.resize(head);
  out += '~';
  std::uint64_t hash = fnv1a(text);
  // Sixteen hex digits, most significant first.
  for (int shift = 60; shift >= 0; shift -= 4) out += hex[(hash >> shift) & 15];
  return out;
}

}  // namespace

SegmentHeader makeSegmentHeader(std::uint32_t width, std::uint32_t height) {
  // Zero-initialised, so magic, pid, instance, name and every changing field start at 0.
  SegmentHeader header{};
  header.version = kVersion;
  header.headerSize = sizeof(SegmentHeader);
  header.width = width;
  header.height = height;
  header.format = kFormatRGBA8;
  header.slotCount = kSlotCount;
  header.slotOffset = kHeaderBytes;
  // Example: 100x100 is 40000 bytes, rounded up to a stride of 40960.
  header.slotStride = slotStrideFor(width, height);
  return header;
}

SegmentFault checkSegmentHeader(const SegmentHeader& h, std::uint64_t segmentBytes) {
  // Checked first, because the header may have been copied from a segment shorter than a header.
  if (segmentBytes < sizeof(SegmentHeader)) return SegmentFault::TooSmall;
  if (h.magic != kMagic) return SegmentFault::Magic;
  if (h.version != kVersion || h.headerSize != sizeof(SegmentHeader)) return SegmentFault::Version;
  if (h.format != kFormatRGBA8) return SegmentFault::Format;
  if (h.width == 0 || h.height == 0 || h.width > kMaxDimension || h.height > kMaxDimension)
    return SegmentFault::Size;
  // Every term is bounded before it is used, so none of the sums below can wrap.
  if (h.slotCount != kSlotCount) return SegmentFault::Layout;
  if (h.slotOffset < sizeof(SegmentHeader) || h.slotOffset % 64 != 0 || h.slotOffset > segmentBytes)
    return SegmentFault::Layout;
  // A slot must hold a whole frame; a 100x100 header needs a stride of at least 40000.
  if (h.slotStride < frameBytes(h.width, h.height) || h.slotStride > kMaxSlotBytes + kHeaderBytes)
    return SegmentFault::Layout;
  // With offset 4096 and stride 40960 the three slots reach 126976 bytes, which the segment must
  // cover.
  if (segmentSpan(h) > segmentBytes) return SegmentFault::Layout;
  // The name must end inside its array, so it can be read as a C string without running past it.
  if (std::memchr(h.name, '\0', sizeof h.name) == nullptr) return SegmentFault::Name;
  return SegmentFault::None;
}

const char* describe(SegmentFault fault) {
  switch (fault) {
    case SegmentFault::None: return "valid";
    case SegmentFault::TooSmall: return "shorter than its header";
    case SegmentFault::Magic: return "not a complete frame segment";
    case SegmentFault::Version: return "another protocol version";
    case SegmentFault::Format: return "not RGBA8";
    case SegmentFault::Size: return "frame size out of range";
    case SegmentFault::Layout: return "pixel slots outside the segment";
    case SegmentFault::Name: return "sender name not terminated";
    case SegmentFault::Owner: return "not a private segment of this user";
  }
  return "unknown";
}

std::uint64_t frameBytes(std::uint32_t width, std::uint32_t height) {
  // Widened before multiplying: 16384 * 16384 * 4 would overflow 32 bits.
  return std::uint64_t(width) * height * 4;
}

std::uint64_t slotStrideFor(std::uint32_t width, std::uint32_t height) {
  // Rounded up to a multiple of kHeaderBytes: 40000 becomes 40960, and 40960 stays 40960.
  return (frameBytes(width, height) + kHeaderBytes - 1) / kHeaderBytes * kHeaderBytes;
}

std::uint64_t segmentSpan(const SegmentHeader& header) {
  return header.slotOffset + std::uint64_t(header.slotCount) * header.slotStride;
}

std::string cutName(const std::string& name) {
  if (name.size() <= kMaxNameBytes) return name;
  std::size_t cut = kMaxNameBytes;
  const auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80; };
  // The byte at `cut` is the first one dropped; while it is a continuation byte the cut moves
  // back, up to three steps, so the kept text stops before that character's lead byte.
  for (int step = 0; step < 3 && cut > 0 && continuation(cut); ++step) --cut;
  return name.substr(0, cut);
}

namespace {

// Length of the well-formed UTF-8 character at `text[i]`, 0 when it is not one; its code point in `code`.
std::size_t utf8Length(const std::string& text, std::size_t i, std::uint32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  // ASCII is its own code point and one byte long.
  if (lead < 0x80) return code = lead, 1;
  // Leads C0 and C1 are refused since they only start overlong forms, and leads above F4 would
  // pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F, lowest = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F, lowest = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07, lowest = 0x10000;
  else return 0;
  // A character cut off by the end of the text is refused.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms, values past U+10FFFF and surrogates: E0 80 80 decodes to 0, below
  // 0x800.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string printableName(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  const auto escapeBytes = [&](std::size_t from, std::size_t count) {
    for (std::size_t k = from; k < from + count; ++k) {
      const unsigned char c = static_cast<unsigned char>(name[k]);
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  };
  for (std::size_t i = 0; i < name.size();) {
    std::uint32_t code = 0;
    const std::size_t length = utf8Length(name, i, code);
    // An invalid byte is escaped alone and scanning resumes at the next byte, so a valid character
    // after it is still kept.
    if (length == 0) {
      escapeBytes(i, 1);
      i += 1;
      continue;
    }
    // C1 controls are escaped byte by byte: U+0085 arrives as C2 85 and comes out as \xC2\x85.
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) escapeBytes(i, length);
    else out.append(name, i, length);
    i += length;
  }
  return out;
}

std::string segmentPrefix(const std::string& space) {
  // The trailing '.' ends the space part; escape turns any '.' into %2E, so the prefix of space
  // "a" never starts the name of space "a.b".
  return "qzspout." + escape(space, kMaxSpacePart) + ".";
}

std::string segmentName(const std::string& space, const std::string& senderName) {
  // The sender name is first cut to 255 bytes, then escaped and, if longer than 160, shortened
  // with a hash.
  return "/" + segmentPrefix(space) + escape(cutName(senderName), kMaxNamePart);
}

// For example "/qzspout.main.x" becomes "/dev/shm/qzspout.main.x".
std::string segmentPath(const std::string& segmentName) { return "/dev/shm" + segmentName; }

std::uint64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds are scaled to nanoseconds and the nanosecond part added.
  return std::uint64_t(now.tv_sec) * 1000000000ull + std::uint64_t(now.tv_nsec);
}

}  // namespace spout
