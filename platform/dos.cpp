// Date, file details and program start for the programs, on POSIX.
#include "platform/dos.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

extern char** environ;

namespace pc {

namespace {
std::string six_digits(int a, int b, int c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", a % 100, b % 100, c % 100);
    return buf;
}
}  // namespace

std::string system_date_yymmdd() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return six_digits(tm.tm_year, tm.tm_mon + 1, tm.tm_mday);
}

FileDetails file_details(const std::string& name) {
    FileDetails details;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return details;
    details.found = true;
    details.size = static_cast<std::uint64_t>(st.st_size);
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    details.date = six_digits(tm.tm_year, tm.tm_mon + 1, tm.tm_mday);
    details.time = six_digits(tm.tm_hour, tm.tm_min, tm.tm_sec);
    return details;
}

int start_program(const std::string& name, Console& console) {
    // The current directory only: a name with a slash in it is never looked for elsewhere.
    const std::string path = "./" + name;
    char* argv[] = {const_cast<char*>(name.c_str()), nullptr};

    // The child starts with the default actions of SIGINT and SIGQUIT, which the menu ignores
    // while it waits, as a shell does.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    console.release();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
    if (rc == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    console.reclaim();

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    posix_spawnattr_destroy(&attr);
    return rc;
}

}  // namespace pc
