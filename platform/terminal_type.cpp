// The terminal's type: from its entry in the installed terminal database where there is one,
// else from its name; NO_COLOR asks for no colours.
#include "platform/terminal_type.h"

#include <cstdlib>
#include <string_view>

namespace pc {

TerminalType terminal_type_by_name(const char* term) {
    TerminalType type;
    type.name = term ? term : "";
    // The view points into type.name, which already holds "" for a null TERM, so type.name must
    // stay unchanged while it is in use.
    const std::string_view name(type.name);
    const auto ends_with = [&](std::string_view tail) {
        return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
    };
    type.can_place_cursor = !name.empty() && name != "dumb";
    // The size test guards name[2]. The digit keeps "vte" out: vt100 loses colour here, vte does
    // not.
    const bool dec_vt =
        name.size() > 2 && name.substr(0, 2) == "vt" && name[2] >= '0' && name[2] <= '9';
    type.colour = type.can_place_cursor && !dec_vt && !ends_with("-m") && !ends_with("-mono");
    // Prefixes match, so xterm-256color counts, while plain "screen" does not match "screen-bce".
    for (std::string_view known : {"xterm", "tmux", "screen-bce", "rxvt", "linux", "vte"}) {
        if (name.substr(0, known.size()) == known) type.background_erase = type.can_place_cursor;
    }
    return type;
}

TerminalType terminal_type(const char* term, const char* no_color, const TerminfoEntry& entry) {
    TerminalType type = terminal_type_by_name(term);
    // With no name, all flags are still false, and neither the entry nor NO_COLOR is consulted.
    if (type.name.empty()) return type;
    if (entry.found) {
        // These assignments replace the guesses made from the name, even with false; a missing
        // colour count (-1) fails the test for 8.
        type.can_place_cursor = entry.has_cup;
        type.colour = type.can_place_cursor && entry.colours >= 8;
        type.background_erase = type.can_place_cursor && entry.has_bce;
        type.keys = entry.keys;
        type.keypad_transmit = entry.smkx;
        type.keypad_local = entry.rmkx;
    }
    // Comes last so that it also overrides the entry's colours; any non-empty value counts, even
    // "0".
    if (no_color && *no_color) type.colour = false;
    return type;
}

TerminalType terminal_type_from_environment() {
    const char* term = std::getenv("TERM");
    const TerminfoEntry entry = term && *term ? look_up_terminfo(term) : TerminfoEntry{};
    return terminal_type(term, std::getenv("NO_COLOR"), entry);
}

std::string cannot_place_cursor_message(const TerminalType& type) {
    return "needs a terminal that can place the cursor, such as xterm or tmux (" +
           (type.name.empty() ? std::string("TERM is not set or empty") : "TERM=" + type.name) +
           ")";
}

}  // namespace pc
