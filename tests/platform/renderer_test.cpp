// Tests of the diff renderer: the exact bytes sent to the terminal, through the in-memory
// console that runs the real renderer.
#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_console.h"

namespace {

// A colour console whose first render (of a blank screen, cursor hidden) is already done, so
// each test starts from a known terminal.
class RendererTest : public ::testing::Test {
  protected:
    RendererTest() {
        display.set_cursor_shape(pc::CursorShape::Hidden);
        console.flush();
        console.clear_sent();
    }
    // The bytes of one flush.
    std::string flush() {
        console.clear_sent();
        console.flush();
        return console.sent();
    }
    // Writes a text on one row in one attribute.
    void text(int row, int col, const std::string& s, std::uint8_t attr) {
        for (char c : s) display.put(row, col++, static_cast<std::uint8_t>(c), attr);
    }

    pc::TextDisplay display;
    pc::MemoryConsole console{display};
};

TEST_F(RendererTest, BlankScreenAtStartSendsOnlyTheCursor) {
    pc::TextDisplay fresh;
    pc::MemoryConsole other(fresh);
    other.flush();
    // The terminal's earlier contents are left alone: no clear, no blank cells.
    EXPECT_EQ(other.sent(), "\x1b[H\x1b[?25h");
}

TEST_F(RendererTest, FirstScreenWithClear) {
    pc::TextDisplay fresh;
    pc::MemoryConsole other(fresh);
    fresh.clear(0x1F);
    int col = 5;
    for (char c : std::string("MENU")) fresh.put(2, col++, c, 0x1E);
    fresh.put(24, 0, 'x', 0x0F);
    fresh.set_cursor(3, 0);
    other.flush();
    EXPECT_EQ(other.sent(),
              "\x1b[0;97;44m\x1b[2J"   // a real clear in the clear's attribute
              "\x1b[3;6H\x1b[93mMENU"  // only the cells that differ from the blank
              "\x1b[25H\x1b[97;40mx"   // fg and bg changed: both, nothing else
              "\x1b[4H\x1b[?25h");     // the cursor, shown
}

TEST_F(RendererTest, NothingChangedSendsNothing) {
    EXPECT_EQ(flush(), "");
}

TEST_F(RendererTest, OneChangedCell) {
    text(0, 0, "AB", 0x1F);
    flush();
    display.put(5, 10, 'X', 0x1F);
    EXPECT_EQ(flush(), "\x1b[6;11HX");
}

TEST_F(RendererTest, ChangedAttributeOnly) {
    text(3, 0, "ABC", 0x1F);
    flush();
    display.put(3, 1, 'B', 0x1E);
    EXPECT_EQ(flush(), "\x1b[2G\x1b[93mB") << "same row: a column move, only the foreground";
    display.put(3, 1, 'B', 0x4E);
    EXPECT_EQ(flush(), "\x1b[2G\x1b[41mB") << "only the background";
}

TEST_F(RendererTest, RunsOfChangesShareOneMove) {
    text(7, 20, "abcdefgh", 0x1F);
    flush();
    // Changes with one unchanged cell between them in the same attribute: one run (the
    // unchanged cell is sent again, cheaper than a move).
    display.put(7, 20, 'X', 0x1F);
    display.put(7, 22, 'Y', 0x1F);
    EXPECT_EQ(flush(), "\x1b[21GXbY");
    // A longer gap on the same row: a column-only move.
    display.put(7, 20, 'P', 0x1F);
    display.put(7, 27, 'Q', 0x1F);
    EXPECT_EQ(flush(), "\x1b[21GP\x1b[6CQ");
}

TEST_F(RendererTest, CursorMovesTheShortWay) {
    display.set_cursor_shape(pc::CursorShape::Underline);
    display.set_cursor(10, 30);
    EXPECT_EQ(flush(), "\x1b[11;31H\x1b[?25h");
    display.set_cursor(10, 31);
    EXPECT_EQ(flush(), "\x1b[C");
    display.set_cursor(10, 5);
    EXPECT_EQ(flush(), "\x1b[6G");
    display.set_cursor(25, 0);  // off the screen: no cursor
    EXPECT_EQ(flush(), "\x1b[?25l");
}

TEST_F(RendererTest, BottomRightCellNeverScrolls) {
    display.put(24, 79, 'Z', 0x1F);
    EXPECT_EQ(flush(), "\x1b[25;80H\x1b[0;97;44mZ");
    // After the last column the cursor's place is not trusted: the next move is absolute.
    display.put(24, 78, 'Y', 0x1F);
    EXPECT_EQ(flush(), "\x1b[25;79HY");
}

TEST_F(RendererTest, Cp437GlyphsAndNoControlBytes) {
    const std::uint8_t bytes[] = {0x00, 0x01, 0x07, 0x0A, 0x0D, 0x1B, 0x7F, 0xC9, 0xCD, 0xFF};
    int col = 0;
    for (std::uint8_t b : bytes) display.put(1, col++, b, 0x1F);
    EXPECT_EQ(flush(), "\x1b[2H\x1b[0;97;44m ☺•◙♪←⌂╔═\u00A0");
}

TEST_F(RendererTest, NulAndBlankLookAlike) {
    display.put(0, 0, 0x00, 0x07);  // the same picture as the blank already shown
    EXPECT_EQ(flush(), "");
}

TEST_F(RendererTest, AfterMarkUnknownOnlyNewCellsAbsolutely) {
    text(0, 0, "child screen stays", 0x07);
    display.clear(0x0F);
    flush();
    console.release();
    console.reclaim();  // a child ran: the terminal shows its screen, not ours
    text(24, 20, "Press", 0x0F);
    EXPECT_EQ(flush(), "\x1b[25;21H\x1b[0;97;40mPress\x1b[?25l");
}

TEST_F(RendererTest, AfterMarkUnknownAWholeClearIsARealClear) {
    text(4, 4, "old", 0x1F);
    flush();
    console.mark_unknown();
    display.scroll_up(0x0F, 0, 0, 24, 79, 0);  // ClrScr
    text(2, 3, "new", 0x1F);
    EXPECT_EQ(flush(), "\x1b[0;97;40m\x1b[2J\x1b[3;4H\x1b[44mnew\x1b[?25l");
}

TEST_F(RendererTest, AfterMarkUnknownTheNextClearIsRealEvenAfterOtherRenders) {
    // A child's last screen is on the terminal; the return prompt is drawn over it and sent,
    // then the menu clears and draws itself: that clear must still be sent as a real one.
    console.mark_unknown();
    text(24, 20, "prompt", 0x0F);
    flush();
    const auto draw_menu = [&] {
        display.scroll_up(0x0F, 0, 0, 24, 79, 0);  // ClrScr
        for (int row = 4; row < 24; ++row) text(row, 0, std::string(70, 'm'), 0x1F);
    };
    draw_menu();
    text(2, 3, "menu", 0x1F);
    const std::string out = flush();
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos) << out;
    // Once a real clear was sent, later clears are cell differences again (here, where the
    // menu's lines come back the same, a clear is not the shorter way either).
    draw_menu();
    EXPECT_EQ(flush().find("\x1b[2J"), std::string::npos);
}

