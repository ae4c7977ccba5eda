// stdata: the store data tool's program entry.
#include <fcntl.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <iostream>
#include <string_view>
#include <vector>

#include "platform/standard_handles.h"
#include "tools/stdata/stdata.h"

// Runs the command line with the standard streams.
int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // One heap for every thread: a thread's heap of its own keeps what the thread frees, so the
    // buffers of the short-lived threads that parse, check and export would stay in memory after
    // them. The threads allocate a few buffers each, so sharing costs no time.
    mallopt(M_ARENA_MAX, 1);
#endif
    pc::ensure_standard_handles("stdata");
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const stdata::Terminals terminals{::isatty(0) == 1, ::isatty(1) == 1, ::isatty(2) == 1};
    const int status = stdata::run(args, std::cin, std::cout, std::cerr, terminals);
    std::cout.flush();
    return status;
}
