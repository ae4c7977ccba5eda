// The one UTF-8 decoder of the suite: one character at a time, strict (no overlong forms, no
// surrogates, nothing above U+10FFFF), telling its caller what is invalid and what is only cut
// short. Usable at compile time, for checking layout widths.
#pragma once

#include <cstddef>
#include <string_view>

namespace pc {

// What stands at the start of a UTF-8 text.
enum class Utf8Status {
    Character,   // a whole, valid character
    Invalid,     // bytes that are no UTF-8 (drop `length` bytes and go on)
    Incomplete,  // the start of a valid character, the rest not there yet
};

struct Utf8Char {
    Utf8Status status;
    char32_t code_point;  // the character (Character only, else 0)
    std::size_t length;   // bytes it takes; for Invalid the bytes to drop (the lead and the
                          // continuation bytes that were still right), for Incomplete the
                          // bytes there are
};

// Bytes of the character that a first byte starts (1 to 4), 0 for a byte that starts none
// (a continuation byte, C0, C1, F5 to FF).
constexpr std::size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes the character at the start of `bytes`. Precondition: `bytes` is not empty.
// The well-formed sequences are those of the Unicode standard (table 3-7): the second byte's
// range depends on the first (E0 A0..BF, ED 80..9F, F0 90..BF, F4 80..8F), every other
// continuation byte is 80..BF.
constexpr Utf8Char decode_utf8(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    const std::size_t length = utf8_sequence_length(lead);
    if (length == 1) return {Utf8Status::Character, lead, 1};
    if (length == 0) return {Utf8Status::Invalid, 0, 1};
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= bytes.size()) return {Utf8Status::Incomplete, 0, k};
        const unsigned char b = byte(k);
        const bool in_range = k == 1 ? b >= low && b <= high : b >= 0x80 && b <= 0xBF;
        if (!in_range) return {Utf8Status::Invalid, 0, k};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {Utf8Status::Character, cp, length};
}

// The number of screen cells a UTF-8 text takes: one per character, and one per invalid or
// cut piece (shown as one replacement cell).
constexpr std::size_t utf8_count(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        text.remove_prefix(decode_utf8(text).length);
        ++count;
    }
    return count;
}

}  // namespace pc
