// Erasing instead of sending blanks changes the bytes, never the picture. The model terminal
// erases as xterm does (ECH, EL and ED in each of their forms, the cursor left where it is,
// the erased cells in the current colours with `bce`, in the terminal's own without). Every
// screen of a run through the update program looks the same on a terminal that erases in the
// background colour and on one that does not, of the screen's size or larger (whose text
// outside the screen stays); and in tmux the pane is the same after each change both ways.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/memory_console.h"
#include "tests/reliability/model_terminal.h"
#include "tests/reliability/support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/update_run.h"

namespace {

using testsupport::ModelTerminal;

// An erase played at (2, 10) after row 2 was filled with "a" in 0x1F and the colours set to
// 0x47: the cells it must blank, from (first_row, first_col) to (last_row, last_col) in
// reading order.
struct EraseCase {
    const char* sequence;
    int first_row, first_col, last_row, last_col;
};

const EraseCase kErases[] = {
    {"\x1b[5X", 2, 10, 2, 14},   {"\x1b[X", 2, 10, 2, 10},  {"\x1b[0X", 2, 10, 2, 10},
    {"\x1b[200X", 2, 10, 2, 79},  // not past the right edge
    {"\x1b[K", 2, 10, 2, 79},    {"\x1b[0K", 2, 10, 2, 79}, {"\x1b[1K", 2, 0, 2, 10},
    {"\x1b[2K", 2, 0, 2, 79},    {"\x1b[J", 2, 10, 24, 79}, {"\x1b[1J", 0, 0, 2, 10},
    {"\x1b[2J", 0, 0, 24, 79},
};

TEST(ModelTerminalErase, BlanksExactlyItsCellsInTheRightColoursAndKeepsTheCursor) {
    for (const bool bce : {true, false}) {
        for (const EraseCase& c : kErases) {
            ModelTerminal t(bce);
            ASSERT_TRUE(t.play("\x1b[3H\x1b[0;97;44m" + std::string(80, 'a') +
                               "\x1b[3;11H\x1b[37;41m" + c.sequence))
                << t.fault();
            const int first = c.first_row * 80 + c.first_col, last = c.last_row * 80 + c.last_col;
            for (int i = 0; i < pc::kCells; ++i) {
                const int row = i / 80, col = i % 80;
                const bool erased = i >= first && i <= last;
                const char32_t glyph = erased || row != 2 ? U' ' : U'a';
                const std::uint16_t attr = erased ? (bce ? 0x47 : ModelTerminal::kDefaultColours)
                                           : row == 2 ? 0x1F
                                                      : 0x07;
                ASSERT_EQ(t.glyph_at(row, col), glyph) << c.sequence + 1 << " cell " << i;
                ASSERT_EQ(t.attr_at(row, col), attr) << c.sequence + 1 << " cell " << i;
            }
            EXPECT_EQ(t.cursor_row(), 2) << c.sequence + 1;
            EXPECT_EQ(t.cursor_col(), 10) << c.sequence + 1;
        }
    }
}

// Sequences the renderer must never send, on a terminal of 30 x 90 whose text outside the
// screen was there before the program (after `prefix`).
struct FaultCase {
    const char* name;
    const char* bytes;
    bool fault;
};

const FaultCase kFaults[] = {
    {"EraseAfterTheLastColumn", "\x1b[1;80Ha\x1b[X", true},
    {"LineEraseAfterTheLastColumn", "\x1b[1;80Ha\x1b[K", true},
    {"UnknownLineErase", "\x1b[3K", true},
    {"EraseOnTheScreen", "\x1b[1;71H\x1b[10X", false},
    {"EraseReachingPastTheScreen", "\x1b[1;75H\x1b[10X", true},
    {"LineEraseReachingTheTerminalsEdge", "\x1b[1;10H\x1b[K", true},
    {"RealClearThenLineEraseInItsColours", "\x1b[2J\x1b[1;10H\x1b[K", false},
    {"RealClearThenLineEraseInOthers", "\x1b[2J\x1b[44m\x1b[1;10H\x1b[K", true},
    {"SecondClearInOtherColours", "\x1b[2J\x1b[44m\x1b[2J", true},
    {"ScreenEraseBelowTheScreen", "\x1b[25;1H\x1b[J", true},
};

TEST(ModelTerminalErase, NothingOutsideTheScreenButByARealClear) {
    for (const FaultCase& c : kFaults) {
        ModelTerminal t(true, 30, 90);
        EXPECT_EQ(!t.play(c.bytes), c.fault) << c.name << ": " << t.fault();
    }
    // After other output (a child program) the next clear is a real one again.
    ModelTerminal t(true, 30, 90);
    EXPECT_EQ(t.glyph_at(27, 85), U'#');
    ASSERT_TRUE(t.play("\x1b[2J")) << t.fault();
    EXPECT_EQ(t.glyph_at(27, 85), U' ');
    t.contents_unknown();
    EXPECT_TRUE(t.play("\x1b[44m\x1b[2J")) << t.fault();
    EXPECT_EQ(t.attr_at(27, 85), 0x17);
}

// The in-memory console that plays what it sends on a model terminal each time the program
// waits for a key, and keeps the first difference from the display.
class ModelCheckingConsole : public pc::MemoryConsole {
  public:
    ModelCheckingConsole(pc::TextDisplay& display, bool colour, bool bce, int rows, int cols)
        : MemoryConsole(display, colour, bce), colour_(colour), model_(bce, rows, cols) {}
    int read_key() override {
        flush();
        if (problem.empty()) {
            if (!model_.play(sent().substr(played_)))
                problem = model_.fault();
            else
                problem = model_.differs_from(display(), colour_);
            if (!problem.empty())
                problem += " on screen " + std::to_string(screens) + ":\n" + screen_text();
        }
        played_ = sent().size();
        ++screens;
        return MemoryConsole::read_key();
    }
    void reclaim() override {
        MemoryConsole::reclaim();
        model_.contents_unknown();
    }

