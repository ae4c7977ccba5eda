// Prints how many bytes the terminal renderer sends for stupdt's frame screens, next to each
// screen's count of non-blank cells: the first UPDATE MENU, one character typed into its
// selection field, the change from the menu to the not-present screen, and to the end screen.
#include <cstdio>
#include <string>

#include "platform/display.h"
#include "platform/memory_console.h"
#include "tests/support/temp_dir.h"
#include "update/frame.h"

namespace {

// What one run on a key script sent in all, and the non-blank cells of its last screen.
struct Run {
    std::size_t bytes = 0;
    int cells = 0;
};

// Runs stupdt in an empty store (no STAFF.DAT) on `keys` until they are used up.
Run run(const std::string& keys) {
    testsupport::TempDir store(true);
    pc::TextDisplay display;
    pc::MemoryConsole console(display);
    console.type(keys);
    stupdt::run(console, {"261222"});
    Run r;
    r.bytes = console.sent().size();
    for (int row = 0; row < pc::kRows; ++row) {
        for (int col = 0; col < pc::kCols; ++col) {
            const std::uint8_t ch = pc::cell_char(display.at(row, col));
            if (ch != ' ' && ch != 0) ++r.cells;
        }
    }
    return r;
}

// One line of the table.
void line(const char* what, std::size_t bytes, int cells) {
    std::printf("%-44s %7zu %8d %10.2f\n", what, bytes, cells,
                cells ? static_cast<double>(bytes) / cells : 0.0);
}

}  // namespace

// Each figure is the difference between two runs whose scripts differ by the step measured.
int main() {
    const Run menu = run("");
    const Run typed = run("X");
    const Run not_present_from_menu = run("S");
    const Run not_present = run("S\r");
    const Run end_from_menu = run("E");
    const Run end = run("E\r");
    std::printf("%-44s %7s %8s %10s\n", "screen step", "bytes", "cells", "bytes/cell");
    line("first UPDATE MENU (full paint)", menu.bytes, menu.cells);
    line("one character typed into the selection", typed.bytes - menu.bytes, 1);
    line("UPDATE MENU -> not-present screen", not_present.bytes - not_present_from_menu.bytes,
         not_present.cells);
    line("UPDATE MENU -> END OF UPDATE PROCEDURES", end.bytes - end_from_menu.bytes, end.cells);
    return 0;
}
