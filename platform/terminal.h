// The real terminal backend: /dev/tty in raw mode, the diff renderer, the key decoder, the
// notice on a terminal smaller than 80 x 25, and the signal handling that gives the terminal
// back on every way out and takes it again after a stop.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"

namespace pc {

// Opens the controlling terminal, puts it in raw mode and sets the display's video mode
// (3 with colours, 7 without). Returns nullptr and a one-line error text, before anything is
// written to the terminal, when there is no terminal to use or it cannot place the cursor
// (TERM unset, empty or "dumb"). The terminal is restored when the console is destroyed, on a
// fatal signal, at exit, and while the program is stopped (SIGTSTP).
std::unique_ptr<Console> open_terminal(TextDisplay& display, std::string& error);

// The bytes that show, on a terminal of `cols` x `rows` (smaller than 80 x 25), the notice
// "<program> needs 80 x 25, this terminal is <cols> x <rows>" in place of the screen: the
// terminal cleared, the notice from its top-left corner broken into lines at blanks, as many
// as fit, the cursor hidden.
std::string size_notice(const std::string& program, int cols, int rows);

}  // namespace pc
