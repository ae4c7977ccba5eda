// Tests of the VIDEO module on the in-memory display: frames, windows, formatted text, help
// windows, selection bars and the screen primitives, each checked as a whole screen.
#include "menu/video.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/keys.h"
#include "tests/menu/snapshot_console.h"
#include "tests/support/picture.h"

namespace {

using menutest::SnapshotConsole;
using testsupport::Picture;

// CP437 frame characters.
constexpr char kTL = '\xDA', kTR = '\xBF', kBL = '\xC0', kBR = '\xD9', kV = '\xB3', kH = '\xC4';
// The double-line set, expected from style 2 and from the scroll window; the set above belongs to
// style 1.
constexpr char kDTL = '\xC9', kDTR = '\xBB', kDBL = '\xC8', kDBR = '\xBC', kDV = '\xBA',
               kDH = '\xCD';

// Each test gets its own display and console. Tests call the module's free functions, then build
// the expected screen by hand and compare all of it, so a stray write outside the intended area
// fails as well as a wrong one inside it.
class VideoTest : public ::testing::Test {
  protected:
    // The module's functions take no display argument, so the console has to be attached before
    // the first call. A derived fixture with its own SetUp must call this one first.
    void SetUp() override { VideoAttach(console); }
    // Hooks installed by a test are static functions that outlast it. The null pair takes them out
    // again, and gtest runs this even when an ASSERT ended the test early.
    void TearDown() override { VideoSetAllocator(nullptr, nullptr); }

    // Puts a picture on the visible screen.
    void show(const Picture& p) { p.load(display.visible()); }
    // The whole visible screen, characters and attributes, equals the picture.
    void expect_screen(const Picture& p) {
        // Characters and attributes are compared as two separate strings of 25 lines, so a failure
        // tells whether text or colour is wrong and in which row.
        EXPECT_EQ(console.screen_text(), p.text());
        EXPECT_EQ(testsupport::screen_attrs(console), p.attrs());
    }

