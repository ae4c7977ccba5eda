// The CP437 glyph table and the conversions built on it, both directions.
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/utf8.h"

namespace pc {

namespace {

// Glyph of every byte, as UTF-8. 0x00 and 0xFF show as blanks (a no-break space for 0xFF).
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻",  "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀",  "♪", "♫", "☼",       // 0x00
    "►", "◄", "↕",  "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟",  "↔", "▲", "▼",       // 0x10
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",",  "-", ".", "/",       // 0x20
    "0", "1", "2",  "3", "4", "5", "6", "7", "8", "9", ":", ";", "<",  "=", ">", "?",       // 0x30
    "@", "A", "B",  "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",  "M", "N", "O",       // 0x40
    "P", "Q", "R",  "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",       // 0x50
    "`", "a", "b",  "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",  "m", "n", "o",       // 0x60
    "p", "q", "r",  "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}", "~", "⌂",       // 0x70
    "Ç", "ü", "é",  "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î",  "ì", "Ä", "Å",       // 0x80
    "É", "æ", "Æ",  "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£",  "¥", "₧", "ƒ",       // 0x90
    "á", "í", "ó",  "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼",  "¡", "«", "»",       // 0xA0
    "░", "▒", "▓",  "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝",  "╜", "╛", "┐",       // 0xB0
    "└", "┴", "┬",  "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠",  "═", "╬", "╧",       // 0xC0
    "╨", "╤", "╥",  "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄",  "▌", "▐", "▀",       // 0xD0
    "α", "ß", "Γ",  "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞",  "φ", "ε", "∩",       // 0xE0
    "≡", "±", "≥",  "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ",  "²", "■", "\u00A0",  // 0xF0
};

// The code point of every glyph, decoded from the table at compile time.
constexpr std::array<char32_t, 256> kCodePoints = [] {
    std::array<char32_t, 256> out{};
    for (std::size_t b = 0; b < 256; ++b) out[b] = decode_utf8(kGlyphs[b]).code_point;
    return out;
}();

// (code point, byte) of bytes 0x01-0xFF, sorted by code point, for the way back.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 255> kByCodePoint = [] {
    std::array<std::pair<char32_t, std::uint8_t>, 255> out{};
    for (std::size_t b = 1; b < 256; ++b)
        out[b - 1] = {kCodePoints[b], static_cast<std::uint8_t>(b)};
    std::sort(out.begin(), out.end());
    return out;
}();

static_assert(std::adjacent_find(kByCodePoint.begin(), kByCodePoint.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }) ==
                  kByCodePoint.end(),
              "every byte from 0x01 up has a glyph of its own");

}  // namespace

std::string_view cp437_to_utf8(std::uint8_t byte) {
    return kGlyphs[byte];
}

char32_t cp437_to_unicode(std::uint8_t byte) {
    return kCodePoints[byte];
}

std::string cp437_string_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) out += kGlyphs[static_cast<unsigned char>(c)];
    return out;
}

std::optional<std::uint8_t> glyph_to_cp437(char32_t cp) {
    const auto* it = std::lower_bound(kByCodePoint.begin(), kByCodePoint.end(),
                                      std::pair<char32_t, std::uint8_t>{cp, 0});
    if (it == kByCodePoint.end() || it->first != cp) return std::nullopt;
    return it->second;
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t cp) {
    const auto byte = glyph_to_cp437(cp);
    if (!byte || *byte < 0x20) return std::nullopt;
    return byte;
}

Cp437Text utf8_to_cp437(std::string_view utf8) {
    Cp437Text out;
    out.bytes.reserve(utf8.size());
    std::size_t offset = 0;
    for (std::size_t character = 0; offset < utf8.size(); ++character) {
        const Utf8Char c = decode_utf8(utf8.substr(offset));
        std::optional<std::uint8_t> byte;
        if (c.status == Utf8Status::Character) {
            byte = glyph_to_cp437(c.code_point);
            if (!byte) {
                out.problems.push_back(
                    {Utf8Problem::Kind::NoCp437Byte, offset, character, c.code_point});
            }
        } else {
            // A character cut short by the end of the text is as invalid as a broken one.
            out.problems.push_back({Utf8Problem::Kind::InvalidUtf8, offset, character, 0});
        }
        out.bytes += byte ? static_cast<char>(*byte) : '?';
        offset += c.length;
    }
    return out;
}

}  // namespace pc
