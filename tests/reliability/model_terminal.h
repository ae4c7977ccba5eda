// A model of the terminal for checking the renderer's output: the 80 x 25 screen at the top-left
// of a terminal of that size or larger, auto-wrap off, knowing only the sequences the renderer
// may send (cursor moves, SGR colours, the erases ED, EL and ECH, cursor shown or hidden). Any
// other byte below 0x20, 0x7F or C1 code point is a fault: it would be a control character that
// came from a cell. The erases work as xterm's: they never move the cursor, ECH stops at the
// right edge, and the erased cells are blanks in the current colours on a terminal that erases
// in the background colour (`bce`), in the terminal's own default colours on one that does not.
// Outside the screen the terminal shows text of its own ("#"), which only a real clear (the
// first ED after the terminal's contents became unknown) may erase.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/utf8.h"

namespace testsupport {

class ModelTerminal {
  public:
    // The terminal's colours of its own: never equal to a PC attribute.
    static constexpr std::uint16_t kDefaultColours = 0x100;
    // The most parameters of one sequence.
    static constexpr std::size_t kMaxParams = 16;

    // A terminal of `rows` x `cols` (at least the screen's 25 x 80) that erases in the current
    // background colour or not. Its contents are unknown at first, as at start-up.
    explicit ModelTerminal(bool background_erase = true, int rows = pc::kRows, int cols = pc::kCols)
        : rows_(std::max(rows, pc::kRows)),
          cols_(std::max(cols, pc::kCols)),
          background_erase_(background_erase),
          glyphs_(static_cast<std::size_t>(rows_ * cols_), U'#'),
          attrs_(static_cast<std::size_t>(rows_ * cols_), kDefaultColours) {
        // The screen starts blank in 0x07, as the renderer takes it at first.
        for (int row = 0; row < pc::kRows; ++row) {
            for (int col = 0; col < pc::kCols; ++col) {
                glyphs_[index(row, col)] = U' ';
                attrs_[index(row, col)] = 0x07;
            }
        }
    }

    // Plays the bytes; false (and `fault()` says why) at the first byte or sequence the
    // renderer has no business sending.
    bool play(const std::string& out) {
        for (std::size_t i = 0; i < out.size() && fault_.empty();) {
            i = static_cast<unsigned char>(out[i]) == 0x1B ? csi(out, i) : glyph(out, i);
        }
        return fault_.empty();
    }

    // Something else wrote to the terminal (a child program, a message, a resize): the next
    // whole-screen erase is the renderer's real clear and may erase outside the screen.
    void contents_unknown() { real_clear_due_ = true; }

    // Empty when the model shows the display's glyphs (and with `colours` its attributes)
    // and its cursor; otherwise what differs first.
    std::string differs_from(const pc::TextDisplay& display, bool colours) const {
        for (int i = 0; i < pc::kCells; ++i) {
            const int row = i / pc::kCols, col = i % pc::kCols;
            const pc::Cell cell = display.at(row, col);
            const std::uint8_t ch = pc::cell_char(cell);
            const char32_t want = ch == 0 ? U' ' : pc::cp437_to_unicode(ch);
            if (glyphs_[index(row, col)] != want) return "glyph at cell " + std::to_string(i);
            if (colours && attrs_[index(row, col)] != pc::cell_attr(cell))
                return "attribute at cell " + std::to_string(i);
        }
        const int row = display.cursor_row(), col = display.cursor_col();
        const bool on_screen = row >= 0 && row < pc::kRows && col >= 0 && col < pc::kCols;
        if (display.cursor_shape() == pc::CursorShape::Underline && on_screen) {
            if (!cursor_shown_ || row_ != row || col_ != col || at_edge_) return "cursor";
        } else if (cursor_shown_) {
            return "cursor shown";
        }
        return {};
    }

    const std::string& fault() const { return fault_; }

