// The update program's screen field handler: layouts of literals and entry fields shown on a
// cleared screen and accepted as a whole, texts at a row and column, the ENTER wait.
// Rows and columns count from 1 (row 1, column 1 is the top-left corner).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/utf8.h"

namespace screen {

// Attributes of the update program's screens (docs/screens.md): normal text light grey on
// black, highlighted text bright white on black; the screen is cleared in the normal one.
constexpr std::uint8_t kNormal = 0x07;
constexpr std::uint8_t kHighlight = 0x0F;

enum class FieldKind {
    Alphanumeric,   // any character whose CP437 byte is 0x20 or above
    Numeric,        // digits only; typed into, taken back right-aligned and zero-filled
    NumericEdited,  // digits, ".", "+" and "-"; the owner formats and reads the text
};

// One item of a layout: a literal text (UTF-8 in the source, shown as CP437) or an entry field.
struct Item {
    int row;
    int col;
    std::string_view text;  // literal; empty for a field
    bool highlight = false;
    bool is_field = false;
    FieldKind kind = FieldKind::Alphanumeric;
    int width = 0;
    int field = -1;  // index of the field's value in the values given to accept()
    // A double-line frame from (row, col) to (bottom, right), both corners included, its inside
    // blank, in the normal attribute.
    bool is_frame = false;
    int bottom = 0;
    int right = 0;
    // The screen's help (`text`, lines ended by "\n"), shown by F1 over it; never drawn.
    bool is_help = false;
};

constexpr Item lit(int row, int col, std::string_view text) {
    return Item{row, col, text};
}
constexpr Item hi(int row, int col, std::string_view text) {
    return Item{row, col, text, true};
}
constexpr Item alnum(int row, int col, int width, int field) {
    return Item{row, col, {}, false, true, FieldKind::Alphanumeric, width, field};
}
constexpr Item numeric(int row, int col, int width, int field) {
    return Item{row, col, {}, false, true, FieldKind::Numeric, width, field};
}
constexpr Item edited(int row, int col, int width, int field) {
    return Item{row, col, {}, false, true, FieldKind::NumericEdited, width, field};
}

constexpr Item frame(int top, int left, int bottom, int right) {
    return Item{top, left, {}, false, false, FieldKind::Alphanumeric, 0, -1, true, bottom, right};
}

// The help of a screen: what its F1 window says (lines ended by "\n"), above the field keys
// when the screen has fields. A screen without one shows kDefaultHelp.
constexpr Item help(std::string_view lines) {
    Item item{0, 0, lines};
    item.is_help = true;
    return item;
}

// The help of a screen that gives none: a message waiting for ENTER.
inline constexpr std::string_view kDefaultHelp =
    "This message waits for ENTER.\n"
    "Press ENTER to go on.\n";

// The attribute of the help window: black on light grey (reverse on a monochrome screen).
constexpr std::uint8_t kHelpAttr = 0x70;

// A layout: its items in order; the fields are entered in the order they appear.
using Layout = std::span<const Item>;

// The value of one field: its CP437 characters (exactly the field's width) and whether the
// user changed it (a character typed, Backspace or Delete) during the last accept.
struct Value {
    std::string text;
    bool typed = false;
};

// The character of a one-character field (a blank if the field came back empty).
inline char flag_of(const Value& value) {
    return value.text.empty() ? ' ' : value.text[0];
}

// Thrown when the keyboard input has ended; the program then ends cleanly.
struct InputEnded {};

class Screen {
  public:
    explicit Screen(pc::Console& console);

    pc::Console& console() { return console_; }

    // Fills all 25 x 80 cells with blanks in the normal attribute.
    void clear();
    // Writes a UTF-8 text (shown as CP437) at a row and column; the cursor ends after it.
    void text(int row, int col, std::string_view utf8, bool highlight = false);
    // Writes CP437 bytes as they are (data from a file) at a row and column.
    void bytes(int row, int col, std::string_view cp437, bool highlight = false);
    // Clears the screen and shows the layout, each field showing its value.
    void display(Layout layout, std::span<const Value> values);
    // Lets the user enter the layout's fields (the contract's entry keys) until ENTER; every
    // value is then taken back (a numeric field typed into right-aligned and zero-filled) and
    // shown as taken back. Each value is first made exactly its field's width (cut, or filled
    // with blanks). The entry starts in the field of value `start` (the first field when no
    // field has it). F1 shows the help window of the screen displayed last (help_window) and
    // leaves the entry as it was. A layout without fields waits for ENTER.
    void accept(Layout layout, std::span<Value> values, int start = -1);
    // display() then accept().
    void show(Layout layout, std::span<Value> values, int start = -1);
    // A one-character entry at the cursor that waits for ENTER; what is typed is not used.
    void enter_wait();

    // The help window of the screen displayed last: its help lines (kDefaultHelp when it has
    // none), and below them the keys of the fields when it has fields; see help_window().
    void show_help();
    // A window of our own over the screen with `lines` (CP437), in the look of the menu's help
    // window: a single-line frame, frame and text in kHelpAttr, centred on the screen, the
    // cursor hidden. Any key closes it (that key does nothing else); the screen, the cursor
    // and its shape are then as they were.
    void help_window(std::span<const std::string> lines);

    // Writes CP437 bytes from (row, col) in an attribute, cut at the screen's edges; the
    // cursor does not move.
    void paint(int row, int col, std::string_view cp437, std::uint8_t attr);
    // Draws a frame from (top, left) to (bottom, right), both corners included, single or
    // double line, its inside blank, all in `attr`; the cursor does not move.
    void box(int top, int left, int bottom, int right, bool double_line, std::uint8_t attr);
    // Reads one whole key (pc::read_key_press); throws InputEnded at the end of the input.
    pc::KeyPress read_key_press();

    // Every cell of the screen and the cursor (place and shape), to be put back later.
    struct Saved {
        std::vector<pc::Cell> cells;
        int row = 0;
        int col = 0;
        pc::CursorShape shape = pc::CursorShape::Underline;
    };
    Saved save() const;
    void restore(const Saved& saved);

  private:
    struct Entry;
    // Writes CP437 bytes from (row, col) in an attribute, cut at the screen's edges.
    void put(int row, int col, std::string_view cp437, std::uint8_t attr);
    // Puts the cursor on (row, col), kept on the screen.
    void place_cursor(int row, int col);
    // Draws a frame item.
    void draw_frame(const Item& item);
    // Shows a field's text and puts the cursor on its position `pos`.
    void draw_field(const Item& item, const Value& value, int pos);
    // Applies one editing key to the field being entered.
    void edit(Entry& entry, int code, bool extended);

    pc::Console& console_;
    // The help of the screen displayed last, and whether it has fields.
    std::string_view help_ = kDefaultHelp;
    bool help_fields_ = false;
};

// Builds a frame line: `left`, `count` times `fill`, `right` (UTF-8 pieces).
std::string frame_line(std::string_view left, std::string_view fill, int count,
                       std::string_view right);

// A UTF-8 text as CP437 bytes (pc::utf8_to_cp437); a character without a CP437 glyph (or a
// broken sequence) becomes "?".
std::string to_cp437(std::string_view utf8);

// The number of characters (screen cells) of a UTF-8 text, for checking layout widths at
// compile time: static_assert(screen::glyph_count("╔══╗") == 4).
constexpr int glyph_count(std::string_view utf8) {
    return static_cast<int>(pc::utf8_count(utf8));
}

}  // namespace screen
