// Helpers of the record file tests: records as strings, and running a check in a forked child
// (as the unprivileged user, or under a file size limit).
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "update/files/file_status.h"

namespace filetest {

// The bytes of a string as a record to write.
inline std::span<const char> bytes(const std::string& s) {
    return std::span<const char>(s.data(), s.size());
}

// A status as its two characters, for readable comparisons.
inline std::string code(files::FileStatus s) {
    return s.str();
}

// Runs `body` in a forked child and returns the text it returned (at most 4 KiB), or a note
// saying how the child ended when it did not return normally.
inline std::string in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        const std::string result = body();
        const ssize_t n = ::write(fds[1], result.data(), result.size());
        ::_exit(n == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string result;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) result.append(buf, n);
    ::close(fds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    if (!WIFEXITED(wstatus)) return "child killed by signal " + std::to_string(WTERMSIG(wstatus));
    if (WEXITSTATUS(wstatus) != 0) return "child failed";
    return result;
}

// In a child: becomes the unprivileged user "nobody" (65534), so that permission bits apply.
inline bool become_nobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
           ::geteuid() == 65534;
}

// In a child: limits the size of files written to `bytes`, a write past it failing with EFBIG
// (SIGXFSZ ignored), as a full disk would make it fail.
inline bool limit_file_size(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace filetest