    // Must stay declared before console: members are built in declaration order and the console
    // takes this display in its initializer.
    pc::TextDisplay display;
    SnapshotConsole console{display};
};

// ---- Frames ---------------------------------------------------------------------------------

TEST_F(VideoTest, DrawBoxCoversItsRectangleWithCornersSidesAndBlanks) {
    // The order here is row, column, width, height, attribute, style. Picture::fill takes height
    // before width, so the two numbers change places below.
    const BOX box{5, 10, 63, 14, 0x1F, 1};
    DrawBox(&box);

    Picture want;
    want.zero_based().fill(5, 10, 14, 63, ' ', 0x1F);  // rows 5..18, columns 10..72
    want.zero_based()
        .set(5, 10, kTL, 0x1F)
        .set(5, 72, kTR, 0x1F)
        .set(18, 10, kBL, 0x1F)
        .set(18, 72, kBR, 0x1F);
    // The horizontal lines fill what the corners leave: 63 - 2 = 61 cells, columns 11 to 71.
    want.zero_based().repeat(5, 11, 61, kH, 0x1F).repeat(18, 11, 61, kH, 0x1F);
    for (int row = 6; row <= 17; ++row)
        want.zero_based().set(row, 10, kV, 0x1F).set(row, 72, kV, 0x1F);
    expect_screen(want);
}

TEST_F(VideoTest, DrawBoxStylesNoneAndDoubleOverAFullScreen) {
    // Drawn over the pattern, a cell changed outside the two boxes shows, and so does an inside
    // cell that was not blanked.
    show(Picture::pattern());
    // Style 0 blanks its rectangle and draws no frame, so the expected picture has only a fill for
    // it.
    const BOX none{1, 1, 4, 3, 0x2E, 0};
    const BOX twin{1, 10, 5, 4, 0x4F, 2};
    DrawBox(&none);
    DrawBox(&twin);

    Picture want = Picture::pattern();
    want.zero_based().fill(1, 1, 3, 4, ' ', 0x2E);
    want.zero_based().fill(1, 10, 4, 5, ' ', 0x4F);
    want.zero_based().text(1, 10, {kDTL, kDH, kDH, kDH, kDTR}, 0x4F);
    want.zero_based()
        .set(2, 10, kDV, 0x4F)
        .set(2, 14, kDV, 0x4F)
        .set(3, 10, kDV, 0x4F)
        .set(3, 14, kDV, 0x4F);
    want.zero_based().text(4, 10, {kDBL, kDH, kDH, kDH, kDBR}, 0x4F);
    expect_screen(want);
}

// Writes that run off the screen: past the right edge they go on in the next row, before the
// first or past the last cell they are dropped; the other video memory and the display's state
// stay as they were. Run in both memories, since each lies beside the other.
class OffScreenTest : public VideoTest, public ::testing::WithParamInterface<int> {};

TEST_P(OffScreenTest, WritesWrapIntoTheNextRowAndNeverLeaveTheBuffer) {
    SetVidMode(static_cast<std::uint8_t>(GetParam()));
    // The cursor is parked away from every write, so the checks at the end show that boxes and
    // NWprintf leave it alone.
    SetCursor(12, 40);
    // The top line starts at cell -1 * 80 + 77 = -3: cells -3 to -1 are dropped and cells 0 to 2
    // receive the end of the line.
    const BOX top{-1, 77, 6, 3, 0x1F, 1};     // top line before the first cell
    const BOX bottom{23, 76, 6, 5, 0x1F, 1};  // rows 25 to 27 past the last cell
    DrawBox(&top);
    DrawBox(&bottom);
    NWprintf(3, 75, 0x1E, "ABCDEFGH");
    // Ten characters reach column 79, the last cell of the screen, and the rest is dropped. They
    // also cover columns 76 to 79 of the bottom box's side row, so the expected text has to be
    // written after that box.
    NWprintf(24, 70, 0x1E, "%s", "0123456789--past the end--");

    Picture want;
    want.zero_based().text(-1, 77, {kTL, kH, kH, kH, kH, kTR},
                           0x1F);  // its last three cells are row 0's first
    want.zero_based().text(0, 77, {kV, ' ', ' ', ' ', ' ', kV}, 0x1F);
    want.zero_based().text(1, 77, {kBL, kH, kH, kH, kH, kBR}, 0x1F);
    // A to E take columns 75 to 79 and FGH go on in row 4, columns 0 to 2.
    want.zero_based().text(3, 75, "ABCDEFGH", 0x1E);
    want.zero_based().text(23, 76, {kTL, kH, kH, kH, kH, kTR}, 0x1F);
    // Only four of these six cells exist: the row starts at cell 24 * 80 + 76 = 1996 and the
    // screen ends at 1999.
    want.zero_based().text(24, 76, {kV, ' ', ' ', ' ', ' ', kV}, 0x1F);
    want.zero_based().text(24, 70, "0123456789", 0x1E);
    expect_screen(want);

    // Mode 7 draws in the monochrome memory and mode 3 in the colour memory. The one not in use
    // must still hold its power-on blanks, which a write beyond either end of the buffer could
    // spoil.
    const std::uint16_t other = GetParam() == 7 ? pc::kColourSegment : pc::kMonoSegment;
    EXPECT_TRUE(menutest::untouched(display.memory(other)));
    EXPECT_EQ(display.mode(), GetParam());
    EXPECT_EQ(display.cursor_row(), 12);
    EXPECT_EQ(display.cursor_col(), 40);
}

INSTANTIATE_TEST_SUITE_P(Modes, OffScreenTest, ::testing::Values(3, 7));

// ---- Windows --------------------------------------------------------------------------------

TEST_F(VideoTest, SetWndAttrTakesTitlesThatFitAndCentresThem) {
    struct Case {
        std::int16_t left;
        std::int16_t width;
        const char* title;
        int result;
        std::int16_t t_col;  // expected when taken
    };
    // A title fits when it leaves room for both corners, so its length may be at most width - 2.
    // Its column is left + width / 2 - length / 2, each half rounded down on its own: 10 + 10 - 9
    // = 11 for the first case.
    const Case cases[] = {
        {10, 20, "123456789012345678", 1, 11},  // 18 characters fit a window 20 wide
        {10, 20, "1234567890123456789", 0, 0},  // 19 do not
        {10, 20, "TITLE6", 1, 17},              // 10 + 10 - 3
        {0, 7, "ABCDE", 1, 1},                  // 0 + 3 - 2, both halves rounded down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        WINDOW* wnd = SetWndCoord(c.left, 2, c.width, 5, 0);
        ASSERT_NE(wnd, nullptr);
        // A known title and colours go in first, so that a refused call can be seen to have
        // changed nothing, the title column included.
        ASSERT_EQ(SetWndAttr(wnd, 0x1F, "OLD", 0x1E), 1);
        const std::int16_t old_col = wnd->t_col;
        EXPECT_EQ(SetWndAttr(wnd, 0x4F, c.title, 0x4E), c.result);
        if (c.result == 1) {
            EXPECT_EQ(wnd->t_col, c.t_col);
            EXPECT_STREQ(wnd->title, c.title);
            EXPECT_EQ(static_cast<std::uint8_t>(wnd->color), 0x4F);
            EXPECT_EQ(static_cast<std::uint8_t>(wnd->title_clr), 0x4E);
        } else {  // refused: colours and title untouched
            EXPECT_EQ(wnd->t_col, old_col);
            EXPECT_STREQ(wnd->title, "OLD");
            EXPECT_EQ(static_cast<std::uint8_t>(wnd->color), 0x1F);
            EXPECT_EQ(static_cast<std::uint8_t>(wnd->title_clr), 0x1E);
        }
        // A null title is accepted and removes the title that was set.
        EXPECT_EQ(SetWndAttr(wnd, 0x07, nullptr, 0x70), 1);
        EXPECT_EQ(wnd->title, nullptr);
        RestoreWindow(wnd);
    }
}

// With top 3 and height 6 the frame lies on rows 3 and 8, with left 5 and width 20 on columns 5
// and 24. The minimum is the first inside cell, but the maximum is the far frame line itself, one
// past the last inside cell.
TEST_F(VideoTest, SetWndCoordSetsTheInsideBounds) {
    WINDOW* wnd = SetWndCoord(5, 3, 20, 6, 0);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->min_row, 4);
    EXPECT_EQ(wnd->max_row, 8);
    EXPECT_EQ(wnd->min_col, 6);
    EXPECT_EQ(wnd->max_col, 24);
    // With 0 as the last argument of SetWndCoord no save buffer is kept, and the record says so in
    // both fields.
    EXPECT_EQ(wnd->buf_sts, 0);
    EXPECT_EQ(wnd->buf, nullptr);
    RestoreWindow(wnd);
}

