// Compile-time checks of screen layouts written as tables: the items of a row follow one
// another without gap or overlap, and the row ends where its frame ends.
#pragma once

#include <span>

#include "update/screen/screen.h"

namespace stupdt {

// The column after an item: its start plus its width in screen cells.
constexpr int item_end(const screen::Item& item) {
    return item.col + (item.is_field ? item.width : screen::glyph_count(item.text));
}

// True when every row from `first` to `last` is written from column `left` up to column
// `right` (both included), each item starting where the one before it on the row ended.
// The items of a row must come one after another in the table.
constexpr bool rows_fill(std::span<const screen::Item> layout, int first, int last, int left,
                         int right) {
    for (int row = first; row <= last; ++row) {
        int next = left;
        for (const screen::Item& item : layout) {
            if (item.row != row) continue;
            if (item.col != next) return false;
            next = item_end(item);
        }
        if (next != right + 1) return false;
    }
    return true;
}

}  // namespace stupdt
