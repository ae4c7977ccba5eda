// A real 80 x 25 terminal for tests: a program run in a tmux session of its own server, keys
// sent to it, the pane read back, and the program's exit status and the terminal mode after it.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

// Runs a shell command and returns what it printed.
inline std::string shell(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

// Quotes a text for /bin/sh.
inline std::string sh_quote(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

class Tmux {
  public:
    // Starts `command` (a shell command line) in directory `cwd` in an 80 x 25 pane. When it
    // ends, its exit status and the terminal's `stty -g` are written to files beside the
    // socket, and the pane stays with its last screen. `term` is the TERM the program sees.
    Tmux(const std::string& cwd, const std::string& command,
         const std::string& term = "xterm-256color") {
        static int counter = 0;
        name_ = "zorva" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        dir_ = "/tmp/" + name_;
        shell("mkdir -p " + sh_quote(dir_));
        // The pane stays after the program ends, without tmux's "Pane is dead" line (which
        // would scroll the last screen up by one line).
        {
            std::ofstream conf(dir_ + "/tmux.conf");
            conf << "set -g remain-on-exit on\nset -g remain-on-exit-format \"\"\n";
        }
        // tmux sets TERM in the pane from its own default; the program sees `term`.
        const std::string wrapped =
            "TERM=" + sh_quote(term) + "; export TERM; stty -g > " +
            sh_quote(dir_ + "/stty_before") + "; (" + command + ")" + "; echo $? > " +
            sh_quote(dir_ + "/status.tmp") + "; stty -g > " + sh_quote(dir_ + "/stty_after") +
            "; mv " + sh_quote(dir_ + "/status.tmp") + " " + sh_quote(dir_ + "/status");
        shell(tmux() + " -f " + sh_quote(dir_ + "/tmux.conf") + " new-session -d -x 80 -y 25 -s " +
              name_ + " -c " + sh_quote(cwd) + " " + sh_quote("exec sh -c " + sh_quote(wrapped)) +
              " 2>&1");
    }
    ~Tmux() {
        shell(tmux() + " kill-server 2>/dev/null");
        shell("rm -rf " + sh_quote(dir_));
    }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Sends text as typed keys (no key names are looked up).
    void type(const std::string& text) {
        shell(tmux() + " send-keys -t " + name_ + " -l " + sh_quote(text));
    }
    // Sends tmux key names ("Enter", "Tab", "Down", "BSpace", "Escape", "F1", "M-a" ...).
    void keys(const std::string& names) { shell(tmux() + " send-keys -t " + name_ + " " + names); }
    // Sends raw bytes to the program, as a terminal would send them (escape sequences).
    void bytes(std::string_view raw) {
        std::string hex;
        for (unsigned char c : raw) {
            static const char digits[] = "0123456789abcdef";
            hex += ' ';
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        shell(tmux() + " send-keys -t " + name_ + " -H" + hex);
    }
    // Makes the window `cols` x `rows` (the program gets SIGWINCH).
    void resize(int cols, int rows) {
        shell(tmux() + " resize-window -t " + name_ + " -x " + std::to_string(cols) + " -y " +
              std::to_string(rows));
    }
    // The pane's 25 lines of text (UTF-8), each without trailing blanks.
    std::string capture() const { return shell(tmux() + " capture-pane -p -t " + name_); }
    // The same with the SGR sequences of the cells' attributes.
    std::string capture_escapes() const {
        return shell(tmux() + " capture-pane -p -e -t " + name_);
    }
    // Cursor position "row col" (0-based).
    std::string cursor() const {
        return shell(tmux() + " display-message -p -t " + name_ + " '#{cursor_y} #{cursor_x}'");
    }
    // A tmux format expanded for the pane ("#{cursor_flag}" is 1 while the cursor is shown).
    std::string format(const std::string& fmt) const {
        return shell(tmux() + " display-message -p -t " + name_ + " " + sh_quote(fmt));
    }
    // Waits until the pane shows `text`; false after `timeout_ms`.
    bool wait_for(std::string_view text, int timeout_ms = 5000) const {
        for (int waited = 0; waited <= timeout_ms; waited += 20) {
            if (capture().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Waits for the program to end; its exit status, or -1 after `timeout_ms`.
    int wait_exit(int timeout_ms = 5000) const {
        for (int waited = 0; waited <= timeout_ms; waited += 20) {
            std::ifstream in(dir_ + "/status");
            int status;
            if (in >> status) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    // True when the terminal mode after the program equals the mode before it.
    bool terminal_restored() const {
        return read_file("stty_before") == read_file("stty_after") &&
               !read_file("stty_after").empty();
    }

  private:
    std::string tmux() const { return "tmux -L " + name_; }
    std::string read_file(const std::string& name) const {
        std::ifstream in(dir_ + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string name_;
    std::string dir_;
};

}  // namespace testsupport
