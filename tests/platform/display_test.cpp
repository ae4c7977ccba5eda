// Tests of the text display: the video memory of each mode and the video services over it.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory_console.h"

namespace {

// Where a write in a given mode lands.
struct ModeCase {
    std::uint8_t mode;
    std::uint16_t shown;
    std::uint16_t other;
};

TEST(VideoMemory, WritesLandInTheBufferOfTheMode) {
    const ModeCase cases[] = {{7, 0xB000, 0xB800}, {3, 0xB800, 0xB000}, {2, 0xB800, 0xB000}};
    for (const ModeCase& c : cases) {
        pc::TextDisplay display;
        display.set_mode(c.mode);
        EXPECT_EQ(display.mode(), c.mode);
        display.set_cursor(10, 30);
        display.write_at_cursor('Q', 0x70);
        EXPECT_EQ(display.memory(c.shown)[10 * 80 + 30], pc::make_cell('Q', 0x70)) << int(c.mode);
        EXPECT_EQ(display.memory(c.other)[10 * 80 + 30], pc::make_cell(' ', 0x07)) << int(c.mode);
        EXPECT_EQ(display.visible(), display.memory(c.shown));
        EXPECT_EQ(display.read_at_cursor(), pc::make_cell('Q', 0x70));
        EXPECT_EQ(display.cursor_row(), 10);  // the cursor does not move on a write
        EXPECT_EQ(display.cursor_col(), 30);
    }
    pc::TextDisplay display;
    EXPECT_EQ(display.memory(0xA000), nullptr);
}

TEST(VideoMemory, ModeSetBlanksAndHomesTheCursor) {
    pc::TextDisplay display;
    display.put(3, 3, 'x', 0x1F);
    display.set_cursor(3, 4);
    display.set_mode(3);
    EXPECT_EQ(display.at(3, 3), pc::make_cell(' ', 0x07));
    EXPECT_EQ(display.cursor_row(), 0);
    EXPECT_EQ(display.cursor_col(), 0);
}

TEST(VideoMemory, CursorOffTheScreen) {
    pc::TextDisplay display;
    display.set_cursor(300, 2);  // the low byte of the register is kept
    EXPECT_EQ(display.cursor_row(), 44);
    display.write_at_cursor('x', 0x1F);  // nothing written
    EXPECT_EQ(display.read_at_cursor(), pc::make_cell(' ', 0x07));
    for (int i = 0; i < pc::kCells; ++i) ASSERT_EQ(display.visible()[i], pc::make_cell(' ', 0x07));
}

// A display with rows 0-7 of columns 0-9 filled with the row's letter, for the scroll tests.
class ScrollTest : public ::testing::Test {
  protected:
    ScrollTest() { fill(); }
    // Blanks the display and writes the letters again.
    void fill() {
        display.clear(0x07);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 10; ++col) display.put(row, col, 'a' + row, 0x07);
    }
    // The screen's 25 lines, trailing blanks cut.
    std::string picture() const {
        std::string out;
        for (int row = 0; row < pc::kRows; ++row) {
            std::string line;
            for (int col = 0; col < pc::kCols; ++col)
                line += static_cast<char>(pc::cell_char(display.at(row, col)));
            out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
        }
        return out;
    }
    // The attributes of one row, first `n` cells.
    std::string attrs(int row, int n) const {
        std::string out;
        for (int col = 0; col < n; ++col)
            out += pc::cell_attr(display.at(row, col)) == 0x1F ? 'B' : '.';
        return out;
    }
    pc::TextDisplay display;
};

const std::string kBelow(17, '\n');  // rows 8 to 24, blank

TEST_F(ScrollTest, UpByOneInARectangle) {
    display.scroll_up(0x1F, 2, 3, 5, 6, 1);
    EXPECT_EQ(picture(),
              "aaaaaaaaaa\nbbbbbbbbbb\ncccddddccc\ndddeeeeddd\neeeffffeee\nfff    fff\n"
              "gggggggggg\nhhhhhhhhhh\n" +
                  kBelow);
    EXPECT_EQ(attrs(5, 10), "...BBBB...");
    EXPECT_EQ(attrs(4, 10), "..........");  // moved cells keep their attribute
}

TEST_F(ScrollTest, DownByTwoInARectangle) {
    display.scroll_down(0x1F, 1, 0, 6, 4, 2);
    EXPECT_EQ(picture(),
              "aaaaaaaaaa\n     bbbbb\n     ccccc\nbbbbbddddd\nccccceeeee\ndddddfffff\n"
              "eeeeeggggg\nhhhhhhhhhh\n" +
                  kBelow);
}

TEST_F(ScrollTest, ZeroLinesOrMoreBlanksTheRectangle) {
    for (int lines : {0, 4, 40}) {
        fill();
        display.scroll_up(0x1F, 4, 2, 7, 8, lines);
        EXPECT_EQ(picture(),
                  "aaaaaaaaaa\nbbbbbbbbbb\ncccccccccc\ndddddddddd\nee       e\nff       f\n"
                  "gg       g\nhh       h\n" +
                      kBelow)
            << lines;
        EXPECT_EQ(attrs(7, 10), "..BBBBBBB.");
    }
}

TEST_F(ScrollTest, ClearDownFromRow20) {
    for (int row = 0; row < 25; ++row) display.put(row, 79, '|', 0x07);
    display.scroll_down(0x0F, 20, 0, 24, 79, 25 - 20);
    for (int row = 0; row < 20; ++row) EXPECT_EQ(pc::cell_char(display.at(row, 79)), '|');
    for (int row = 20; row < 25; ++row)
        for (int col = 0; col < 80; ++col)
            ASSERT_EQ(display.at(row, col), pc::make_cell(' ', 0x0F));
}

TEST(WholeScreenClears, CountedForTheRenderer) {
    pc::TextDisplay display;
    EXPECT_EQ(display.clears(), 0u);
    display.scroll_up(0x1F, 0, 0, 24, 79, 1);  // a real scroll: not a clear
    display.scroll_up(0x1F, 1, 0, 24, 79, 0);  // part of the screen: not a clear
    EXPECT_EQ(display.clears(), 0u);
    display.scroll_up(0x1E, 0, 0, 24, 79, 0);
    EXPECT_EQ(display.clears(), 1u);
    EXPECT_EQ(display.last_clear_attr(), 0x1E);
    display.scroll_down(0x70, 0, 0, 30, 90, 25);  // clipped to the whole screen
    EXPECT_EQ(display.last_clear_attr(), 0x70);
    display.clear(0x0F);
    EXPECT_EQ(display.last_clear_attr(), 0x0F);
    display.set_mode(7);
    EXPECT_EQ(display.clears(), 4u);
    EXPECT_EQ(display.last_clear_attr(), 0x07);
}

}  // namespace
