// stupdt.exe in a real 80 x 25 terminal (tmux) on a temporary store: the UPDATE MENU, the
// not-present screen, E and its last screen, the exit status, the terminal given back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using testsupport::TempDir;
using testsupport::Tmux;

const std::string kStupdt = ZORVA_BINARY_DIR "/bin/stupdt.exe";

// The pane's lines (without trailing blanks), 25 of them.
std::vector<std::string> pane_lines(const Tmux& tmux) {
    std::vector<std::string> lines;
    std::istringstream in(tmux.capture());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.resize(25);
    return lines;
}

// A small store: the control records of empty key files and an empty set of master files.
void write_store(const TempDir& dir) {
    testsupport::write_vendor_store(dir.path(), {});
    testsupport::write_inventory_store(dir.path(), {});
}

TEST(StupdtTerminal, EndsWithEAndLeavesItsLastScreenStanding) {
    TempDir dir;
    write_store(dir);
    Tmux tmux(dir.path().string(), kStupdt);
    ASSERT_TRUE(tmux.wait_for("UPDATE MENU")) << tmux.capture();
    std::vector<std::string> menu = pane_lines(tmux);
    EXPECT_EQ(menu[3], "          ╔═════════════════════════════════════════════════════╗");
    EXPECT_EQ(menu[5], "          ║  Selection [ ]                   UPDATE MENU        ║");
    EXPECT_EQ(menu[17], "          ║                  (E)nd the Program                  ║");
    EXPECT_EQ(menu[19], "          ╚═════════════════════════════════════════════════════╝");
    EXPECT_EQ(tmux.cursor(), "5 24\n");
    // The selection letters are brighter than the text around them.
    const std::string colours = tmux.capture_escapes();
    EXPECT_NE(colours.find("Change the (\x1b[97mP\x1b[37m)arameter File"), std::string::npos)
        << colours;

    tmux.type("e");
    tmux.keys("Enter");
    ASSERT_EQ(tmux.wait_exit(), 0) << tmux.capture();
    // After the end tmux mostly writes a "Pane is dead" line at the bottom, which moves the
    // program's last screen up by one line (tmux 3.3 now and then leaves it out); put the
    // screen back where the program left it.
    tmux.wait_for("Pane is dead", 1000);
    std::vector<std::string> end = pane_lines(tmux);
    if (end[24].rfind("Pane is dead", 0) == 0) {
        end.pop_back();
        end.insert(end.begin(), "");
    }
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(end[static_cast<std::size_t>(row - 1)],
                  row == 10 ? "                           END OF UPDATE PROCEDURES" : "")
            << "row " << row;
    }
    EXPECT_TRUE(tmux.terminal_restored());
}

TEST(StupdtTerminal, MissingStaffFileGivesTheNotPresentScreenAndExitStatusOne) {
    TempDir dir;
    write_store(dir);
    Tmux tmux(dir.path().string(), kStupdt);
    ASSERT_TRUE(tmux.wait_for("UPDATE MENU")) << tmux.capture();
    tmux.type("S");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("File is not present,")) << tmux.capture();
    const std::vector<std::string> shown = pane_lines(tmux);
    EXPECT_EQ(shown[9], "                   STAFF.DAT");
    EXPECT_EQ(shown[11], "              File is not present,");
    EXPECT_EQ(shown[13], "                   Exit this program and Initialize File.");
    EXPECT_EQ(shown[17], "                                       Press ENTER to Continue.");
    EXPECT_EQ(shown[4], "");  // nothing of the menu is left

    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("UPDATE MENU")) << tmux.capture();
    tmux.type("E");
    tmux.keys("Enter");
    EXPECT_EQ(tmux.wait_exit(), 1) << tmux.capture();
    EXPECT_TRUE(tmux.terminal_restored());
}

}  // namespace
