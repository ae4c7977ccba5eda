// A model of the terminal for checking the renderer's output: 80 x 25 cells, auto-wrap off,
// knowing only the sequences the renderer may send (cursor moves, SGR colours, clear, cursor
// shown or hidden). Any other byte below 0x20, 0x7F or C1 code point is a fault: it would be a
// control character that came from a cell.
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
    ModelTerminal() : glyphs_(pc::kCells, U' '), attrs_(pc::kCells, 0x07) {}

    // Plays the bytes; false (and `fault()` says why) at the first byte or sequence the
    // renderer has no business sending.
    bool play(const std::string& out) {
        for (std::size_t i = 0; i < out.size() && fault_.empty();) {
            i = static_cast<unsigned char>(out[i]) == 0x1B ? csi(out, i) : glyph(out, i);
        }
        return fault_.empty();
    }

    // Empty when the model shows the display's glyphs (and with `colours` its attributes)
    // and its cursor; otherwise what differs first.
    std::string differs_from(const pc::TextDisplay& display, bool colours) const {
        for (int i = 0; i < pc::kCells; ++i) {
            const pc::Cell cell = display.at(i / pc::kCols, i % pc::kCols);
            const std::uint8_t ch = pc::cell_char(cell);
            const char32_t want = ch == 0 ? U' ' : pc::cp437_to_unicode(ch);
            if (glyphs_[static_cast<std::size_t>(i)] != want)
                return "glyph at cell " + std::to_string(i);
            if (colours && attrs_[static_cast<std::size_t>(i)] != pc::cell_attr(cell))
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

  private:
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
        std::vector<int> params;
        std::string number;
        for (; i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';'); ++i) {
            if (out[i] == ';') {
                params.push_back(number.empty() ? 0 : std::stoi(number));
                number.clear();
            } else if (number.size() < 4) {
                number += out[i];
            } else {
                return fail("a parameter of five digits", at);
            }
        }
        if (i >= out.size()) return fail("unfinished CSI", at);
        if (!number.empty() || !params.empty())
            params.push_back(number.empty() ? 0 : std::stoi(number));
        const char final_byte = out[i];
        const auto param = [&](std::size_t n, int fallback) {
            return n < params.size() && params[n] != 0 ? params[n] : fallback;
        };
        if (private_mode) {
            if (params.size() != 1 || params[0] != 25 || (final_byte != 'h' && final_byte != 'l'))
                return fail("unknown private mode", at);
            cursor_shown_ = final_byte == 'h';
            return i + 1;
        }
        switch (final_byte) {
            case 'H':
                if (!move(param(0, 1) - 1, param(1, 1) - 1)) return fail("move off the screen", at);
                break;
            case 'G':
                if (!move(row_, param(0, 1) - 1)) return fail("move off the screen", at);
                break;
            case 'C':
                // Where the cursor is after the last column differs between terminals.
                if (at_edge_) return fail("relative move after the last column", at);
                if (!move(row_, col_ + param(0, 1))) return fail("move off the screen", at);
                break;
            case 'J':
                if (param(0, 0) != 2) return fail("partial erase", at);
                std::fill(glyphs_.begin(), glyphs_.end(), U' ');
                std::fill(attrs_.begin(), attrs_.end(), attr_);
                break;
            case 'm':
                if (!sgr(params)) return fail("unknown SGR parameter", at);
                break;
            default:
                return fail(std::string("unknown CSI final ") + final_byte, at);
        }
        return i + 1;
    }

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
    bool sgr(const std::vector<int>& params) {
        if (params.empty()) attr_ = 0x07;
        // ANSI colour number (bit 0 red, bit 2 blue) back to the CGA order.
        const auto cga = [](int ansi) {
            return (ansi & 2) | ((ansi & 1) << 2) | ((ansi & 4) >> 2);
        };
        for (int p : params) {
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
        const std::size_t index = static_cast<std::size_t>(row_ * pc::kCols + col_);
        glyphs_[index] = cp;
        attrs_[index] = attr_;
        if (col_ == pc::kCols - 1)
            at_edge_ = true;
        else
            ++col_;
        return at + length;
    }

    std::vector<char32_t> glyphs_;
    std::vector<std::uint8_t> attrs_;
    std::uint8_t attr_ = 0x07;
    int row_ = 0;
    int col_ = 0;
    bool at_edge_ = false;
    bool cursor_shown_ = true;
    std::string fault_;
};

}  // namespace testsupport
