// The real terminal backend: /dev/tty in raw mode, the diff renderer, the key decoder and the
// signal handling that gives the terminal back on every way out.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"

namespace pc {

// Opens the controlling terminal, puts it in raw mode and sets the display's video mode
// (3 with colours, 7 without, from TERM). Returns nullptr and an error text when there is no
// terminal to use. The terminal is restored when the console is destroyed, on a fatal signal
// and at exit.
std::unique_ptr<Console> open_terminal(TextDisplay& display, std::string& error);

}  // namespace pc