    // One cell of the terminal (rows and columns from 0; outside the screen too) and where the
    // cursor is.
    char32_t glyph_at(int row, int col) const { return glyphs_[index(row, col)]; }
    std::uint16_t attr_at(int row, int col) const { return attrs_[index(row, col)]; }
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }

  private:
    std::size_t index(int row, int col) const {
        return static_cast<std::size_t>(row * cols_ + col);
    }

    // Records the first fault; returns the end of the input so that playing stops.
    std::size_t fail(const std::string& why, std::size_t at) {
        if (fault_.empty()) fault_ = why + " at byte " + std::to_string(at);
        return static_cast<std::size_t>(-1) / 2;
    }

    // One CSI sequence from `at` (an ESC); returns where the next byte is.
    std::size_t csi(const std::string& out, std::size_t at) {
        if (at + 1 >= out.size() || out[at + 1] != '[') return fail("ESC not starting a CSI", at);
        std::size_t i = at + 2;
        const bool private_mode = i < out.size() && out[i] == '?';
        if (private_mode) ++i;
        // At most a few parameters of at most four digits each: no allocation while playing.
        int params[kMaxParams] = {};
        std::size_t count = 0;
        int digits = 0;
        for (; i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';'); ++i) {
            if (count == kMaxParams) return fail("too many parameters", at);
            if (out[i] == ';') {
                ++count;
                digits = 0;
            } else if (digits < 4) {
                params[count] = params[count] * 10 + (out[i] - '0');
                ++digits;
            } else {
                return fail("a parameter of five digits", at);
            }
        }
        if (i >= out.size()) return fail("unfinished CSI", at);
        // "ESC [ m" has no parameter, "ESC [ 1 m" and "ESC [ ; m" have one and two.
        if (digits > 0 || count > 0) ++count;
        const char final_byte = out[i];
        const auto param = [&](std::size_t n, int fallback) {
            return n < count && params[n] != 0 ? params[n] : fallback;
        };
        if (private_mode) {
            if (count != 1 || params[0] != 25 || (final_byte != 'h' && final_byte != 'l'))
                return fail("unknown private mode", at);
            cursor_shown_ = final_byte == 'h';
            return i + 1;
        }
        // Where the cursor is after the last column differs between terminals: nothing may
        // count on it but an absolute move.
        const bool relative = final_byte == 'C' || final_byte == 'K' || final_byte == 'X';
        if (relative && at_edge_) return fail("cursor after the last column used", at);
        const int mode = params[0];
        switch (final_byte) {
            case 'H':
                if (!move(param(0, 1) - 1, param(1, 1) - 1)) return fail("move off the screen", at);
                break;
            case 'G':
                if (!move(row_, param(0, 1) - 1)) return fail("move off the screen", at);
                break;
            case 'C':
                if (!move(row_, col_ + param(0, 1))) return fail("move off the screen", at);
                break;
            case 'X':  // ECH: n cells from the cursor, not past the right edge
                if (!erase(row_, col_, row_, std::min(col_ + param(0, 1), cols_) - 1))
                    return fail("erase outside the screen", at);
                break;
            case 'K':  // EL: 0 to the end of the line, 1 from its start, 2 all of it
                if (mode > 2) return fail("unknown line erase", at);
                if (!erase(row_, mode == 0 ? col_ : 0, row_, mode == 1 ? col_ : cols_ - 1))
                    return fail("erase outside the screen", at);
                break;
            case 'J':  // ED: 0 to the end of the screen, 1 from its start, 2 all of it
                if (mode > 2) return fail("unknown screen erase", at);
                if (mode == 2 && real_clear_due_) {
                    real_clear_due_ = false;
                    erase_anywhere(0, cols_ * rows_ - 1);
                } else if (!erase(mode == 0 ? row_ : 0, mode == 0 ? col_ : 0,
                                  mode == 1 ? row_ : rows_ - 1, mode == 1 ? col_ : cols_ - 1)) {
                    return fail("erase outside the screen", at);
                }
                break;
            case 'm':
                if (!sgr(params, count)) return fail("unknown SGR parameter", at);
                break;
            default:
                return fail(std::string("unknown CSI final ") + final_byte, at);
        }
        return i + 1;
    }

    // Erases from (row, col) to (last_row, last_col) in reading order; false when that changes
    // a cell outside the screen.
    bool erase(int row, int col, int last_row, int last_col) {
        const std::size_t from = index(row, col), to = index(last_row, last_col);
        for (std::size_t i = from; i <= to && i < glyphs_.size(); ++i) {
            const bool outside = static_cast<int>(i) / cols_ >= pc::kRows ||
                                 static_cast<int>(i) % cols_ >= pc::kCols;
            if (outside && (glyphs_[i] != U' ' || attrs_[i] != erased_attr())) return false;
        }
        erase_anywhere(from, to);
        return true;
    }

    // Erases the cells from..to (indexes, in reading order).
    void erase_anywhere(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i <= to && i < glyphs_.size(); ++i) {
            glyphs_[i] = U' ';
            attrs_[i] = erased_attr();
        }
    }

    // What an erased cell's colours are: the current ones with `bce`.
    std::uint16_t erased_attr() const { return background_erase_ ? attr_ : kDefaultColours; }

    // Moves the cursor; false for a place off the screen.
    bool move(int row, int col) {
        if (row < 0 || row >= pc::kRows || col < 0 || col >= pc::kCols) return false;
        row_ = row;
        col_ = col;
        at_edge_ = false;
        return true;
    }

    // Applies SGR parameters to the current attribute (the colour reading; the monochrome
    // flags 1, 4, 7 and 8 are accepted but not modelled).
    bool sgr(const int* params, std::size_t count) {
        if (count == 0) attr_ = 0x07;
        // ANSI colour number (bit 0 red, bit 2 blue) back to the CGA order.
        const auto cga = [](int ansi) {
            return (ansi & 2) | ((ansi & 1) << 2) | ((ansi & 4) >> 2);
        };
        for (std::size_t n = 0; n < count; ++n) {
            const int p = params[n];
            if (p == 0)
                attr_ = 0x07;
            else if (p >= 30 && p <= 37)
                attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | cga(p - 30));
            else if (p >= 90 && p <= 97)
                attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | 0x08 | cga(p - 90));
            else if (p >= 40 && p <= 47)
                attr_ = static_cast<std::uint8_t>((attr_ & 0x0F) | cga(p - 40) << 4);
            else if (p >= 100 && p <= 107)
                attr_ = static_cast<std::uint8_t>((attr_ & 0x0F) | 0x80 | cga(p - 100) << 4);
            else if (p != 1 && p != 4 && p != 7 && p != 8)
                return false;
        }
        return true;
    }

    // One UTF-8 glyph from `at`, written at the cursor; returns where the next byte is.
    std::size_t glyph(const std::string& out, std::size_t at) {
        const pc::Utf8Char c = pc::decode_utf8(std::string_view(out).substr(at));
        if (c.status != pc::Utf8Status::Character) return fail("broken UTF-8", at);
        const char32_t cp = c.code_point;
        const std::size_t length = c.length;
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return fail("control character", at);
        if (at_edge_) return fail("glyph after the last column", at);
        glyphs_[index(row_, col_)] = cp;
        attrs_[index(row_, col_)] = attr_;
        if (col_ == pc::kCols - 1)
            at_edge_ = true;
        else
            ++col_;
        return at + length;
    }

    int rows_;
    int cols_;
    bool background_erase_;
    std::vector<char32_t> glyphs_;
    std::vector<std::uint16_t> attrs_;
    std::uint8_t attr_ = 0x07;
    int row_ = 0;
    int col_ = 0;
    bool at_edge_ = false;
    bool cursor_shown_ = true;
    bool real_clear_due_ = true;
    std::string fault_;
};

}  // namespace testsupport