TEST_F(VideoTest, DspWindowDrawsTheFrameAndTheTitleAsPlainText) {
    WINDOW* wnd = SetWndCoord(5, 3, 20, 4, 0);
    ASSERT_NE(wnd, nullptr);
    // The title holds conversion specifiers on purpose. If it were used as a format, %s and %n
    // would take arguments that were not passed, which is undefined behaviour; it must appear
    // letter for letter.
    ASSERT_EQ(SetWndAttr(wnd, 0x1F, "50% %s%n", 0x1E), 1);
    DspWindow(wnd, 2);
    // Wprintf counts rows and columns from the first inside cell, whereas NWprintf takes screen
    // positions.
    Wprintf(wnd, 0, 0, 0x1E, "AB%d", 7);   // first inside cell: row 4, column 6
    Wprintf(wnd, 1, 3, 0x70, "%s", "xy");  // row 5, column 9

    Picture want;
    want.zero_based().fill(3, 5, 4, 20, ' ', 0x1F);
    want.zero_based().text(3, 5, std::string(1, kDTL) + std::string(18, kDH) + kDTR, 0x1F);
    want.zero_based().text(6, 5, std::string(1, kDBL) + std::string(18, kDH) + kDBR, 0x1F);
    for (int row = 4; row <= 5; ++row)
        want.zero_based().set(row, 5, kDV, 0x1F).set(row, 24, kDV, 0x1F);
    want.zero_based().text(3, 11, "50% %s%n", 0x1E);  // 5 + 10 - 4
    want.zero_based().text(4, 6, "AB7", 0x1E).text(5, 9, "xy", 0x70);
    expect_screen(want);
    RestoreWindow(wnd);
}

// The window's height of 10 covers rows 2 to 11. Its bottom line becomes the divider on row 11,
// with two panel rows and a closing line added on rows 12 to 14. Callers must leave room for those
// three extra rows.
TEST_F(VideoTest, DspScrollWndDrawsTheDividerAndPanelBelowTheWindow) {
    WINDOW* wnd = SetWndCoord(10, 2, 30, 10, 0);
    ASSERT_NE(wnd, nullptr);
    ASSERT_EQ(SetWndAttr(wnd, 0x1F, "LIST", 0x1E), 1);
    DspScrollWnd(wnd);

    Picture want;
    want.zero_based().fill(2, 10, 13, 30, ' ', 0x1F);  // rows 2..14: three more than the window
    const std::string side(28, kDH);
    want.zero_based().text(2, 10, kDTL + side + kDTR, 0x1F);
    // The divider ends in tee pieces that join the double sides, so row 11 is left out of the loop
    // that draws the sides.
    want.zero_based().text(11, 10, '\xCC' + side + '\xB9', 0x1F);
    want.zero_based().text(14, 10, kDBL + side + kDBR, 0x1F);
    for (int row : {3, 4, 5, 6, 7, 8, 9, 10, 12, 13}) {
        want.zero_based().set(row, 10, kDV, 0x1F).set(row, 39, kDV, 0x1F);
    }
    want.zero_based().text(2, 23, "LIST", 0x1E);  // 10 + 15 - 2
    expect_screen(want);
    RestoreWindow(wnd);
}

TEST_F(VideoTest, RestoreWindowPutsBackTheScreenEvenWhereTheWindowLeavesIt) {
    struct Case {
        std::int16_t left, top, width, height;
    };
    // Inside the screen; past the right edge and the bottom; before the first cell.
    for (const Case c : {Case{10, 5, 20, 8}, Case{70, 21, 15, 6}, Case{-3, -2, 8, 5}}) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
        show(Picture::pattern());
        WINDOW* wnd = SetWndCoord(c.left, c.top, c.width, c.height, 1);
        ASSERT_NE(wnd, nullptr);
        SetWndAttr(wnd, 0x70, "T", 0x7F);
        DspWindow(wnd, 1);
        // In the first two cases the eleven characters stay within the window's width. In the
        // third they start at row -1, column -2, which is cell -82, and are dropped entirely.
        Wprintf(wnd, 0, 0, 0x70, "inside text");
        ClearWindow(wnd);
        // Several writes have changed the rectangle by now; the result must be the screen from
        // before the window was drawn, not the last state before this call.
        RestoreWindow(wnd);
        expect_screen(Picture::pattern());
        EXPECT_TRUE(menutest::untouched(display.memory(pc::kMonoSegment)));
    }
}

