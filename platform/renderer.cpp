// The diff renderer: sends only the cells that differ from the copy of the terminal, with the
// fewest cursor moves and SGR sequences, all into one buffer.
#include "platform/renderer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace pc {

namespace {

constexpr Cell kBlank = make_cell(' ', 0x07);
// Styles of the monochrome rendition, as bits above the 8 attribute bits so that a colour
// style (the attribute itself) and a monochrome one never compare equal.
constexpr int kMono = 0x100;
constexpr int kBold = 0x01;
constexpr int kUnderline = 0x02;
constexpr int kReverse = 0x04;
constexpr int kConcealed = 0x08;

// The cell as the terminal shows it: 0x00 and the blank look the same.
Cell shown(Cell c) {
    return cell_char(c) == 0 ? make_cell(' ', cell_attr(c)) : c;
}

// CGA colour number (bit 0 blue, bit 2 red) to ANSI colour number (bit 0 red, bit 2 blue).
int ansi_colour(int cga) {
    return (cga & 0x02) | ((cga & 0x01) << 2) | ((cga & 0x04) >> 2);
}

// SGR parameter of a foreground (0-15) or background (0-15) colour.
int fg_param(int fg) {
    return (fg & 0x08 ? 90 : 30) + ansi_colour(fg & 0x07);
}
int bg_param(int bg) {
    return (bg & 0x08 ? 100 : 40) + ansi_colour(bg & 0x07);
}

// The monochrome adapter's reading of an attribute: black on a light background is reverse,
// black on black is not shown, foreground 1 on black is underlined, bit 3 is bright (bold).
int mono_style(std::uint8_t attr) {
    const int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
    int style = kMono;
    if (fg == 0 && bg != 0)
        style |= kReverse;
    else if (fg == 0)
        style |= kConcealed;
    else if (fg == 1 && bg == 0)
        style |= kUnderline;
    if (attr & 0x08) style |= kBold;
    return style;
}

// The style that stands for an attribute in the current rendition.
int style_of(std::uint8_t attr, bool mono) {
    return mono ? mono_style(attr) : attr;
}

// Appends a decimal number.
void put_number(int n, std::string& out) {
    char digits[12];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out += digits[--len];
}

// Length of a decimal number.
int number_length(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

}  // namespace

Renderer::Renderer() {
    std::fill(std::begin(known_), std::end(known_), kBlank);
}

void Renderer::mark_unknown() {
    unknown_ = stale_ = true;
}

void Renderer::assume_shown(const TextDisplay& display) {
    const Cell* cells = display.visible();
    for (int i = 0; i < kCells; ++i) known_[i] = shown(cells[i]);
    seen_clears_ = display.clears();
    unknown_ = stale_ = true;
}

void Renderer::force_repaint() {
    repaint_ = true;
}

void Renderer::move_to(int row, int col, std::string& out) {
    if (row == cur_row_ && col == cur_col_) return;
    if (row == cur_row_ && cur_col_ >= 0) {
        // Same row: a forward move (ESC [ n C) or a column move (ESC [ n G), the shorter.
        const int ahead = col - cur_col_;
        out += "\x1b[";
        if (ahead > 0 && (ahead == 1 || number_length(ahead) < number_length(col + 1))) {
            if (ahead > 1) put_number(ahead, out);
            out += 'C';
        } else {
            put_number(col + 1, out);
            out += 'G';
        }
    } else {
        out += "\x1b[";
        if (row != 0 || col != 0) put_number(row + 1, out);
        if (col != 0) {
            out += ';';
            put_number(col + 1, out);
        }
        out += 'H';
    }
    cur_row_ = row;
    cur_col_ = col;
}

void Renderer::set_attr(std::uint8_t attr, std::string& out) {
    const int style = style_of(attr, mono_);
    if (style == cur_style_) return;
    out += "\x1b[";
    if (mono_) {
        // Always absolute: the few flags are cheaper to restate than to switch off one by one.
        out += '0';
        if (style & kBold) out += ";1";
        if (style & kUnderline) out += ";4";
        if (style & kReverse) out += ";7";
        if (style & kConcealed) out += ";8";
    } else if (cur_style_ < 0 || cur_style_ >= kMono) {
        out += "0;";
        put_number(fg_param(attr & 0x0F), out);
        out += ';';
        put_number(bg_param(attr >> 4), out);
    } else {
        // Known colour: only the half that changed.
        const bool fg_changed = (attr & 0x0F) != (cur_style_ & 0x0F);
        const bool bg_changed = (attr >> 4) != (cur_style_ >> 4);
        if (fg_changed) put_number(fg_param(attr & 0x0F), out);
        if (fg_changed && bg_changed) out += ';';
        if (bg_changed) put_number(bg_param(attr >> 4), out);
    }
    out += 'm';
    cur_style_ = style;
}

void Renderer::send_cell(int index, Cell cell, std::string& out) {
    out += cp437_to_utf8(cell_char(cell));
    known_[index] = cell;
    if (index % kCols == kCols - 1) {
        // After the last column the cursor stays put or waits to wrap, depending on the
        // terminal: the next move is absolute.
        cur_row_ = cur_col_ = -1;
    } else {
        ++cur_col_;
    }
}

void Renderer::send_clear(std::uint8_t attr, std::string& out) {
    set_attr(attr, out);
    out += "\x1b[2J";
    std::fill(std::begin(known_), std::end(known_), make_cell(' ', attr));
    stale_ = false;
}

void Renderer::render(const TextDisplay& display, bool colour, std::string& out) {
    const bool mono = !colour || display.mode() == 7;
    if (mono != mono_) {
        mono_ = mono;
        cur_style_ = -1;
        // After a render in the other rendition every cell may look different, equal or not.
        if (cur_shape_ >= 0) repaint_ = true;
    }
    if (unknown_ || repaint_) cur_row_ = cur_col_ = cur_style_ = cur_shape_ = -1;
    if (repaint_ || (stale_ && display.clears() != seen_clears_))
        send_clear(display.last_clear_attr(), out);

    const Cell* cells = display.visible();
    for (int i = 0; i < kCells; ++i) {
        const Cell cell = shown(cells[i]);
        if (cell == known_[i]) continue;
        const int row = i / kCols, col = i % kCols;
        if (row == cur_row_ && cur_col_ >= 0 && cur_col_ < col && cur_style_ >= 0) {
            // A short gap of unchanged cells in the current style costs less sent again than
            // a cursor move.
            const int from = row * kCols + cur_col_;
            std::size_t bytes = 0;
            bool same_style = true;
            const std::size_t move_cost = 3 + (i - from > 1 ? number_length(i - from) : 0);
            for (int j = from; j < i && same_style && bytes <= move_cost; ++j) {
                same_style = style_of(cell_attr(known_[j]), mono_) == cur_style_;
                bytes += cp437_to_utf8(cell_char(known_[j])).size();
            }
            if (same_style && bytes <= move_cost) {
                for (int j = from; j < i; ++j) send_cell(j, known_[j], out);
            }
        }
        move_to(row, col, out);
        set_attr(cell_attr(cell), out);
        send_cell(i, cell, out);
    }

    const int row = display.cursor_row(), col = display.cursor_col();
    const bool on_screen = row >= 0 && row < kRows && col >= 0 && col < kCols;
    if (display.cursor_shape() == CursorShape::Underline && on_screen) {
        move_to(row, col, out);
        if (cur_shape_ != 1) out += "\x1b[?25h";
        cur_shape_ = 1;
    } else {
        if (cur_shape_ != 0) out += "\x1b[?25l";
        cur_shape_ = 0;
    }
    unknown_ = repaint_ = false;
    seen_clears_ = display.clears();
}

}  // namespace pc
