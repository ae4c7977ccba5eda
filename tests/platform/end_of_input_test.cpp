// Tests of the terminal backend when its terminal goes away: the program sees the end of the
// input and ends by itself, neither hanging nor spinning.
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

TEST(EndOfInput, HangUpEndsTheKeyWait) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave_name = ::ptsname(master);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A session of its own with the pseudo terminal as its terminal; the hang-up signal
        // ignored, so that only the end of input can end the key wait.
        ::close(master);  // else the terminal never hangs up
        ::setsid();
        const int slave = ::open(slave_name.c_str(), O_RDWR);
        if (slave < 0) ::_exit(90);
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        ::signal(SIGHUP, SIG_IGN);
        ::setenv("TERM", "xterm", 1);
        ::execl(kDemo.c_str(), kDemo.c_str(), "keys", static_cast<char*>(nullptr));
        ::_exit(91);
    }
    const std::string shown = read_until(master, "WAITING FOR KEYS", 5000);
    ASSERT_NE(shown.find("WAITING FOR KEYS"), std::string::npos) << shown;
    ::close(master);  // the terminal goes away
    const int status = wait_child(pid, 5000);
    if (status == -1) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
    ASSERT_NE(status, -1) << "the program did not see the end of its input";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
