// The real terminal backend: /dev/tty in raw mode, the diff renderer, the key decoder, the
// notice on a terminal smaller than 80 x 25, and the signal and exit handling that gives the
// terminal back on every way out and takes it again after a stop.
#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/renderer.h"
#include "platform/terminal_type.h"

namespace pc {

namespace {

// How long a lone Esc (or Esc and one byte, which may be Alt with a key) waits for the rest
// of a sequence, in milliseconds: short, so that Esc does not lag.
constexpr int kEscWaitMs = 25;
// How long a sequence under way waits for its next byte: nobody types ESC [ 2 by hand, so a
// longer wait costs no key its speed, and a sequence split over SSH still arrives whole.
constexpr int kSequenceWaitMs = 200;
// How often a program stopped and continued in the background looks whether it is in the
// foreground again (besides the SIGCONT that `fg` sends).
constexpr int kBackgroundPollMs = 250;

// Taking the terminal (at start-up, after a child program, after a stop): everything the
// renderer and the key decoder rely on, put back without clearing the screen, since a child
// may have left any of it changed. Then the entry's keypad transmit mode (smkx), if it has one.
constexpr std::string_view kTakeOver =
    // Output: G0 and G1 ASCII, G0 selected (a child may have left the line-drawing set in);
    // no scroll region and no left and right margins, origin mode off, insert mode off,
    // attributes reset, reverse screen off; auto-wrap off, so the bottom-right cell never
    // scrolls; control characters acted on, not shown (the Linux console's CRM); no
    // synchronized update left open (kitty, konsole), which would hold back what is drawn.
    "\x1b(B\x1b)B\x0f"
    "\x1b[r\x1b[?69l\x1b[?6l\x1b[4l\x1b[0m\x1b[?5l\x1b[?7l\x1b[3l\x1b[?2026l"
    // Input: no mouse reports (X10, normal, highlight, button, any; UTF-8, SGR, urxvt, pixel
    // forms), no focus reports, no bracketed paste, no modifyOtherKeys, no kitty keyboard
    // flags; the keyboard not locked (KAM), Enter as CR alone (LNM); cursor keys and keypad in
    // normal mode.
    "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"
    "\x1b[?1016l\x1b[?1004l\x1b[?2004l\x1b[>4;0m\x1b[=0;1u\x1b[2l\x1b[20l"
    "\x1b[?1l\x1b>";
// Giving it back: colours reset, cursor shown, auto-wrap on; then the entry's rmkx, if it has
// one. The screen is left as it is.
constexpr std::string_view kGiveBack = "\x1b[0m\x1b[?25h\x1b[?7h";
// The longest smkx or rmkx that is sent; an entry's longer one is not (no entry has one).
constexpr std::size_t kMaxKeypadMode = 32;
// The signals that end the program: the terminal is given back before they take effect.
constexpr std::array kFatalSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                      SIGABRT, SIGBUS, SIGFPE, SIGILL};

// What the signal and exit handlers need, kept where an async-signal-safe handler can reach it.
// Only one terminal console exists at a time.
int g_fd = -1;
termios g_saved{};
// kGiveBack and the entry's rmkx, in one piece for the handlers.
char g_give_back[kGiveBack.size() + kMaxKeypadMode];
std::size_t g_give_back_size = 0;
volatile std::sig_atomic_t g_raw = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
struct sigaction g_old_actions[NSIG];
struct sigaction g_stop_action {};
class TerminalConsole* g_console = nullptr;

// Writes all of `bytes`, retrying after interruptions (async-signal-safe).
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Gives the terminal back in the user's mode (async-signal-safe). `when` is TCSADRAIN on the
// normal paths; a signal handler uses TCSANOW, which cannot block on a hung-up line.
void restore_terminal(int when = TCSADRAIN) {
    if (!g_raw || g_fd < 0) return;
    write_all(g_fd, std::string_view(g_give_back, g_give_back_size));
    ::tcsetattr(g_fd, when, &g_saved);
    g_raw = 0;
}

// A fatal signal: terminal back, the old action back, the signal raised again.
void on_fatal_signal(int sig) {
    const int saved_errno = errno;
    restore_terminal(TCSANOW);
    ::sigaction(sig, &g_old_actions[sig], nullptr);
    ::raise(sig);  // delivered with the old action once this handler returns
    errno = saved_errno;
}

// A stop from outside (kill -TSTP, the shell's stop of the job): terminal back, then stopped
// by the default action raised again; once continued, this handler is put back and the key
// loop takes the terminal again.
void on_stop_signal(int sig) {
    const int saved_errno = errno;
    restore_terminal(TCSANOW);
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(sig, &stop, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(sig);  // the process stops here, and goes on from here after SIGCONT
    ::sigaction(sig, &g_stop_action, nullptr);
    g_continued = 1;
    errno = saved_errno;
}

// A resize: only a flag; read_key turns it into a full repaint.
void on_resize(int) {
    g_resized = 1;
}

// Continued (after SIGTSTP, or after SIGSTOP, which cannot be caught): only a flag; read_key
// takes the terminal again when the program is in the foreground.
void on_continue(int) {
    g_continued = 1;
}

// The entry's smkx or rmkx as it is sent: nothing when it is longer than kMaxKeypadMode.
std::string_view keypad_mode(const std::string& mode) {
    return mode.size() <= kMaxKeypadMode ? std::string_view(mode) : std::string_view();
}

// Sets what restore_terminal sends: kGiveBack, then `keypad_local`.
void set_give_back(std::string_view keypad_local) {
    std::memcpy(g_give_back, kGiveBack.data(), kGiveBack.size());
    std::memcpy(g_give_back + kGiveBack.size(), keypad_local.data(), keypad_local.size());
    g_give_back_size = kGiveBack.size() + keypad_local.size();
}

// Raw mode: no echo, no line editing, no signals from keys (Ctrl-C is a key), 8-bit input.
// Output processing stays on, so a message on stderr still starts its line at the left.
termios raw_mode(const termios& user) {
    termios raw = user;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

class TerminalConsole : public Console {
  public:
    // Takes the already opened terminal `fd`, whose user mode is `user`.
    TerminalConsole(TextDisplay& display, int fd, const termios& user, TerminalType type)
        : Console(display),
          fd_(fd),
          colour_(type.colour),
          take_over_(std::string(kTakeOver) + std::string(keypad_mode(type.keypad_transmit))),
          decoder_(TerminalKeys(std::move(type.keys))) {
        g_fd = fd;
        g_saved = user;
        set_give_back(keypad_mode(type.keypad_local));
        g_console = this;
        display.set_mode(colour_ ? 3 : 7);
        renderer_.assume_shown(display);
        renderer_.set_background_erase(type.background_erase);
        install_handlers();
        take_terminal();
        check_size();
    }

    // Brings the screen up to date and gives the terminal back; the screen stays as it is.
    ~TerminalConsole() override {
        shut_down();
        remove_handlers();
        g_console = nullptr;
        g_fd = -1;
        ::close(fd_);
    }

    int read_key() override {
        for (;;) {
            if (g_continued) resume();
            if (g_resized) {
                g_resized = 0;
                check_size();
                renderer_.force_repaint();
            }
            if (!owned_) {
                wait_in_background();
                continue;
            }
            flush();
            // After the wait ran out, what is pending is settled (a lone Esc, Alt-O ...).
            const int code = decoder_.next(!wait_over_);
            wait_over_ = false;
            // No key acts on a screen the user cannot see: keys typed while the size notice
            // stands are dropped. An extended key whose 0 has been given keeps its second code.
            if (code >= 0 && (!small_ || second_code_due_)) {
                second_code_due_ = code == 0 && !second_code_due_;
                return code;
            }
            if (code >= 0) continue;
            if (ended_) return small_ ? key::kEndOfInput : drain_at_end();
            wait_for_input();
        }
    }

    void discard_input() override {
        ::tcflush(fd_, TCIFLUSH);
        decoder_.clear();
    }

    void flush() override {
        if (g_continued) resume();
        if (!owned_) return;  // stopped and continued in the background: nothing is drawn
        if (small_) {
            show_notice();
            return;
        }
        out_.clear();
        renderer_.render(display(), colour_, out_);
        if (!out_.empty()) write_all(fd_, out_);
    }

    void release() override {
        flush();
        restore_terminal();
    }

    void reclaim() override {
        // A stop and continue while the child ran is taken care of here: the terminal is
        // taken, and the child's last screen stays standing.
        g_continued = 0;
        owned_ = true;
        take_terminal();
        renderer_.mark_unknown();
        check_size();
    }

    void mark_unknown() override { renderer_.mark_unknown(); }

    bool colour() const override { return colour_; }

    // The last screen drawn, then the terminal back (at the end of the program, even by exit()).
    void shut_down() {
        if (g_raw) flush();
        restore_terminal();
    }

  private:
    // Raw mode, and the modes the renderer and the key decoder rely on.
    void take_terminal() {
        const termios raw = raw_mode(g_saved);
        ::tcsetattr(fd_, TCSADRAIN, &raw);
        g_raw = 1;
        write_all(fd_, take_over_);
    }

    // After a stop: in the foreground, raw mode back and the whole screen drawn again (what
    // the terminal shows is unknown); in the background, nothing until the program is in the
    // foreground again.
    void resume() {
        g_continued = 0;
        const pid_t foreground = ::tcgetpgrp(fd_);
        if (foreground < 0) {
            ended_ = true;  // the terminal has gone
            owned_ = true;
            return;
        }
        owned_ = foreground == ::getpgrp();
        if (!owned_) return;
        take_terminal();
        check_size();
        renderer_.force_repaint();
    }

    // In the background after a stop: waits for SIGCONT or for the foreground, reading nothing.
    void wait_in_background() {
        ::poll(nullptr, 0, kBackgroundPollMs);
        if (!g_continued && ::tcgetpgrp(fd_) == ::getpgrp()) g_continued = 1;
    }

    // Waits for the next byte (no longer than the decoder's wait when bytes are pending) and
    // reads no further than the sequence being decoded: typed-ahead keys stay queued.
    void wait_for_input() {
        const KeyWait wait = decoder_.wait();
        const int timeout = wait == KeyWait::None  ? -1
                            : wait == KeyWait::Esc ? kEscWaitMs
                                                   : kSequenceWaitMs;
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout);
        if (ready < 0) {
            if (errno != EINTR && errno != EAGAIN) ended_ = true;
            return;
        }
        if (ready == 0) {
            wait_over_ = true;
            return;
        }
        if (!(p.revents & POLLIN)) {
            ended_ = true;  // hang-up or error without data
            return;
        }
        char buf[4];
        const std::size_t want = decoder_.wanted() < sizeof buf ? decoder_.wanted() : 1;
        const ssize_t n = ::read(fd_, buf, want);
        if (n > 0) {
            decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            ended_ = true;  // end of input, EIO after a hang-up
        }
    }

    // The terminal's size, and whether it is too small for the screen. A size the terminal
    // does not tell (0 x 0, or no answer) counts as large enough.
    void check_size() {
        winsize ws{};
        const bool known = ::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
        const bool small = known && (ws.ws_col < kCols || ws.ws_row < kRows);
        if (small && (!small_ || ws.ws_col != cols_ || ws.ws_row != rows_)) notice_shown_ = false;
        small_ = small;
        cols_ = ws.ws_col;
        rows_ = ws.ws_row;
    }

    // The size notice, once for each size.
    void show_notice() {
        if (notice_shown_) return;
        write_all(fd_, size_notice(program_invocation_short_name, cols_, rows_));
        notice_shown_ = true;
    }

    // Handlers for the fatal signals and SIGTSTP (not for one the user's shell had set to be
    // ignored), for SIGWINCH and SIGCONT.
    static void install_handlers() {
        struct sigaction act {};
        sigemptyset(&act.sa_mask);
        act.sa_handler = on_fatal_signal;
        for (int sig : kFatalSignals) {
            ::sigaction(sig, nullptr, &g_old_actions[sig]);
            if (g_old_actions[sig].sa_handler != SIG_IGN) ::sigaction(sig, &act, nullptr);
        }
        g_stop_action = act;
        g_stop_action.sa_handler = on_stop_signal;
        ::sigaction(SIGTSTP, nullptr, &g_old_actions[SIGTSTP]);
        if (g_old_actions[SIGTSTP].sa_handler != SIG_IGN)
            ::sigaction(SIGTSTP, &g_stop_action, nullptr);
        // No SA_RESTART: the wait in poll ends at once.
        act.sa_handler = on_resize;
        ::sigaction(SIGWINCH, &act, &g_old_actions[SIGWINCH]);
        act.sa_handler = on_continue;
        ::sigaction(SIGCONT, &act, &g_old_actions[SIGCONT]);
    }

    // Puts back the actions the signals had before.
    static void remove_handlers() {
        for (int sig : kFatalSignals) ::sigaction(sig, &g_old_actions[sig], nullptr);
        for (int sig : {SIGTSTP, SIGWINCH, SIGCONT}) ::sigaction(sig, &g_old_actions[sig], nullptr);
    }

    // After the end of input: the codes still pending, then kEndOfInput for good.
    int drain_at_end() {
        const int code = decoder_.next(false);
        return code >= 0 ? code : key::kEndOfInput;
    }

    int fd_;
    bool colour_;
    std::string take_over_;  // kTakeOver and the entry's smkx
    bool ended_ = false;
    bool wait_over_ = false;        // no byte came within the decoder's wait
    bool second_code_due_ = false;  // the 0 of an extended key was given, its code is next
    bool owned_ = true;             // false while stopped and continued in the background
    bool small_ = false;            // the terminal is smaller than 80 x 25: the notice stands
    bool notice_shown_ = false;
    int cols_ = 0;
    int rows_ = 0;
    KeyDecoder decoder_;
    Renderer renderer_;
    std::string out_;
};

// At exit (exit() from anywhere skips the destructors of the caller's objects).
void at_exit() {
    if (g_console) g_console->shut_down();
}

}  // namespace

std::string size_notice(const std::string& program, int cols, int rows) {
    std::string text = program + " needs " + std::to_string(kCols) + " x " + std::to_string(kRows) +
                       ", this terminal is " + std::to_string(cols) + " x " + std::to_string(rows);
    std::string out = "\x1b[0m\x1b[2J\x1b[?25l";
    const auto width = static_cast<std::size_t>(cols > 0 ? cols : 1);
    for (int row = 1; row <= rows && !text.empty(); ++row) {
        // The longest piece that fits, broken at a blank where there is one.
        std::size_t take = std::min(text.size(), width);
        if (take < text.size()) {
            const std::size_t blank = text.rfind(' ', take);
            if (blank != std::string::npos && blank > 0) take = blank;
        }
        out += "\x1b[" + std::to_string(row) + ";1H";
        out += text.substr(0, take);
        text.erase(0, take);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    }
    return out;
}

std::unique_ptr<Console> open_terminal(TextDisplay& display, std::string& error) {
    if (g_console) {
        error = "the terminal is already open";
        return nullptr;
    }
    // The only place that reads the environment. A terminal that cannot place the cursor
    // would show the screen as garbage: refused before anything is written to it.
    TerminalType type = terminal_type_from_environment();
    if (!type.can_place_cursor) {
        error = cannot_place_cursor_message(type);
        return nullptr;
    }
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::string("cannot open /dev/tty: ") + std::strerror(errno);
        return nullptr;
    }
    termios user{};
    if (::tcgetattr(fd, &user) != 0) {
        error = std::string("/dev/tty is not a terminal: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    static const bool registered = std::atexit(at_exit) == 0;
    (void)registered;
    return std::make_unique<TerminalConsole>(display, fd, user, std::move(type));
}

}  // namespace pc