TEST_F(VideoTest, RestoreWindowWithoutBufferLeavesTheScreenAsDrawn) {
    WINDOW* wnd = SetWndCoord(0, 0, 3, 3, 0);
    ASSERT_NE(wnd, nullptr);
    SetWndAttr(wnd, 0x1F, nullptr, 0x1F);
    DspWindow(wnd, 1);
    // Without a save buffer this only gives the window up: the frame and blanks stay on the
    // screen.
    RestoreWindow(wnd);
    expect_screen(Picture()
                      .zero_based()
                      .fill(0, 0, 3, 3, ' ', 0x1F)
                      .text(0, 0, {kTL, kH, kTR}, 0x1F)
                      .set(1, 0, kV, 0x1F)
                      .set(1, 2, kV, 0x1F)
                      .text(2, 0, {kBL, kH, kBR}, 0x1F));
}

TEST_F(VideoTest, ClearWindowBlanksTheWholeRectangleFrameIncluded) {
    show(Picture::pattern());
    WINDOW* wnd = SetWndCoord(3, 2, 6, 4, 0);
    ASSERT_NE(wnd, nullptr);
    SetWndAttr(wnd, 0x2A, nullptr, 0x2A);
    // Clearing covers the full width and height, here rows 2 to 5 and columns 3 to 8, so a frame
    // has to be drawn again afterwards.
    ClearWindow(wnd);
    expect_screen(Picture::pattern().zero_based().fill(2, 3, 4, 6, ' ', 0x2A));
    RestoreWindow(wnd);
}

TEST_F(VideoTest, ScrollWndMovesOnlyTheInside) {
    struct Case {
        std::int16_t direct, rows;
    };
    // Direction 6 moves the inside up and 7 moves it down, 0 rows blanks all of it, and another
    // direction such as 5 does nothing.
    for (const Case c : {Case{6, 1}, Case{7, 2}, Case{6, 0}, Case{5, 1}}) {
        SCOPED_TRACE(testing::Message() << c.direct << " by " << c.rows);
        Picture before = Picture::pattern();
        show(before);
        WINDOW* wnd = SetWndCoord(2, 1, 10, 6, 0);  // inside rows 2..5, columns 3..10
        ASSERT_NE(wnd, nullptr);
        SetWndAttr(wnd, 0x1F, nullptr, 0x1F);
        ScrollWnd(wnd, c.direct, c.rows);

        Picture want = before;
        if (c.direct == 6 || c.direct == 7) {
            // Shifting by the inside height of 4 puts every source row outside rows 2 to 5, so 0
            // rows comes out as all blanks.
            const int lines = c.rows == 0 ? 4 : c.rows;
            for (int row = 2; row <= 5; ++row) {
                // The row whose content ends up here. Down by 2, row 4 takes row 2, while rows 2
                // and 3 would come from rows 0 and 1, outside the window, and turn blank.
                const int from = c.direct == 6 ? row + lines : row - lines;
                for (int col = 3; col <= 10; ++col) {
                    if (from >= 2 && from <= 5) {
                        // Read from the untouched copy, since rows of the expected picture may
                        // already have been overwritten.
                        const pc::Cell cell = before.zero_based().cell(from, col);
                        want.zero_based().set(row, col, static_cast<char>(pc::cell_char(cell)),
                                              pc::cell_attr(cell));
                    } else {
                        // Vacated cells take the window's colour, not the attribute they had
                        // before.
                        want.zero_based().set(row, col, ' ', 0x1F);
                    }
                }
            }
        }
        expect_screen(want);
        RestoreWindow(wnd);
    }
}

// ---- Memory short ---------------------------------------------------------------------------

// An allocator that fails from a given call on and counts what it hands out and gets back.
struct CountingAllocator {
    // The hooks are plain function pointers without a context argument, so the counts have to be
    // static.
    static inline int calls = 0;
    static inline int fail_from = 1000;
    static inline int live = 0;
    static void* alloc(std::size_t size) {
        // Failing requests are counted too, so once the limit is reached all later ones fail. With
        // a limit of 2 the first request succeeds and the second does not.
        if (++calls >= fail_from) return nullptr;
        ++live;
        return std::malloc(size);
    }
    static void release(void* p) {
        // Releasing null is allowed and must not lower the count, as no block was handed out for
        // it.
        if (p) --live;
        std::free(p);
    }
    // Resets the counts before putting the hooks in. Call it only while no counted block is
    // outstanding; a later release would otherwise take the live count below zero.
    static void install(int fail_at) {
        calls = 0;
        live = 0;
        fail_from = fail_at;
        VideoSetAllocator(alloc, release);
    }
};

