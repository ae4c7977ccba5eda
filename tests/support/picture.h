// Expected screens for tests: 25 rows of 80 cells, each a CP437 character and its attribute,
// compared whole with the in-memory console in the forms it gives (MemoryConsole::screen_text,
// row_attrs and screen_attrs below). Rows and columns count from 1, as the update program's
// screens are described; the menu's VIDEO module counts from 0 and places through
// zero_based(). Beside the picture the small helpers of those forms: attribute rows with
// highlighted spans, the trimmed lines the update tests write their pictures in, and cells read
// back from a console.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/memory_console.h"

namespace testsupport {

class Picture {
  public:
    // A screen of blanks in `attr`.
    explicit Picture(std::uint8_t attr = 0x07) { cells_.fill(pc::make_cell(' ', attr)); }

    // A picture from its lines (UTF-8), top to bottom, each filled with blanks to 80 cells.
    static Picture lines(std::initializer_list<std::string_view> rows) {
        Picture p;
        int row = 1;
        for (std::string_view text : rows) p.at(row++, 1, text);
        return p;
    }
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

    // Places a UTF-8 text from (row, col), one character per cell, cut at the right edge;
    // the cells keep their attributes. Every character must be one of code page 437's.
    Picture& at(int row, int col, std::string_view utf8) {
        place(row, col, utf8, nullptr);
        return *this;
    }
    // The same, the cells taking the attribute `attr`.
    Picture& at(int row, int col, std::string_view utf8, std::uint8_t attr) {
        place(row, col, utf8, &attr);
        return *this;
    }
    // The cell at (row, col).
    pc::Cell cell(int row, int col) const { return cells_[index(row - 1, col - 1)]; }

    // The placing of the VIDEO module's tests, rows 0 to 24 and columns 0 to 79 as the VIDEO
    // module and display memory count them, CP437 bytes as they are.
    class ZeroBased;
    ZeroBased zero_based();

    // Puts the picture into a video memory.
    void load(pc::Cell* memory) const {
        for (int i = 0; i < pc::kCells; ++i) memory[i] = cells_[i];
    }
    // The characters in the form of MemoryConsole::screen_text(): 25 lines of 80, each ended
    // by "\n".
    std::string text() const {
        std::string out;
        for (int i = 0; i < pc::kCells; ++i) {
            out += pc::cp437_to_utf8(pc::cell_char(cells_[i]));
            if (i % pc::kCols == pc::kCols - 1) out += '\n';
        }
        return out;
    }
    // The attributes in the form of screen_attrs(): 25 rows of two hex digits per cell, each
    // ended by "\n".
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
    static bool on_screen(int row0, int col0) {
        return row0 >= 0 && row0 < pc::kRows && col0 >= 0 && col0 < pc::kCols;
    }
    static std::size_t index(int row0, int col0) {
        if (!on_screen(row0, col0)) throw std::out_of_range("Picture: a cell off the screen");
        return static_cast<std::size_t>(row0 * pc::kCols + col0);
    }
    // Sets the cell (0-based) when it is on the screen; the attribute too when one is given.
    void put(int row0, int col0, std::uint8_t ch, const std::uint8_t* attr) {
        if (!on_screen(row0, col0)) return;
        pc::Cell& cell = cells_[index(row0, col0)];
        cell = pc::make_cell(ch, attr ? *attr : pc::cell_attr(cell));
    }
    void place(int row, int col, std::string_view utf8, const std::uint8_t* attr) {
        const pc::Cp437Text cp437 = pc::utf8_to_cp437(utf8);
        if (!cp437.ok())
            throw std::invalid_argument("Picture: no CP437 text: " + std::string(utf8));
        for (std::size_t i = 0; i < cp437.bytes.size(); ++i) {
            put(row - 1, col - 1 + static_cast<int>(i), static_cast<std::uint8_t>(cp437.bytes[i]),
                attr);
        }
    }

    std::array<pc::Cell, pc::kCells> cells_;
};

// A picture placed with the VIDEO module's numbers (see Picture::zero_based); it changes the
// picture it was made from, and stands for it where a Picture is wanted.
class Picture::ZeroBased {
  public:
    explicit ZeroBased(Picture& picture) : p_(picture) {}

