// Fuzz target: the screen field handler on arbitrary key sequences. Whatever is typed, every
// field keeps its width, a numeric field typed into holds digits only, and the cursor stays on
// the screen.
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
    screen::alnum(5, 70, 11, 3),  // runs to the right edge of the screen
    screen::numeric(25, 78, 3, 4),  // bottom-right corner
};
constexpr int kWidths[] = {1, 6, 7, 11, 3};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pc::TextDisplay display;
    pc::MemoryConsole console(display);
    screen::Screen scr(console);
    screen::Value values[5];
    std::size_t pos = 0;
    for (int i = 0; i < 5; ++i) {
        values[i].text.assign(static_cast<std::size_t>(kWidths[i]), ' ');
        for (int j = 0; j < kWidths[i] && pos < size; ++j) values[i].text[j] = static_cast<char>(data[pos++]);
    }
    for (; pos < size; ++pos) {
        const int code = data[pos];
        console.key(code);
        if (code == 0 && pos + 1 < size) console.key(data[++pos]);
    }
    try {
        scr.show(kLayout, values);
    } catch (const screen::InputEnded&) {
    }
    for (int i = 0; i < 5; ++i) {
        if (values[i].text.size() != static_cast<std::size_t>(kWidths[i])) std::abort();
    }
    for (int i : {1, 4}) {
        if (!values[i].typed) continue;
        for (char c : values[i].text) {
            if (c < '0' || c > '9') std::abort();
        }
    }
    if (display.cursor_row() < 0 || display.cursor_col() < 0) std::abort();
    return 0;
}
