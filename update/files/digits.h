// The digits of the store files in one place: fixed-width fields of ASCII digits read and
// written, key fields read position by position, and the six-digit record numbers of the
// relative files with their arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace files {

// ---- Digit fields ----

// Each character read as a digit by its low four bits, as the update program reads ZIP and
// ID fields ("0".."9" stand for themselves, a blank gives 0, "A" (0x41) gives 1); a character
// whose low four bits are above 9 (":" to "?", "J" to "O", DEL...) counts as 0, like a blank.
std::string low_nibble_digits(std::string_view text);
// The digits of a key field read position by position: "0".."9" stand for themselves, any
// other character (a blank included) counts as 0. Nothing is shifted: "123     " gives
// "12300000".
std::string key_digits(std::string_view field);
// True when every character is "0".."9".
bool all_digits(std::string_view text);
// The value of 1 to 19 characters that are all "0".."9"; nullopt for anything else.
std::optional<std::uint64_t> digits_value(std::string_view text);
// Writes `value` as zero-filled digits filling `out` (its low digits when it is too long).
void put_digits(std::uint64_t value, std::span<char> out);
// Zero-suppressed form: leading zeros as blanks, the last digit always shown ("00004711" gives
// "    4711", "00000000" gives "       0").
std::string zero_suppressed(std::string_view digits);

// ---- Record numbers of the relative files: six digits ----

// Width of a record number field (VKEY-RECNO, VCTL-FIRST-REC, ...).
inline constexpr std::size_t kRecordNumberWidth = 6;
// Highest record number of a relative file (six digits).
inline constexpr std::uint32_t kMaxRecordNumber = 999'999;

// A six-character record number field as a number (000000 gives 0): true, and `number` set,
// when it is six digits; false, and `number` untouched, for a damaged field. Inline, since the
// checker and the name search read a million of them in a loop.
inline bool parse_recno(std::string_view six, std::uint32_t& number) {
    if (six.size() != kRecordNumberWidth) return false;
    std::uint32_t value = 0;
    for (const char c : six) {
        const auto digit = static_cast<unsigned>(c - '0');
        if (digit > 9) return false;
        value = value * 10 + digit;
    }
    number = value;
    return true;
}
// A record number as it is typed: 1 to 6 digits ("12"), 1 to 999999; 0 when it is not one.
// Inline, since an import reads one on every line.
inline std::uint32_t parse_record_number(std::string_view text) {
    if (text.empty() || text.size() > kRecordNumberWidth) return 0;
    std::uint32_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<unsigned>(c - '0');
        if (digit > 9) return 0;
        value = value * 10 + digit;
    }
    return value;
}
// A number up to 999999 as a six-digit field ("000012").
std::string six_digits(std::uint32_t value);

// Six-digit arithmetic on record numbers: one more, one less; nullopt when the result would
// leave 000000 to 999999.
std::optional<std::uint32_t> add_one(std::uint32_t six);
std::optional<std::uint32_t> subtract_one(std::uint32_t six);

}  // namespace files
