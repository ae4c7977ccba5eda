// Expected screen pictures for tests: 25 lines of 80 cells, texts placed at a row and column
// (counted from 1), compared whole with MemoryConsole::screen_text().
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace testsupport {

class Picture {
  public:
    // A blank screen.
    Picture() {
        for (auto& row : cells_) row.fill(" ");
    }
    // A picture from its lines, top to bottom, each filled with blanks to 80 cells.
    static Picture lines(std::initializer_list<std::string_view> rows) {
        Picture p;
        int row = 1;
        for (std::string_view text : rows) p.at(row++, 1, text);
        return p;
    }
    // Places a UTF-8 text from (row, col), one character per cell, cut at the right edge.
    Picture& at(int row, int col, std::string_view utf8) {
        int c = col;
        for (std::size_t i = 0; i < utf8.size();) {
            const std::size_t n = pc::decode_utf8(utf8.substr(i)).length;
            if (row >= 1 && row <= 25 && c >= 1 && c <= 80) {
                cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(c - 1)] =
                    std::string(utf8.substr(i, n));
            }
            i += n;
            ++c;
        }
        return *this;
    }
    // The picture in the form of MemoryConsole::screen_text(): 25 lines, each ended by "\n".
    std::string text() const {
        std::string out;
        for (const auto& row : cells_) {
            for (const auto& cell : row) out += cell;
            out += '\n';
        }
        return out;
    }

  private:
    std::array<std::array<std::string, 80>, 25> cells_;
};

// An attribute row in the form of MemoryConsole::row_attrs(): `base` everywhere, `attr` on
// the cells from `col` (counted from 1) for `width` cells; call again for more spans.
inline std::string attr_row(std::string row, int col, int width, std::string_view attr) {
    for (int i = 0; i < width; ++i) {
        const auto at = static_cast<std::size_t>((col - 1 + i) * 2);
        if (at + 2 <= row.size()) row.replace(at, 2, attr);
    }
    return row;
}
// A whole row of one attribute ("07" gives 80 times "07").
inline std::string attrs_all(std::string_view attr) {
    std::string out;
    for (int i = 0; i < 80; ++i) out += attr;
    return out;
}

}  // namespace testsupport
