// stmenu on a real 80 x 25 terminal (tmux) in a temporary store: a missing program, a sibling
// program that is a small script, stupdt.exe itself, children that leave the terminal in odd
// modes, keys that are escape sequences, a pane that is too small, and the end with E.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/menu/menu_picture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

const char* const kMenu = ZORVA_BINARY_DIR "/bin/stmenu";
const char* const kUpdate = ZORVA_BINARY_DIR "/bin/stupdt.exe";
const std::string kPromptLine = std::string(20, ' ') + "Press Any Key to Return to the Main Menu";

// The 25 lines of a captured pane.
std::vector<std::string> lines_of(const std::string& capture) {
    std::vector<std::string> lines;
    std::istringstream in(capture);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.resize(25);
    return lines;
}

// The store's path as the programs see it.
std::string canonical(const testsupport::TempDir& dir) {
    return std::filesystem::canonical(dir.path()).string();
}

class MenuTerminalTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(kMenu)) << kMenu; }
    // Waits for the menu to be drawn in full on a screen holding nothing else.
    void expect_menu(testsupport::Tmux& term) {
        ASSERT_TRUE(term.wait_for("(E)xit")) << term.capture();
        const std::vector<std::string> lines = lines_of(term.capture());
        const std::vector<std::string> want = lines_of(menutest::kMenuText);
        for (int row = 0; row < 25; ++row) {
            std::string line = want[row];
            line.erase(line.find_last_not_of(' ') + 1);  // the pane drops trailing blanks
            EXPECT_EQ(lines[row], line) << "row " << row;
        }
    }
    testsupport::TempDir store;
};

TEST_F(MenuTerminalTest, AMissingProgramGivesTheErrorLineAndThePrompt) {
    testsupport::Tmux term(store.path().string(), kMenu);
    expect_menu(term);
    term.type("u");
    ASSERT_TRUE(term.wait_for("Press Any Key")) << term.capture();
    const std::vector<std::string> lines = lines_of(term.capture());
    EXPECT_EQ(lines[0], "Error Calling Update Function: No such file or directory");
    for (int row = 1; row < 24; ++row) EXPECT_EQ(lines[row], "") << "row " << row;
    EXPECT_EQ(lines[24], kPromptLine);
    EXPECT_EQ(term.cursor(), "0 0\n");  // the prompt leaves the cursor where the clear put it

    term.type("x");
    expect_menu(term);
    term.type("e");
    EXPECT_EQ(term.wait_exit(), 0);
}

TEST_F(MenuTerminalTest, ASiblingScriptRunsInTheStoreWithoutArgumentsAndItsScreenStays) {
    store.write("stutil.exe",
                "#!/bin/sh\n"
                "echo \"$# $(pwd -P)\" > started\n"
                "printf 'UTILITY SCREEN\\n  second line\\n'\n");
    std::filesystem::permissions(store / "stutil.exe", std::filesystem::perms(0755));
    testsupport::Tmux term(store.path().string(), kMenu);
    expect_menu(term);
    term.type("T");
    ASSERT_TRUE(term.wait_for("Press Any Key")) << term.capture();
    EXPECT_EQ(store.read("started"), "0 " + canonical(store) + "\n");
    const std::vector<std::string> lines = lines_of(term.capture());
    EXPECT_EQ(lines[0], "UTILITY SCREEN");
    EXPECT_EQ(lines[1], "  second line");
    for (int row = 2; row < 24; ++row) EXPECT_EQ(lines[row], "") << "row " << row;
    EXPECT_EQ(lines[24], kPromptLine);

    term.keys("Enter");
    expect_menu(term);
    EXPECT_EQ(term.capture().find("UTILITY"), std::string::npos);
    term.type("E");
    EXPECT_EQ(term.wait_exit(), 0);
}

TEST_F(MenuTerminalTest, UpdateProgramRunsAndItsLastScreenStaysUnderThePrompt) {
    ASSERT_TRUE(std::filesystem::exists(kUpdate)) << kUpdate;
    std::filesystem::create_symlink(kUpdate, store / "stupdt.exe");
    testsupport::Tmux term(store.path().string(), kMenu);
    expect_menu(term);
    term.type("u");
    ASSERT_TRUE(term.wait_for("UPDATE MENU")) << term.capture();
    term.type("e");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("Press Any Key")) << term.capture();
    const std::vector<std::string> lines = lines_of(term.capture());
    EXPECT_EQ(lines[9], std::string(27, ' ') + "END OF UPDATE PROCEDURES");
    EXPECT_EQ(lines[24], kPromptLine);
    EXPECT_EQ(term.capture().find("UPDATE MENU"), std::string::npos);

    term.type("z");
    expect_menu(term);
    term.type("e");
    EXPECT_EQ(term.wait_exit(), 0);
}

TEST_F(MenuTerminalTest, EEndsWithStatusZeroOnAClearedScreenAndTheTerminalBack) {
    testsupport::Tmux term(store.path().string(), kMenu);
    expect_menu(term);
    term.type("e");
    ASSERT_EQ(term.wait_exit(), 0);
    for (const std::string& line : lines_of(term.capture())) {
        if (line.rfind("Pane is dead", 0) == 0) continue;  // tmux's note after the program's end
        EXPECT_EQ(line, "");
    }
    EXPECT_TRUE(term.terminal_restored());
}

