// The common CSV values stored into their field of a record in one pass over their bytes, a word
// at a time, inline in the parse's loop over a line: the digits of a number and printable ASCII
// text, which are most of the values of every store file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tools/stdata/money.h"
#include "tools/stdata/text.h"
#include "tools/stdata/words.h"
#include "update/files/records.h"

namespace stdata {

// Writes a word (word_at's order) at `to`.
inline void put_word(char* to, std::uint64_t w) {
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    std::memcpy(to, &w, sizeof w);
}

// The `n` digits at `v` right-aligned and zero-filled in a field of `width` (8 or more, n or
// more) bytes at `at`, a word of the field at a time, the last one overlapping the one before
// it; false when a character is no digit. 8 bytes past the digits are read.
inline bool put_digit_words(char* at, std::size_t width, const char* v, std::size_t n) {
    constexpr std::uint64_t kZeros = 0x3030303030303030;
    const std::size_t pad = width - n;
    for (std::size_t j = 0;; j += 8) {
        if (j + 8 > width) j = width - 8;
        std::uint64_t w = kZeros;
        if (j >= pad) {
            w = word_at(v + (j - pad));
        } else if (pad - j < 8) {
            const std::size_t zeros = pad - j;
            w = (word_at(v) << (8 * zeros)) | (kZeros >> (8 * (8 - zeros)));
        }
        if (!eight_digits(w)) return false;
        put_word(at + j, w);
        if (j + 8 == width) return true;
    }
}

// The `n` bytes at `v` left-aligned and space-filled in a field of `width` (8 or more, n or
// more) bytes at `at`, a word at a time as above; with `printable`, false when a byte is not
// printable ASCII.
inline bool put_text_words(char* at, std::size_t width, const char* v, std::size_t n,
                           bool printable = true) {
    constexpr std::uint64_t kSpaces = 0x2020202020202020;
    for (std::size_t j = 0;; j += 8) {
        if (j + 8 > width) j = width - 8;
        std::uint64_t w = kSpaces;
        if (j < n) {
            const std::uint64_t in = first_bytes(n - j);
            const std::uint64_t bytes = word_at(v + j);
            if (printable && (not_printable_mask(bytes) & in) != 0) return false;
            const std::uint64_t keep = (in >> 7) * 0xFF;
            w = (bytes & keep) | (kSpaces & ~keep);
        }
        put_word(at + j, w);
        if (j + 8 == width) return true;
    }
}

// The bytes after a record that store_plain may write over (and puts back as they were).
inline constexpr std::size_t kRecordSlack = 8;

// A value of a text, signed or carried field that is not printable ASCII: in UTF-8 (but in a
// line-sequential file, whose own tests of the bytes store_value makes) its bytes made right in
// the field when they are good; false else. `record` has kRecordSlack bytes after it.
bool store_other_plain(const files::FileSpec& file_spec, const files::Field& field,
                       std::string_view text, Encoding encoding, char* record);

// Stores the common values into their field of `record`: 1 to n digits of a digit field that is
// no amount in its decimal form, printable ASCII (and UTF-8 text that fits) of any other field.
// False when the value is none of these, or not good: store_value then looks at it, and says
// what is wrong. `text` has 8 readable bytes after it (CsvRow's values have), `record`
// kRecordSlack writable bytes after it.
inline bool store_plain(const files::FileSpec& file_spec, const files::Field& field,
                        std::string_view text, Encoding encoding, char* record) {
    const std::size_t n = text.size();
    const std::size_t width = field.width;
    if (n > width) return false;
    char* const at = record + field.offset;
    const char* const v = text.data();
    if (field.form == files::Form::Digits) {
        if (n == 0 || (decimal_field(field) && encoding == Encoding::Utf8)) return false;
        if (width >= 8) return put_digit_words(at, width, v, n);
        if (!all_digits_at(v, n)) return false;
        std::memset(at, '0', width - n);
        std::memcpy(at + (width - n), v, n);
        return true;
    }
    if (width >= 8 && put_text_words(at, width, v, n)) return true;
    if (width < 8 && printable_run(v, n) == n) {
        std::memcpy(at, v, n);
        std::memset(at + n, ' ', width - n);
        return true;
    }
    return store_other_plain(file_spec, field, text, encoding, record);
}

}  // namespace stdata
