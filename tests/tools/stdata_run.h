// The stdata program run as a child in a temporary folder: its exit status and what it wrote.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace toolstest {

inline const std::string kStdata = ZORVA_BINARY_DIR "/bin/stdata";

// What one run of the program gave.
struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

// Runs stdata with these arguments (shell words) in `dir`, standard input from `input`.
inline ProgramRun stdata_in(const testsupport::TempDir& dir, const std::string& args,
                            const std::string& input = "") {
    dir.write(".in", input);
    const std::string command =
        "cd '" + dir.path().string() + "' && '" + kStdata + "' " + args + " <.in >.out 2>.err";
    const int rc = std::system(command.c_str());
    ProgramRun r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, dir.read(".out"), dir.read(".err")};
    for (const char* f : {".in", ".out", ".err"}) std::filesystem::remove(dir / f);
    return r;
}

}  // namespace toolstest
