// stmenu's entry point: the main menu on the real terminal.
#include <cstdio>
#include <string>

#include "menu/menu.h"
#include "platform/display.h"
#include "platform/standard_handles.h"
#include "platform/terminal.h"

// Opens the terminal, runs the menu on it and ends with the menu's exit status; the terminal
// is given back when the console goes.
int main() {
    pc::ensure_standard_handles("stmenu");
    pc::TextDisplay display;
    std::string error;
    std::unique_ptr<pc::Console> console = pc::open_terminal(display, error);
    if (!console) {
        std::fprintf(stderr, "stmenu: %s\n", error.c_str());
        return 1;
    }
    return RunMenu(*console);
}
