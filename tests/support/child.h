// Running a piece of a test in a forked child: as a user held to permission bits (the test's
// own user, or "nobody" when the tests run as root, who writes through permission bits), under a
// file size limit (a full disk) or a bound on time (a hang ends the child, not the test run),
// and reading back what it reported.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace testsupport {

// How a child ran: its exit status (or the signal that ended it) and what it reported.
struct ChildResult {
    int exit_code = -1;  // -1 when it did not exit normally
    int signal = 0;      // the signal that ended it, 0 for none
    std::string report;
};

// What the child is set up with before the body runs.
struct ChildSetup {
    long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; -1 for none
    bool unprivileged = false;  // held to permission bits (see become_unprivileged)
    // Seconds the child may run before SIGALRM ends it (a call that blocks for ever, such as
    // the open of a FIFO, then fails the test instead of hanging it); 0 for no bound.
    unsigned time_limit_seconds = 0;
};

// True when the tests run as root.
inline bool running_as_root() {
    return ::geteuid() == 0;
}

// In a child: makes permission bits apply. As root, becomes the unprivileged user "nobody"
// (65534); any other user is held to them already and stays who it is.
inline bool become_unprivileged() {
    if (!running_as_root()) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
           ::geteuid() == 65534;
}

// A folder nobody may write into while this lives (not even its owner, an ordinary user who
// runs the tests); its mode is put back at the end, so that it can be removed.
class UnwritableFolder {
  public:
    explicit UnwritableFolder(std::filesystem::path path) : path_(std::move(path)) {
        struct stat st {};
        ::stat(path_.c_str(), &st);
        mode_ = st.st_mode & 07777;
        ::chmod(path_.c_str(), 0555);
    }
    ~UnwritableFolder() { ::chmod(path_.c_str(), mode_); }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  private:
    std::filesystem::path path_;
    mode_t mode_ = 0755;
};

// Runs `body` in a forked child; the text it returns is the report. The child leaves with
// _exit, so nothing of the test framework runs twice. Exit codes 90 and 91 mean the setup
// failed (privileges, file size limit), 92 that the report could not be sent.
inline ChildResult in_child(const std::function<std::string()>& body, ChildSetup setup = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        ::close(fds[0]);
        if (setup.time_limit_seconds > 0) {
            ::signal(SIGALRM, SIG_DFL);
            ::alarm(setup.time_limit_seconds);
        }
        if (setup.unprivileged && !become_unprivileged()) _exit(90);
        if (setup.file_size_limit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(setup.file_size_limit),
                               static_cast<rlim_t>(setup.file_size_limit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(91);
        }
        const std::string report = body();
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0) _exit(92);
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    ::close(fds[1]);
    ChildResult result;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        result.report.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// The report of a child that ran `body` with `setup`, or a note of how it ended otherwise.
inline std::string child_report(const std::function<std::string()>& body, ChildSetup setup = {}) {
    const ChildResult r = in_child(body, setup);
    if (r.signal != 0) return "child killed by signal " + std::to_string(r.signal);
    if (r.exit_code == 90) return "could not drop privileges";
    if (r.exit_code == 91) return "could not limit the file size";
    if (r.exit_code != 0) return "child failed: " + r.report;
    return r.report;
}

// The report of a child that ran `body` held to permission bits, or a note of what failed.
inline std::string as_unprivileged(const std::function<std::string()>& body) {
    return child_report(body, ChildSetup{.unprivileged = true});
}

}  // namespace testsupport