TEST_F(VideoTest, SetWndCoordGivesNothingAndKeepsNothingWhenMemoryIsShort) {
    CountingAllocator::install(1);  // no memory for the record
    EXPECT_EQ(SetWndCoord(1, 1, 10, 5, 1), nullptr);
    EXPECT_EQ(CountingAllocator::live, 0);

    // The record is already allocated when the save buffer fails, so SetWndCoord has to give it
    // back before returning null; the live count of 0 proves that.
    CountingAllocator::install(2);  // the record, but no save buffer
    EXPECT_EQ(SetWndCoord(1, 1, 10, 5, 1), nullptr);
    EXPECT_EQ(CountingAllocator::live, 0);

    CountingAllocator::install(1000);
    WINDOW* wnd = SetWndCoord(1, 1, 10, 5, 1);
    ASSERT_NE(wnd, nullptr);
    // A window with a save buffer owns two blocks, the record and the buffer. RestoreWindow
    // releases both, so the pointer must not be used after it.
    EXPECT_EQ(CountingAllocator::live, 2);
    RestoreWindow(wnd);
    EXPECT_EQ(CountingAllocator::live, 0);
}

// ---- Formatted text -------------------------------------------------------------------------

TEST_F(VideoTest, FormattedTextWritesEveryCodeUnchangedInTheGivenAttribute) {
    std::string codes;
    // Code 0 is left out because it ends a C string. The other 255 are written in pieces of 99, 99
    // and 57, as one call writes 99 characters at most; each full piece spills into the next row,
    // hence rows 0, 2 and 4.
    for (int c = 1; c <= 255; ++c) codes += static_cast<char>(c);
    NWprintf(0, 0, 0x4E, "%s", codes.substr(0, 99).c_str());
    NWprintf(2, 0, 0x4E, "%s", codes.substr(99, 99).c_str());
    NWprintf(4, 0, 0x4E, "%s", codes.substr(198).c_str());
    // A byte above 0x7F goes through each route, in the format itself, through %c and through %s,
    // and must come out the same.
    NWprintf(10, 5, 0x2F, "a\xC4%c%s", '\xC4', "\xC4z");

    Picture want;
    want.zero_based().text(0, 0, codes.substr(0, 99), 0x4E);
    want.zero_based().text(2, 0, codes.substr(99, 99), 0x4E);
    want.zero_based().text(4, 0, codes.substr(198), 0x4E);
    want.zero_based().text(10, 5, "a\xC4\xC4\xC4z", 0x2F);
    expect_screen(want);
}

TEST_F(VideoTest, FormattedTextStopsAtNinetyNineCharacters) {
    const std::string long_text(150, 'x');
    WINDOW* wnd = SetWndCoord(0, 9, 80, 5, 0);
    ASSERT_NE(wnd, nullptr);
    NWprintf(1, 0, 0x1F, "%s", long_text.c_str());
    // The exclamation mark follows 150 characters and must be cut off with them: the limit applies
    // to the finished text, not to each argument.
    Wprintf(wnd, 0, 0, 0x1E, "%s!", long_text.c_str());  // from row 10, column 1
    // From column 0 this runs over all of row 9 and 19 cells of row 10, covering the start of the
    // Wprintf text. Cprintf likewise covers the start of row 1.
    DspWndTitle(wnd, 0, 0x70, "%s", long_text.c_str());  // on row 9
    Cprintf("%s", long_text.c_str());                    // at the cursor (0, 0)

    Picture want;  // in the order of the writes
    want.zero_based().repeat(1, 0, 99, 'x', 0x1F);
    want.zero_based().repeat(10, 1, 99, 'x', 0x1E);
    want.zero_based().repeat(9, 0, 99, 'x', 0x70);
    want.zero_based().repeat(0, 0, 99, 'x', 0x07);
    expect_screen(want);
    // 99 characters from the top left are one row of 80 and 19 more, so the cursor stops at row 1,
    // column 19.
    EXPECT_EQ(GetRow(), 1);
    EXPECT_EQ(GetCol(), 19);
    RestoreWindow(wnd);
}

TEST_F(VideoTest, CtrTextCentresRoundingTowardZero) {
    struct Case {
        const char* text;
        std::int16_t maxlen;
        std::int16_t offset;
    };
    // The offset is (maxlen - length) / 2 with the fraction cut off: (10 - 13) / 2 gives -1, not
    // -2. The difference is halved once, so "abc" in 10 gives 3, where halving both parts as
    // window titles do would give 4. Text that is too long gets a negative offset.
    for (const Case c : {Case{"0123456789", 40, 15}, Case{"0123456789abc", 10, -1},
                         Case{"abc", 10, 3}, Case{"", 0, 0}, Case{"0123456789abcd", 10, -2}}) {
        EXPECT_EQ(CtrText(c.text, c.maxlen), c.offset) << c.text << " in " << c.maxlen;
    }
}

