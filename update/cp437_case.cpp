// Case folding of code page 437 (cp437_case.h), taken from the Unicode glyph of each byte.
#include "update/cp437_case.h"

#include <optional>

#include "platform/cp437.h"

namespace stupdt {

namespace {

// The capital of a small letter of ASCII, Latin-1 or Greek (the scripts code page 437 holds
// letters of); any other code point as it is.
char32_t capital(char32_t cp) {
    if (cp >= U'a' && cp <= U'z') return cp - 0x20;
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;     // à .. þ, not ÷
    if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) return cp - 0x20;  // α .. ω, not final ς
    return cp;
}

// The table: a byte whose glyph's capital is also a glyph of code page 437 folds to it.
std::array<std::uint8_t, 256> build_table() {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const char32_t cp = pc::cp437_to_unicode(byte);
        const std::optional<std::uint8_t> upper =
            capital(cp) == cp ? std::nullopt : pc::unicode_to_cp437(capital(cp));
        table[byte] = upper ? *upper : byte;
    }
    return table;
}

}  // namespace

const std::array<std::uint8_t, 256>& cp437_fold_table() {
    static const std::array<std::uint8_t, 256> table = build_table();
    return table;
}

std::string cp437_folded(std::string_view text) {
    const std::array<std::uint8_t, 256>& fold = cp437_fold_table();
    std::string out(text);
    for (char& c : out) c = static_cast<char>(fold[static_cast<std::uint8_t>(c)]);
    return out;
}

}  // namespace stupdt
