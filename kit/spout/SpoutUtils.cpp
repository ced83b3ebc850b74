/*
 * Bounds sender names to kMaxNameBytes and escapes them for printing, the latter walking the name
 * one validated UTF-8 character at a time through utf8Length; the rest sizes RGBA8 frames in 64
 * bits and reads the monotonic clock.
 */
#include "SpoutUtils.h"

#include <ctime>

namespace spout {

std::uint64_t frameBytes(std::uint32_t width, std::uint32_t height) {
    // Widened before multiplying: 65536 x 65536 x 4 would wrap to 0 in 32 bits.
    return std::uint64_t(width) * height * 4;
}

std::string cutName(const std::string& name) {
    if (name.size() <= kMaxNameBytes) return name;
    std::size_t cut = kMaxNameBytes;
    const auto continuation = [&](std::size_t i) {
        return (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80;
    };
    // Backs off while the first dropped byte continues a character: a 4-byte character at bytes
    // 253..256 gives cut 255, then 254, then 253, keeping 253 bytes.
    for (int step = 0; step < 3 && cut > 0 && continuation(cut); ++step)
        --cut;
    return name.substr(0, cut);
}

namespace {

// Length of the well-formed UTF-8 character at `text[i]`, 0 when it is not one; its code point in `code`.
std::size_t utf8Length(const std::string& text, std::size_t i, std::uint32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    if (lead < 0x80) return code = lead, 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F, lowest = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F, lowest = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07, lowest = 0x10000;
    else
        return 0;
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and
    // surrogates.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

} // namespace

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
        // A byte that starts no well-formed character is escaped alone, and scanning resumes at
        // the next byte.
        if (length == 0) {
            escapeBytes(i, 1);
            i += 1;
            continue;
        }
        // C1 controls are found by code point, so U+0085 (bytes C2 85) becomes \xC2\x85.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            escapeBytes(i, length);
        else
            out.append(name, i, length);
        i += length;
    }
    return out;
}

std::uint64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000000000ull + std::uint64_t(now.tv_nsec);
}

} // namespace spout
