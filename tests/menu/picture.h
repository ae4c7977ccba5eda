// Expected screens for the menu tests: 25 rows of CP437 characters and attributes, built from
// texts and rectangles, compared whole with the in-memory console.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/memory_console.h"

namespace menutest {

class Picture {
  public:
    // A screen of blanks in `attr`.
    explicit Picture(std::uint8_t attr = 0x07) { cells_.fill(pc::make_cell(' ', attr)); }

    // A screen whose every cell differs from its neighbours: letters and attributes cycling,
    // so that a moved, lost or changed cell shows.
    static Picture pattern() {
        Picture p;
        for (int i = 0; i < pc::kCells; ++i) {
            p.cells_[i] = pc::make_cell(static_cast<std::uint8_t>('A' + i % 26),
                                        static_cast<std::uint8_t>(1 + i % 7));
        }
        return p;
    }

    // CP437 text from (row, col) in consecutive cells: past the right edge it goes on in the
    // next row; cells outside the screen are dropped.
    Picture& text(int row, int col, std::string_view cp437, std::uint8_t attr) {
        long index = static_cast<long>(row) * pc::kCols + col;
        for (unsigned char ch : cp437) {
            if (index >= 0 && index < pc::kCells) cells_[index] = pc::make_cell(ch, attr);
            ++index;
        }
        return *this;
    }
    // The same from single characters (frame pieces).
    Picture& text(int row, int col, std::initializer_list<char> cp437, std::uint8_t attr) {
        return text(row, col, std::string_view(cp437.begin(), cp437.size()), attr);
    }
    // One character repeated `count` times from (row, col).
    Picture& repeat(int row, int col, int count, char ch, std::uint8_t attr) {
        return text(row, col, std::string(count, ch), attr);
    }
    // A rectangle of one character and attribute (clipped to the screen).
    Picture& fill(int row, int col, int height, int width, char ch, std::uint8_t attr) {
        for (int r = row; r < row + height; ++r) {
            for (int c = col; c < col + width; ++c) {
                if (r >= 0 && r < pc::kRows && c >= 0 && c < pc::kCols) set(r, c, ch, attr);
            }
        }
        return *this;
    }
    // A new attribute for a rectangle, characters kept.
    Picture& paint(int row, int col, int height, int width, std::uint8_t attr) {
        for (int r = row; r < row + height; ++r) {
            for (int c = col; c < col + width; ++c) {
                const pc::Cell cell = cells_[r * pc::kCols + c];
                cells_[r * pc::kCols + c] = pc::make_cell(pc::cell_char(cell), attr);
            }
        }
        return *this;
    }
    Picture& set(int row, int col, char ch, std::uint8_t attr) {
        cells_[row * pc::kCols + col] = pc::make_cell(static_cast<std::uint8_t>(ch), attr);
        return *this;
    }
    pc::Cell at(int row, int col) const { return cells_[row * pc::kCols + col]; }

    // Puts the picture into a video memory.
    void load(pc::Cell* memory) const {
        for (int i = 0; i < pc::kCells; ++i) memory[i] = cells_[i];
    }

    // The 25 lines of text in the form of MemoryConsole::screen_text.
    std::string screen_text() const {
        std::string out;
        for (int i = 0; i < pc::kCells; ++i) {
            out += pc::cp437_to_utf8(pc::cell_char(cells_[i]));
            if (i % pc::kCols == pc::kCols - 1) out += '\n';
        }
        return out;
    }
    // The 25 rows of attributes, in the form of MemoryConsole::row_attrs, one row a line.
    std::string attrs() const {
        static const char hex[] = "0123456789ABCDEF";
        std::string out;
        for (int i = 0; i < pc::kCells; ++i) {
            const std::uint8_t a = pc::cell_attr(cells_[i]);
            out += hex[a >> 4];
            out += hex[a & 15];
            if (i % pc::kCols == pc::kCols - 1) out += '\n';
        }
        return out;
    }

  private:
    std::array<pc::Cell, pc::kCells> cells_;
};

// The console's attributes as 25 lines, to compare with Picture::attrs.
inline std::string screen_attrs(const pc::MemoryConsole& console) {
    std::string out;
    for (int row = 0; row < pc::kRows; ++row) out += console.row_attrs(row) + "\n";
    return out;
}

// True when every cell of a video memory is the power-on blank (0x20 in 0x07).
inline bool untouched(const pc::Cell* memory) {
    for (int i = 0; i < pc::kCells; ++i) {
        if (memory[i] != pc::make_cell(' ', 0x07)) return false;
    }
    return true;
}

// The in-memory console that also keeps what the screen showed each time a key was read.
class SnapshotConsole : public pc::MemoryConsole {
  public:
    using pc::MemoryConsole::MemoryConsole;

    struct Shot {
        std::string text;
        std::string attrs;
        pc::CursorShape shape;
        int row;
        int col;
    };

    int read_key() override {
        shots.push_back({screen_text(), screen_attrs(*this), display().cursor_shape(),
                         display().cursor_row(), display().cursor_col()});
        return pc::MemoryConsole::read_key();
    }

    std::vector<Shot> shots;
};

}  // namespace menutest
