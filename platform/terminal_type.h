// What the environment says about the terminal: whether it can place the cursor (the programs
// need that) and whether it shows colours (video mode 3, else 7).
#pragma once

#include <string>

namespace pc {

struct TerminalType {
    std::string name;               // TERM as given ("" when it is not set)
    bool can_place_cursor = false;  // false: the programs refuse to start
    bool colour = false;            // the PC colours; false: the monochrome rendition
};

// The type of the terminal named `term` (nullptr when TERM is not set). A terminal that cannot
// place the cursor: TERM unset, empty or "dumb". Without colours: a DEC VT name (vt and a
// digit: vt52, vt100, vt220 ...) or a name ending in "-m" or "-mono" (linux-m, xterm-mono).
TerminalType terminal_type(const char* term);

// The one-line reason for refusing a terminal that cannot place the cursor.
std::string cannot_place_cursor_message(const TerminalType& type);

}  // namespace pc