    std::string problem;
    int screens = 0;

  private:
    bool colour_;
    ModelTerminal model_;
    std::size_t played_ = 0;
};

// Through every update function and back: the request boxes, a vendor and an item shown and
// accepted, the parameter and company screens, staff, analysis, the end.
const std::string kTour =
    "V\r\t00000002\r\rR\rI\r\t0001\t0002\t00000002\r\rR\rP\rR\rS\r\t002\r\rR\r"
    "A\r\rR\rE\r";

TEST(ScreenErase, EveryScreenLooksTheSameWhetherErasedOrSent) {
    struct Terminal {
        bool colour, bce;
        int rows, cols;
    };
    for (const Terminal& term : {Terminal{true, true, 25, 80}, Terminal{true, true, 30, 90},
                                 Terminal{true, false, 25, 80}, Terminal{true, false, 30, 90},
                                 Terminal{false, true, 30, 90}, Terminal{false, false, 25, 80}}) {
        testsupport::TempDir dir(true);
        reliability::write_store(dir.path().string());
        pc::TextDisplay display;
        ModelCheckingConsole console(display, term.colour, term.bce, term.rows, term.cols);
        console.type(kTour);
        testsupport::run_update(console);
        const std::string which = std::string(term.colour ? "colour" : "mono") +
                                  (term.bce ? " bce " : " ") + std::to_string(term.cols);
        EXPECT_EQ(console.problem, "") << which;
        EXPECT_GT(console.screens, 15) << which;
    }
}

// A cell of a pane as tmux shows it: the glyph and, when tmux reports them, its colours.
struct PaneCell {
    std::string glyph = " ";
    int fg = -1, bg = -1;  // SGR colour numbers; -1 for the pane's default
    bool known = false;    // false past the last cell tmux reports on the line
};

// The 25 x 80 cells of a pane from `capture-pane -p -e`. tmux leaves out the blanks after the
// last glyph of a line: they read as blanks whose colours are not known.
std::vector<PaneCell> pane_cells(const std::string& capture) {
    std::vector<PaneCell> cells(pc::kCells);
    int row = 0, col = 0, fg = -1, bg = -1;
    for (std::size_t i = 0; i < capture.size() && row < pc::kRows;) {
        const unsigned char c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            ++row;
            col = 0;
            ++i;
        } else if (c == 0x1B) {
            const std::size_t end = capture.find('m', i);
            std::string params = capture.substr(i + 2, end - i - 2) + ";";
            for (std::size_t at = 0, semi; (semi = params.find(';', at)) != std::string::npos;
                 at = semi + 1) {
                const int p = std::atoi(params.substr(at, semi - at).c_str());
                if (p == 0) fg = bg = -1;
                if (p == 39) fg = -1;
                if (p == 49) bg = -1;
                if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) fg = p;
                if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) bg = p;
            }
            i = end + 1;
        } else {
            std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (col < pc::kCols)
                cells[row * pc::kCols + col] = {capture.substr(i, length), fg, bg, true};
            ++col;
            i += length;
        }
    }
    return cells;
}

