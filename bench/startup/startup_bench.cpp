// Start-up benchmark: the time from starting stupdt.exe on an 80 x 25 pseudo-terminal, in the
// sample store, to the last byte of its first screen (the UPDATE MENU). Two builds of the same
// program are timed in turns: linked with the static C++ runtime (as the programs are) and with
// the shared libstdc++ and libgcc_s; beside them cat writing the same bytes (a C program that only
// writes). Prints the median and the 10th and 90th percentiles of each and the ratios.
//   startup_bench [RUNS]   (default 300 runs of each)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double micros = -1;  // start to the last byte of the first screen; -1 when it never came
    std::string output;  // what the program wrote by then
};

// Reads what is there on the pseudo-terminal `fd` within `timeout_ms`; false at its end.
bool read_some(int fd, std::string& out, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[8192];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<std::size_t>(n));
    return true;
}

// Starts `argv` in `dir` on a new 80 x 25 pseudo-terminal and reads its output until `bytes`
// bytes have come (or, with bytes 0, until it has been quiet for 300 ms). Then sends `keys`,
// reads to the end and reaps the child.
Run run_once(const std::vector<std::string>& argv, const std::string& dir, std::size_t bytes,
             const std::string& keys) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return {};
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) _exit(126);
        ::setenv("TERM", "xterm-256color", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        _exit(127);
    }
    Run run;
    if (bytes == 0) {
        while (read_some(master, run.output, 300)) {
        }
    } else {
        while (run.output.size() < bytes && read_some(master, run.output, 5000)) {
        }
        if (run.output.size() >= bytes)
            run.micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    if (!keys.empty() && ::write(master, keys.data(), keys.size()) < 0) ::kill(pid, SIGTERM);
    std::string rest;
    for (int quiet = 0; quiet < 50 && ::waitpid(pid, nullptr, WNOHANG) == 0;) {
        if (!read_some(master, rest, 100)) ++quiet;
    }
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(master);
    return run;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    if (runs < 1) {
        std::fprintf(stderr, "usage: startup_bench [RUNS]\n");
        return 2;
    }
    char pattern[] = "/tmp/zorva-startup-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    const std::string store = dir + "/store";
    const std::string make =
        std::string(STDATA_PATH) + " make-sample " + store + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "could not make the sample store\n");
        return 1;
    }
    const std::string quit = "E\r";

    // The first screen as the program sends it, once, to know its length and to give cat.
    const Run first = run_once({STATIC_PROGRAM}, store, 0, quit);
    if (first.output.find("UPDATE MENU") == std::string::npos) {
        std::fprintf(stderr, "no UPDATE MENU in the first screen\n");
        return 1;
    }
    const std::string screen_file = dir + "/first-screen";
    std::ofstream(screen_file, std::ios::binary) << first.output;

    struct Subject {
        const char* name;
        std::vector<std::string> argv;
        std::string keys;
        std::vector<double> micros;
    };
    std::vector<Subject> subjects{
        {"stupdt.exe, static libstdc++ and libgcc", {STATIC_PROGRAM}, quit, {}},
        {"stupdt.exe, shared libstdc++ and libgcc_s", {SHARED_PROGRAM}, quit, {}},
        {"cat of the same bytes", {"/bin/cat", screen_file}, "", {}},
    };
    // Warm-up, then the subjects in turns so that a change of machine load falls on all.
    for (Subject& s : subjects) {
        for (int i = 0; i < 5; ++i) run_once(s.argv, store, first.output.size(), s.keys);
    }
    for (int i = 0; i < runs; ++i) {
        for (Subject& s : subjects) {
            const Run r = run_once(s.argv, store, first.output.size(), s.keys);
            if (r.micros < 0) {
                std::fprintf(stderr, "%s: the first screen did not come\n", s.name);
                return 1;
            }
            s.micros.push_back(r.micros);
        }
    }
    std::filesystem::remove_all(dir);

    std::printf("start to the last byte of the first screen (%zu bytes), %d runs each\n",
                first.output.size(), runs);
    std::printf("%-44s %10s %10s %10s\n", "", "median us", "p10 us", "p90 us");
    for (const Subject& s : subjects) {
        std::printf("%-44s %10.0f %10.0f %10.0f\n", s.name, percentile(s.micros, 0.5),
                    percentile(s.micros, 0.1), percentile(s.micros, 0.9));
    }
    const double stat = percentile(subjects[0].micros, 0.5);
    const double shared = percentile(subjects[1].micros, 0.5);
    const double cat = percentile(subjects[2].micros, 0.5);
    std::printf("medians: shared / static runtime %.2fx\n", shared / stat);
    std::printf("against cat: static runtime %.2fx, shared %.2fx\n", stat / cat, shared / cat);
    return 0;
}
