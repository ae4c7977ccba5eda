// A small test program of the platform layer: draws a framed screen through the real terminal
// and ends ("draw"), or then shows the codes of the keys typed until "q" ("keys"), writing its
// process id to a file first when one is named.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/keys.h"
#include "platform/terminal.h"

namespace {

// Writes a CP437 text at a row and column.
void text(pc::TextDisplay& d, int row, int col, const std::string& s, std::uint8_t attr) {
    for (char c : s) d.put(row, col++, static_cast<std::uint8_t>(c), attr);
}

// A double-line frame from (top, left) to (bottom, right), its inside blank in `attr`.
void frame(pc::TextDisplay& d, int top, int left, int bottom, int right, std::uint8_t attr) {
    d.scroll_up(attr, top, left, bottom, right, 0);
    for (int col = left + 1; col < right; ++col) {
        d.put(top, col, 0xCD, attr);
        d.put(bottom, col, 0xCD, attr);
    }
    for (int row = top + 1; row < bottom; ++row) {
        d.put(row, left, 0xBA, attr);
        d.put(row, right, 0xBA, attr);
    }
    d.put(top, left, 0xC9, attr);
    d.put(top, right, 0xBB, attr);
    d.put(bottom, left, 0xC8, attr);
    d.put(bottom, right, 0xBC, attr);
}

}  // namespace

// Usage: draw_demo draw|keys [pid-file]
int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "draw";
    if (argc > 2) std::ofstream(argv[2]) << ::getpid() << '\n';
    pc::TextDisplay display;
    std::string error;
    auto console = pc::open_terminal(display, error);
    if (!console) {
        std::fprintf(stderr, "draw_demo: %s\n", error.c_str());
        return 2;
    }
    frame(display, 5, 10, 18, 72, 0x1F);
    text(display, 5, 33, " DEMO SCREEN ", 0x1E);
    text(display, 8, 14, "MODE " + std::to_string(display.mode()), 0x1F);
    text(display, 9, 14, "Caf\x82 \xB0\xB1\xB2 \x01\x02\x03", 0x1F);
    display.put(24, 79, '#', 0x0F);  // the bottom-right cell must not scroll the screen
    display.set_cursor(10, 14);
    if (what == "keys") {
        text(display, 12, 14, "WAITING FOR KEYS", 0x1F);
        std::string codes = "KEYS";
        for (int code; (code = console->read_key()) != 'q';) {
            if (code == pc::key::kEndOfInput) {
                codes += " END";
                break;
            }
            codes += " " + std::to_string(code);
            text(display, 13, 14, codes, 0x1F);
        }
        text(display, 13, 14, codes + " DONE", 0x1F);
    }
    console->flush();
    return 0;
}
