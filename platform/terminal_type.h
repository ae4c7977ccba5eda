// What the environment says about the terminal: whether it can place the cursor (the programs
// need that) and whether it shows colours (video mode 3, else 7). The installed terminal
// database decides where it has an entry for TERM; the name rules decide where it has none.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal_keys.h"

namespace pc {

struct TerminalType {
    std::string name;                 // TERM as given ("" when it is not set)
    bool can_place_cursor = false;    // false: the programs refuse to start
    bool colour = false;              // the PC colours; false: the monochrome rendition
    bool background_erase = false;    // erasing fills with the current background colour (bce)
    std::vector<KeyCapability> keys;  // the entry's key capabilities (none without an entry)
    std::string keypad_transmit;      // the entry's smkx: keys sent as the entry names them
    std::string keypad_local;         // the entry's rmkx: back to the terminal's own mode
};

// What the installed terminal database says about a terminal.
struct TerminfoEntry {
    bool found = false;    // the database has an entry for the name
    bool has_cup = false;  // the entry has cursor addressing (`cup`)
    int colours = -1;      // its `colors`, -1 when it has none
    bool has_bce = false;  // the entry erases in the background colour (`bce`, with `ech`)
    std::vector<KeyCapability> keys{};  // of key_capability_names(), those the entry has
    std::string smkx{};                 // keypad transmit mode on, "" when the entry has none
    std::string rmkx{};                 // and off
};

// Looks a terminal up in the installed database through libtinfo (setupterm, which also reads
// TERMINFO, TERMINFO_DIRS and HOME to find it). Nothing is written to any terminal.
TerminfoEntry look_up_terminfo(const std::string& name);

// The type of the terminal named `term` by the name rules alone (nullptr when TERM is not
// set). Cannot place the cursor: TERM unset, empty or "dumb". Without colours: a DEC VT name
// (vt and a digit: vt52, vt100, vt220 ...) or a name ending in "-m" or "-mono" (linux-m,
// xterm-mono). Erasing in the background colour: the names of the terminals known to do it
// (starting with xterm, tmux, screen-bce, rxvt, linux or vte).
TerminalType terminal_type_by_name(const char* term);

// The type from TERM, NO_COLOR and the database's entry for TERM. With an entry, the entry
// decides: no `cup` is refused as TERM=dumb is, `colors` of 8 or more gives the PC colours,
// `bce` lets the renderer erase instead of sending blanks, and its keys and keypad modes are
// the terminal's. Without one, the name rules. NO_COLOR set and not empty gives the monochrome
// rendition.
TerminalType terminal_type(const char* term, const char* no_color, const TerminfoEntry& entry);

// The type of the terminal the program runs on: TERM and NO_COLOR from the environment, TERM
// looked up in the database. The terminal layer's one reader of the environment.
TerminalType terminal_type_from_environment();

// The one-line reason for refusing a terminal that cannot place the cursor.
std::string cannot_place_cursor_message(const TerminalType& type);

}  // namespace pc
