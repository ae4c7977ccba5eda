// The editing keys typed in a real X terminal, st, on a virtual X display of the test's own
// (Xvfb), as a user types them (xdotool, through the X server's test extension): Delete,
// keypad Delete, Shift-Delete, Home, End, the arrows, Backspace, PgUp, PgDn, Insert and F1 to
// F12 act in a form of stupdt.exe as the README says, with st's keypad in the transmit mode
// that its terminfo entry asks for and in its normal mode (a terminal entry without smkx).
// What the program writes is read from st's copy of its output (st -o); the record is then
// read back from the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using testsupport::key_entry;
using testsupport::relative_file;
using testsupport::sh_quote;
using testsupport::shell;
using testsupport::vendor_record;

// The tools the test needs and the Debian packages that bring them; "" when all are there.
std::string missing_tools() {
    std::string missing;
    const struct {
        const char* tool;
        const char* package;
    } tools[] = {{"st", "stterm"}, {"Xvfb", "xvfb"}, {"xdotool", "xdotool"}};
    for (const auto& t : tools) {
        if (shell(std::string("command -v ") + t.tool + " >/dev/null && echo yes") != "yes\n")
            missing += std::string(missing.empty() ? "" : ", ") + t.tool + " (" + t.package + ")";
    }
    return missing;
}

