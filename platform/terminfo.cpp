// The one use of the installed terminal database: whether an entry exists, has cursor
// addressing, how many colours it has, whether it erases in the background colour, the
// sequences of its keys and how to switch keypad transmit mode on and off. Nothing is drawn
// through it (the renderer writes its own sequences), so a child's last screen stays standing
// as always.
#include "platform/terminal_type.h"

// Last: term.h defines macros named after the capabilities (columns, lines, ...).
#include <term.h>

namespace pc {

namespace {

// The string capability `name` of the entry set up, "" when it has none.
std::string string_capability(const char* name) {
    const char* const value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

// `sequence` without the delays that terminfo writes into it ($<5>, $<10/>): they are for
// tputs, which is not used, and sent as they are they would be shown as text.
std::string without_padding(std::string sequence) {
    for (std::size_t at; (at = sequence.find("$<")) != std::string::npos;) {
        const std::size_t end = sequence.find('>', at);
        if (end == std::string::npos) break;
        sequence.erase(at, end + 1 - at);
    }
    return sequence;
}

}  // namespace

TerminfoEntry look_up_terminfo(const std::string& name) {
    TerminfoEntry entry;
    if (name.empty()) return entry;
    // With a status to fill in, setupterm prints nothing and never exits. Status 1 is a
    // hard-copy terminal: an entry, but nothing that can place a cursor.
    int status = 0;
    const bool set_up = setupterm(name.c_str(), -1, &status) == 0;  // 0 is OK, -1 ERR
    if (!set_up && status != 1) return entry;
    entry.found = true;
    if (set_up) {
        entry.has_cup = !string_capability("cup").empty();
        const int colours = tigetnum("colors");
        entry.colours = colours >= 0 ? colours : -1;
        // The renderer erases with ECH, EL and ED: the flag counts only with ECH there too.
        entry.has_bce = tigetflag("bce") > 0 && !string_capability("ech").empty();
        entry.keys.reserve(key_capability_names().size());
        for (const std::string_view key : key_capability_names()) {
            std::string bytes = string_capability(key.data());
            if (!bytes.empty())
                entry.keys.push_back(KeyCapability{std::string(key), std::move(bytes)});
        }
        entry.smkx = without_padding(string_capability("smkx"));
        entry.rmkx = without_padding(string_capability("rmkx"));
    }
    if (cur_term) del_curterm(cur_term);
    return entry;
}

}  // namespace pc
