// Prints how many bytes the terminal renderer sends for stupdt's screens, next to each screen's
// count of non-blank cells and the UTF-8 bytes of those cells (what any renderer must send at
// least): the first UPDATE MENU, one character typed into its selection field, the change from
// the menu to the not-present screen and to the end screen (in an empty store), and in the
// sample store the changes from the menu to the parameter screen, from the vendor and the
// inventory request boxes to their update screens, from each update screen back to its box,
// from the vendor request box to the name search's pick list and to F1's help window and back.
// Each step twice: for a terminal that erases in the background colour (xterm, tmux: runs of
// blanks erased, lines and the screen cleared first where that is shorter) and for one that
// does not (every blank sent as a space).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/memory_console.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_run.h"
#include "tools/stdata/stdata.h"
#include "update/frame.h"

namespace {

// What one run on a key script sent in all (erasing, and with spaces), and the non-blank cells
// of its last screen with their UTF-8 bytes.
struct Run {
    std::size_t erased = 0;
    std::size_t spaces = 0;
    int cells = 0;
    std::size_t visible = 0;
};

// Runs stupdt on `keys` until they are used up, in an empty store (no STAFF.DAT) or in the
// sample store.
Run run(const std::string& keys, bool sample = false) {
    testsupport::TempDir store(true);
    if (sample) {
        std::tm today{};
        today.tm_year = 126;
        today.tm_mon = 11;
        today.tm_mday = 22;
        std::ostringstream err;
        if (stdata::make_sample(".", today, err) != 0) {
            std::fprintf(stderr, "update_screen_bytes: %s", err.str().c_str());
            std::exit(1);
        }
    }
    Run r;
    for (const bool erase : {true, false}) {
        pc::TextDisplay display;
        pc::MemoryConsole console(display, true, erase);
        console.type(keys);
        testsupport::run_update(console);
        (erase ? r.erased : r.spaces) = console.sent().size();
        if (!erase) continue;
        for (int row = 0; row < pc::kRows; ++row) {
            for (int col = 0; col < pc::kCols; ++col) {
                const std::uint8_t ch = pc::cell_char(display.at(row, col));
                if (ch == ' ' || ch == 0) continue;
                ++r.cells;
                r.visible += pc::cp437_to_utf8(ch).size();
            }
        }
    }
    return r;
}

// One line of the table: bytes with spaces and erasing, each against the visible bytes.
void line(const char* what, std::size_t spaces, std::size_t erased, int cells,
          std::size_t visible) {
    const auto ratio = [&](std::size_t bytes) {
        return visible ? static_cast<double>(bytes) / static_cast<double>(visible) : 0.0;
    };
    std::printf("%-44s %6d %7zu %7zu %6.2f %7zu %6.2f\n", what, cells, visible, spaces,
                ratio(spaces), erased, ratio(erased));
}

// One line for the step from the screen that `before` ends on to the one `after` ends on.
void step(const char* what, const Run& before, const Run& after) {
    line(what, after.spaces - before.spaces, after.erased - before.erased, after.cells,
         after.visible);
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
    std::printf("%-44s %6s %7s %7s %6s %7s %6s\n", "screen step", "cells", "visible", "spaces",
                "ratio", "erasing", "ratio");
    line("first UPDATE MENU (full paint)", menu.spaces, menu.erased, menu.cells, menu.visible);
    std::printf("%-44s %6d %7d %7zu %6s %7zu\n", "one character typed into the selection", 1, 1,
                typed.spaces - menu.spaces, "", typed.erased - menu.erased);
    step("UPDATE MENU -> not-present screen", not_present_from_menu, not_present);
    step("UPDATE MENU -> END OF UPDATE PROCEDURES", end_from_menu, end);

    // In the sample store: vendor 00001040, item 0600-0020-00002002.
    const std::string vendor_box = "V\r\t00001040";
    const std::string item_box = "I\r\t0600\t0020\t00002002";
    step("UPDATE MENU -> parameter screen", run("P", true), run("P\r", true));
    step("vendor request box -> vendor update screen", run(vendor_box, true),
         run(vendor_box + "\r", true));
    step("vendor update screen -> vendor request box", run(vendor_box + "\r", true),
         run(vendor_box + "\r\r", true));
    step("item request box -> inventory update screen", run(item_box, true),
         run(item_box + "\r", true));
    step("inventory update screen -> item request box", run(item_box + "\r", true),
         run(item_box + "\r\r", true));
    // The name search's pick list over the request box, and F1's help window over it.
    const std::string by_name = "V\r\tNORTH";
    step("vendor request box -> pick list (NORTH)", run(by_name, true), run(by_name + "\r", true));
    step("vendor request box -> help window (F1)", run("V\r", true),
         run("V\r" + std::string("\0\x3B", 2), true));
    step("help window -> vendor request box (a key)", run("V\r" + std::string("\0\x3B", 2), true),
         run("V\r" + std::string("\0\x3Bx", 3), true));
    return 0;
}