// Waits for a child's end; true when it ended within `timeout_ms`.
bool reaped(pid_t pid, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 20) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Ends a child the test started: SIGTERM, then SIGKILL if it does not end within a second.
void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (!reaped(pid, 1000)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// An st window of 80 x 25 on an X display of its own, running `command` (a shell command line)
// in `dir`.
class StTerminal {
  public:
    StTerminal(const std::string& dir, const std::string& command) {
        start_display();
        if (display_.empty()) return;
        title_ = "zorva-st-" + std::to_string(::getpid());
        st_ = ::fork();
        if (st_ == 0) {
            ::setenv("DISPLAY", display_.c_str(), 1);
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            // st's notes on sequences it does not know (the take-over resets modes of other
            // terminals too) go to a file of their own.
            const int notes = ::open((files_ / "st.err").c_str(), O_WRONLY | O_CREAT, 0600);
            ::dup2(notes, 2);
            ::execlp("st", "st", "-g", "80x25", "-t", title_.c_str(), "-o", io_path().c_str(), "-e",
                     "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~StTerminal() {
        stop(st_);
        stop(xvfb_);
    }
    StTerminal(const StTerminal&) = delete;
    StTerminal& operator=(const StTerminal&) = delete;

    // True when the display and st have started.
    bool started() const { return !display_.empty() && st_ > 0; }

    // Waits until the program has written `text` (after what earlier waits found), then gives
    // the window the keyboard focus.
    bool wait_for(const std::string& text, int timeout_ms = 10000) {
        for (int waited = 0; waited <= timeout_ms; waited += 20) {
            const std::string out = testsupport::read_file(io_path());
            const std::size_t at = out.find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return focus();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Presses keys by their X names ("Tab", "shift+Delete", "KP_Delete").
    void keys(const std::string& names) { xdotool("key --delay 40 " + names); }
    // Types text.
    void type(const std::string& text) { xdotool("type --delay 40 " + sh_quote(text)); }

    // True when st has ended (its program ended) within `timeout_ms`.
    bool ended(int timeout_ms) {
        if (!reaped(st_, timeout_ms)) return false;
        st_ = -1;
        return true;
    }

    // What the program wrote, for a failure's message.
    std::string output() const { return testsupport::read_file(io_path()); }

  private:
    // Starts Xvfb on a display number it picks itself (-displayfd) and waits for it.
    void start_display() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        xvfb_ = ::fork();
        if (xvfb_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }

    // Gives st's window the keyboard focus (there is no window manager to do it).
    bool focus() {
        if (window_.empty()) {
            window_ = shell("DISPLAY=" + display_ + " xdotool search --sync --name " +
                            sh_quote(title_) + " 2>/dev/null | head -n 1");
            while (!window_.empty() && window_.back() == '\n') window_.pop_back();
        }
        return !window_.empty() &&
               std::system(("DISPLAY=" + display_ + " xdotool windowfocus --sync " + window_ +
                            " >/dev/null 2>&1")
                               .c_str()) == 0;
    }

    // Runs xdotool on the display.
    void xdotool(const std::string& arguments) {
        shell("DISPLAY=" + display_ + " xdotool " + arguments + " 2>&1");
    }

    std::string io_path() const { return (files_ / "st.io").string(); }

    testsupport::TempDir files_;
    std::string display_;
    std::string title_;
    std::string window_;
    pid_t xvfb_ = -1;
    pid_t st_ = -1;
    std::size_t seen_ = 0;
};

// Waits until `path` holds `bytes`; true when it does within `timeout_ms`.
bool file_becomes(const std::filesystem::path& path, const std::string& bytes, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 50) {
        if (testsupport::read_file(path) == bytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(KeysInSt, EditingKeysActAsTheReadmeSays) {
    const std::string missing = missing_tools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    const struct {
        const char* name;
        const char* term;  // "" for the TERM st sets (st-256color, with smkx)
    } cases[] = {
        {"keypad_transmit", ""},
        {"keypad_normal", "linux"},  // no smkx: st sends ESC [ P for Delete, ESC [ 2 K ...
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string vendor = vendor_record("00000123", "ACME SUPPLY", "12 HARBOUR ROAD",
                                                 "PORT ELMS", "ON", "123450000", "4165550123");
        testsupport::write_vendor_files(dir.path(), {vendor}, {key_entry("00000123", "000001")},
                                        "000001", "000002");
        const std::string program = sh_quote(ZORVA_BINARY_DIR "/bin/stupdt.exe");
        StTerminal st(dir.path().string(), *c.term
                                               ? std::string("TERM=") + c.term + " exec " + program
                                               : "exec " + program);
        ASSERT_TRUE(st.started());
        ASSERT_TRUE(st.wait_for("UPDATE MENU")) << st.output();
        st.type("v");
        st.keys("Return");
        ASSERT_TRUE(st.wait_for("VENDOR Update Request")) << st.output();
        st.keys("Tab");
        st.type("00000123");
        st.keys("Return");
        ASSERT_TRUE(st.wait_for("PORT ELMS")) << st.output();
        // Up from the City to the Address, which Y replaces; Down back to the City.
        st.keys("Tab Tab Tab Tab Up");
        st.type("Y");
        st.keys("Down Right");
        st.type("1");  // P1RT ELMS
        st.keys("Left Left");
        st.type("2");  // 21RT ELMS
        st.keys("End");
        st.type("3");  // 21RT ELMS3
        st.keys("Home Delete");
        st.type("4");  // 4RT ELMS3
        // Keypad Delete, Shift-Delete, End, Backspace: 4 ELMS; then keys that do nothing.
        st.keys(
            "KP_Delete shift+Delete End BackSpace F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 "
            "Prior Next Insert");
        st.type("5");  // 4 ELMS5
        st.keys("Return");

        std::string changed = vendor;
        changed.replace(28, 30, std::string("Y").append(29, ' '));
        changed.replace(58, 15, std::string("4 ELMS5").append(8, ' '));
        EXPECT_TRUE(file_becomes(dir / "VEND.DAT", relative_file(100, {changed}), 10000))
            << "VEND.DAT holds " << testing::PrintToString(dir.read("VEND.DAT").substr(0, 100));
        st.type("R");
        st.keys("Return");
        ASSERT_TRUE(st.wait_for("UPDATE MENU")) << st.output();
        st.type("E");
        st.keys("Return");
        EXPECT_TRUE(st.ended(10000)) << "stupdt.exe did not end";
    }
}

}  // namespace
