// Tests of the real terminal backend in an 80 x 25 tmux session: the screen drawn, the shell's
// text left where the program did not draw, keys decoded, the terminal restored on the way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

const std::string kDemo = ZORVA_BINARY_DIR "/tests/platform/draw_demo";

// The shell writes two lines, then the demo runs.
std::string command(const std::string& args) {
    return "printf 'shell line one\\nshell line two\\n'; " + testsupport::sh_quote(kDemo) + " " +
           args;
}

// The pane's lines.
std::vector<std::string> lines(const std::string& capture) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = capture.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(capture.substr(start, nl - start));
    return out;
}

// One line of the demo's frame with a text inside it.
std::string inside(const std::string& text) {
    std::size_t columns = 0;  // characters, not UTF-8 bytes
    for (char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return "          ║   " + text + std::string(58 - columns, ' ') + "║";
}

// The demo's screen under the shell's two lines, with `row12` and `row13` inside the frame.
std::vector<std::string> demo_screen(const std::string& row12, const std::string& row13) {
    std::vector<std::string> rows = {
        "shell line one",
        "shell line two",
        "",
        "",
        "",
        "          ╔══════════════════════ DEMO SCREEN ══════════════════════════╗",
        inside(""),
        inside(""),
        inside("MODE 3"),
        inside("Café ░▒▓ ☺☻♥"),
        inside(""),
        inside(""),
        inside(row12),
        inside(row13),
        inside(""),
        inside(""),
        inside(""),
        inside(""),
        "          ╚═════════════════════════════════════════════════════════════╝",
        "",
        "",
        "",
        "",
        "",
        std::string(79, ' ') + "#",
    };
    return rows;
}

TEST(Terminal, DrawsAndEndsWithoutClearing) {
    testsupport::TempDir dir;
    testsupport::Tmux tmux(dir.path(), command("keys"));
    ASSERT_TRUE(tmux.wait_for("WAITING FOR KEYS")) << tmux.capture();
    // While the program runs: its screen over the shell's lines, nothing scrolled by the
    // bottom-right cell.
    EXPECT_EQ(lines(tmux.capture()), demo_screen("WAITING FOR KEYS", ""));
    EXPECT_EQ(tmux.cursor(), "10 14\n");
    const std::string colours = tmux.capture_escapes();
    EXPECT_NE(colours.find("\x1b[97m\x1b[44m╔"), std::string::npos) << colours;
    EXPECT_NE(colours.find("\x1b[93m DEMO SCREEN \x1b[97m"), std::string::npos) << colours;

    tmux.type("q");
    ASSERT_EQ(tmux.wait_exit(), 0);
    EXPECT_TRUE(tmux.terminal_restored());
    // After the end the screen is still there: tmux's own "Pane is dead" line at the bottom
    // moves it up by one line, nothing else changed.
    std::vector<std::string> after = demo_screen("WAITING FOR KEYS", "KEYS DONE");
    after.erase(after.begin());
    std::vector<std::string> pane = lines(tmux.capture());
    ASSERT_EQ(pane.size(), 25u);
    EXPECT_EQ(pane[24].rfind("Pane is dead", 0), 0u) << pane[24];
    pane.pop_back();
    EXPECT_EQ(pane, after);
}

TEST(Terminal, MonochromeTerminalGetsMode7) {
    testsupport::TempDir dir;
    // tmux sets TERM from its default-terminal in the pane: the command sets its own.
    testsupport::Tmux tmux(dir.path(), "TERM=vt100; export TERM; " + command("draw"));
    ASSERT_EQ(tmux.wait_exit(), 0);
    EXPECT_NE(tmux.capture().find("MODE 7"), std::string::npos) << tmux.capture();
    EXPECT_TRUE(tmux.terminal_restored());
}

TEST(Terminal, KeysAreDecoded) {
    testsupport::TempDir dir;
    testsupport::Tmux tmux(dir.path(), command("keys"));
    ASSERT_TRUE(tmux.wait_for("WAITING FOR KEYS")) << tmux.capture();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("KEYS 27")) << tmux.capture();  // a lone Esc, after the short wait
    tmux.keys("Up F1 BSpace");
    tmux.type("é");
    tmux.keys("Enter q");
    ASSERT_EQ(tmux.wait_exit(), 0);
    EXPECT_NE(tmux.capture().find("KEYS 27 0 72 0 59 8 130 13 DONE"), std::string::npos)
        << tmux.capture();
    EXPECT_TRUE(tmux.terminal_restored());
}

TEST(Terminal, SigtermWhileWaitingRestoresTheTerminal) {
    testsupport::TempDir dir;
    const std::string pid_file = (dir / "pid").string();
    testsupport::Tmux tmux(dir.path(), command("keys " + testsupport::sh_quote(pid_file)));
    ASSERT_TRUE(tmux.wait_for("WAITING FOR KEYS")) << tmux.capture();
    pid_t pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(tmux.wait_exit(), 128 + SIGTERM);
    EXPECT_TRUE(tmux.terminal_restored());
    // The screen stays as it was drawn.
    EXPECT_NE(tmux.capture().find("WAITING FOR KEYS"), std::string::npos);
}

}  // namespace
