// The screen field handler's entry keys on each field kind: what a field takes back and shows
// after a key sequence, moving between fields, cursor placement and the end of the input.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "tests/support/picture.h"
#include "tests/support/script_keys.h"
#include "update/screen/screen.h"

namespace {

using screen::FieldKind;
using testsupport::Picture;

// Script codes: a plain key is its code, an extended key is kExt | its second code.
using namespace testsupport::script_keys;

// The in-memory screen with a field handler on it.
struct Bench {
    pc::TextDisplay display;
    pc::MemoryConsole console{display};
    screen::Screen scr{console};

    // Queues a script: a text's characters and key codes in order.
    void script(std::initializer_list<int> codes) {
        for (int code : codes) {
            if (code & kExt)
                console.ext(code & 0xFF);
            else
                console.key(code);
        }
    }
    void script(std::string_view text) { console.type(text); }
};

struct KeyCase {
    const char* name;
    FieldKind kind;
    std::string shown;       // the field's value when the layout is shown
    std::vector<int> keys;   // typed, then ENTER is added
    std::string taken_back;  // the value afterwards
    bool typed;              // whether the handler reports it typed into
};

class FieldKeys : public ::testing::TestWithParam<KeyCase> {};

// The field sits at row 3, column 9, after a literal and before one, so that the picture
// also shows that nothing is written outside it.
TEST_P(FieldKeys, TakesBackAndShows) {
    const KeyCase& c = GetParam();
    const int width = static_cast<int>(c.shown.size());
    const screen::Item layout[] = {
        screen::lit(3, 1, "Field: ["),
        {3, 9, {}, false, true, c.kind, width, 0},
        screen::lit(3, 9 + width, "]"),
    };
    Bench b;
    for (int code : c.keys) b.script({code});
    b.console.key(kEnter);
    screen::Value values[] = {{c.shown}};
    b.scr.show(layout, values);

    EXPECT_EQ(values[0].text, c.taken_back);
    EXPECT_EQ(values[0].typed, c.typed);
    EXPECT_EQ(b.console.keys_left(), 0u);
    std::string shown_back;
    for (unsigned char ch : c.taken_back) shown_back += ch < 0x80 ? std::string(1, ch) : "é";
    const Picture expected =
        Picture().at(3, 1, "Field: [").at(3, 9, shown_back).at(3, 9 + width, "]");
    EXPECT_EQ(b.console.screen_text(), expected.text());
}

// clang-format off
const KeyCase kKeyCases[] = {
    // Alphanumeric, 5 characters.
    {"AlnumUntouched",              FieldKind::Alphanumeric, "AbCdE", {}, "AbCdE", false},
    {"AlnumFirstCharReplacesAll",   FieldKind::Alphanumeric, "ABCDE", {'x'}, "x    ", true},
    {"AlnumLowerCaseKept",          FieldKind::Alphanumeric, "     ", {'a', 'B', 'c'}, "aBc  ", true},
    {"AlnumOverwriteAfterRight",    FieldKind::Alphanumeric, "ABCDE", {kRight, kRight, 'z'}, "ABzDE", true},
    {"AlnumOverwriteAfterLeftAtStart", FieldKind::Alphanumeric, "ABCDE", {kLeft, 'z'}, "zBCDE", true},
    {"AlnumHomeThenOverwrite",      FieldKind::Alphanumeric, "ABCDE", {'x', 'y', 'z', kHome, 'Q'}, "Qyz  ", true},
    {"AlnumEndAfterLastNonBlank",   FieldKind::Alphanumeric, "AB   ", {kEnd, 'C'}, "ABC  ", true},
    {"AlnumEndInEmptyFieldGoesToStart", FieldKind::Alphanumeric, "     ", {kEnd, 'C'}, "C    ", true},
    {"AlnumBackspaceDeletesBefore", FieldKind::Alphanumeric, "ABCDE", {kRight, kRight, kBs}, "ACDE ", true},
    {"AlnumBackspaceAtStartDeletesNothing", FieldKind::Alphanumeric, "ABCDE", {kBs, 'x'}, "xBCDE", true},
    {"AlnumDeleteUnderCursor",      FieldKind::Alphanumeric, "ABCDE", {kRight, kDel}, "ACDE ", true},
    {"AlnumDeleteAtLastPosition",   FieldKind::Alphanumeric, "ABCDE", {kEnd, kDel}, "ABCD ", true},
    {"AlnumNoAutoSkipLastRetyped",  FieldKind::Alphanumeric, "     ", {'1', '2', '3', '4', '5', '6'}, "12346", true},
    {"AlnumBackspaceInFullFieldDeletesLastTyped", FieldKind::Alphanumeric, "     ", {'1', '2', '3', '4', '5', kBs}, "1234 ", true},
    {"AlnumEndInFullFieldThenBackspace", FieldKind::Alphanumeric, "ABCDE", {kEnd, kBs}, "ABCD ", true},
    {"AlnumRightStopsAtLastPosition", FieldKind::Alphanumeric, "ABCDE", {kRight, kRight, kRight, kRight, kRight, kRight, 'z'}, "ABCDz", true},
    {"AlnumOtherKeysDoNothing",     FieldKind::Alphanumeric, "ABCDE", {kEsc, kF1, kIns, kPgUp, 1, 0x1F, 'x'}, "x    ", true},
    {"AlnumOnlyOtherKeysKeepsValue", FieldKind::Alphanumeric, "ABCDE", {kEsc, kF1, kIns, 0x1F}, "ABCDE", false},
    // F11, F12, Alt-A, Alt-E, Alt-1, keypad 5, Ctrl-Left, Ctrl-PgUp, Alt-Up, Shift-F1, Alt-F10:
    // extended keys that a field gives no meaning.
    {"AlnumPcOnlyKeysDoNothing",    FieldKind::Alphanumeric, "ABCDE", {kExt | 0x85, kExt | 0x86, kExt | 0x1E, kExt | 0x12, kExt | 0x78, kExt | 0x4C, kExt | 0x73, kExt | 0x84, kExt | 0x98, kExt | 0x54, kExt | 0x71}, "ABCDE", false},
    {"AlnumTakesCp437Bytes",        FieldKind::Alphanumeric, "ABCDE", {0x82}, "\x82    ", true},
    {"AlnumMovesOnlyKeepValue",     FieldKind::Alphanumeric, "ABCDE", {kRight, kEnd, kHome, kLeft}, "ABCDE", false},
    // Numeric, 4 digits.
    {"NumericUntouched",            FieldKind::Numeric, "0150", {}, "0150", false},
    {"NumericUntouchedKeepsWhatItShowed", FieldKind::Numeric, " 15 ", {}, " 15 ", false},
    {"NumericOneDigitRightAligned", FieldKind::Numeric, "0150", {'7'}, "0007", true},
    {"NumericTwoDigitsNot1200",     FieldKind::Numeric, "0000", {'1', '2'}, "0012", true},
    {"NumericIgnoresNonDigits",     FieldKind::Numeric, "0150", {'a', '1', ' ', '.', '2'}, "0012", true},
    {"NumericDeleteRealigns",       FieldKind::Numeric, "0150", {kDel}, "0150", true},
    {"NumericOverwriteInside",      FieldKind::Numeric, "0150", {kRight, '9'}, "0950", true},
    {"NumericFullFieldLastRetyped", FieldKind::Numeric, "0000", {'1', '2', '3', '4', '5'}, "1235", true},
    {"NumericAllDeletedIsZero",     FieldKind::Numeric, "0150", {'1', kBs}, "0000", true},
    // Numeric edited, 7 positions: taken back as typed, for the owner to read.
    {"EditedUntouched",             FieldKind::NumericEdited, "  12.50", {}, "  12.50", false},
    {"EditedTakesSignsAndPoint",    FieldKind::NumericEdited, "  12.50", {'-', '3', '.', '5', 'x', ',', '+'}, "-3.5+  ", true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kinds, FieldKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three fields on three rows: the movement keys, wrapping, ENTER from any field.
class Movement : public ::testing::Test {
  protected:
    static constexpr screen::Item kLayout[] = {
        screen::lit(1, 1, "A"),    screen::alnum(1, 3, 2, 0), screen::lit(2, 1, "B"),
        screen::alnum(2, 3, 2, 1), screen::lit(3, 1, "C"),    screen::numeric(3, 3, 2, 2),
    };
    Bench b;
    screen::Value values[3] = {{"aa"}, {"bb"}, {"01"}};
};

TEST_F(Movement, TabAndDownGoOnAndWrapToTheFirst) {
    b.script({'x', kTab, 'y', kDown, '5', kTab, 'z', kEnter});
    b.scr.show(kLayout, values);
    // Coming back into the first field, the first character replaces it again.
    EXPECT_EQ(values[0].text, "z ");
    EXPECT_EQ(values[1].text, "y ");
    EXPECT_EQ(values[2].text, "05");
}

TEST_F(Movement, ShiftTabAndUpGoBackAndWrapToTheLast) {
    b.script({kShiftTab, '7', kUp, 'q', kUp, kUp, 'w', kEnter});
    b.scr.show(kLayout, values);
    EXPECT_EQ(values[2].text, "07");
    EXPECT_EQ(values[1].text, "q ");
    // Up, Up from the second field: the first, then the last again, where "w" is no digit.
    EXPECT_EQ(values[0].text, "aa");
    EXPECT_FALSE(values[0].typed);
    EXPECT_EQ(b.console.row_text(2).substr(0, 4), "C 07");
}

TEST_F(Movement, EnterEndsFromAMiddleFieldAndEveryValueIsTakenBack) {
    b.script({kTab, '3', kEnter, 'x'});
    b.scr.show(kLayout, values);
    EXPECT_EQ(values[0].text, "aa");
    EXPECT_EQ(values[1].text, "3 ");
    EXPECT_EQ(values[2].text, "01");
    EXPECT_EQ(b.console.keys_left(), 1u);  // nothing read past ENTER
}

TEST_F(Movement, CursorStartsOnTheFirstFieldAndFollowsTheTyping) {
    try {
        b.scr.show(kLayout, values);
        FAIL() << "the end of the input must end the entry";
    } catch (const screen::InputEnded&) {
    }
    EXPECT_EQ(b.display.cursor_row(), 0);
    EXPECT_EQ(b.display.cursor_col(), 2);

    b.script({kTab, 'k'});
    EXPECT_THROW(b.scr.accept(kLayout, values), screen::InputEnded);
    EXPECT_EQ(b.display.cursor_row(), 1);
    EXPECT_EQ(b.display.cursor_col(), 3);
    EXPECT_EQ(b.console.row_text(1).substr(0, 5), "B k  ");
}

TEST_F(Movement, EndOfInputInsideAnExtendedKeyEndsTheEntry) {
    b.console.key(0);  // the first half of an extended key, then nothing more
    EXPECT_THROW(b.scr.show(kLayout, values), screen::InputEnded);
}

}  // namespace
