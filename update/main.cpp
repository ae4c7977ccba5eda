// stupdt.exe's entry point: the update program on the real terminal, in the current directory.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "platform/display.h"
#include "platform/terminal.h"
#include "update/frame.h"

// Opens the terminal, runs stupdt on it and ends with UPD-RETURN-CODE as the exit status; the
// terminal is given back (its last screen left standing) when the console goes. Memory that
// runs out before the screen is up is reported on the standard error stream.
int main() {
    try {
        pc::TextDisplay display;
        std::string error;
        std::unique_ptr<pc::Console> console = pc::open_terminal(display, error);
        if (!console) {
            std::fprintf(stderr, "stupdt: %s\n", error.c_str());
            return 1;
        }
        const int status = stupdt::run(*console);
        console.reset();
        return status;
    } catch (const std::bad_alloc&) {
        std::fputs("stupdt: not enough memory\n", stderr);
        return 1;
    }
}
