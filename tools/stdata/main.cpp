// stdata: the store data tool's program entry.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "platform/standard_handles.h"
#include "tools/stdata/stdata.h"

// Runs the command line with the standard streams.
int main(int argc, char** argv) {
    pc::ensure_standard_handles("stdata");
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const stdata::Terminals terminals{::isatty(0) == 1, ::isatty(1) == 1, ::isatty(2) == 1};
    const int status = stdata::run(args, std::cin, std::cout, std::cerr, terminals);
    std::cout.flush();
    return status;
}
