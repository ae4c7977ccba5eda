// Tests of the real terminal backend in an 80 x 25 tmux session: the screen drawn, the shell's
// text left where the program did not draw, keys decoded, the terminal restored on the way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/utf8.h"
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
    const std::size_t columns = pc::utf8_count(text);  // characters, not UTF-8 bytes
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

// The pane's lines once they equal `expected` (a write may reach the pane in pieces), or the
// last ones seen after five seconds.
std::vector<std::string> wait_screen(const testsupport::Tmux& tmux,
                                     const std::vector<std::string>& expected) {
    std::vector<std::string> seen = lines(tmux.capture());
    for (int waited = 0; seen != expected && waited < 5000; waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        seen = lines(tmux.capture());
    }
    return seen;
}

TEST(Terminal, DrawsAndEndsWithoutClearing) {
    testsupport::TempDir dir;
    testsupport::Tmux tmux(dir.path(), command("keys"));
    ASSERT_TRUE(tmux.wait_for("WAITING FOR KEYS")) << tmux.capture();
    // While the program runs: its screen over the shell's lines, nothing scrolled by the
    // bottom-right cell.
    const std::vector<std::string> waiting = demo_screen("WAITING FOR KEYS", "");
    EXPECT_EQ(wait_screen(tmux, waiting), waiting);
    EXPECT_EQ(tmux.cursor(), "10 14\n");
    const std::string colours = tmux.capture_escapes();
    EXPECT_NE(colours.find("\x1b[97m\x1b[44m╔"), std::string::npos) << colours;
    EXPECT_NE(colours.find("\x1b[93m DEMO SCREEN \x1b[97m"), std::string::npos) << colours;

    tmux.type("q");
    ASSERT_EQ(tmux.wait_exit(), 0);
    EXPECT_TRUE(tmux.terminal_restored());
    // After the end the screen is still there. tmux's own "Pane is dead" line, once it comes,
    // moves it up by one line; nothing else may change.
    const std::vector<std::string> after = demo_screen("WAITING FOR KEYS", "KEYS DONE");
    std::vector<std::string> pane;
    for (int waited = 0; waited < 5000; waited += 20) {
        pane = lines(tmux.capture());
        if (pane == after) break;
        if (pane.size() == 25 && pane[24].rfind("Pane is dead", 0) == 0) {
            pane.pop_back();
            pane.insert(pane.begin(), after[0]);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(pane, after);
}

TEST(Terminal, MonochromeTerminalGetsMode7) {
    testsupport::TempDir dir;
    // tmux sets TERM from its default-terminal in the pane: the command sets its own.
    testsupport::Tmux tmux(dir.path(), "TERM=vt100; export TERM; " + command("draw"));
    ASSERT_EQ(tmux.wait_exit(), 0);
    EXPECT_TRUE(tmux.wait_for("MODE 7")) << tmux.capture();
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
    EXPECT_TRUE(tmux.wait_for("KEYS 27 0 72 0 59 8 130 13 DONE")) << tmux.capture();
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
    EXPECT_TRUE(tmux.wait_for("WAITING FOR KEYS")) << tmux.capture();
}

TEST(Terminal, ResizeRepaintsTheWholeScreen) {
    testsupport::TempDir dir;
    const std::string pid_file = (dir / "pid").string();
    testsupport::Tmux tmux(dir.path(), command("keys " + testsupport::sh_quote(pid_file)));
    ASSERT_TRUE(tmux.wait_for("WAITING FOR KEYS")) << tmux.capture();
    pid_t pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGWINCH), 0);
    // A real clear, then every cell of the program's screen: the shell's lines are gone.
    std::vector<std::string> repainted = demo_screen("WAITING FOR KEYS", "");
    repainted[0] = repainted[1] = "";
    EXPECT_EQ(wait_screen(tmux, repainted), repainted);
    EXPECT_EQ(tmux.cursor(), "10 14\n");
    tmux.type("q");
    EXPECT_EQ(tmux.wait_exit(), 0);
    EXPECT_TRUE(tmux.terminal_restored());
}

}  // namespace
