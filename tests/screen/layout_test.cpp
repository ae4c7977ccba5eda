// The screen field handler's pictures: a layout shown whole on a cleared screen with its
// attributes, texts at a row and column, the screen's edges, the ENTER wait, CP437 texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/display.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "tests/support/picture.h"
#include "update/screen/screen.h"

namespace {

using testsupport::attr_row;
using testsupport::attrs_all;
using testsupport::Picture;

// The in-memory screen with a field handler on it.
struct ScreenTest : ::testing::Test {
    pc::TextDisplay display;
    pc::MemoryConsole console{display};
    screen::Screen scr{console};
};

constexpr screen::Item kBox[] = {
    screen::lit(2, 5, "╔════════════╗"), screen::lit(3, 5, "║ Number [      ] (R)eturn?"),
    screen::numeric(3, 15, 6, 0),        screen::hi(3, 24, "R"),
    screen::alnum(3, 33, 1, 1),          screen::lit(4, 5, "╚════════════╝"),
};
static_assert(screen::glyph_count("╔════════════╗") == 14);

TEST_F(ScreenTest, LayoutShownWholeOnAClearedScreenAndNumericRedisplayedWhenTaken) {
    // Something left over from an earlier screen must go.
    scr.text(20, 1, "LEFT OVER");
    console.type("42\t");
    console.type("r\r");
    screen::Value values[] = {{"000100"}, {"N"}};
    scr.show(kBox, values);

    EXPECT_EQ(values[0].text, "000042");
    EXPECT_EQ(values[1].text, "r");
    const Picture expected = Picture()
                                 .at(2, 5, "╔════════════╗")
                                 .at(3, 5, "║ Number [000042] (R)eturn?")
                                 .at(3, 33, "r")
                                 .at(4, 5, "╚════════════╝");
    EXPECT_EQ(console.screen_text(), expected.text());
    // Literals normal except the highlighted R; fields in the normal attribute.
    EXPECT_EQ(console.row_attrs(2), attr_row(attrs_all("07"), 24, 1, "0F"));
    for (int row : {0, 1, 3, 24}) EXPECT_EQ(console.row_attrs(row), attrs_all("07")) << row;
}

TEST_F(ScreenTest, DisplayFitsEveryValueToItsFieldWidth) {
    screen::Value values[] = {{"12"}, {"XYZ"}};
    scr.display(kBox, values);
    const Picture expected = Picture()
                                 .at(2, 5, "╔════════════╗")
                                 .at(3, 5, "║ Number [12    ] (R)eturn? X")
                                 .at(4, 5, "╚════════════╝");
    EXPECT_EQ(console.screen_text(), expected.text());
    // accept() makes the values their field's width before the entry.
    console.type("\r");
    scr.accept(kBox, values);
    EXPECT_EQ(values[0].text, "12    ");
    EXPECT_EQ(values[1].text, "X");
}

TEST_F(ScreenTest, AFrameItemDrawsADoubleLineBoxWithABlankInsideUnderTheItemsAfterIt) {
    constexpr screen::Item kFramed[] = {
        screen::frame(2, 3, 5, 10), screen::lit(3, 5, "ab"),
        screen::frame(24, 75, 25, 80),  // the bottom-right corner, no inside row
    };
    scr.text(4, 6, "OLD");
    scr.display(kFramed, {});
    const Picture expected = Picture()
                                 .at(2, 3, "╔══════╗")
                                 .at(3, 3, "║ ab   ║")
                                 .at(4, 3, "║      ║")
                                 .at(5, 3, "╚══════╝")
                                 .at(24, 75, "╔════╗")
                                 .at(25, 75, "╚════╝");
    EXPECT_EQ(console.screen_text(), expected.text());
    // The frame is in the normal attribute (row 3 of the screen, 0-based 2).
    EXPECT_EQ(console.row_attrs(2), attrs_all("07"));
}

TEST_F(ScreenTest, ClearBlanksEveryCellInTheNormalAttribute) {
    for (int row = 1; row <= 25; ++row) scr.text(row, 1, std::string(80, 'x'), true);
    scr.clear();
    EXPECT_EQ(console.screen_text(), Picture().text());
    for (int row = 0; row < 25; ++row) EXPECT_EQ(console.row_attrs(row), attrs_all("07"));
    EXPECT_EQ(display.cursor_row(), 0);
    EXPECT_EQ(display.cursor_col(), 0);
}

TEST_F(ScreenTest, NothingIsWrittenOutsideTheScreen) {
    scr.text(1, 78, "ABCDE");    // cut at column 80, nothing wraps to row 2
    scr.text(0, 1, "ROW ZERO");  // off the screen
    scr.text(26, 1, "ROW 26");   // off the screen
    scr.text(5, -2, "1234");     // the part left of column 1 is dropped
    scr.text(25, 75, "BOTTOM");  // the bottom-right cell is written, nothing scrolls
    const Picture expected = Picture().at(1, 78, "ABC").at(5, 1, "4").at(25, 75, "BOTTOM");
    EXPECT_EQ(console.screen_text(), expected.text());
    EXPECT_EQ(display.cursor_row(), 24);
    EXPECT_EQ(display.cursor_col(), 79);
}

TEST_F(ScreenTest, FieldAtTheBottomRightCornerKeepsTheCursorOnTheScreen) {
    constexpr screen::Item layout[] = {screen::alnum(25, 78, 5, 0)};
    screen::Value values[] = {{"     "}};
    console.type("abcde");
    EXPECT_THROW(scr.show(layout, values), screen::InputEnded);
    EXPECT_EQ(values[0].text, "abcde");
    EXPECT_EQ(console.screen_text(), Picture().at(25, 78, "abc").text());
    EXPECT_EQ(display.cursor_row(), 24);
    EXPECT_EQ(display.cursor_col(), 79);
}

TEST_F(ScreenTest, TextLeavesTheCursorAfterItAndWrapsPastColumn80) {
    scr.text(10, 28, "END OF UPDATE PROCEDURES");
    EXPECT_EQ(display.cursor_row(), 9);
    EXPECT_EQ(display.cursor_col(), 51);
    scr.text(14, 1, std::string(80, ' '));
    EXPECT_EQ(display.cursor_row(), 14);
    EXPECT_EQ(display.cursor_col(), 0);
}

TEST_F(ScreenTest, BytesAreShownAsTheirGlyphsAndTextIsConvertedToCp437) {
    scr.bytes(1, 1, std::string("\x01\x82\xC9\x7F", 4));
    scr.text(2, 1, "Ç ╔═╗ € ");
    EXPECT_EQ(console.screen_text(), Picture().at(1, 1, "☺é╔⌂").at(2, 1, "Ç ╔═╗ ? ").text());
    EXPECT_EQ(screen::to_cp437("╔═╗é"), "\xC9\xCD\xBB\x82");
    EXPECT_EQ(screen::to_cp437("a\xC3"), "a?");       // cut sequence
    EXPECT_EQ(screen::to_cp437("\xFF\x80z"), "??z");  // bytes that start no sequence
    EXPECT_EQ(screen::to_cp437("\t\n"), "??");        // control characters are not drawn
    EXPECT_EQ(screen::frame_line("╔", "═", 3, "╗"), "╔═══╗");
}

TEST_F(ScreenTest, EnterWaitTakesOneCharacterAtTheCursorUntilEnter) {
    constexpr screen::Item message[] = {
        screen::lit(12, 15, "Press "),
        screen::hi(12, 21, "ENTER"),
        screen::lit(12, 26, " to Continue."),
    };
    scr.display(message, {});
    console.type("xy");
    console.ext(pc::key::kF1);  // the help window, closed by the key after it
    console.type("q\rnext");
    scr.enter_wait();
    EXPECT_EQ(console.keys_left(), 4u);
    // The entry sat right after the text: what was typed last is shown there.
    EXPECT_EQ(console.row_text(11).substr(14, 26), "Press ENTER to Continue.y ");
    EXPECT_EQ(console.row_attrs(11), attr_row(attrs_all("07"), 21, 5, "0F"));

    EXPECT_THROW(scr.enter_wait(), screen::InputEnded) << "input ends before an ENTER";
}

TEST_F(ScreenTest, LayoutWithoutFieldsWaitsForEnter) {
    constexpr screen::Item message[] = {screen::lit(1, 1, "NOTE")};
    console.type("ab");
    console.ext(pc::key::kEnd);
    console.type("\rz");
    scr.show(message, {});
    EXPECT_EQ(console.keys_left(), 1u);
    EXPECT_EQ(console.screen_text(), Picture().at(1, 1, "NOTE").text());
}

TEST_F(ScreenTest, TypedUtf8ArrivesAsCp437AndIsStoredSo) {
    constexpr screen::Item layout[] = {screen::alnum(1, 1, 3, 0)};
    screen::Value values[] = {{"   "}};
    console.terminal_bytes("é╬\r");
    scr.show(layout, values);
    EXPECT_EQ(values[0].text, "\x82\xCE ");
    EXPECT_EQ(console.screen_text(), Picture().at(1, 1, "é╬").text());
}

}  // namespace

