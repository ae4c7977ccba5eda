// Tests of the real terminal backend in an 80 x 25 tmux session: the screen drawn, the shell's
// text left where the program did not draw, keys decoded, the terminal restored on the way out,
// the notice on a pane that is too small, a stop and continue from a shell with job control.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/utf8.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminfo.h"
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

// Colours from the terminal database where it has an entry for TERM, from the name rules where
// it has none; NO_COLOR set and not empty asks for the monochrome rendition.
TEST(Terminal, ModeFromTheDatabaseTheNameRulesAndNoColor) {
    testsupport::TestTerminfo db;
    ASSERT_TRUE(db.ok()) << "tic could not compile the test entries";
    const struct {
        const char* term;
        const char* environment;  // more of it, as shell assignments
        const char* mode;
    } cases[] = {
        {"xterm-256color", "NO_COLOR=1", "MODE 7"},
        {"xterm-256color", "NO_COLOR=", "MODE 3"},
        {"linux", "", "MODE 3"},       // colors#8 in the database
        {"xterm-mono", "", "MODE 7"},  // no colors in the database
        {"zorva-colour", "TERMINFO=", "MODE 3"},
        {"zorva-twocolour", "TERMINFO=", "MODE 7"},
        {"vt999", "", "MODE 7"},                   // no entry: a DEC VT name
        {"zorva-no-such-terminal", "", "MODE 3"},  // no entry: any other name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + c.environment);
        testsupport::TempDir dir;
        std::string environment = c.environment;
        if (environment == "TERMINFO=") environment += testsupport::sh_quote(db.path());
        testsupport::Tmux tmux(
            dir.path(), "export " + environment + " TERM=" + c.term + "; " + command("draw"));
        ASSERT_EQ(tmux.wait_exit(), 0) << tmux.capture();
        EXPECT_TRUE(tmux.wait_for(c.mode)) << tmux.capture();
    }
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

TEST(Terminal, TooSmallShowsTheNoticeDropsKeysAndRedrawsWhenLargeEnough) {
    testsupport::TempDir dir;
    testsupport::Tmux tmux(dir.path(), command("keys"));
    ASSERT_TRUE(tmux.wait_for("WAITING FOR KEYS")) << tmux.capture();
    tmux.resize(50, 15);
    ASSERT_TRUE(tmux.wait_for("draw_demo needs 80 x 25, this terminal is 50 x 15"))
        << tmux.capture();
    EXPECT_EQ(tmux.capture().find("DEMO SCREEN"), std::string::npos) << tmux.capture();
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "0\n");
    // A key typed while the notice stands acts on nothing: it is dropped.
    tmux.type("ab");
    tmux.keys("F1");
    tmux.resize(30, 10);
    ASSERT_TRUE(tmux.wait_for("terminal is 30 x 10")) << tmux.capture();
    EXPECT_EQ(lines(tmux.capture())[0], "draw_demo needs 80 x 25, this");
    tmux.resize(80, 25);
    std::vector<std::string> repainted = demo_screen("WAITING FOR KEYS", "");
    repainted[0] = repainted[1] = "";
    EXPECT_EQ(wait_screen(tmux, repainted), repainted);
    EXPECT_EQ(tmux.cursor(), "10 14\n");
    tmux.type("c");
    EXPECT_TRUE(tmux.wait_for("KEYS 99")) << tmux.capture();
    tmux.type("q");
    EXPECT_EQ(tmux.wait_exit(), 0);
    EXPECT_TRUE(tmux.wait_for("KEYS 99 DONE")) << tmux.capture();
    EXPECT_TRUE(tmux.terminal_restored());
}

// A job-control stop from outside (kill -TSTP) gives the shell its terminal back as on the way
// out; fg takes raw mode again and draws the whole screen again. SIGSTOP cannot be caught: the
// SIGCONT of fg after it does the same.
TEST(Terminal, StopGivesTheTerminalBackAndContinueRedraws) {
    testsupport::TempDir dir;
    const std::string pid_file = (dir / "pid").string();
    const std::string before = (dir / "stty_before").string();
    const std::string after = (dir / "stty_after").string();
    testsupport::Tmux tmux(dir.path(), "exec bash --norc --noprofile -i");
    tmux.type("PS1='$ '; stty -g > " + testsupport::sh_quote(before) + "; " +
              testsupport::sh_quote(kDemo) + " keys " + testsupport::sh_quote(pid_file));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("WAITING FOR KEYS")) << tmux.capture();
    pid_t pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);

    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(tmux.wait_for("Stopped")) << tmux.capture();
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "1\n");
    tmux.type("stty -g > " + testsupport::sh_quote(after) + "; echo SAVED");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("\nSAVED")) << tmux.capture();
    const auto read = [](const std::string& path) {
        std::string text;
        std::getline(std::ifstream(path), text);
        return text;
    };
    EXPECT_EQ(read(after), read(before));

    for (int round = 0; round < 2; ++round) {
        tmux.type("fg");
        tmux.keys("Enter");
        // Drawn again whole: the shell's lines are gone, the demo screen is back.
        std::vector<std::string> repainted = demo_screen("WAITING FOR KEYS", "");
        repainted[0] = repainted[1] = "";
        if (round == 1) repainted[13] = inside("KEYS 97");
        EXPECT_EQ(wait_screen(tmux, repainted), repainted) << "round " << round;
        if (round == 0) {
            tmux.type("a");
            ASSERT_TRUE(tmux.wait_for("KEYS 97")) << tmux.capture();
            ASSERT_EQ(::kill(pid, SIGSTOP), 0);
            ASSERT_TRUE(tmux.wait_for("Stopped")) << tmux.capture();
        }
    }
    tmux.type("bq");
    ASSERT_TRUE(tmux.wait_for("KEYS 97 98 DONE")) << tmux.capture();
    tmux.type("stty -g > " + testsupport::sh_quote(after) + "; exit");
    tmux.keys("Enter");
    EXPECT_EQ(tmux.wait_exit(), 0);
    EXPECT_EQ(read(after), read(before));
}

}  // namespace
