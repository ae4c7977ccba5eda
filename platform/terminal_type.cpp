// The terminal's type from its name: whether it can place the cursor and has colours.
#include "platform/terminal_type.h"

#include <string_view>

namespace pc {

TerminalType terminal_type(const char* term) {
    TerminalType type;
    type.name = term ? term : "";
    const std::string_view name(type.name);
    const auto ends_with = [&](std::string_view tail) {
        return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
    };
    type.can_place_cursor = !name.empty() && name != "dumb";
    const bool dec_vt =
        name.size() > 2 && name.substr(0, 2) == "vt" && name[2] >= '0' && name[2] <= '9';
    type.colour = type.can_place_cursor && !dec_vt && !ends_with("-m") && !ends_with("-mono");
    return type;
}

std::string cannot_place_cursor_message(const TerminalType& type) {
    return "needs a terminal that can place the cursor, such as xterm or tmux (" +
           (type.name.empty() ? std::string("TERM is not set") : "TERM=" + type.name) + ")";
}

}  // namespace pc