    // CP437 text from (row, col) in consecutive cells: past the right edge it goes on in the
    // next row; cells outside the screen are dropped.
    ZeroBased& text(int row, int col, std::string_view cp437, std::uint8_t attr) {
        long at = static_cast<long>(row) * pc::kCols + col;
        for (unsigned char ch : cp437) {
            if (at >= 0 && at < pc::kCells) {
                p_.put(static_cast<int>(at / pc::kCols), static_cast<int>(at % pc::kCols), ch,
                       &attr);
            }
            ++at;
        }
        return *this;
    }
    // The same from single characters (frame pieces).
    ZeroBased& text(int row, int col, std::initializer_list<char> cp437, std::uint8_t attr) {
        return text(row, col, std::string_view(cp437.begin(), cp437.size()), attr);
    }
    // One character repeated `count` times from (row, col).
    ZeroBased& repeat(int row, int col, int count, char ch, std::uint8_t attr) {
        return text(row, col, std::string(static_cast<std::size_t>(count), ch), attr);
    }
    // A rectangle of one character and attribute (clipped to the screen).
    ZeroBased& fill(int row, int col, int height, int width, char ch, std::uint8_t attr) {
        for (int r = row; r < row + height; ++r) {
            for (int c = col; c < col + width; ++c)
                p_.put(r, c, static_cast<std::uint8_t>(ch), &attr);
        }
        return *this;
    }
    // A new attribute for a rectangle, characters kept (clipped to the screen).
    ZeroBased& paint(int row, int col, int height, int width, std::uint8_t attr) {
        for (int r = row; r < row + height; ++r) {
            for (int c = col; c < col + width; ++c) {
                if (on_screen(r, c)) p_.put(r, c, pc::cell_char(cell(r, c)), &attr);
            }
        }
        return *this;
    }
    // One cell.
    ZeroBased& set(int row, int col, char ch, std::uint8_t attr) {
        p_.put(row, col, static_cast<std::uint8_t>(ch), &attr);
        return *this;
    }
    pc::Cell cell(int row, int col) const { return p_.cell(row + 1, col + 1); }

    operator const Picture&() const { return p_; }

  private:
    Picture& p_;
};

inline Picture::ZeroBased Picture::zero_based() {
    return ZeroBased(*this);
}

// An attribute row in the form of MemoryConsole::row_attrs(): `row` with `attr` on the cells
// from `col` (counted from 1) for `width` cells; call again for more spans.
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
    for (int i = 0; i < pc::kCols; ++i) out += attr;
    return out;
}
// The attribute row of the update program's screens: normal (07) everywhere except the
// highlighted (0F) spans, each given as (first column counted from 1, number of cells).
inline std::string attrs(std::initializer_list<std::pair<int, int>> highlighted = {}) {
    std::string out = attrs_all("07");
    for (auto [first, count] : highlighted) out = attr_row(out, first, count, "0F");
    return out;
}

// The console's attributes as 25 lines, to compare with Picture::attrs.
inline std::string screen_attrs(const pc::MemoryConsole& console) {
    std::string out;
    for (int row = 0; row < pc::kRows; ++row) out += console.row_attrs(row) + "\n";
    return out;
}

// A screen's lines with their trailing blanks dropped, each ended by "\n": the form in which
// the update tests write their expected pictures.
inline std::string trimmed(const std::string& screen) {
    std::string out;
    std::size_t start = 0;
    while (start < screen.size()) {
        std::size_t end = screen.find('\n', start);
        if (end == std::string::npos) end = screen.size();
        std::string line = screen.substr(start, end - start);
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

// An expected picture written as a raw string: the first newline dropped, the lines after
// the last one written blank, 25 in all, in the form of trimmed().
inline std::string expected(const char* raw) {
    std::string text = trimmed(std::string(raw + 1));
    while (text.size() >= 2 && text.substr(text.size() - 2) == "\n\n") text.pop_back();
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    for (; lines < pc::kRows; ++lines) text += '\n';
    return text;
}

// `count` cells of a console's screen from a row and column (both from 1), as UTF-8.
inline std::string cells(const pc::MemoryConsole& console, int row, int col, int count) {
    std::string out;
    for (int c = col; c < col + count; ++c) {
        out += pc::cp437_to_utf8(pc::cell_char(console.display().at(row - 1, c - 1)));
    }
    return out;
}

}  // namespace testsupport