namespace {

constexpr screen::Item kHelped[] = {
    screen::lit(3, 1, "Name ["),
    screen::alnum(3, 7, 5, 0),
    screen::lit(3, 12, "]"),
    screen::help("A SCREEN\nENTER takes it.\n"),
};

// F1 in the middle of an entry: the help window, closed by the next key, which does nothing
// else; the value, the field, the cursor's place and the entry's state are as they were (the
// next character types over the one at the cursor).
TEST_F(ScreenTest, F1ShowsTheHelpWindowAndTheEntryGoesOnAsItWas) {
    console.type("AB");
    console.ext(pc::key::kLeft);
    console.ext(pc::key::kF1);
    console.type("q");  // closes the help window
    console.type("Z\r");
    screen::Value values[] = {{"     "}};
    scr.display(kHelped, values);
    const std::string before = console.screen_text();
    scr.accept(kHelped, values);
    EXPECT_EQ(values[0].text, "AZ   ");
    EXPECT_EQ(console.screen_text(), Picture().at(3, 1, "Name [AZ   ]").text());
    EXPECT_EQ(before, Picture().at(3, 1, "Name [     ]").text());
}

// The window itself: the screen's lines, then the keys of the fields, in a single-line frame
// centred on the screen, black on light grey, the cursor hidden; after the key the screen, the
// cursor's place and its shape are back. A message (no help of its own) tells what ENTER does.
TEST(HelpWindow, PictureThenTheScreenAndCursorBack) {
    // Keeps the screen as it is when the first key is read.
    struct AtKey : pc::MemoryConsole {
        using pc::MemoryConsole::MemoryConsole;
        int read_key() override {
            if (shot.empty()) {
                shot = screen_text();
                attrs = row_attrs(8);
                shape = display().cursor_shape();
            }
            return MemoryConsole::read_key();
        }
        std::string shot;
        std::string attrs;
        pc::CursorShape shape = pc::CursorShape::Underline;
    };
    pc::TextDisplay display;
    AtKey console(display);
    screen::Screen scr(console);
    screen::Value values[] = {{"ABCDE"}};
    scr.display(kHelped, values);
    display.set_cursor(2, 8);
    display.set_cursor_shape(pc::CursorShape::Underline);
    const std::string before = console.screen_text();
    console.type("x");
    scr.show_help();
    Picture expected = Picture().at(3, 1, "Name [ABCDE]");
    const char* const window[] = {
        "┌────────────────────────────────────────────────────────────┐",
        "│ A SCREEN                                                   │",
        "│ ENTER takes it.                                            │",
        "│                                                            │",
        "│ Tab or Down: next field.  Shift-Tab or Up: previous field. │",
        "│ The first character typed in a field replaces all of it;   │",
        "│ after Left, Right, Home, End, Backspace or Del it types    │",
        "│ over the character at the cursor.                          │",
        "│ Backspace deletes before the cursor, Del under it.         │",
        "│ ENTER ends the whole screen, from any field.               │",
        "│ F1 shows this help; any key closes it.                     │",
        "└────────────────────────────────────────────────────────────┘",
    };
    int row = 7;
    for (const char* line : window) expected.at(row++, 10, line, 0x70);
    EXPECT_EQ(console.shot, expected.text());
    EXPECT_EQ(console.attrs, expected.attrs().substr(8 * 161, 160));
    EXPECT_EQ(console.shape, pc::CursorShape::Hidden);
    EXPECT_EQ(console.screen_text(), before);
    EXPECT_EQ(display.cursor_row(), 2);
    EXPECT_EQ(display.cursor_col(), 8);
    EXPECT_EQ(display.cursor_shape(), pc::CursorShape::Underline);
}

}  // namespace