// ---- Help windows ---------------------------------------------------------------------------

class DisplayHelpTest : public VideoTest {
  protected:
    // Cursor position and text attribute are set to values unlike those of a fresh console, so a
    // missing restore cannot pass by chance.
    void SetUp() override {
        VideoTest::SetUp();
        show(Picture::pattern());
        SetCursor(7, 33);
        TextAttr(0x4F);
    }
    // The cursor, its shape and the text attribute are as SetUp left them.
    void expect_state_kept(pc::CursorShape shape) {
        EXPECT_EQ(GetRow(), 7);
        EXPECT_EQ(GetCol(), 33);
        EXPECT_EQ(GetTextAttr(), 0x4F);
        EXPECT_EQ(display.cursor_shape(), shape);
    }

    // A height of 5 leaves three inside rows, so the fourth line must not appear.
    const char* const lines[4] = {"Line zero", "100% sure %s %n", "Line two", "Not shown"};
    // The order is attribute, row, column, width, height, style.
    const HELP help{0x70, 4, 20, 30, 5, 1};
};

TEST_F(DisplayHelpTest, ShowsHeightMinusTwoLinesUntilAKeyThenRestoresEverything) {
    console.type("k");
    DisplayHelp(lines, &help);

    // The console takes its snapshot before it hands over the key, so the one shot is the help
    // window as it stood while waiting. This is an ASSERT because the checks below index that
    // shot.
    ASSERT_EQ(console.shots.size(), 1u);
    Picture during = Picture::pattern();
    during.zero_based().fill(4, 20, 5, 30, ' ', 0x70);
    during.zero_based().text(4, 20, kTL + std::string(28, kH) + kTR, 0x70);
    during.zero_based().text(8, 20, kBL + std::string(28, kH) + kBR, 0x70);
    for (int row = 5; row <= 7; ++row)
        during.zero_based().set(row, 20, kV, 0x70).set(row, 49, kV, 0x70);
    during.zero_based().text(5, 21, "Line zero", 0x70);
    during.zero_based().text(6, 21, "100% sure %s %n", 0x70);  // plain text, never a format
    during.zero_based().text(7, 21, "Line two", 0x70);
    EXPECT_EQ(console.shots[0].text, during.text());
    EXPECT_EQ(console.shots[0].attrs, during.attrs());
    EXPECT_EQ(console.shots[0].shape, pc::CursorShape::Hidden);

    expect_screen(Picture::pattern());
    expect_state_kept(pc::CursorShape::Underline);
}

TEST_F(DisplayHelpTest, TakesBothCodesOfAnExtendedKeyAndDropsKeysTypedAhead) {
    // An extended key is read as a zero and a second code. If the second stayed queued, the
    // caller's next GetKey would take it for an ordinary key.
    console.ext(pc::key::kF1);
    console.type("abc");
    DisplayHelp(lines, &help);
    EXPECT_EQ(console.keys_left(), 0u);
    expect_screen(Picture::pattern());
    expect_state_kept(pc::CursorShape::Underline);
}

TEST_F(DisplayHelpTest, WithoutMemoryForTheWindowShowsNothingAndTakesNoKey) {
    // The cursor is hidden beforehand, so a DisplayHelp that simply switched it to the underline
    // on the way out would be caught.
    SetCursorType(pc::CursorShape::Hidden);
    console.type("k");
    // The window record is granted and its save buffer refused. The help is then skipped whole,
    // and the queued key stays for the caller.
    CountingAllocator::install(2);
    DisplayHelp(lines, &help);
    EXPECT_EQ(console.keys_left(), 1u);
    EXPECT_EQ(CountingAllocator::live, 0);
    expect_screen(Picture::pattern());
    expect_state_kept(pc::CursorShape::Hidden);
}

// ---- Selection bars -------------------------------------------------------------------------