TEST_F(RendererTest, CellsDrawnBeforeTheMarkAreNotLost) {
    text(6, 0, "drawn", 0x1F);  // not flushed yet
    console.mark_unknown();
    EXPECT_EQ(flush(), "\x1b[7H\x1b[0;97;44mdrawn\x1b[?25l");
}

TEST_F(RendererTest, ForceRepaintSendsEveryNonBlankCell) {
    text(0, 0, "a", 0x1F);
    text(12, 40, "b", 0x07);
    flush();
    pc::Renderer renderer;
    std::string out;
    renderer.render(display, true, out);
    out.clear();
    renderer.force_repaint();
    renderer.render(display, true, out);
    EXPECT_EQ(out, "\x1b[0;37;40m\x1b[2J\x1b[H\x1b[97;44ma\x1b[13;41H\x1b[37;40mb\x1b[?25l");
}

struct AttrCase {
    std::uint8_t attr;
    const char* sgr;
};

// Renders one cell 'A' in `attr` on a fresh terminal and returns its SGR sequence.
std::string sgr_of(std::uint8_t attr, std::uint8_t mode, bool colour) {
    pc::TextDisplay display(mode);
    display.set_cursor_shape(pc::CursorShape::Hidden);
    display.put(0, 0, 'A', attr);
    pc::Renderer renderer;
    std::string out;
    renderer.render(display, colour, out);
    const std::string head = "\x1b[H", tail = "A\x1b[?25l";
    if (out.size() < head.size() + tail.size() || out.compare(0, head.size(), head) != 0)
        return "bad: " + out;
    return out.substr(head.size(), out.size() - head.size() - tail.size());
}

