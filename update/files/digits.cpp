// Reading and writing the digit fields and six-digit record numbers of the store files.
#include "update/files/digits.h"

namespace files {

std::string low_nibble_digits(std::string_view text) {
    std::string out(text.size(), '0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int v = static_cast<unsigned char>(text[i]) & 0x0F;
        // The result keeps one digit per input character, so positions still line up; "K" (0x4B)
        // has low bits 11 and becomes "0".
        out[i] = v <= 9 ? static_cast<char>('0' + v) : '0';
    }
    return out;
}

std::string key_digits(std::string_view field) {
    std::string out(field.size(), '0');
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] >= '0' && field[i] <= '9') out[i] = field[i];
    }
    return out;
}

bool all_digits(std::string_view text) {
    // Empty text passes, so digits_value tests for it separately.
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::optional<std::uint64_t> digits_value(std::string_view text) {
    // Nineteen digits always fit in 64 bits.
    if (text.empty() || text.size() > 19 || !all_digits(text)) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

void put_digits(std::uint64_t value, std::span<char> out) {
    // Fills from the last position backwards; testing before the decrement lets the unsigned index
    // reach 0 without wrapping. 1234567 into six places leaves "234567".
    for (std::size_t i = out.size(); i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

std::string zero_suppressed(std::string_view digits) {
    std::string out(digits);
    // Comparing i + 1 with the size spares the last digit and, for empty text, avoids the wrap
    // that size() - 1 would give.
    for (std::size_t i = 0; i + 1 < out.size() && out[i] == '0'; ++i) out[i] = ' ';
    return out;
}

std::string six_digits(std::uint32_t value) {
    std::string out(kRecordNumberWidth, '0');
    // A value above 999999 loses its high digits here: 1000000 gives "000000".
    put_digits(value, out);
    return out;
}

std::optional<std::uint32_t> add_one(std::uint32_t six) {
    if (six >= kMaxRecordNumber) return std::nullopt;  // past 999999
    return six + 1;
}

std::optional<std::uint32_t> subtract_one(std::uint32_t six) {
    // Zero is refused before the subtraction, which would wrap to 4294967295; 1 gives 0, a number
    // locate_slot rejects.
    if (six == 0 || six > kMaxRecordNumber) return std::nullopt;  // below 000000
    return six - 1;
}

}  // namespace files
