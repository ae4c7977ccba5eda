// The compile-time row check of the update program's layouts: which tables of literals,
// fields and frames it takes as filling a block of rows, and which it refuses.
#include "update/layout_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using screen::alnum;
using screen::frame;
using screen::lit;

// The check runs while compiling: a frame alone fills its rows.
constexpr screen::Item kFrameAlone[] = {frame(2, 3, 4, 10)};
static_assert(stupdt::rows_fill(kFrameAlone, 2, 4, 3, 10));

struct Case {
    const char* name;
    std::vector<screen::Item> layout;
    bool fills;  // rows 2 to 4, columns 3 to 10
};

TEST(RowsFill, FramesLiteralsAndFields) {
    const Case cases[] = {
        {"frame alone", {frame(2, 3, 4, 10)}, true},
        {"items inside the frame, after it",
         {frame(2, 3, 4, 10), lit(3, 4, "ab"), alnum(3, 6, 3, 0)},
         true},
        {"an item on the frame's border", {frame(2, 3, 4, 10), lit(3, 9, "ab")}, false},
        {"an item on the top border", {frame(2, 3, 4, 10), lit(2, 5, "x")}, false},
        {"the frame after an item inside it (it would blank it)",
         {lit(3, 4, "ab"), frame(2, 3, 4, 10)},
         false},
        {"two items on one cell inside",
         {frame(2, 3, 4, 10), lit(3, 4, "ab"), lit(3, 5, "c")},
         false},
        {"two frames on one cell", {frame(2, 3, 4, 10), frame(2, 3, 3, 5)}, false},
        {"rows written in full by literals",
         {lit(2, 3, "12345678"), lit(3, 3, "1234"), alnum(3, 7, 4, 0), lit(4, 3, "╔══════╗")},
         true},
        {"a gap in a row of literals",
         {lit(2, 3, "12345678"), lit(3, 3, "123"), lit(3, 7, "5678"), lit(4, 3, "12345678")},
         false},
        {"a row ending short", {frame(2, 3, 4, 9)}, false},
        {"something beside the block", {frame(2, 3, 4, 10), lit(3, 12, "x")}, false},
        {"an empty literal beside the block (the cursor's place)",
         {frame(2, 3, 4, 10), lit(4, 11, "")},
         true},
        {"a frame without inside rows", {frame(2, 3, 2, 10), frame(3, 3, 4, 10)}, false},
        {"an item past the screen's edge", {frame(2, 3, 4, 10), lit(3, 80, "ab")}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stupdt::rows_fill(c.layout, 2, 4, 3, 10), c.fills) << c.name;
    }
}

}  // namespace
