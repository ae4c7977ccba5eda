// Eight bytes at a time (and sixteen, by SSE2 where the processor has it): the tests that the
// data tool's passes make on millions of fields and lines, on a word of eight characters or a
// vector of sixteen instead of character by character.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// True when the `n` characters at `p` are all digits; eight at a time, for the passes read
// millions of fields.
inline bool all_digits_at(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (!eight_digits(word_at(p + i))) return false;
    }
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) - unsigned{'0'} > 9) return false;
    }
    return true;
}

// The value of the `n` characters at `p` (at most 19) when they are all digits.
inline bool digits_at(const char* p, std::size_t n, std::uint64_t& value) {
    if (!all_digits_at(p, n)) return false;
    std::uint64_t v = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) v = v * 100'000'000 + eight_digits_value(word_at(p + i));
    for (; i < n; ++i) v = v * 10 + static_cast<std::uint64_t>(p[i] - '0');
    value = v;
    return true;
}

// True when all eight bytes of a word are printable ASCII (0x20 to 0x7E), each its own glyph:
// no byte is below 0x20 and none is above 0x7E.
// The bytes that are not printable ASCII have their high bit set in the mask; the lowest set
// bit is exact (a borrow or carry can only mark bytes above one that is truly marked).
inline std::uint64_t not_printable_mask(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const std::uint64_t below = (w - 0x20 * kOnes) & ~w & kHighBits;
    const std::uint64_t above = ((w + kOnes) | w) & kHighBits;
    return below | above;
}
inline bool eight_printable(std::uint64_t w) {
    return not_printable_mask(w) == 0;
}
// How many of the word's bytes, from the first, are printable ASCII (0 to 8).
inline std::size_t printable_prefix(std::uint64_t w) {
    const std::uint64_t mask = not_printable_mask(w);
    return mask == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

// The bytes of the 16 at `p` that are not printable ASCII, bit i for byte i (exact); with
// `Csv`, also the commas and quotes.
template <bool Csv = false>
inline unsigned not_plain_16(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Compared as signed bytes, those of 0x80 and above are below 0x20 too.
    __m128i odd = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                               _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    if constexpr (Csv) {
        odd = _mm_or_si128(odd, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')),
                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(odd));
#else
    unsigned mask = 0;
    for (unsigned i = 0; i < 16; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b - 0x20u >= 0x5Fu || (Csv && (b == ',' || b == '"'))) mask |= 1u << i;
    }
    return mask;
#endif
}

// How many of the `n` bytes at `p`, from the first, are printable ASCII; sixteen at a time
// while as many are left, then eight.
inline std::size_t printable_run(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        if (const unsigned odd = not_plain_16(p + i)) return i + std::countr_zero(odd);
    }
    for (; i + 8 <= n; i += 8) {
        const std::size_t k = printable_prefix(word_at(p + i));
        if (k < 8) return i + k;
    }
    while (i < n && static_cast<unsigned char>(p[i]) - 0x20u < 0x5Fu) ++i;
    return i;
}

// True when every byte of the text is printable ASCII.
inline bool printable_ascii(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        if (!eight_printable(word_at(text.data() + i))) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) - 0x20u >= 0x5Fu) return false;
    }
    return true;
}

// The bytes of the word that are `c`: 0x80 in each of them, 0 in every other (exact, no carry
// from one byte into the next).
inline std::uint64_t bytes_equal(std::uint64_t w, unsigned char c) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
    const std::uint64_t x = w ^ (0x0101010101010101 * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}
// True when a byte of the word is `c`.
inline bool has_byte(std::uint64_t w, unsigned char c) {
    return bytes_equal(w, c) != 0;
}

// The bytes of a word that are among the first `n` (0 to 8): 0x80 in each, as the masks above.
inline std::uint64_t first_bytes(std::size_t n) {
    return n >= 8 ? 0x8080808080808080 : 0x8080808080808080 & ((std::uint64_t{1} << (8 * n)) - 1);
}
// Copies `n` bytes from `from` to `to` eight at a time: up to 7 bytes past `n` are read at
// `from` and written at `to`, so both must have that room after them. For short fields at
// known places, where a call to memcpy costs more than the copy.
inline void copy_words(char* to, const char* from, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 8) std::memcpy(to + i, from + i, 8);
}
// Writes `n` spaces at `to` eight at a time (up to 7 more past them: `to` has that room).
inline void fill_spaces(char* to, std::size_t n) {
    constexpr std::uint64_t kSpaces = 0x2020202020202020;
    for (std::size_t i = 0; i < n; i += 8) std::memcpy(to + i, &kSpaces, 8);
}
// The bytes before the trailing spaces of the `n` bytes at `p`, sixteen or eight at a time from
// the end: up to 8 bytes past the `n` are read (and not looked at), so `p` has room for them.
inline std::size_t without_trailing_spaces(const char* p, std::size_t n) {
#if defined(__SSE2__)
    // Sixteen at a time from the end; the first 8 to 15 bytes as sixteen at `p` (at most 8 past
    // the `n`).
    const auto others = [](const char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    };
    for (; n >= 16; n -= 16) {
        if (const unsigned other = others(p + n - 16) & 0xFFFF)
            return n - 16 + static_cast<std::size_t>(32 - std::countl_zero(other));
    }
    if (n >= 8) {
        const unsigned other = others(p) & ((1u << n) - 1);
        return static_cast<std::size_t>(32 - std::countl_zero(other));
    }
#endif
    while (n > 0) {
        const std::size_t k = n >= 8 ? 8 : n;  // the bytes of the last word
        const std::uint64_t other = ~bytes_equal(word_at(p + n - k), ' ') & first_bytes(k);
        if (other != 0)
            return n - k + static_cast<std::size_t>(63 - std::countl_zero(other)) / 8 + 1;
        n -= k;
    }
    return 0;
}
// The bytes of the word that are `c`, and maybe bytes above the first that is: 0x80 in each.
// Cheaper than bytes_equal, and as good for asking whether any of the first bytes is `c` (a
// byte is marked wrongly only above one that is marked rightly).
inline std::uint64_t bytes_equal_first(std::uint64_t w, unsigned char c) {
    const std::uint64_t x = w ^ (0x0101010101010101 * c);
    return (x - 0x0101010101010101) & ~x & 0x8080808080808080;
}

