// Code page 437: every byte as its Unicode glyph, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The UTF-8 form of the glyph of a CP437 byte (0x00 is shown as a blank, 0x01-0x1F and 0x7F
// as their glyphs, so no byte ever becomes a control character).
std::string_view cp437_to_utf8(std::uint8_t byte);
// The Unicode code point of the glyph of a CP437 byte.
char32_t cp437_to_unicode(std::uint8_t byte);
// The CP437 byte whose glyph is this code point, if there is one (printable range only:
// code points below 0x20 are not taken).
std::optional<std::uint8_t> unicode_to_cp437(char32_t cp);
// A whole CP437 text in UTF-8.
std::string cp437_string_to_utf8(std::string_view text);

}  // namespace pc
