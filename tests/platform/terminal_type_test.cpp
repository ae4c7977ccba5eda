// Tests of the terminal's type: from the installed terminal database where it has an entry
// (no cursor addressing refused, colours from `colors`), from the name rules where it has none,
// and NO_COLOR asking for the monochrome rendition.
#include "platform/terminal_type.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/support/terminfo.h"

namespace {

// A test name from a TERM value.
std::string name_of(const char* term) {
    // GoogleTest allows only letters, digits and underscores in a parameter's name, and the names
    // in a suite must be unique. A null TERM therefore becomes "unset" and an empty one "empty",
    // which keeps the two cases apart, and "xterm-256color" becomes "xterm_256color".
    std::string name = term ? term : "unset";
    if (name.empty()) name = "empty";
    for (char& ch : name)
        if (ch == '-') ch = '_';
    return name;
}

// The last field has a default, so a case that lists three values expects no background erase.
struct NameCase {
    const char* term;  // nullptr: TERM not set
    bool can_place_cursor;
    bool colour;
    bool background_erase = false;
};

class TerminalTypeByName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TerminalTypeByName, RefusedMonochromeOrColour) {
    const NameCase& c = GetParam();
    const pc::TerminalType type = pc::terminal_type_by_name(c.term);
    EXPECT_EQ(type.can_place_cursor, c.can_place_cursor);
    EXPECT_EQ(type.colour, c.colour);
    EXPECT_EQ(type.background_erase, c.background_erase);
    // An unset TERM must give an empty name, just as an empty one does. The check also keeps a
    // null pointer out of the string comparison.
    EXPECT_EQ(type.name, c.term ? c.term : "");
}

// Colour and background erase are separate answers: "linux-m" has background erase without colour,
// "screen" has colour without background erase, and "screen-bce" has both.
INSTANTIATE_TEST_SUITE_P(
    Names, TerminalTypeByName,
    ::testing::Values(
        NameCase{nullptr, false, false}, NameCase{"", false, false}, NameCase{"dumb", false, false},
        NameCase{"vt100", true, false}, NameCase{"vt52", true, false},
        NameCase{"vt220", true, false}, NameCase{"linux-m", true, false, true},
        NameCase{"xterm-mono", true, false, true}, NameCase{"xterm", true, true, true},
        NameCase{"xterm-256color", true, true, true}, NameCase{"vte", true, true, true},
        NameCase{"linux", true, true, true}, NameCase{"tmux-256color", true, true, true},
        NameCase{"screen", true, true, false}, NameCase{"screen-bce", true, true, true}),
    [](const auto& info) { return name_of(info.param.term); });

// The decision from TERM, NO_COLOR and the database's entry.
struct EntryCase {
    const char* name;
    const char* term;
    const char* no_color;  // nullptr: not set
    pc::TerminfoEntry entry;
    bool can_place_cursor;
    bool colour;
    bool background_erase = false;
};

// Stands for a lookup that found nothing, which leaves the decision to the name rules.
constexpr pc::TerminfoEntry kNoEntry{};
// Builds an entry that was found. The values are given by position, so their order must follow the
// members of TerminfoEntry.
constexpr pc::TerminfoEntry entry(bool cup, int colours, bool bce = false) {
    return pc::TerminfoEntry{true, cup, colours, bce};
}

// An entry with 8 colours gives colour, one with 2 does not, and -1 means that the entry has no
// colour count. Without cup all three answers are false, even with 16 colours and bce. "vt340"
// with a 16-colour entry is in colour, while "vt999" without an entry falls to the name rules and
// is monochrome. A non-empty NO_COLOR, even "no", turns colour off but leaves cursor placement as
// it was; an empty one counts as not set.
const EntryCase kEntryCases[] = {
    {"unset", nullptr, nullptr, kNoEntry, false, false},
    {"empty", "", nullptr, kNoEntry, false, false},
    {"colours_256", "xterm-256color", nullptr, entry(true, 256, true), true, true, true},
    {"entry_without_bce", "xterm-256color", nullptr, entry(true, 256, false), true, true, false},
    {"bce_without_cup", "printer", nullptr, entry(false, 16, true), false, false, false},
    {"colours_8", "xterm", nullptr, entry(true, 8), true, true},
    {"colours_2", "zorva-twocolour", nullptr, entry(true, 2), true, false},
    {"no_colours", "vt100", nullptr, entry(true, -1), true, false},
    {"no_cup_refused", "printer", nullptr, entry(false, 16), false, false},
    {"dumb_entry_refused", "dumb", nullptr, entry(false, -1), false, false},
    {"entry_over_name_rules", "vt340", nullptr, entry(true, 16), true, true},
    {"no_color_set", "xterm-256color", "1", entry(true, 256), true, false},
    {"no_color_any_text", "xterm-256color", "no", entry(true, 256), true, false},
    {"no_color_empty_ignored", "xterm-256color", "", entry(true, 256), true, true},
    {"no_color_without_entry", "zorva-unknown", "1", kNoEntry, true, false},
    {"no_color_still_refused", "dumb", "1", entry(false, -1), false, false},
    {"names_without_entry", "zorva-unknown", nullptr, kNoEntry, true, true},
    {"bce_by_name_without_entry", "xterm-zorva", nullptr, kNoEntry, true, true, true},
    {"vt_name_without_entry", "vt999", nullptr, kNoEntry, true, false},
    {"dumb_without_entry", "dumb", nullptr, kNoEntry, false, false},
};

class TerminalTypeFromEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TerminalTypeFromEntry, EntryDecidesNamesWhereThereIsNone) {
    const EntryCase& c = GetParam();
    // The case hands its entry over instead of looking it up, so terminals need not be installed
    // for their cases to run.
    const pc::TerminalType type = pc::terminal_type(c.term, c.no_color, c.entry);
    EXPECT_EQ(type.can_place_cursor, c.can_place_cursor);
    EXPECT_EQ(type.colour, c.colour);
    EXPECT_EQ(type.background_erase, c.background_erase);
}

// The names go to GoogleTest as they stand, without name_of, so a new case needs a unique name of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TerminalTypeFromEntry, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The installed database: entries every Debian system has, and none for a made-up name.
TEST(Terminfo, InstalledEntries) {
    // "dumb" and the made-up name differ only in `found`: both have no cup, -1 colours and no bce.
    // That flag alone tells a poor terminal from an unknown one.
    const struct {
        const char* term;
        bool found;
        bool cup;
        int colours;
        bool bce;
    } cases[] = {
        {"xterm-256color", true, true, 256, true},
        {"xterm", true, true, 8, true},
        {"vt100", true, true, -1, false},
        {"dumb", true, false, -1, false},
        {"zorva-no-such-terminal", false, false, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const pc::TerminfoEntry e = pc::look_up_terminfo(c.term);
        EXPECT_EQ(e.found, c.found);
        EXPECT_EQ(e.has_cup, c.cup);
        EXPECT_EQ(e.colours, c.colours);
        EXPECT_EQ(e.has_bce, c.bce);
    }
}

// A database of the test's own, found through TERMINFO as setupterm finds it.
TEST(Terminfo, EntriesFromTerminfo) {
    testsupport::TestTerminfo db;
    // A failed compilation ends the test here, before TERMINFO is changed.
    ASSERT_TRUE(db.ok()) << "tic could not compile the test entries";
    ::setenv("TERMINFO", db.path().c_str(), 1);
    // All three lookups must run while TERMINFO points at the test database. It is unset before
    // the checks, so that later tests in this process do not search a directory that goes away
    // with `db`.
    const pc::TerminfoEntry colour = pc::look_up_terminfo("zorva-colour");
    const pc::TerminfoEntry two = pc::look_up_terminfo("zorva-twocolour");
    const pc::TerminfoEntry nocup = pc::look_up_terminfo("zorva-nocup");
    ::unsetenv("TERMINFO");
    EXPECT_TRUE(colour.found && colour.has_cup);
    EXPECT_EQ(colour.colours, 16);
    EXPECT_TRUE(colour.has_bce);
    EXPECT_TRUE(two.found && two.has_cup);
    EXPECT_EQ(two.colours, 2);
    EXPECT_FALSE(two.has_bce) << "bce without ech is not taken";
    EXPECT_TRUE(nocup.found);
    EXPECT_FALSE(nocup.has_cup);
    // Carries a real lookup through to the decision: an entry that was found without cup refuses
    // the terminal, although an unknown name with no entry would be accepted.
    EXPECT_FALSE(pc::terminal_type("zorva-nocup", nullptr, nocup).can_place_cursor);
}

TEST(TerminalType, TheRefusalNamesTheNeedAndTheTerminal) {
    EXPECT_EQ(pc::cannot_place_cursor_message(pc::terminal_type_by_name("dumb")),
              "needs a terminal that can place the cursor, such as xterm or tmux (TERM=dumb)");
    // An unset and an empty TERM both leave the type's name empty, so one wording has to cover the
    // two.
    EXPECT_EQ(pc::cannot_place_cursor_message(pc::terminal_type_by_name(nullptr)),
              "needs a terminal that can place the cursor, such as xterm or tmux "
              "(TERM is not set or empty)");
}

}  // namespace
