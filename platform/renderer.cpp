// The diff renderer: sends only the cells that differ from the copy of the terminal, with the
// fewest cursor moves and SGR sequences, all into one buffer. On a terminal that erases in the
// background colour, the ways of sending a change (cell by cell, erasing runs of blanks,
// clearing a line or the screen first) are each written into a reusable buffer and the
// shortest is sent.
#include "platform/renderer.h"

#include <algorithm>
#include <string_view>

#include "platform/cp437.h"

namespace pc {

namespace {

constexpr Cell kBlank = make_cell(' ', 0x07);
// A cell no display shows (shown() never gives character 0): the copy holds it where the
// terminal's cell is not known, so that the cell is sent.
constexpr Cell kNotKnown = make_cell(0, 0);
// The shortest run of blanks erased with ECH (ESC [ 5 X): a shorter one is never cheaper than
// its spaces once the cursor has been moved past it.
constexpr int kMinErase = 5;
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
    for (std::string* s : {&screen_plan_[0], &screen_plan_[1], &row_plan_[0], &row_plan_[1]})
        s->reserve(4096);
    for (std::string& s : trial_) s.reserve(256);
}

void Renderer::mark_unknown() {
    unknown_ = stale_ = true;
    outside_attr_ = -1;
}

void Renderer::assume_shown(const TextDisplay& display) {
    const Cell* cells = display.visible();
    for (int i = 0; i < kCells; ++i) known_[i] = shown(cells[i]);
    seen_clears_ = display.clears();
    unknown_ = stale_ = true;
    outside_attr_ = -1;
}

void Renderer::force_repaint() {
    repaint_ = true;
}

void Renderer::move_to(Pen& pen, int row, int col, std::string& out) const {
    if (row == pen.row && col == pen.col) return;
    if (row == pen.row && pen.col >= 0) {
        // Same row: a forward move (ESC [ n C) or a column move (ESC [ n G), the shorter.
        const int ahead = col - pen.col;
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
    pen.row = row;
    pen.col = col;
}

void Renderer::go_to(Pen& pen, int row, int col, const Cell* row_cells, std::uint8_t then_attr,
                     std::string& out) const {
    if (row == pen.row && pen.col >= 0 && pen.col < col && pen.style >= 0) {
        // A short gap costs less sent again than a cursor move, in the current style or in the
        // one that the cell after it is sent in anyway.
        const int from = pen.col;
        const std::size_t move_cost = 3 + (col - from > 1 ? number_length(col - from) : 0);
        const int gap_style = style_of(cell_attr(row_cells[from]), mono_);
        const bool styled = gap_style == pen.style || gap_style == style_of(then_attr, mono_);
        std::size_t bytes = 0;
        bool same_style = styled;
        for (int j = from; j < col && same_style && bytes <= move_cost; ++j) {
            same_style = style_of(cell_attr(row_cells[j]), mono_) == gap_style;
            bytes += cp437_to_utf8(cell_char(row_cells[j])).size();
        }
        if (same_style && bytes <= move_cost) {
            if (gap_style != pen.style) set_attr(pen, then_attr, out);
            for (int j = from; j < col; ++j) put_cell(pen, j, row_cells[j], out);
            return;
        }
    }
    move_to(pen, row, col, out);
}

void Renderer::set_attr(Pen& pen, std::uint8_t attr, std::string& out) const {
    const int style = style_of(attr, mono_);
    if (style == pen.style) return;
    out += "\x1b[";
    if (mono_) {
        // Always absolute: the few flags are cheaper to restate than to switch off one by one.
        out += '0';
        if (style & kBold) out += ";1";
        if (style & kUnderline) out += ";4";
        if (style & kReverse) out += ";7";
        if (style & kConcealed) out += ";8";
    } else if (pen.style < 0 || pen.style >= kMono) {
        out += "0;";
        put_number(fg_param(attr & 0x0F), out);
        out += ';';
        put_number(bg_param(attr >> 4), out);
    } else {
        // Known colour: only the half that changed.
        const bool fg_changed = (attr & 0x0F) != (pen.style & 0x0F);
        const bool bg_changed = (attr >> 4) != (pen.style >> 4);
        if (fg_changed) put_number(fg_param(attr & 0x0F), out);
        if (fg_changed && bg_changed) out += ';';
        if (bg_changed) put_number(bg_param(attr >> 4), out);
    }
    out += 'm';
    pen.style = style;
}

void Renderer::put_cell(Pen& pen, int col, Cell cell, std::string& out) const {
    out += cp437_to_utf8(cell_char(cell));
    if (col == kCols - 1) {
        // After the last column the cursor stays put or waits to wrap, depending on the
        // terminal: the next move is absolute.
        pen.row = pen.col = -1;
    } else {
        ++pen.col;
    }
}

bool Renderer::erases_exactly(std::uint8_t attr) const {
    // The monochrome rendition has only the default colours, and an erased cell has none of
    // the flags (reverse, underline ...): only a plain blank comes out exactly, on any
    // terminal. In colours only a terminal that erases in the background colour does it.
    return mono_ ? mono_style(attr) == kMono : background_erase_;
}

bool Renderer::erasable(Cell cell) const {
    // While the terminal may show other cells than the copy (a child's screen under what is
    // drawn over it), only the cells that change are sent, and nothing is erased around them.
    // Erasing also needs ECH, which the terminals with `bce` have.
    return background_erase_ && !stale_ && cell_char(cell) == ' ' &&
           erases_exactly(cell_attr(cell));
}

void Renderer::erase(int count, bool to_edge, std::string& out) const {
    out += "\x1b[";
    if (to_edge) {
        out += 'K';
        return;
    }
    if (count > 1) put_number(count, out);
    out += 'X';
}

void Renderer::draw_cells(Pen& pen, int row, int from, int to, const Cell* now, const Cell* want,
                          std::string& out) {
    for (int col = from; col <= to; ++col) {
        if (want[col] == now[col]) continue;
        go_to(pen, row, col, want, cell_attr(want[col]), out);
        set_attr(pen, cell_attr(want[col]), out);
        put_cell(pen, col, want[col], out);
    }
}

void Renderer::draw_row(Pen& pen, int row, int from, const Cell* now, const Cell* want,
                        std::string& out) {
    for (int col = from; col < kCols; ++col) {
        if (want[col] == now[col]) continue;
        if (erasable(want[col])) {
            // The run of the same blank from here, its last changed cell, the next change.
            int run_end = col;
            while (run_end + 1 < kCols && want[run_end + 1] == want[col]) ++run_end;
            int last = run_end;
            while (want[last] == now[last]) --last;
            int next = run_end + 1;
            while (next < kCols && want[next] == now[next]) ++next;
            const bool to_edge = run_end == kCols - 1 && outside_blank_in(cell_attr(want[col]));
            if (to_edge || last - col + 1 >= kMinErase) {
                go_to(pen, row, col, want, cell_attr(want[col]), out);
                set_attr(pen, cell_attr(want[col]), out);
                // Priced as far as the next change: the erase leaves the cursor where it is.
                Pen spaces = pen, erased = pen;
                trial_[0].clear();
                trial_[1].clear();
                draw_cells(spaces, row, col, last, now, want, trial_[0]);
                erase(last - col + 1, to_edge, trial_[1]);
                if (next < kCols) {
                    go_to(spaces, row, next, want, cell_attr(want[next]), trial_[0]);
                    go_to(erased, row, next, want, cell_attr(want[next]), trial_[1]);
                }
                if (trial_[1].size() < trial_[0].size())
                    erase(last - col + 1, to_edge, out);
                else
                    draw_cells(pen, row, col, last, now, want, out);
                col = last;
                continue;
            }
        }
        go_to(pen, row, col, want, cell_attr(want[col]), out);
        set_attr(pen, cell_attr(want[col]), out);
        put_cell(pen, col, want[col], out);
    }
}

int Renderer::common_blank_attr(const Cell* want, int from, int to) const {
    int counts[256] = {};
    int best = -1;
    for (int i = from; i < to; ++i) {
        if (!erasable(want[i])) continue;
        const int attr = cell_attr(want[i]);
        ++counts[attr];
        if (best < 0 || counts[attr] > counts[best]) best = attr;
    }
    return best;
}

bool Renderer::clear_may_pay(const Cell* now, const Cell* want, int from, int to, Cell blank,
                             std::size_t clear_bytes, std::size_t cost) const {
    bool blanks_a_change = false;
    std::size_t bytes = clear_bytes;
    for (int i = from; i < to && bytes < cost; ++i) {
        blanks_a_change = blanks_a_change || (want[i] == blank && now[i] != blank);
        if (cell_char(want[i]) != ' ') bytes += cp437_to_utf8(cell_char(want[i])).size();
    }
    return blanks_a_change && bytes < cost;
}

void Renderer::render_row(Pen& pen, int row, const Cell* now, const Cell* want, std::string& out) {
    int first = 0;
    while (first < kCols && want[first] == now[first]) ++first;
    if (first == kCols) return;
    const int attr = common_blank_attr(want, first, kCols);
    if (attr < 0) {
        draw_row(pen, row, first, now, want, out);
        return;
    }
    Pen by_cells = pen;
    row_plan_[0].clear();
    draw_row(by_cells, row, first, now, want, row_plan_[0]);
    const Cell blank = make_cell(' ', static_cast<std::uint8_t>(attr));
    if (clear_may_pay(now, want, first, kCols, blank, 3, row_plan_[0].size())) {
        Cell cleared[kCols];
        std::copy(now, now + first, cleared);
        std::fill(cleared + first, cleared + kCols, blank);
        Pen by_clear = pen;
        row_plan_[1].clear();
        go_to(by_clear, row, first, want, static_cast<std::uint8_t>(attr), row_plan_[1]);
        set_attr(by_clear, static_cast<std::uint8_t>(attr), row_plan_[1]);
        erase(kCols - first, outside_blank_in(attr), row_plan_[1]);
        draw_row(by_clear, row, first, cleared, want, row_plan_[1]);
        if (row_plan_[1].size() < row_plan_[0].size()) {
            out += row_plan_[1];
            pen = by_clear;
            return;
        }
    }
    out += row_plan_[0];
    pen = by_cells;
}

void Renderer::render_rows(Pen& pen, const Cell* now, std::string& out) {
    for (int row = 0; row < kRows; ++row)
        render_row(pen, row, now + row * kCols, want_ + row * kCols, out);
}

void Renderer::send_clear(std::uint8_t attr, std::string& out) {
    set_attr(pen_, attr, out);
    out += "\x1b[2J";
    // Where the clear does not leave blanks in `attr` (the terminal's own background, a
    // monochrome flag the erase drops), every cell is sent.
    const bool exact = erases_exactly(attr);
    std::fill(std::begin(known_), std::end(known_), exact ? make_cell(' ', attr) : kNotKnown);
    outside_attr_ = exact ? attr : -1;
    stale_ = false;
}

void Renderer::render(const TextDisplay& display, bool colour, std::string& out) {
    const bool mono = !colour || display.mode() == 7;
    if (mono != mono_) {
        mono_ = mono;
        pen_.style = -1;
        // After a render in the other rendition every cell may look different, equal or not.
        if (cur_shape_ >= 0) repaint_ = true;
    }
    if (unknown_ || repaint_) {
        pen_ = Pen{};
        cur_shape_ = -1;
    }
    if (repaint_ || (stale_ && display.clears() != seen_clears_))
        send_clear(display.last_clear_attr(), out);

    const Cell* cells = display.visible();
    for (int i = 0; i < kCells; ++i) want_[i] = shown(cells[i]);
    // The whole screen is cleared only in the attribute the terminal is blank in outside the
    // screen, so that what it shows there stays the same.
    const int attr =
        outside_attr_ >= 0 && erasable(make_cell(' ', static_cast<std::uint8_t>(outside_attr_)))
            ? outside_attr_
            : -1;
    if (attr < 0) {
        render_rows(pen_, known_, out);
    } else {
        // Row by row, or the whole screen cleared first and then drawn: the shorter.
        Pen by_rows = pen_;
        screen_plan_[0].clear();
        render_rows(by_rows, known_, screen_plan_[0]);
        const std::string* chosen = &screen_plan_[0];
        const Cell blank = make_cell(' ', static_cast<std::uint8_t>(attr));
        if (clear_may_pay(known_, want_, 0, kCells, blank, 4, screen_plan_[0].size())) {
            std::fill(std::begin(blank_), std::end(blank_), blank);
            Pen by_clear = pen_;
            screen_plan_[1].clear();
            set_attr(by_clear, static_cast<std::uint8_t>(attr), screen_plan_[1]);
            screen_plan_[1] += "\x1b[2J";
            render_rows(by_clear, blank_, screen_plan_[1]);
            if (screen_plan_[1].size() < screen_plan_[0].size()) {
                chosen = &screen_plan_[1];
                by_rows = by_clear;
            }
        }
        out += *chosen;
        pen_ = by_rows;
    }
    std::copy(std::begin(want_), std::end(want_), std::begin(known_));

    const int row = display.cursor_row(), col = display.cursor_col();
    const bool on_screen = row >= 0 && row < kRows && col >= 0 && col < kCols;
    if (display.cursor_shape() == CursorShape::Underline && on_screen) {
        move_to(pen_, row, col, out);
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
