// Eight bytes at a time: the tests that the data tool's passes make on millions of fields and
// lines, on a word of eight characters instead of character by character.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace stdata {

// Eight characters as one word, the first in the lowest byte.
inline std::uint64_t word_at(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

// True when all eight bytes of a word are "0" to "9": each high nibble is 3, and stays 3 when 6
// is added to the low nibble.
inline bool eight_digits(std::uint64_t w) {
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0;
    return ((w & kHigh) | (((w + 0x0606060606060606) & kHigh) >> 4)) == 0x3333333333333333;
}

// The value of eight digit characters of a word (eight_digits).
inline std::uint64_t eight_digits_value(std::uint64_t w) {
    w -= 0x3030303030303030;
    w = (w * 10) + (w >> 8);
    w = ((w & 0x000000FF000000FF) * 0x000F424000000064 +
         ((w >> 16) & 0x000000FF000000FF) * 0x0000271000000001) >>
        32;
    return w;
}

// True when all eight bytes of a word are printable ASCII (0x20 to 0x7E), each its own glyph:
// no byte is below 0x20 and none is above 0x7E.
inline bool eight_printable(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const std::uint64_t below = (w - 0x20 * kOnes) & ~w & kHighBits;
    const std::uint64_t above = ((w + kOnes) | w) & kHighBits;
    return (below | above) == 0;
}

}  // namespace stdata
