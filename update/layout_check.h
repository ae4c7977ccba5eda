// Compile-time checks of screen layouts written as tables: every cell of a block of rows is
// written exactly once (by a literal, a field or a frame), nothing is written beside it, and
// no item covers a frame's border.
#pragma once

#include <array>
#include <span>

#include "update/screen/screen.h"

namespace stupdt {

// The column after an item: its start plus its width in screen cells; for a frame, the
// column after its right-hand border.
constexpr int item_end(const screen::Item& item) {
    if (item.is_frame) return item.right + 1;
    return item.col + (item.is_field ? item.width : screen::glyph_count(item.text));
}

// True when every row from `first` to `last` is written from column `left` up to column
// `right` (both included) and nowhere else on those rows. A frame writes its border and
// blanks its inside; a literal or field writes its cells. Each cell is written once, except
// that a literal or field may write a cell that a frame blanked before it: the frame comes
// first in the table, the items inside it after, and no item covers a border. A literal of
// no characters writes nothing (it only leaves the cursor at its place).
constexpr bool rows_fill(std::span<const screen::Item> layout, int first, int last, int left,
                         int right) {
    enum Cell { kUnwritten, kBlankInsideFrame, kWritten };
    for (int row = first; row <= last; ++row) {
        std::array<Cell, pc::kCols + 2> cells{};  // columns 1 to 80 (0 and 81 stay unused)
        for (const screen::Item& item : layout) {
            if (item.is_help) continue;  // never drawn
            if (item.is_frame) {
                if (item.bottom <= item.row || item.right <= item.col) return false;
                if (row < item.row || row > item.bottom) continue;
            } else if (item.row != row) {
                continue;
            }
            const int end = item_end(item);
            if (item.col < 1 || end > pc::kCols + 1) return false;
            for (int col = item.col; col < end; ++col) {
                Cell& cell = cells[static_cast<std::size_t>(col)];
                if (!item.is_frame) {
                    if (cell == kWritten) return false;
                    cell = kWritten;
                    continue;
                }
                if (cell != kUnwritten) return false;
                const bool border =
                    row == item.row || row == item.bottom || col == item.col || col == item.right;
                cell = border ? kWritten : kBlankInsideFrame;
            }
        }
        for (int col = 1; col <= pc::kCols; ++col) {
            const bool inside = col >= left && col <= right;
            if ((cells[static_cast<std::size_t>(col)] != kUnwritten) != inside) return false;
        }
    }
    return true;
}

}  // namespace stupdt