TEST(RendererColours, CgaOrderToAnsi) {
    const AttrCase cases[] = {
        {0x1F, "\x1b[0;97;44m"},  // bright white on blue
        {0x1E, "\x1b[0;93;44m"},  // yellow on blue
        {0x0F, "\x1b[0;97;40m"},  // bright white on black
        {0x07, "\x1b[0;37;40m"},  {0x4E, "\x1b[0;93;41m"}, {0x12, "\x1b[0;32;44m"},
        {0x03, "\x1b[0;36;40m"},  {0x71, "\x1b[0;34;47m"}, {0x8C, "\x1b[0;91;100m"},
        {0xF8, "\x1b[0;90;107m"}, {0x65, "\x1b[0;35;43m"},
    };
    for (const AttrCase& c : cases)
        EXPECT_EQ(sgr_of(c.attr, 3, true), c.sgr) << "attribute " << int(c.attr);
}

TEST(RendererColours, MonochromeRendition) {
    const AttrCase cases[] = {
        {0x07, "\x1b[0m"},   {0x0F, "\x1b[0;1m"},   {0x70, "\x1b[0;7m"}, {0x78, "\x1b[0;1;7m"},
        {0x01, "\x1b[0;4m"}, {0x09, "\x1b[0;1;4m"}, {0x00, "\x1b[0;8m"}, {0x1F, "\x1b[0;1m"},
    };
    for (const AttrCase& c : cases) {
        EXPECT_EQ(sgr_of(c.attr, 7, false), c.sgr) << "attribute " << int(c.attr);
        // Mode 7 is monochrome even on a colour terminal.
        EXPECT_EQ(sgr_of(c.attr, 7, true), c.sgr) << "attribute " << int(c.attr);
    }
}

// Text written on one row in one attribute, for the tables below.
struct Text {
    int row;
    int col;
    std::string text;
    std::uint8_t attr;
};

// A change from one picture to another and the bytes it must cost.
struct EraseCase {
    const char* name;
    std::vector<Text> before;  // drawn and sent first
    std::vector<Text> after;   // written over it, then sent
    std::string bytes;         // what the second flush sends
    bool background_erase = true;
    bool colour = true;
    std::uint8_t clear_attr = 0x07;  // the program's first clear
    bool unknown_between = false;    // a child program ran between the two flushes
};

// Writes the texts on the display.
void draw(pc::TextDisplay& display, const std::vector<Text>& texts) {
    for (const Text& t : texts) {
        int col = t.col;
        for (char c : t.text) display.put(t.row, col++, static_cast<std::uint8_t>(c), t.attr);
    }
}

// The bytes of the case's second flush. The program first clears its display (a real clear,
// which also leaves the terminal blank outside the screen in that attribute).
std::string second_flush(const EraseCase& c) {
    pc::TextDisplay display;
    pc::MemoryConsole console(display, c.colour, c.background_erase);
    display.set_cursor_shape(pc::CursorShape::Hidden);
    display.clear(c.clear_attr);
    draw(display, c.before);
    console.flush();
    if (c.unknown_between) {
        console.release();
        console.reclaim();
    }
    draw(display, c.after);
    console.clear_sent();
    console.flush();
    return console.sent();
}

