// The real terminal backend: /dev/tty in raw mode, the diff renderer, the key decoder, and the
// signal and exit handling that gives the terminal back on every way out.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/renderer.h"

namespace pc {

namespace {

// How long a lone Esc waits for the rest of a sequence, in milliseconds.
constexpr int kEscWaitMs = 25;
// While the program owns the terminal: no auto-wrap, so the bottom-right cell never scrolls.
constexpr std::string_view kTakeOver = "\x1b[?7l";
// Giving it back: colours reset, cursor shown, auto-wrap on. The screen is left as it is.
constexpr std::string_view kGiveBack = "\x1b[0m\x1b[?25h\x1b[?7h";
// The signals that end the program: the terminal is given back before they take effect.
constexpr std::array kFatalSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                      SIGABRT, SIGBUS, SIGFPE, SIGILL};

// What the signal and exit handlers need, kept where an async-signal-safe handler can reach it.
// Only one terminal console exists at a time.
int g_fd = -1;
termios g_saved{};
volatile std::sig_atomic_t g_raw = 0;
volatile std::sig_atomic_t g_resized = 0;
struct sigaction g_old_actions[NSIG];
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
    write_all(g_fd, kGiveBack);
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

// A resize: only a flag; read_key turns it into a full repaint.
void on_resize(int) {
    g_resized = 1;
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

// True when the terminal named by TERM shows colours: not when TERM is unset, empty or "dumb",
// a DEC VT terminal (vt52, vt100, vt220 ...), or a monochrome variant (a name ending in "-m"
// or "-mono", like linux-m or xterm-mono).
bool term_has_colours(const char* term) {
    if (!term) return false;
    const std::string_view name(term);
    const auto ends_with = [&](std::string_view tail) {
        return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
    };
    if (name.empty() || name == "dumb") return false;
    if (name.size() > 2 && name.substr(0, 2) == "vt" && name[2] >= '0' && name[2] <= '9')
        return false;
    return !ends_with("-m") && !ends_with("-mono");
}

class TerminalConsole : public Console {
  public:
    // Takes the already opened terminal `fd`, whose user mode is `user`.
    TerminalConsole(TextDisplay& display, int fd, const termios& user, bool colour)
        : Console(display), fd_(fd), colour_(colour) {
        g_fd = fd;
        g_saved = user;
        g_console = this;
        display.set_mode(colour ? 3 : 7);
        renderer_.assume_shown(display);
        // DEFAULT until the terminal database's `bce` is read: known terminals by their TERM.
        renderer_.set_background_erase(background_erase_by_name(std::getenv("TERM")));
        install_handlers();
        take_terminal();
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
            flush();
            const int code = decoder_.next(true);
            if (code >= 0) return code;
            if (ended_) return drain_at_end();
            if (g_resized) {
                g_resized = 0;
                renderer_.force_repaint();
                continue;
            }
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, decoder_.pending() ? kEscWaitMs : -1);
            if (ready < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                ended_ = true;
                continue;
            }
            if (ready == 0) {
                // The wait is over: what is pending stands for itself (a lone Esc ...).
                const int pending = decoder_.next(false);
                if (pending >= 0) return pending;
                continue;
            }
            if (!(p.revents & POLLIN)) {
                ended_ = true;  // hang-up or error without data
                continue;
            }
            // No further ahead than the sequence being decoded: typed-ahead keys stay queued.
            char buf[4];
            const std::size_t want = decoder_.wanted() < sizeof buf ? decoder_.wanted() : 1;
            const ssize_t n = ::read(fd_, buf, want);
            if (n > 0) {
                decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ended_ = true;  // end of input, EIO after a hang-up
            }
        }
    }

    void discard_input() override {
        ::tcflush(fd_, TCIFLUSH);
        decoder_.clear();
    }

    void flush() override {
        out_.clear();
        renderer_.render(display(), colour_, out_);
        if (!out_.empty()) write_all(fd_, out_);
    }

    void release() override {
        flush();
        restore_terminal();
    }

    void reclaim() override {
        take_terminal();
        renderer_.mark_unknown();
    }

    void mark_unknown() override { renderer_.mark_unknown(); }

    bool colour() const override { return colour_; }

    // The last screen drawn, then the terminal back (at the end of the program, even by exit()).
    void shut_down() {
        if (g_raw) flush();
        restore_terminal();
    }

  private:
    // Raw mode and auto-wrap off.
    void take_terminal() {
        const termios raw = raw_mode(g_saved);
        ::tcsetattr(fd_, TCSADRAIN, &raw);
        g_raw = 1;
        write_all(fd_, kTakeOver);
    }

    // Handlers for the fatal signals (not for one the user's shell had set to be ignored) and
    // for SIGWINCH.
    static void install_handlers() {
        struct sigaction act {};
        sigemptyset(&act.sa_mask);
        act.sa_handler = on_fatal_signal;
        for (int sig : kFatalSignals) {
            ::sigaction(sig, nullptr, &g_old_actions[sig]);
            if (g_old_actions[sig].sa_handler != SIG_IGN) ::sigaction(sig, &act, nullptr);
        }
        act.sa_handler = on_resize;  // no SA_RESTART: the wait in poll ends at once
        ::sigaction(SIGWINCH, &act, &g_old_actions[SIGWINCH]);
    }

    // Puts back the actions the signals had before.
    static void remove_handlers() {
        for (int sig : kFatalSignals) ::sigaction(sig, &g_old_actions[sig], nullptr);
        ::sigaction(SIGWINCH, &g_old_actions[SIGWINCH], nullptr);
    }

    // After the end of input: the codes still pending, then kEndOfInput for good.
    int drain_at_end() {
        const int code = decoder_.next(false);
        return code >= 0 ? code : key::kEndOfInput;
    }

    int fd_;
    bool colour_;
    bool ended_ = false;
    KeyDecoder decoder_;
    Renderer renderer_;
    std::string out_;
};

// At exit (exit() from anywhere skips the destructors of the caller's objects).
void at_exit() {
    if (g_console) g_console->shut_down();
}

}  // namespace

std::unique_ptr<Console> open_terminal(TextDisplay& display, std::string& error) {
    if (g_console) {
        error = "the terminal is already open";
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
    // The only place that reads the environment.
    const bool colour = term_has_colours(std::getenv("TERM"));
    return std::make_unique<TerminalConsole>(display, fd, user, colour);
}

}  // namespace pc
