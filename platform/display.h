// The text display of the PC: two 80 x 25 video memories (the monochrome one at segment
// 0xB000, the colour one at 0xB800), the video mode, the cursor and the video-service
// operations (interrupt 0x10, display page 0) that the programs call.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kCells = kRows * kCols;

// One screen cell: character code (CP437) in the low byte, attribute in the high byte.
using Cell = std::uint16_t;

constexpr std::uint16_t kMonoSegment = 0xB000;
constexpr std::uint16_t kColourSegment = 0xB800;

constexpr Cell make_cell(std::uint8_t ch, std::uint8_t attr) {
    return static_cast<Cell>(ch | (attr << 8));
}
constexpr std::uint8_t cell_char(Cell c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t cell_attr(Cell c) {
    return static_cast<std::uint8_t>(c >> 8);
}

enum class CursorShape { Hidden, Underline };

// Segment of the video memory that the given mode shows.
constexpr std::uint16_t segment_for_mode(std::uint8_t mode) {
    return mode == 7 ? kMonoSegment : kColourSegment;
}

class TextDisplay {
  public:
    using Buffer = std::array<Cell, kCells>;

    // Starts in mode 3 with both memories blank (0x20 in attribute 0x07), the cursor at (0, 0)
    // in the underline shape.
    explicit TextDisplay(std::uint8_t mode = 3);

    // Video function 0x0F: the current mode.
    std::uint8_t mode() const { return mode_; }
    // Video function 0x00: sets the mode; like the BIOS it blanks the memory of the new mode
    // (attribute 0x07) and puts the cursor at (0, 0).
    void set_mode(std::uint8_t mode);

    // The 80 x 25 cells of video memory at a segment (0xB000 or 0xB800); nullptr for any other.
    Cell* memory(std::uint16_t segment);
    const Cell* memory(std::uint16_t segment) const;
    // The memory that the current mode shows: what the user sees.
    Cell* visible() { return memory(segment_for_mode(mode_)); }
    const Cell* visible() const { return memory(segment_for_mode(mode_)); }

    // Video function 0x02 / 0x03: the cursor position (0-based; the BIOS keeps any byte value,
    // a position off the screen simply shows no cursor).
    void set_cursor(int row, int col);
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }

    void set_cursor_shape(CursorShape shape) { shape_ = shape; }
    CursorShape cursor_shape() const { return shape_; }

    // Video function 0x08: character and attribute under the cursor (a blank in 0x07 when the
    // cursor is off the screen).
    Cell read_at_cursor() const;
    // Video function 0x09 with a count of 1: writes a character and attribute under the cursor;
    // the cursor does not move. Nothing is written when the cursor is off the screen.
    void write_at_cursor(std::uint8_t ch, std::uint8_t attr);

    // Video functions 0x06 / 0x07: scroll the rectangle (top, left)..(bottom, right), both
    // corners included, up or down by `lines`, filling new lines with blanks in `attr`; 0 lines
    // (or at least the rectangle's height) blanks it. Corners are clipped to the screen.
    void scroll_up(std::uint8_t attr, int top, int left, int bottom, int right, int lines);
    void scroll_down(std::uint8_t attr, int top, int left, int bottom, int right, int lines);

    // Direct cell access on the visible memory, for programs that write whole screens.
    // Positions off the screen are ignored on writes and read as a blank in 0x07.
    void put(int row, int col, std::uint8_t ch, std::uint8_t attr);
    Cell at(int row, int col) const;
    // Blanks the whole visible memory in `attr`.
    void clear(std::uint8_t attr);

    // How many times the whole visible screen was blanked (clear(), a mode set, a scroll of the
    // whole screen that blanks it), and the fill attribute of the last such blank (0x07 before
    // any). The renderer uses them to send a real clear to a terminal whose contents are unknown.
    unsigned long clears() const { return clears_; }
    std::uint8_t last_clear_attr() const { return last_clear_attr_; }

  private:
    void scroll(bool up, std::uint8_t attr, int top, int left, int bottom, int right, int lines);
    // Counts a blank of the whole visible screen in `attr`.
    void count_clear(std::uint8_t attr);

    Buffer mono_{};
    Buffer colour_{};
    std::uint8_t mode_ = 3;
    int row_ = 0;
    int col_ = 0;
    CursorShape shape_ = CursorShape::Underline;
    unsigned long clears_ = 0;
    std::uint8_t last_clear_attr_ = 0x07;
};

}  // namespace pc
