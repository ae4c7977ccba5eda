// Programs started with standard output and standard error closed (`prog >&- 2>&-`), and with
// standard input closed too where they do not read it: while they run with their data files
// open, descriptors 0, 1 and 2 are open on /dev/null (or on what the caller gave), never on a
// data file; the store's files are byte for byte what they were afterwards. Each program runs
// in a child on a terminal of its own (a pseudo-terminal that becomes its controlling
// terminal), under a time limit, so a hang fails the test instead of stopping the suite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/support.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long one program may take from its start to its end.
constexpr auto kTimeLimit = std::chrono::seconds(30);

// One program started with some of its standard descriptors closed.
struct ClosedCase {
    const char* name;
    std::vector<std::string> args;  // the program (in the build tree's bin/) and its arguments
    bool stdin_open;                // standard input is kept: the terminal, or `input` when given
    const char* screen;  // a text the program shows when it waits for a key ("" for none)
    const char* keys;    // typed then, to end it
    const char* input;   // standard input's bytes through a pipe (nullptr: the terminal)
    int exit_code;       // its exit status
};

void PrintTo(const ClosedCase& c, std::ostream* os) {
    *os << c.name;
}

// The names of the store's files and their bytes.
std::map<std::string, std::string> store_files(const testsupport::TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : testsupport::directory_names(dir.path().string()))
        files[name] = dir.read(name);
    return files;
}

// What descriptor `fd` of process `pid` is open on ("closed" when it is not).
std::string descriptor(pid_t pid, int fd) {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n < 0 ? "closed" : std::string(target, static_cast<std::size_t>(n));
}

// True once the process has started its program and waits (sleeps) in it.
bool waits_in(pid_t pid, const std::string& program) {
    char exe[4096];
    const std::string proc = "/proc/" + std::to_string(pid);
    const ssize_t n = ::readlink((proc + "/exe").c_str(), exe, sizeof exe - 1);
    if (n < 0 || std::string(exe, static_cast<std::size_t>(n)) != program) return false;
    const std::string stat = testsupport::read_file(proc + "/stat");
    const std::size_t after_name = stat.rfind(')');
    return after_name != std::string::npos && stat.compare(after_name, 3, ") S") == 0;
}

// In the child of the test: starts the case's program in `dir` on a pseudo-terminal of its
// own, with descriptors 1 and 2 (and 0 unless kept) closed; when it waits for a key or for its
// input, notes what descriptors 0, 1 and 2 are, then types the keys or gives the input, and
// waits for its end. The report: "0=... 1=... 2=... exit=N", or what went wrong.
std::string run_closed(const ClosedCase& c, const std::string& dir) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no pty";
    const std::string slave_name = ::ptsname(master);
    const winsize size{25, 80, 0, 0};
    ::ioctl(master, TIOCSWINSZ, &size);
    int input[2] = {-1, -1};
    if (c.input && ::pipe(input) != 0) return "no pipe";
    const std::string program = ZORVA_BINARY_DIR "/bin/" + c.args[0];

    const pid_t pid = ::fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        // A session of its own whose controlling terminal is the pseudo-terminal.
        ::setsid();
        const int slave = ::open(slave_name.c_str(), O_RDWR);
        if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) _exit(120);
        if (c.stdin_open) ::dup2(c.input ? input[0] : slave, 100);
        // Nothing but standard input (when kept) stays open: the terminal is reached through
        // /dev/tty, as the programs open it.
        for (int fd = 0; fd < 1024; ++fd) {
            if (fd != 100) ::close(fd);
        }
        if (c.stdin_open && (::dup2(100, 0) != 0 || ::close(100) != 0)) _exit(121);
        if (::chdir(dir.c_str()) != 0) _exit(122);
        ::setenv("TERM", "xterm-256color", 1);
        std::vector<char*> argv;
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (c.input) ::close(input[0]);

    const auto deadline = Clock::now() + kTimeLimit;
    std::string shown;  // what the program sent to its terminal
    int status = 0;
    bool ended = false;
    // Reads what the program sends (so that it never blocks on a full terminal) until `done`
    // or its end or the time limit; true when `done`.
    const auto wait_until = [&](auto done) {
        while (Clock::now() < deadline) {
            if (done()) return true;
            if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
            if (ended) return done();
            pollfd p{master, POLLIN, 0};
            char buf[4096];
            if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0) shown.append(buf, static_cast<std::size_t>(n));
            }
        }
        return false;
    };
    std::string report;
    const bool waiting = wait_until([&] {
        return *c.screen ? shown.find(c.screen) != std::string::npos : waits_in(pid, program);
    });
    if (waiting && !ended) {
        for (int fd = 0; fd <= 2; ++fd)
            report += std::to_string(fd) + "=" + descriptor(pid, fd) + " ";
        const std::string keys = c.keys;
        if (!keys.empty() && ::write(master, keys.data(), keys.size()) < 0) report += "no keys ";
        if (c.input) {
            const std::string bytes = c.input;
            if (::write(input[1], bytes.data(), bytes.size()) < 0) report += "no input ";
            ::close(input[1]);
        }
    } else {
        report += ended ? "ended before it waited " : "never waited ";
    }
    if (!wait_until([&] { return ended; })) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return report + "killed after the time limit";
    }
    ::close(master);
    if (WIFSIGNALED(status)) return report + "signal=" + std::to_string(WTERMSIG(status));
    return report + "exit=" + std::to_string(WEXITSTATUS(status));
}

// A CSV for VEND.DAT with a bad ZIP code: the import refuses it with a message.
const char kBadVendors[] =
    "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,VEND-PHONE\n"
    "1,00000001,ONE,1 MAIN ST,SPRINGFIELD,IL,62701ABCD,2175550199\n";

const ClosedCase kCases[] = {
    {"UpdateWithOutputAndErrorClosed", {"stupdt.exe"}, true, "UPDATE MENU", "E\r", nullptr, 0},
    {"UpdateWithAllThreeClosed", {"stupdt.exe"}, false, "UPDATE MENU", "E\r", nullptr, 0},
    {"MenuWithOutputAndErrorClosed", {"stmenu"}, true, "MAIN MENU", "E", nullptr, 0},
    {"MenuWithAllThreeClosed", {"stmenu"}, false, "MAIN MENU", "E", nullptr, 0},
    {"ImportWithOutputAndErrorClosed",
     {"stdata", "import", "VEND.DAT"},
     true,
     "",
     "",
     kBadVendors,
     1},
};

class ClosedDescriptors : public testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedDescriptors, AreOpenOnDevNullAndNoDataFileChanges) {
    const ClosedCase& c = GetParam();
    testsupport::TempDir dir;
    reliability::write_store(dir.path().string());
    const auto before = store_files(dir);

    const testsupport::ChildResult r =
        testsupport::in_child([&] { return run_closed(c, dir.path().string()); });
    ASSERT_EQ(r.exit_code, 0) << r.report;
    const std::string in = c.stdin_open ? (c.input ? "pipe:" : "/dev/pts/") : "/dev/null";
    EXPECT_EQ(r.report.rfind("0=" + in, 0), 0u) << r.report;
    EXPECT_NE(r.report.find(" 1=/dev/null 2=/dev/null "), std::string::npos) << r.report;
    EXPECT_NE(r.report.find("exit=" + std::to_string(c.exit_code)), std::string::npos) << r.report;
    EXPECT_EQ(store_files(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Programs, ClosedDescriptors, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