// A child that leaves the terminal in modes that would break the menu: the line-drawing
// character set, a scroll region with origin mode, insert mode, mouse tracking, application
// cursor keys and keypad. The menu puts back what it relies on without clearing: the child's
// last screen stays under the prompt, the prompt and then the menu come out as they should.
// Cursor keys and keypad are then in the keypad transmit mode of the entry (xterm-256color's
// smkx), which the menu sends again after every child, whatever the child left.
TEST_F(MenuTerminalTest, AChildsOddTerminalModesArePutBackWithoutClearing) {
    struct Case {
        const char* name;
        const char* script;  // printf format of what the child writes
        const char* left;    // what the child's screen shows on its first line
    };
    const Case cases[] = {
        {"line_drawing", "CHILD lqqk\\n\\033(0lqqk\\n", "CHILD lqqk"},
        {"line_drawing_in_g1", "CHILD\\n\\033)0\\016lqqk\\n", "CHILD"},
        {"scroll_region_and_origin", "CHILD\\n\\033[5;10r\\033[?6h\\033[4h", "CHILD"},
        {"input_modes",
         "CHILD\\n\\033[?1000h\\033[?1006h\\033[?1004h\\033[?2004h\\033[?1h\\033=", "CHILD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        dir.write("stutil.exe", std::string("#!/bin/sh\nprintf '") + c.script + "'\n");
        std::filesystem::permissions(dir / "stutil.exe", std::filesystem::perms(0755));
        testsupport::Tmux term(dir.path().string(), kMenu);
        expect_menu(term);
        term.type("t");
        ASSERT_TRUE(term.wait_for("Press Any Key to Return to the Main Menu")) << term.capture();
        const std::vector<std::string> lines = lines_of(term.capture());
        EXPECT_EQ(lines[0], c.left);
        EXPECT_EQ(lines[24], kPromptLine);
        // tmux marks cells drawn in the line-drawing set with SO in a capture with attributes.
        const std::string escaped = term.capture_escapes();
        const std::size_t prompt = escaped.find("Press Any Key");
        ASSERT_NE(prompt, std::string::npos);
        EXPECT_EQ(escaped.find('\x0e', escaped.rfind('\n', prompt)), std::string::npos) << escaped;
        EXPECT_EQ(term.format("#{origin_flag} #{insert_flag} #{scroll_region_upper} "
                              "#{scroll_region_lower} #{mouse_any_flag} #{mouse_sgr_flag} "
                              "#{keypad_cursor_flag} #{keypad_flag}"),
                  "0 0 0 24 0 0 1 1\n");
        term.type("z");
        expect_menu(term);
        EXPECT_EQ(term.capture_escapes().find('\x0e'), std::string::npos);
        term.type("e");
        EXPECT_EQ(term.wait_exit(), 0);
    }
}

// Keys sent as a terminal sends them: F11, F12, Alt-a, keypad 5, a focus report and a
// bracketed paste of "x" start nothing; Shift-F2 (0x55, "U") starts the update program, as on
// the PC, and Ctrl-F8 (0x65, "e") at the return prompt ends the prompt with its first code and
// the menu with its second.
TEST_F(MenuTerminalTest, EscapeSequencesStartNothingExtendedKeysSelectBySecondCode) {
    testsupport::Tmux term(store.path().string(), kMenu);
    expect_menu(term);
    term.keys("F11 F12 M-a");
    term.bytes("\x1b[E\x1b[I\x1b[200~x\x1b[201~\x1bOu");
    term.type("Q");  // not a selection either; the menu is still the menu
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    expect_menu(term);
    term.keys("S-F2");
    ASSERT_TRUE(term.wait_for("Press Any Key")) << term.capture();
    EXPECT_EQ(lines_of(term.capture())[0],
              "Error Calling Update Function: No such file or directory");
    term.keys("C-F8");
    EXPECT_EQ(term.wait_exit(), 0) << term.capture();
}

// A pane smaller than 80 x 25: a notice instead of the menu, keys dropped while it stands, the
// menu drawn again when the pane is large enough.
TEST_F(MenuTerminalTest, TooSmallAPaneShowsTheNoticeUntilItIsLargeEnough) {
    testsupport::Tmux term(store.path().string(), kMenu);
    expect_menu(term);
    term.resize(60, 20);
    ASSERT_TRUE(term.wait_for("stmenu needs 80 x 25, this terminal is 60 x 20")) << term.capture();
    EXPECT_EQ(term.capture().find("MAIN MENU"), std::string::npos) << term.capture();
    term.type("e");  // dropped: it would end a menu that cannot be seen
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(term.wait_exit(100), -1);
    term.resize(80, 25);
    expect_menu(term);
    term.type("e");
    EXPECT_EQ(term.wait_exit(), 0);
}

}  // namespace
