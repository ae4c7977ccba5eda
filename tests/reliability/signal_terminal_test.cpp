// SIGTERM and SIGHUP while a screen is shown on a real terminal (tmux): stupdt.exe with a
// change typed but not yet entered, stmenu on its main menu, and stmenu with stupdt.exe
// running under it (a hang-up reaches both). The programs end by the signal, the terminal is
// given back in the user's mode with the cursor shown, the last screen stays, and no data file
// is touched. And a terminal that goes away under a program that ignores SIGHUP ends it too.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "tests/reliability/support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

// A signal, sent while a screen waits, and the screen it is sent on.
struct SignalCase {
    const char* name;
    int signal;
    const char* program;    // "stupdt.exe" or "stmenu"
    const char* keys;       // typed on the way ("\r" is ENTER); the last change is not entered
    const char* screen;     // a text of the screen the signal comes on
    bool to_child = false;  // the signal goes to the program's child too (a hang-up)
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

// The colour sequences that come right before `text` in a pane captured with its escapes,
// the default colours (39, 49) and resets (0) left out; "?" when the text is not there.
std::string sgr_before(const std::string& escaped, const std::string& text) {
    std::size_t at = escaped.find(text);
    if (at == std::string::npos) return "?";
    std::string found;
    while (at > 0 && escaped[at - 1] == 'm') {
        const std::size_t start = escaped.rfind("\x1b[", at - 1);
        if (start == std::string::npos) break;
        const std::string params = escaped.substr(start + 2, at - 1 - (start + 2));
        if (params != "39" && params != "49" && params != "0" && !params.empty())
            found = params + ";" + found;
        at = start;
    }
    return found;
}

// The first child process of `pid`, or 0.
int child_of(int pid) {
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    int child = 0;
    std::ifstream(path) >> child;
    return child;
}

class SignalOnScreen : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalOnScreen, TerminalIsRestoredAndNothingIsWritten) {
    const SignalCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string root = dir.path().string();
    reliability::write_store(root);
    // The menu starts stupdt.exe from the store directory.
    std::filesystem::create_symlink(ZORVA_BINARY_DIR "/bin/stupdt.exe", dir / "stupdt.exe");
    const std::map<std::string, std::string> before = testsupport::directory_bytes(root);

    // The shell notes the program's pid, then becomes the program; after it, it writes AFTER.
    const std::string program = std::string(ZORVA_BINARY_DIR "/bin/") + c.program;
    const std::string pid_file = root + ".pid";
    testsupport::Tmux tmux(
        root, "sh -c " +
                  testsupport::sh_quote("echo $$ > " + testsupport::sh_quote(pid_file) + "; exec " +
                                        testsupport::sh_quote(program)) +
                  "; s=$?; printf AFTER; sleep 1; exit $s");
    ASSERT_TRUE(tmux.wait_for(std::string(c.program) == "stmenu" ? "MAIN MENU" : "UPDATE MENU"))
        << tmux.capture();
    tmux.type(c.keys);
    ASSERT_TRUE(tmux.wait_for(c.screen)) << tmux.capture();

    int pid = 0;
    std::ifstream(pid_file) >> pid;
    std::filesystem::remove(pid_file);
    ASSERT_GT(pid, 0);
    if (c.to_child) {
        const int child = child_of(pid);
        ASSERT_GT(child, 0);
        ASSERT_EQ(::kill(child, c.signal), 0);
    }
    ASSERT_EQ(::kill(pid, c.signal), 0);