// How many of the `n` bytes at `p`, from the first, are such that a CSV value of them is
// written as it is: printable ASCII, no comma and no quote. Eight at a time.
inline std::size_t plain_csv_run(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        if (const unsigned stop = not_plain_16<true>(p + i)) return i + std::countr_zero(stop);
    }
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t w = word_at(p + i);
        const std::uint64_t stop =
            not_printable_mask(w) | bytes_equal(w, ',') | bytes_equal(w, '"');
        if (stop != 0) return i + static_cast<std::size_t>(std::countr_zero(stop)) / 8;
    }
    for (; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b - 0x20u >= 0x5Fu || b == ',' || b == '"') return i;
    }
    return n;
}

// What copy_field found in the bytes it copied.
struct FieldCopy {
    std::size_t trimmed;  // the bytes before the trailing spaces (all of them when not asked)
    bool printable;       // every byte is printable ASCII (its own glyph)
    bool comma_or_quote;  // a byte is a comma or a quote (a CSV value holding one is quoted)
};
// Copies the `n` bytes of a field at `from` to `to` eight at a time (7 bytes more may be read
// and written: both have that room) and looks at them in the same pass: the export's one look
// at each byte of a record, which in the common case, printable ASCII, is then done with it.
// For CSV also the commas and quotes; with `trim`, the trailing spaces are counted, from the end.
template <bool Csv>
FieldCopy copy_field(char* to, const char* from, std::size_t n, bool trim) {
    std::uint64_t odd = 0, special = 0;
    for (std::size_t i = 0; i < n; i += 8) {
        const std::uint64_t w = word_at(from + i);
        std::memcpy(to + i, from + i, 8);
        const std::uint64_t in = first_bytes(n - i);
        odd |= not_printable_mask(w) & in;
        if constexpr (Csv) special |= (bytes_equal_first(w, ',') | bytes_equal_first(w, '"')) & in;
    }
    return {trim ? without_trailing_spaces(from, n) : n, odd == 0, special != 0};
}

// True when one of the `n` bytes at `p` is a comma or a quote; sixteen at a time while as many
// are left, then a word at a time (8 bytes readable after the `n`).
inline bool has_comma_or_quote(const char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')),
                                           _mm_cmpeq_epi8(v, _mm_set1_epi8('"')))) != 0)
            return true;
    }
#endif
    for (; i < n; i += 8) {
        const std::uint64_t w = word_at(p + i);
        if (((bytes_equal_first(w, ',') | bytes_equal_first(w, '"')) & first_bytes(n - i)) != 0)
            return true;
    }
    return false;
}

// The eight decimal digits of `n` (below 100,000,000) as a word of characters, the first in
// the lowest byte: halved into 4 and 4 digits, 2 and 2, 1 and 1 by multiplications that divide
// by 10,000, 100 and 10 (exact for numbers below those).
inline std::uint64_t eight_digit_chars(std::uint32_t n) {
    std::uint64_t x = (n / 10000) | (std::uint64_t{n % 10000} << 32);
    const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007F;
    x = hundreds | ((x - hundreds * 100) << 16);
    const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000F;
    x = tens | ((x - tens * 10) << 8);
    return x + 0x3030303030303030;
}

// Writes `n` in decimal at `to` (room for 10 bytes and 8 more after them); returns the end.
inline char* put_number(char* to, std::uint32_t n) {
    if (n == 0 || n >= 100'000'000 || std::endian::native != std::endian::little) {
        return std::to_chars(to, to + 10, n).ptr;
    }
    const std::uint64_t chars = eight_digit_chars(n);
    // The leading zeros left out: the first digit that is not 0 moved to the first byte.
    const auto zeros = static_cast<std::size_t>(std::countr_zero(chars - 0x3030303030303030)) / 8;
    const std::uint64_t digits = chars >> (8 * zeros);
    std::memcpy(to, &digits, 8);
    return to + 8 - zeros;
}

}  // namespace stdata