TEST_F(VideoTest, SelectionBarsRecolourTheInsideWidthAndPlaceTheCursor) {
    show(Picture::pattern());
    WINDOW* wnd = SetWndCoord(10, 3, 12, 5, 0);   // inside columns 11..20
    WINDOW* edge = SetWndCoord(72, 1, 12, 5, 0);  // inside from column 73, past the edge
    WINDOW* last = SetWndCoord(75, 20, 12, 5, 0);
    ASSERT_TRUE(wnd && edge && last);

    DspSelectBar(wnd, 5, 0, 0x70);
    // The row is a screen row, while the column offset counts from the first inside column. The
    // bar keeps its full 10 cells, so offset 2 covers columns 13 to 22, beyond the window's
    // inside.
    DspSelectBar(wnd, 6, 2, 0x70);
    RmvSelectBar(wnd, 6, 2, 0x1F);
    DspSelectBar(edge, 2, 0, 0x70);
    DspSelectBar(last, 24, 0, 0x70);
    EXPECT_EQ(GetRow(), 24);
    EXPECT_EQ(GetCol(), 76);
    // Drawn a second time to show that the cursor follows the latest bar back to its first cell.
    DspSelectBar(wnd, 5, 0, 0x70);
    EXPECT_EQ(GetRow(), 5);
    EXPECT_EQ(GetCol(), 11);

    Picture want = Picture::pattern();
    want.zero_based().paint(5, 11, 1, 10, 0x70);
    want.zero_based().paint(6, 13, 1, 10, 0x1F);
    // The 10 cells from column 73 are 7 up to the right edge and 3 at the start of the next row.
    // In row 24 there is no next row, so only 4 remain.
    want.zero_based().paint(2, 73, 1, 7, 0x70).paint(3, 0, 1, 3, 0x70);
    want.zero_based().paint(24, 76, 1, 4, 0x70);
    expect_screen(want);
    for (WINDOW* w : {wnd, edge, last}) RestoreWindow(w);
}

// ---- Screen primitives ----------------------------------------------------------------------

TEST_F(VideoTest, CellAndCursorServices) {
    SetCursor(0x105, 0x203);  // the low bytes
    EXPECT_EQ(GetRow(), 5);
    EXPECT_EQ(GetCol(), 3);
    PrtChar('\xC4', 0x9E);
    EXPECT_EQ(GetRow(), 5);
    EXPECT_EQ(GetCol(), 3);
    EXPECT_EQ(ReadChar(), '\xC4');
    // 0x9E has its top bit set and would read as -98 in a signed char, hence the cast.
    EXPECT_EQ(static_cast<std::uint8_t>(ReadAttr()), 0x9E);
    expect_screen(Picture().zero_based().set(5, 3, '\xC4', 0x9E));
    EXPECT_EQ(GetVidMode(), 3);
}

TEST_F(VideoTest, ClrDnBlanksFromTheRowToTheBottom) {
    show(Picture::pattern());
    ClrDn(20, 0x1F);
    expect_screen(Picture::pattern().zero_based().fill(20, 0, 5, 80, ' ', 0x1F));
}

TEST_F(VideoTest, ClrScrAndFillBoxBlankAndScrollRectangles) {
    show(Picture::pattern());
    // The order is attribute, top row, left column, bottom row, right column, lines to scroll.
    // Both corners are included, giving 3 rows of 8 cells, and 0 lines blanks the whole rectangle.
    FillBox(0x2F, 2, 3, 4, 10, 0);
    Picture want = Picture::pattern().zero_based().fill(2, 3, 3, 8, ' ', 0x2F);
    expect_screen(want);

    FillBox(0x4F, 10, 0, 12, 79, 1);  // up one line
    for (int col = 0; col < 80; ++col) {
        for (int row = 10; row <= 11; ++row) {
            // The fresh pattern can serve as the source because the first FillBox changed only
            // rows 2 to 4.
            const pc::Cell below = Picture::pattern().zero_based().cell(row + 1, col);
            want.zero_based().set(row, col, static_cast<char>(pc::cell_char(below)),
                                  pc::cell_attr(below));
        }
    }
    want.zero_based().fill(12, 0, 1, 80, ' ', 0x4F);
    expect_screen(want);

    ClrScr(0x1E);
    expect_screen(Picture(0x1E));
}

TEST_F(VideoTest, DspIpBarPaintsBlanksAndLeavesTheCursorOnTheFirst) {
    show(Picture::pattern());
    DspIpBar(10, 30, 8, 0x70);
    expect_screen(Picture::pattern().zero_based().fill(10, 30, 1, 8, ' ', 0x70));
    EXPECT_EQ(GetRow(), 10);
    EXPECT_EQ(GetCol(), 30);
}

TEST_F(VideoTest, ChgAttrRecoloursFromTheCursorAndKeepsTheAttribute) {
    struct Case {
        std::int16_t length;
        std::int16_t color;
    };
    // With length 0 no cell changes and the cursor stays, yet the text attribute still becomes the
    // given colour.
    for (const Case c : {Case{0, 0x3E}, Case{5, 0x3E}, Case{1, 0x70}}) {
        SCOPED_TRACE(c.length);
        show(Picture::pattern());
        // ChgAttr leaves both the attribute and the cursor changed, so each case sets them anew.
        TextAttr(0x07);
        SetCursor(6, 40);
        ChgAttr(c.length, c.color);
        expect_screen(Picture::pattern().zero_based().paint(6, 40, 1, c.length,
                                                            static_cast<std::uint8_t>(c.color)));
        EXPECT_EQ(GetRow(), 6);
        EXPECT_EQ(GetCol(), 40 + c.length);
        EXPECT_EQ(GetTextAttr(), c.color);
    }
}