const std::string kRow(80, 'x');
const std::string kBlankRow(80, ' ');

const EraseCase kEraseCases[] = {
    {"RunOfSevenBlanksIsErased",
     {{3, 10, "abcdefghij", 0x07}},
     {{3, 12, "       ", 0x07}},
     "\x1b[13G\x1b[7X"},
    {"FourBlanksAreSpaces", {{3, 10, "abcdefghij", 0x07}}, {{3, 12, "    ", 0x07}}, "\x1b[13G    "},
    {"ErasedRunThenTheNextChangeWithAMove",
     {{3, 10, "abcdefghijklmnop", 0x07}},
     {{3, 12, "         X", 0x07}},
     "\x1b[13G\x1b[9X\x1b[9CX"},
    {"RunToTheRowsEndIsErasedToTheEdge",
     {{5, 60, "abcdefghijklmnopqrst", 0x07}},
     {{5, 62, std::string(18, ' '), 0x07}},
     "\x1b[6;63H\x1b[K"},
    {"BlankAreaInAColourIsErasedInIt",
     {},
     {{6, 10, std::string(20, ' '), 0x1F}},
     "\x1b[7;11H\x1b[97;44m\x1b[20X"},
    {"LineClearedThenDrawn",
     {{8, 0, kRow, 0x07}},
     {{8, 0, "A" + std::string(78, ' ') + "B", 0x07}},
     "\x1b[9H\x1b[KA\x1b[80GB"},
    {"ScreenClearedThenDrawn",
     {{0, 0, kRow, 0x07}, {1, 0, kRow, 0x07}, {2, 0, kRow, 0x07}, {3, 0, kRow, 0x07}},
     {{0, 0, "new" + std::string(77, ' '), 0x07},
      {1, 0, kBlankRow, 0x07},
      {2, 0, kBlankRow, 0x07},
      {3, 0, kBlankRow, 0x07}},
     "\x1b[2J\x1b[Hnew"},
    // The terminal is blank in blue outside the screen: a run to the row's end in black is
    // erased with a count, never to the terminal's edge, and no clear of the whole terminal.
    {"OutsideInAnotherColourKeepsErasesOnTheScreen",
     {{5, 60, "abcdefghijklmnopqrst", 0x07}},
     {{5, 62, std::string(18, ' '), 0x07}},
     "\x1b[6;63H\x1b[18X",
     true,
     true,
     0x1F},
    {"WithoutBackgroundEraseBlanksAreSpaces",
     {{3, 10, "abcdefghij", 0x07}},
     {{3, 12, "       ", 0x07}},
     "\x1b[4;13H       ",
     false},
    // Monochrome: a plain blank is erased; a reverse one (which an erase cannot make) is sent.
    {"MonochromePlainBlanksAreErased",
     {{3, 10, "abcdefghij", 0x07}},
     {{3, 12, "       ", 0x07}},
     "\x1b[13G\x1b[7X",
     true,
     false},
    {"MonochromeReverseBlanksAreSpaces",
     {{3, 10, "abcdefghij", 0x07}},
     {{3, 12, "       ", 0x70}},
     "\x1b[13G\x1b[0;7m       ",
     true,
     false},
    // After a child program its screen may still show around what is drawn: only the cells
    // that change are sent, nothing is erased around them.
    {"AfterAChildOnlyTheChangedCells",
     {{3, 10, "abcdefghijklmnop", 0x07}},
     {{3, 12, "         X", 0x07}},
     "\x1b[4;13H\x1b[0;37;40m         X\x1b[?25l",
     true,
     true,
     0x07,
     true},
};

TEST(RendererErase, SendsTheShortestWayThatShowsTheSame) {
    for (const EraseCase& c : kEraseCases) EXPECT_EQ(second_flush(c), c.bytes) << c.name;
}

}  // namespace
