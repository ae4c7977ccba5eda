// Tests of the terminal backend on a pseudo terminal of the test's own: the bytes it sends when
// it takes the terminal and when it gives it back, the size notice on a terminal that is too
// small, and the end of the input when the terminal goes away (the program ends by itself,
// neither hanging nor spinning).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/terminal.h"

namespace {

const std::string kDemo = ZORVA_BINARY_DIR "/tests/platform/draw_demo";

// Reads from `fd` until `text` has come or `timeout_ms` has passed; returns all that came.
std::string read_until(int fd, const std::string& text, int timeout_ms) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// Waits for a child's end; its wait status, or -1 after `timeout_ms`.
int wait_child(pid_t pid, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// The demo program ("keys") in a session of its own with a new pseudo terminal of `cols` x
// `rows` as its terminal. `ignore_hangup`: SIGHUP ignored, so that only the end of input can end
// the key wait.
struct OnPty {
    int master = -1;
    pid_t pid = -1;
};
OnPty start_on_pty(unsigned short cols, unsigned short rows, bool ignore_hangup,
                   const char* term = "xterm") {
    OnPty child;
    child.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (child.master < 0 || ::grantpt(child.master) != 0 || ::unlockpt(child.master) != 0)
        return child;
    const winsize size{rows, cols, 0, 0};
    ::ioctl(child.master, TIOCSWINSZ, &size);
    const std::string slave_name = ::ptsname(child.master);
    child.pid = ::fork();
    if (child.pid == 0) {
        ::close(child.master);  // else the terminal never hangs up
        ::setsid();
        const int slave = ::open(slave_name.c_str(), O_RDWR);
        if (slave < 0) ::_exit(90);
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        if (ignore_hangup) ::signal(SIGHUP, SIG_IGN);
        ::setenv("TERM", term, 1);
        ::execl(kDemo.c_str(), kDemo.c_str(), "keys", static_cast<char*>(nullptr));
        ::_exit(91);
    }
    return child;
}

// Writes keys to the terminal.
void type(int master, const std::string& keys) {
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// On taking the terminal the program puts back every mode that the renderer and the key
// decoder rely on (another program may have left any of them changed), and it never clears
// the screen to do so.
TEST(TerminalOnAPty, TakingTheTerminalResetsItsModesWithoutClearing) {
    const OnPty child = start_on_pty(80, 25, false);
    ASSERT_GT(child.pid, 0);
    const std::string shown = read_until(child.master, "WAITING FOR KEYS", 5000);
    ASSERT_NE(shown.find("WAITING FOR KEYS"), std::string::npos) << shown;
    const char* const modes[] = {
        "\x1b(B",
        "\x1b)B",
        "\x0f",
        "\x1b[r",
        "\x1b[?6l",
        "\x1b[4l",
        "\x1b[0m",
        "\x1b[?7l",
        "\x1b[?9l",
        "\x1b[?1000l",
        "\x1b[?1002l",
        "\x1b[?1003l",
        "\x1b[?1006l",
        "\x1b[?1004l",
        "\x1b[?2004l",
        "\x1b[>4;0m",
        "\x1b[=0;1u",
        "\x1b[?1l",
        "\x1b>",
        // Reverse screen, left and right margins, control characters shown, a synchronized
        // update, the pixel mouse form, the keyboard locked, Enter as CR LF.
        "\x1b[?5l",
        "\x1b[?69l",
        "\x1b[3l",
        "\x1b[?2026l",
        "\x1b[?1016l",
        "\x1b[2l",
        "\x1b[20l",
    };
    for (const char* mode : modes)
        EXPECT_NE(shown.find(mode), std::string::npos) << testing::PrintToString(mode);
    EXPECT_EQ(shown.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(shown.find("\x1b[?1049"), std::string::npos);  // no alternate screen
    type(child.master, "q");
    const std::string after = read_until(child.master, "\x1b[?7h", 5000);
    EXPECT_NE(after.find("\x1b[0m\x1b[?25h\x1b[?7h"), std::string::npos) << after;
    EXPECT_EQ(wait_child(child.pid, 5000), 0);
    ::close(child.master);
}

// Keypad transmit mode as the entry asks: its smkx after the modes are put back, its rmkx when
// the terminal is given back; nothing of the kind for an entry without them (the Linux console).
TEST(TerminalOnAPty, KeypadTransmitAsTheEntryAsks) {
    const struct {
        const char* term;
        std::string smkx, rmkx;
    } cases[] = {
        {"xterm", "\x1b[?1l\x1b>\x1b[?1h\x1b=", "\x1b[?7h\x1b[?1l\x1b>"},
        {"linux", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const OnPty child = start_on_pty(80, 25, false, c.term);
        ASSERT_GT(child.pid, 0);
        const std::string shown = read_until(child.master, "WAITING FOR KEYS", 5000);
        ASSERT_NE(shown.find("WAITING FOR KEYS"), std::string::npos) << shown;
        type(child.master, "q");
        const std::string after = read_until(child.master, "DONE", 5000) +
                                  read_until(child.master, "\x1b[?7h\x1b[?1l\x1b>", 1000);
        if (c.smkx.empty()) {
            EXPECT_EQ(shown.find("\x1b[?1h"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("\x1b="), std::string::npos) << shown;
            EXPECT_EQ(after.find("\x1b[?7h\x1b[?1l"), std::string::npos) << after;
        } else {
            EXPECT_NE(shown.find(c.smkx), std::string::npos) << shown;
            EXPECT_NE(after.find(c.rmkx), std::string::npos) << after;
        }
        EXPECT_EQ(wait_child(child.pid, 5000), 0);
        ::close(child.master);
    }
}

// A terminal smaller than 80 x 25 gets the notice in place of the screen; keys typed while it
// stands are dropped; once the terminal is large enough the whole screen is drawn.
TEST(TerminalOnAPty, TooSmallGetsTheNoticeAndKeysAreDropped) {
    const OnPty child = start_on_pty(40, 10, false);
    ASSERT_GT(child.pid, 0);
    const std::string notice = read_until(child.master, "x 10", 5000);
    EXPECT_NE(notice.find(pc::size_notice("draw_demo", 40, 10)), std::string::npos) << notice;
    EXPECT_EQ(notice.find("DEMO SCREEN"), std::string::npos);
    type(child.master, "x\x1b[23~");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const winsize size{25, 80, 0, 0};
    ASSERT_EQ(::ioctl(child.master, TIOCSWINSZ, &size), 0);  // the program gets SIGWINCH
    const std::string drawn = read_until(child.master, "WAITING FOR KEYS", 5000);
    EXPECT_NE(drawn.find("\x1b[2J"), std::string::npos) << drawn;  // a clear, then the screen
    EXPECT_NE(drawn.find("DEMO SCREEN"), std::string::npos) << drawn;
    type(child.master, "y");
    const std::string keys = read_until(child.master, "KEYS", 5000);
    type(child.master, "q");
    const std::string done = keys + read_until(child.master, "DONE", 5000);
    EXPECT_NE(done.find("KEYS 121"), std::string::npos) << done;
    EXPECT_EQ(done.find("120"), std::string::npos) << done;
    EXPECT_EQ(wait_child(child.pid, 5000), 0);
    ::close(child.master);
}

// The notice, broken at blanks into as many lines as the terminal has.
TEST(SizeNotice, BrokenAtBlanksIntoTheLinesThereAre) {
    const std::string start = "\x1b[0m\x1b[2J\x1b[?25l";
    const struct {
        int cols, rows;
        std::string bytes;
    } cases[] = {
        {50, 15, start + "\x1b[1;1Hstmenu needs 80 x 25, this terminal is 50 x 15"},
        {30, 10, start + "\x1b[1;1Hstmenu needs 80 x 25, this\x1b[2;1Hterminal is 30 x 10"},
        {12, 2, start + "\x1b[1;1Hstmenu needs\x1b[2;1H80 x 25,"},
        {4, 1, start + "\x1b[1;1Hstme"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::size_notice("stmenu", c.cols, c.rows), c.bytes);
}

TEST(EndOfInput, HangUpEndsTheKeyWait) {
    const OnPty child = start_on_pty(80, 25, true);
    ASSERT_GT(child.pid, 0);
    const std::string shown = read_until(child.master, "WAITING FOR KEYS", 5000);
    ASSERT_NE(shown.find("WAITING FOR KEYS"), std::string::npos) << shown;
    ::close(child.master);  // the terminal goes away
    const int status = wait_child(child.pid, 5000);
    if (status == -1) ::kill(child.pid, SIGKILL), ::waitpid(child.pid, nullptr, 0);
    ASSERT_NE(status, -1) << "the program did not see the end of its input";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
