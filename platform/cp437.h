// Code page 437 and UTF-8, both ways: every byte as its Unicode glyph for the screen and for
// text files, typed characters back to their byte, and UTF-8 text back to CP437 bytes with
// every character that has no byte reported by its position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The UTF-8 form of the glyph of a CP437 byte (0x00 is shown as a blank, 0x01-0x1F and 0x7F
// as their glyphs, so no byte ever becomes a control character).
std::string_view cp437_to_utf8(std::uint8_t byte);
// The Unicode code point of the glyph of a CP437 byte.
char32_t cp437_to_unicode(std::uint8_t byte);
// A whole CP437 text in UTF-8.
std::string cp437_string_to_utf8(std::string_view text);

// The byte of a typed character: the CP437 byte whose glyph is this code point, in the
// printable range only (0x20 and above). Control code points and the glyphs that stand for
// the control bytes (☺ for 0x01 ...) give none, so typing never makes a control byte.
std::optional<std::uint8_t> unicode_to_cp437(char32_t cp);
// The CP437 byte whose glyph is this code point, control bytes' glyphs included (☺ gives
// 0x01, ⌂ 0x7F); U+0020 gives 0x20 (0x00 shares its blank glyph and is never the answer).
std::optional<std::uint8_t> glyph_to_cp437(char32_t cp);

// A place in a UTF-8 text that gives no CP437 byte.
struct Utf8Problem {
    enum class Kind {
        InvalidUtf8,  // bytes that are no UTF-8 (or a character cut short at the end)
        NoCp437Byte,  // a character that code page 437 does not have (€, a tab, a control)
    };
    Kind kind;
    std::size_t offset;     // byte offset of the piece in the UTF-8 text
    std::size_t character;  // characters before it (0-based): its column in a line
    char32_t code_point;    // the character (NoCp437Byte only, else 0)
};

// A UTF-8 text turned into CP437: one byte per character, "?" where a problem stands, and
// the problems in the order of the text.
struct Cp437Text {
    std::string bytes;
    std::vector<Utf8Problem> problems;
    bool ok() const { return problems.empty(); }
};

// UTF-8 text (a text file, a literal of the source) to CP437 bytes: each character becomes the
// byte whose glyph it is (glyph_to_cp437), so that cp437_string_to_utf8 and this give back
// the same bytes for every text without 0x00.
Cp437Text utf8_to_cp437(std::string_view utf8);

}  // namespace pc
