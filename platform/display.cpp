// The two video memories and the video services over them.
#include "platform/display.h"

#include <algorithm>

namespace pc {

namespace {
// Fills both memories at start and the new mode's memory in set_mode; at() also returns it for a
// position off the screen.
constexpr Cell kBlank = make_cell(' ', 0x07);
// Columns need their own check: (0, 80) would otherwise index cell 80, which is (1, 0).
bool on_screen(int row, int col) {
    return row >= 0 && row < kRows && col >= 0 && col < kCols;
}
}  // namespace

TextDisplay::TextDisplay(std::uint8_t mode) : mode_(mode) {
    mono_.fill(kBlank);
    colour_.fill(kBlank);
}

void TextDisplay::set_mode(std::uint8_t mode) {
    mode_ = mode;
    // visible() depends on mode_, so the mode is stored first; the other segment's memory keeps
    // its contents.
    std::fill_n(visible(), kCells, kBlank);
    row_ = col_ = 0;
    count_clear(0x07);
}

void TextDisplay::count_clear(std::uint8_t attr) {
    ++clears_;
    last_clear_attr_ = attr;
}

Cell* TextDisplay::memory(std::uint16_t segment) {
    if (segment == kMonoSegment) return mono_.data();
    if (segment == kColourSegment) return colour_.data();
    return nullptr;
}

const Cell* TextDisplay::memory(std::uint16_t segment) const {
    return const_cast<TextDisplay*>(this)->memory(segment);
}

void TextDisplay::set_cursor(int row, int col) {
    // The BIOS takes the low byte of each register.
    row_ = row & 0xFF;
    // -1 becomes 255 and 80 stays 80; both are off the screen, so reads there give a blank and
    // writes do nothing.
    col_ = col & 0xFF;
}

Cell TextDisplay::read_at_cursor() const {
    return at(row_, col_);
}

void TextDisplay::write_at_cursor(std::uint8_t ch, std::uint8_t attr) {
    put(row_, col_, ch, attr);
}

void TextDisplay::put(int row, int col, std::uint8_t ch, std::uint8_t attr) {
    if (on_screen(row, col)) visible()[row * kCols + col] = make_cell(ch, attr);
}

Cell TextDisplay::at(int row, int col) const {
    return on_screen(row, col) ? visible()[row * kCols + col] : kBlank;
}

void TextDisplay::clear(std::uint8_t attr) {
    std::fill_n(visible(), kCells, make_cell(' ', attr));
    count_clear(attr);
}

void TextDisplay::scroll_up(std::uint8_t attr, int top, int left, int bottom, int right,
                            int lines) {
    scroll(true, attr, top, left, bottom, right, lines);
}

void TextDisplay::scroll_down(std::uint8_t attr, int top, int left, int bottom, int right,
                              int lines) {
    scroll(false, attr, top, left, bottom, right, lines);
}

void TextDisplay::scroll(bool up, std::uint8_t attr, int top, int left, int bottom, int right,
                         int lines) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, kRows - 1);
    right = std::min(right, kCols - 1);
    // A rectangle wholly off the screen ends up with crossed corners after clipping, and nothing
    // is drawn or counted.
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    if (lines <= 0 || lines >= height) lines = height;  // 0 (or too many) blanks the whole area
    // Tested after clipping and after `lines` is settled, so an oversized rectangle with 0 lines
    // counts, but a full-screen scroll by 1 does not.
    if (lines == height && top == 0 && left == 0 && bottom == kRows - 1 && right == kCols - 1)
        count_clear(attr);
    Cell* mem = visible();
    const Cell fill = make_cell(' ', attr);
    for (int i = 0; i < height; ++i) {
        // Moving up, copy from the top down; moving down, from the bottom up.
        const int row = up ? top + i : bottom - i;
        // Rows 5 to 9 up by 2: rows 5, 6, 7 take 7, 8, 9, while 8 and 9 would need 10 and 11 and
        // are filled. In this order each source row is read before it is overwritten.
        const int from = up ? row + lines : row - lines;
        for (int col = left; col <= right; ++col) {
            const bool inside = up ? from <= bottom : from >= top;
            mem[row * kCols + col] = inside ? mem[from * kCols + col] : fill;
        }
    }
}

}  // namespace pc