    // The shell goes on after the program: the cursor is shown, its text comes in the
    // terminal's own colours, and the program's last screen is still there.
    ASSERT_TRUE(tmux.wait_for("AFTER")) << tmux.capture();
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "1\n");
    EXPECT_EQ(sgr_before(tmux.capture_escapes(), "AFTER"), "") << tmux.capture_escapes();
    EXPECT_NE(tmux.capture().find(c.screen), std::string::npos) << tmux.capture();
    EXPECT_EQ(tmux.wait_exit(), 128 + c.signal) << tmux.capture();
    EXPECT_TRUE(tmux.terminal_restored());
    for (const auto& [name, bytes] : before) EXPECT_EQ(dir.read(name), bytes) << name;
    EXPECT_EQ(testsupport::directory_names(root).size(), before.size());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalOnScreen,
    testing::Values(SignalCase{"TermOnTheVendorScreen", SIGTERM, "stupdt.exe",
                               "V\r\t00000002\r\t\tHALF TYPED", "[HALF TYPED"},
                    SignalCase{"HangUpOnTheVendorScreen", SIGHUP, "stupdt.exe",
                               "V\r\t00000002\r\t\tHALF TYPED", "[HALF TYPED"},
                    SignalCase{"TermOnTheCompanyScreen", SIGTERM, "stupdt.exe",
                               "P\r\t\t\t\t\t\t\t\t\t\t\t\tE\r\tHALF TYPED", "[HALF TYPED"},
                    SignalCase{"HangUpOnTheCompanyScreen", SIGHUP, "stupdt.exe",
                               "P\r\t\t\t\t\t\t\t\t\t\t\t\tE\r\tHALF TYPED", "[HALF TYPED"},
                    SignalCase{"TermOnTheMainMenu", SIGTERM, "stmenu", "", "MAIN MENU"},
                    SignalCase{"HangUpOnTheMainMenu", SIGHUP, "stmenu", "", "MAIN MENU"},
                    SignalCase{"HangUpWhileTheMenuRunsTheUpdate", SIGHUP, "stmenu",
                               "UV\r\t00000002\r\t\tHALF TYPED", "[HALF TYPED", true}),
    [](const auto& info) { return std::string(info.param.name); });

// True while process `pid` runs (a zombie no longer runs).
bool running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_field, name, state;
    if (!(stat >> pid_field >> name >> state)) return false;
    return state != "Z" && state != "X";
}

// The terminal goes away under a program that ignores SIGHUP (started with nohup, say): the
// end of the input ends it within seconds, without spinning and without writing anything.
TEST(TerminalGone, ProgramIgnoringHangUpEndsAtTheEndOfInput) {
    for (const char* program : {"stupdt.exe", "stmenu"}) {
        testsupport::TempDir dir;
        const std::string root = dir.path().string();
        reliability::write_store(root);
        const std::map<std::string, std::string> before = testsupport::directory_bytes(root);
        const std::string pid_file = root + ".pid";
        // In the sanitizer build the leak check at exit is turned off for this program: it
        // stops the process's threads with ptrace, and in a process that lost its terminal
        // on a loaded machine that was seen to spin for more than 30 seconds (the in-process
        // tests check for leaks).
        testsupport::Tmux tmux(
            root,
            "sh -c " + testsupport::sh_quote(
                           "trap '' HUP; export ASAN_OPTIONS=detect_leaks=0; echo $$ > " +
                           testsupport::sh_quote(pid_file) + "; exec " +
                           testsupport::sh_quote(std::string(ZORVA_BINARY_DIR "/bin/") + program)));
        ASSERT_TRUE(tmux.wait_for("MENU")) << tmux.capture();
        if (std::string(program) == "stupdt.exe") {
            tmux.type("V\r\t00000002\r\t\tHALF TYPED");
            ASSERT_TRUE(tmux.wait_for("[HALF TYPED")) << tmux.capture();
        }
        int pid = 0;
        std::ifstream(pid_file) >> pid;
        std::filesystem::remove(pid_file);
        ASSERT_GT(pid, 0);

        const std::string socket = tmux.format("#{socket_path}");
        testsupport::shell("tmux -S " + testsupport::sh_quote(socket.substr(0, socket.size() - 1)) +
                           " kill-server");
        // The program sees the end of its input at once and ends within tens of milliseconds;
        // the limit leaves room for a loaded machine. A program spinning on a dead terminal
        // would not end at all.
        bool ended = false;
        for (int waited = 0; waited < 10000 && !(ended = !running(pid)); waited += 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(ended) << program << " still runs after its terminal went away";
        if (!ended) ::kill(pid, SIGKILL);
        for (const auto& [name, bytes] : before) EXPECT_EQ(dir.read(name), bytes) << name;
    }
}

}  // namespace
