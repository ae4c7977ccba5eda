// stmenu on a real 80 x 25 terminal (tmux) in a temporary store: a missing program, a sibling
// program that is a small script, stupdt.exe itself, and the end with E.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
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

}  // namespace
