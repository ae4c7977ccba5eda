// Fuzz target: the screen field handler on arbitrary key sequences. Whatever is typed, every
// field keeps its width and the cursor stays on the screen; when ENTER ends the entry, a
// numeric field typed into holds digits only, a field not typed into holds what it showed,
// every field shows what it holds and the literals are untouched.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "platform/memory_console.h"
#include "update/screen/screen.h"

namespace {

constexpr screen::Item kLayout[] = {
    screen::lit(1, 1, "╔══ FUZZ ══╗"),
    screen::alnum(2, 2, 1, 0),
    screen::hi(2, 4, "R"),
    screen::numeric(3, 10, 6, 1),
    screen::edited(4, 10, 7, 2),
    screen::alnum(5, 70, 11, 3),    // runs past the right edge of the screen
    screen::numeric(25, 78, 3, 4),  // bottom-right corner
};
constexpr int kFields = 5;

// Aborts unless the cells from (row, col) (from 1) hold `bytes` in `attr`, cut at the edge.
void expect_cells(const pc::TextDisplay& display, int row, int col, const std::string& bytes,
                  std::uint8_t attr) {
    for (std::size_t i = 0; i < bytes.size() && col + static_cast<int>(i) <= pc::kCols; ++i) {
        const pc::Cell cell = display.at(row - 1, col - 1 + static_cast<int>(i));
        if (pc::cell_char(cell) != static_cast<unsigned char>(bytes[i])) std::abort();
        if (pc::cell_attr(cell) != attr) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pc::TextDisplay display;
    pc::MemoryConsole console(display);
    screen::Screen scr(console);
    screen::Value values[kFields];
    std::string shown[kFields];
    std::size_t pos = 0;
    for (const screen::Item& item : kLayout) {
        if (!item.is_field) continue;
        std::string& text = values[item.field].text;
        text.assign(static_cast<std::size_t>(item.width), ' ');
        for (int j = 0; j < item.width && pos < size; ++j) text[j] = static_cast<char>(data[pos++]);
        shown[item.field] = text;
    }
    for (; pos < size; ++pos) {
        const int code = data[pos];
        console.key(code);
        if (code == 0 && pos + 1 < size) console.key(data[++pos]);
    }
    bool ended_by_enter = true;
    try {
        scr.show(kLayout, values);
    } catch (const screen::InputEnded&) {
        ended_by_enter = false;  // the values are left as they were mid-entry
    }
    for (const screen::Item& item : kLayout) {
        if (item.is_field && values[item.field].text.size() != static_cast<std::size_t>(item.width))
            std::abort();
    }
    if (display.cursor_row() < 0 || display.cursor_row() >= pc::kRows || display.cursor_col() < 0 ||
        display.cursor_col() >= pc::kCols)
        std::abort();
    if (!ended_by_enter) return 0;
    for (const screen::Item& item : kLayout) {
        if (!item.is_field) {
            expect_cells(display, item.row, item.col, screen::to_cp437(item.text),
                         item.highlight ? screen::kHighlight : screen::kNormal);
            continue;
        }
        const screen::Value& value = values[item.field];
        if (!value.typed && value.text != shown[item.field]) std::abort();
        if (value.typed && item.kind == screen::FieldKind::Numeric) {
            for (char c : value.text) {
                if (c < '0' || c > '9') std::abort();
            }
        }
        expect_cells(display, item.row, item.col, value.text, screen::kNormal);
    }
    return 0;
}
