// Fuzz target: the renderer on arbitrary cell contents. Its output is played on a small model
// terminal (80 x 25, auto-wrap off) that knows only the sequences the renderer may send: no
// control byte from a cell may reach it (every byte below 0x20, 0x7F and every C1 code point
// must belong to one of those sequences), and after each render the model shows exactly the
// display's glyphs, in its colours on a colour terminal, with the cursor where the display has it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/renderer.h"

namespace {

// What a terminal shows after the renderer's bytes.
class ModelTerminal {
  public:
    ModelTerminal() : glyphs_(pc::kCells, U' '), attrs_(pc::kCells, 0x07) {}

    // Plays `out`; aborts on any byte or sequence the renderer has no business sending.
    void play(const std::string& out) {
        for (std::size_t i = 0; i < out.size();) {
            const unsigned char c = static_cast<unsigned char>(out[i]);
            if (c == 0x1B) {
                i = csi(out, i);
            } else {
                i = glyph(out, i);
            }
        }
    }

    // Aborts unless the model shows the display.
    void expect(const pc::TextDisplay& display, bool check_colours) const {
        for (int i = 0; i < pc::kCells; ++i) {
            const pc::Cell cell = display.at(i / pc::kCols, i % pc::kCols);
            const std::uint8_t ch = pc::cell_char(cell);
            const char32_t want = ch == 0 ? U' ' : pc::cp437_to_unicode(ch);
            if (glyphs_[static_cast<std::size_t>(i)] != want) std::abort();
            if (check_colours && attrs_[static_cast<std::size_t>(i)] != pc::cell_attr(cell)) std::abort();
        }
        const int row = display.cursor_row(), col = display.cursor_col();
        const bool on_screen = row >= 0 && row < pc::kRows && col >= 0 && col < pc::kCols;
        if (display.cursor_shape() == pc::CursorShape::Underline && on_screen) {
            if (!cursor_shown_ || row_ != row || col_ != col || at_edge_) std::abort();
        } else if (cursor_shown_) {
            std::abort();
        }
    }

  private:
    // One CSI sequence from `at` (an ESC); returns where the next byte is.
    std::size_t csi(const std::string& out, std::size_t at) {
        if (at + 1 >= out.size() || out[at + 1] != '[') std::abort();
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
                std::abort();  // no parameter of ours has five digits
            }
        }
        if (i >= out.size()) std::abort();
        if (!number.empty() || !params.empty()) params.push_back(number.empty() ? 0 : std::stoi(number));
        const char final_byte = out[i];
        const auto param = [&](std::size_t n, int fallback) {
            return n < params.size() && params[n] != 0 ? params[n] : fallback;
        };
        if (private_mode) {
            if (params.size() != 1 || params[0] != 25) std::abort();
            if (final_byte == 'h')
                cursor_shown_ = true;
            else if (final_byte == 'l')
                cursor_shown_ = false;
            else
                std::abort();
            return i + 1;
        }
        switch (final_byte) {
            case 'H':
                move(param(0, 1) - 1, param(1, 1) - 1);
                break;
            case 'G':
                move(row_, param(0, 1) - 1);
                break;
            case 'C':
                if (at_edge_) std::abort();  // where the cursor is after the last column varies
                move(row_, col_ + param(0, 1));
                break;
            case 'J':
                if (param(0, 0) != 2) std::abort();
                std::fill(glyphs_.begin(), glyphs_.end(), U' ');
                std::fill(attrs_.begin(), attrs_.end(), attr_);
                break;
            case 'm':
                sgr(params);
                break;
            default:
                std::abort();
        }
        return i + 1;
    }

    // Moves the cursor; a move off the screen is a renderer fault.
    void move(int row, int col) {
        if (row < 0 || row >= pc::kRows || col < 0 || col >= pc::kCols) std::abort();
        row_ = row;
        col_ = col;
        at_edge_ = false;
    }

    // Applies SGR parameters to the current attribute (the colour reading; the monochrome
    // flags 1, 4, 7 and 8 are accepted but not modelled).
    void sgr(const std::vector<int>& params) {
        if (params.empty()) attr_ = 0x07;
        for (int p : params) {
            // ANSI colour number (bit 0 red, bit 2 blue) back to the CGA order.
            const auto cga = [](int ansi) { return (ansi & 2) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); };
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
                std::abort();
        }
    }

    // One UTF-8 glyph from `at`, written at the cursor; returns where the next byte is.
    std::size_t glyph(const std::string& out, std::size_t at) {
        const unsigned char lead = static_cast<unsigned char>(out[at]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || at + length > out.size()) std::abort();
        char32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char b = static_cast<unsigned char>(out[at + k]);
            if ((b & 0xC0) != 0x80) std::abort();
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) std::abort();  // a control character
        if (at_edge_) std::abort();  // a glyph after the last column: lost or wrapped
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
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool colour = data[0] & 1;
    pc::TextDisplay display(colour ? 3 : 7);
    pc::Renderer renderer;
    ModelTerminal terminal;
    std::string out;
    // Render, play the bytes on the model, compare.
    const auto render = [&] {
        out.clear();
        renderer.render(display, colour, out);
        terminal.play(out);
        terminal.expect(display, colour && display.mode() != 7);
    };
    // Frames of cells: each byte pair (operation, value) changes one cell, except that the
    // operations 0xFF (render), 0xFE (terminal state unknown), 0xFD (clear), 0xFC (cursor)
    // and 0xFB (video mode) do what they say.
    unsigned cursor = 0;
    for (std::size_t pos = 1; pos + 1 < size; pos += 2) {
        const std::uint8_t op = data[pos], value = data[pos + 1];
        if (op == 0xFF) {
            render();
        } else if (op == 0xFE) {
            renderer.mark_unknown();
        } else if (op == 0xFD) {
            display.clear(value);
        } else if (op == 0xFC) {
            display.set_cursor(value % 30, (value * 7) % 90);
            display.set_cursor_shape(value & 1 ? pc::CursorShape::Hidden : pc::CursorShape::Underline);
        } else if (op == 0xFB) {
            display.set_mode(value & 1 ? 7 : 3);
        } else {
            cursor = (cursor * 31 + op * 17 + value) % pc::kCells;
            display.visible()[cursor] = pc::make_cell(value, op);
        }
    }
    render();
    return 0;
}
