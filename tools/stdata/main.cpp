// stdata: the store data tool's program entry.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "tools/stdata/stdata.h"

namespace {

// Makes sure descriptors 0, 1 and 2 are open (on /dev/null when they are closed) before any
// file is opened, so that no data file can become standard output or error.
bool standard_descriptors_open() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null != fd) return false;
    }
    return true;
}

}  // namespace

// Runs the command line with the standard streams.
int main(int argc, char** argv) {
    if (!standard_descriptors_open()) return stdata::kExitFailure;
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const stdata::Terminals terminals{::isatty(0) == 1, ::isatty(1) == 1, ::isatty(2) == 1};
    const int status = stdata::run(args, std::cin, std::cout, std::cerr, terminals);
    std::cout.flush();
    return status;
}