// Empty when two panes show the same: the same glyphs everywhere, and where both report
// colours, the same background (and the same foreground for a glyph that is no blank: a
// blank's foreground cannot be seen).
std::string pane_difference(const std::string& a, const std::string& b) {
    const std::vector<PaneCell> x = pane_cells(a), y = pane_cells(b);
    for (int i = 0; i < pc::kCells; ++i) {
        const std::string where =
            "row " + std::to_string(i / 80) + " col " + std::to_string(i % 80);
        if (x[i].glyph != y[i].glyph) return "glyph at " + where;
        if (!x[i].known || !y[i].known) continue;
        if (x[i].bg != y[i].bg) return "background at " + where;
        if (x[i].glyph != " " && x[i].fg != y[i].fg) return "foreground at " + where;
    }
    return {};
}

// stupdt.exe in two panes, one on a terminal that erases in the background colour (TERM
// xterm-256color) and one on a terminal without (TERM screen), the same keys typed into both:
// after each change the panes show the same.
TEST(ScreenEraseTerminal, SamePaneAfterEachChangeBothWays) {
    testsupport::TempDir dir;
    reliability::write_store(dir.path().string());
    const std::string stupdt = testsupport::sh_quote(ZORVA_BINARY_DIR "/bin/stupdt.exe");
    testsupport::Tmux erasing(dir.path().string(), stupdt, "xterm-256color");
    testsupport::Tmux spacing(dir.path().string(), stupdt, "screen");
    struct Step {
        const char* keys;  // typed into both ("\r" is Enter, "\t" Tab)
        const char* shows;
    };
    const Step steps[] = {
        {"", "UPDATE MENU"},
        {"V\r", "VENDOR Update Request"},
        {"\t00000002\r", "VENDOR RECORD UPDATE SCREEN"},
        {"\r", "VENDOR Update Request"},
        {"R\r", "UPDATE MENU"},
        {"I\r", "INVENTORY Update Request"},
        {"\t0001\t0002\t00000002\r", "INVENTORY FILE UPDATE SCREEN"},
        {"\r", "INVENTORY Update Request"},
        {"R\r", "UPDATE MENU"},
        {"P\r", "Print Copies of"},
        {"R\r", "UPDATE MENU"},
    };
    for (const Step& step : steps) {
        for (testsupport::Tmux* pane : {&erasing, &spacing}) {
            for (const char* k = step.keys; *k; ++k) {
                if (*k == '\r')
                    pane->keys("Enter");
                else if (*k == '\t')
                    pane->keys("Tab");
                else
                    pane->type(std::string(1, *k));
            }
            ASSERT_TRUE(pane->wait_for(step.shows)) << step.shows << "\n" << pane->capture();
        }
        // Both panes settled on the step's screen (a flush may reach tmux in pieces).
        std::string a, b, difference = "not compared";
        for (int tries = 0; tries < 50 && !difference.empty(); ++tries) {
            a = erasing.capture_escapes();
            b = spacing.capture_escapes();
            difference = pane_difference(a, b);
            if (!difference.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(difference, "") << "after " << step.shows << "\n"
                                  << erasing.capture() << spacing.capture();
        EXPECT_EQ(erasing.cursor(), spacing.cursor()) << step.shows;
    }
}

}  // namespace
