// The text forms of the data tool: code page 437 bytes as the UTF-8 glyphs the screens show
// (0x00 as U+2400, so every byte has a character of its own), UTF-8 back to bytes with the first
// character that has none, and the visible forms in which messages show data bytes and CSV
// text, so that no byte of a data file or a CSV reaches a terminal as a control character.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stdata {

// How the CSV and the table are written and read: UTF-8 glyphs, or the raw bytes (--bytes).
enum class Encoding { Utf8, Bytes };

// The glyph that stands for 0x00 in the tool's text (the screens show it as a blank).
inline constexpr char32_t kNulGlyph = 0x2400;

// The most UTF-8 bytes a glyph takes.
inline constexpr std::size_t kMaxGlyphBytes = 3;
// The room around the bytes that put_glyphs and put_csv_value take: just what they need, or
// (Padded) 8 bytes more readable after the bytes and 8 more writable after the room asked for,
// as a field of a record in the export's buffer has, so that the last bytes too are taken a
// word at a time.
enum class Room { Exact, Padded };
// Writes the bytes as their glyphs in UTF-8 at `out`, which has room for kMaxGlyphBytes a byte;
// returns the end of what was written.
char* put_glyphs(char* out, std::string_view bytes, Room room = Room::Exact);
// Appends the bytes as their glyphs in UTF-8.
void append_glyphs(std::string& out, std::string_view bytes);
// The bytes in double quotes, each byte as its glyph: how a message shows data.
std::string shown(std::string_view bytes);

// True for a code point that a terminal shows as a character of its own: not a C0 or C1
// control, DEL, a line or paragraph separator, a bidirectional or invisible format control,
// or a byte order mark.
bool printable(char32_t cp);
// A text read from a CSV in double quotes, as a message shows it: in UTF-8 every printable
// character as it is, any other as <U+001B>, a byte that is no UTF-8 as <0xE9>; raw bytes as
// their glyphs.
std::string shown_text(std::string_view text, Encoding encoding);

// A character of a CSV value that gives no byte.
struct TextProblem {
    enum class Kind {
        InvalidUtf8,  // bytes that are no UTF-8 (or a character cut short)
        NoByte,       // a character that code page 437 does not have (or a control character)
    };
    Kind kind;
    std::size_t character;  // characters before it in the value (0-based)
    char32_t code_point;    // NoByte: the character
    unsigned char byte;     // InvalidUtf8: the first byte that is wrong
};

// Writes the bytes of a UTF-8 CSV value at `out`, which has room for text.size() bytes (one
// byte a character, and the room around them that `room` says); `written` tells how many.
// Returns the first problem.
std::optional<TextProblem> put_value_bytes(char* out, std::string_view text, std::size_t& written,
                                           Room room = Room::Exact);
// Appends the bytes of a CSV value to `out`: in UTF-8 each character as the byte whose glyph it
// is (U+2400 as 0x00); raw bytes as they are. Returns the first problem, `out` then unfinished.
std::optional<TextProblem> append_value_bytes(std::string& out, std::string_view text,
                                              Encoding encoding);
// Words for a problem: `the character "€" (U+20AC) has no byte in code page 437`.
std::string problem_text(const TextProblem& problem);

}  // namespace stdata