// Every cell changes, whatever character it holds: line feed, carriage return, NUL, bell and
// backspace included, and the characters stay.
TEST_F(VideoTest, ChgAttrRecoloursCellsHoldingControlBytes) {
    // The length is given because the bytes include a NUL; without it the string would end after
    // two characters.
    const std::string controls("\x0A\x0D\x00\x07\x08\x1B", 6);
    show(Picture(0x07).zero_based().text(3, 10, controls, 0x07));
    SetCursor(3, 10);
    ChgAttr(static_cast<std::int16_t>(controls.size()), 0x4F);
    expect_screen(Picture(0x07).zero_based().text(3, 10, controls, 0x4F));
    EXPECT_EQ(GetRow(), 3);
    EXPECT_EQ(GetCol(), 16);
}

TEST_F(VideoTest, ConsoleTextOperations) {
    show(Picture::pattern());
    TextAttr(0x1E);
    ClrConsole();
    expect_screen(Picture(0x1E));
    EXPECT_EQ(GetRow(), 0);
    EXPECT_EQ(GetCol(), 0);

    SetCursor(3, 77);
    Cprintf("AB%dC", 12);  // runs on into the next row
    TextAttr(0x70);
    // The text above ended at row 4, column 2. The carriage return goes back to column 0 of that
    // row, so z replaces the 2 and the C beside it stays.
    PutCh('\r');
    PutCh('z');
    expect_screen(Picture(0x1E).zero_based().text(3, 77, "AB12C", 0x1E).set(4, 0, 'z', 0x70));
    EXPECT_EQ(GetRow(), 4);
    EXPECT_EQ(GetCol(), 1);

    SetCursor(24, 78);
    Cprintf("%s", "XYZ!");  // the bottom-right cell is written; nothing scrolls
    // X and Y take the last two cells and the rest is dropped. Had the screen scrolled, they would
    // be in row 23; had the text wrapped round, Z would be in row 0.
    EXPECT_EQ(console.row_text(24).substr(76), "  XY");
    EXPECT_EQ(console.row_text(0), std::string(80, ' '));

    SetCursorType(pc::CursorShape::Hidden);
    EXPECT_EQ(display.cursor_shape(), pc::CursorShape::Hidden);
    SetCursorType(pc::CursorShape::Underline);
    EXPECT_EQ(display.cursor_shape(), pc::CursorShape::Underline);
}

TEST_F(VideoTest, GetKeyGivesZeroThenTheSecondCodeOfAnExtendedKey) {
    console.type("a");
    console.ext(pc::key::kDown);
    EXPECT_EQ(GetKey(), 'a');
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), 0x50);
    // An empty queue gives the end marker instead of waiting, so a test that reads too many keys
    // does not hang.
    EXPECT_EQ(GetKey(), pc::key::kEndOfInput);
}

// ---- The memory of the mode -----------------------------------------------------------------

TEST_F(VideoTest, WritesLandInTheMemoryOfTheMode) {
    struct Case {
        std::uint8_t mode;
        std::uint16_t segment;
        std::uint16_t other;
    };
    for (const Case c :
         {Case{7, 0xB000, 0xB800}, Case{2, 0xB800, 0xB000}, Case{3, 0xB800, 0xB000}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        SetVidMode(c.mode);
        display.memory(c.other)[0] = pc::make_cell(' ', 0x07);
        // An earlier case may have drawn in this memory, and its box and X would still be there.
        // It is blanked by hand so that the check below sees only what this case writes.
        std::fill_n(display.memory(c.other), pc::kCells, pc::make_cell(' ', 0x07));
        EXPECT_EQ(GetVidMode(), c.mode);

        const BOX box{0, 0, 3, 3, 0x0F, 1};
        DrawBox(&box);
        EXPECT_EQ(VADDR, display.memory(c.segment));
        NWprintf(5, 5, 0x0F, "X");
        WINDOW* wnd = SetWndCoord(10, 10, 4, 4, 1);
        ASSERT_NE(wnd, nullptr);
        SetWndAttr(wnd, 0x70, nullptr, 0x70);
        DspWindow(wnd, 2);

        const pc::Cell* mem = display.memory(c.segment);
        EXPECT_EQ(mem[0], pc::make_cell(0xDA, 0x0F));
        EXPECT_EQ(mem[5 * 80 + 5], pc::make_cell('X', 0x0F));
        EXPECT_EQ(mem[10 * 80 + 10], pc::make_cell(0xC9, 0x70));
        EXPECT_TRUE(menutest::untouched(display.memory(c.other)));
        RestoreWindow(wnd);
        // The memory was blank under the window, so the saved cell comes back as a power-on blank:
        // save and restore use the memory of the mode too.
        EXPECT_EQ(mem[10 * 80 + 10], pc::make_cell(' ', 0x07));
    }
}

}  // namespace
