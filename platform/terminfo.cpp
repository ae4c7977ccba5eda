// The one use of the installed terminal database: whether an entry exists, has cursor
// addressing, how many colours it has and whether it erases in the background colour. Nothing is
// drawn through it (the renderer writes its own sequences), so a child's last screen stays standing
// as always.
#include "platform/terminal_type.h"

// Last: term.h defines macros named after the capabilities (columns, lines, ...).
#include <term.h>

namespace pc {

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
        const char* const cup = tigetstr("cup");
        entry.has_cup = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
        const int colours = tigetnum("colors");
        entry.colours = colours >= 0 ? colours : -1;
        // The renderer erases with ECH, EL and ED: the flag counts only with ECH there too.
        const char* const ech = tigetstr("ech");
        entry.has_bce =
            tigetflag("bce") > 0 && ech != nullptr && ech != reinterpret_cast<const char*>(-1);
    }
    if (cur_term) del_curterm(cur_term);
    return entry;
}

}  // namespace pc
