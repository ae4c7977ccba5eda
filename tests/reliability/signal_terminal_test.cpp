// SIGTERM and SIGHUP while a screen of stupdt.exe is shown on a real terminal (tmux), with a
// change typed but not yet entered: the program ends by the signal, the terminal is given back
// in the user's mode with the cursor shown, the last screen stays, and no data file is touched.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/reliability/support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

// A signal, sent while a screen waits, and the screen it is sent on.
struct SignalCase {
    const char* name;
    int signal;
    const char* choice;  // the menu letter
    const char* keys;    // typed on the way; the last field's change is not entered
    const char* screen;  // a text of the screen the signal comes on
    const char* file;    // the file the change would go to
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
        if (params != "39" && params != "49" && params != "0" && !params.empty()) found = params + ";" + found;
        at = start;
    }
    return found;
}

class SignalOnScreen : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalOnScreen, TerminalIsRestoredAndNothingIsWritten) {
    const SignalCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string root = dir.path().string();
    reliability::write_store(root);
    const auto names = reliability::directory_names(root);
    const std::string before = dir.read(c.file);

    // The shell notes the program's pid, then becomes the program.
    const std::string program = ZORVA_BINARY_DIR "/bin/stupdt.exe";
    const std::string pid_file = root + "/../" + dir.path().filename().string() + ".pid";
    testsupport::Tmux tmux(root, "sh -c " +
                                     testsupport::sh_quote("echo $$ > " + testsupport::sh_quote(pid_file) +
                                                           "; exec " + testsupport::sh_quote(program)) +
                                     "; s=$?; printf AFTER; sleep 1; exit $s");
    ASSERT_TRUE(tmux.wait_for("UPDATE MENU")) << tmux.capture();
    tmux.type(c.choice);
    tmux.keys("Enter");
    tmux.type(c.keys);
    ASSERT_TRUE(tmux.wait_for(c.screen)) << tmux.capture();
    ASSERT_TRUE(tmux.wait_for("HALF TYPED")) << tmux.capture();

    int pid = 0;
    std::ifstream(pid_file) >> pid;
    std::filesystem::remove(pid_file);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, c.signal), 0);

    // The shell goes on after the program: the cursor is shown, its text comes in the
    // terminal's own colours, and the program's last screen is still there.
    ASSERT_TRUE(tmux.wait_for("AFTER")) << tmux.capture();
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "1\n");
    EXPECT_EQ(sgr_before(tmux.capture_escapes(), "AFTER"), "") << tmux.capture_escapes();
    EXPECT_NE(tmux.capture().find(c.screen), std::string::npos) << tmux.capture();
    EXPECT_EQ(tmux.wait_exit(), 128 + c.signal) << tmux.capture();
    EXPECT_TRUE(tmux.terminal_restored());
    EXPECT_EQ(dir.read(c.file), before);
    EXPECT_EQ(reliability::directory_names(root), names);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalOnScreen,
    testing::Values(
        SignalCase{"TermOnTheVendorScreen", SIGTERM, "V", "\t00000002\r\t\tHALF TYPED",
                   "VENDOR RECORD UPDATE SCREEN", "VEND.DAT"},
        SignalCase{"HangUpOnTheVendorScreen", SIGHUP, "V", "\t00000002\r\t\tHALF TYPED",
                   "VENDOR RECORD UPDATE SCREEN", "VEND.DAT"},
        SignalCase{"TermOnTheCompanyScreen", SIGTERM, "P",
                   "\t\t\t\t\t\t\t\t\t\t\t\tE\r\tHALF TYPED", "Company Name", "POSPAR.DAT"},
        SignalCase{"HangUpOnTheCompanyScreen", SIGHUP, "P",
                   "\t\t\t\t\t\t\t\t\t\t\t\tE\r\tHALF TYPED", "Company Name", "POSPAR.DAT"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
