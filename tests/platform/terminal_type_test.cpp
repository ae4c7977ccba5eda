// Tests of the terminal's type from its name: which terminals are refused (they cannot place
// the cursor) and which get the monochrome rendition.
#include "platform/terminal_type.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* term;  // nullptr: TERM not set
    bool can_place_cursor;
    bool colour;
};

class TerminalTypeByName : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalTypeByName, RefusedMonochromeOrColour) {
    const Case& c = GetParam();
    const pc::TerminalType type = pc::terminal_type(c.term);
    EXPECT_EQ(type.can_place_cursor, c.can_place_cursor);
    EXPECT_EQ(type.colour, c.colour);
    EXPECT_EQ(type.name, c.term ? c.term : "");
}

INSTANTIATE_TEST_SUITE_P(Names, TerminalTypeByName,
                         ::testing::Values(Case{nullptr, false, false}, Case{"", false, false},
                                           Case{"dumb", false, false}, Case{"vt100", true, false},
                                           Case{"vt52", true, false}, Case{"vt220", true, false},
                                           Case{"linux-m", true, false},
                                           Case{"xterm-mono", true, false},
                                           Case{"xterm", true, true},
                                           Case{"xterm-256color", true, true},
                                           Case{"vte", true, true}, Case{"linux", true, true},
                                           Case{"tmux-256color", true, true}),
                         [](const auto& info) {
                             std::string name = info.param.term ? info.param.term : "unset";
                             if (name.empty()) name = "empty";
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

TEST(TerminalType, TheRefusalNamesTheNeedAndTheTerminal) {
    EXPECT_EQ(pc::cannot_place_cursor_message(pc::terminal_type("dumb")),
              "needs a terminal that can place the cursor, such as xterm or tmux (TERM=dumb)");
    EXPECT_EQ(pc::cannot_place_cursor_message(pc::terminal_type(nullptr)),
              "needs a terminal that can place the cursor, such as xterm or tmux "
              "(TERM is not set)");
}

}  // namespace
