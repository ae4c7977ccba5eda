// The standard handles every program starts with, as DOS gives them: descriptors 0, 1 and 2
// open before the program opens anything of its own. Each program (the menu, the update
// program, the data tool) calls it first in main.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace pc {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null. Started with one of them
// closed (`prog >&- 2>&-`), a program would otherwise get it for the first file it opens, and a
// message written to standard output or error later would land in that file. Call it first in
// main. If /dev/null cannot be opened the program ends at once with exit status 1 (and a
// message, if standard error is open), since nothing can be opened safely then.
inline void ensure_standard_handles(const char* program) {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Those below `fd` are open by now, so this is normally `fd` itself.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened == fd) continue;
        if (opened >= 0 && ::dup2(opened, fd) == fd) {
            ::close(opened);
            continue;
        }
        const std::string message =
            std::string(program) +
            ": cannot open /dev/null for a closed standard descriptor: " + std::strerror(errno) +
            "\n";
        if (fd != 2 && ::fcntl(2, F_GETFD) != -1) {
            [[maybe_unused]] const ssize_t n = ::write(2, message.data(), message.size());
        }
        ::_exit(1);
    }
}

}  // namespace pc
