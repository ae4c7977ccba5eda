// What the install tests share: running a shell command with its exit status and output, the
// files below a folder, and the suite installed into a temporary DESTDIR.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace installtest {

// One run of a shell command: its exit status (-1 when it did not exit) and what it printed on
// standard output and standard error together.
struct CommandRun {
    int status = -1;
    std::string output;
};

inline CommandRun run(const std::string& command) {
    CommandRun r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;)
        r.output.append(buf.data(), n);
    const int rc = ::pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

// True when the shell finds `program`.
inline bool have(const std::string& program) {
    return run("command -v " + testsupport::sh_quote(program)).status == 0;
}

// The regular files and symbolic links below `root`, as sorted paths relative to it.
inline std::vector<std::string> files_below(const std::filesystem::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The files an install under the prefix /usr gives, relative to the root: the programs, the
// man pages, the README and every document of docs/.
inline std::vector<std::string> expected_files() {
    std::vector<std::string> files{
        "usr/bin/stdata",
        "usr/bin/stmenu",
        "usr/bin/stupdt.exe",
        "usr/share/doc/zorva/README.md",
        "usr/share/man/man1/stdata.1.gz",
        "usr/share/man/man1/stmenu.1.gz",
        "usr/share/man/man1/stupdt.1.gz",
    };
    for (const auto& entry : std::filesystem::directory_iterator(ZORVA_SOURCE_DIR "/docs")) {
        if (entry.path().extension() == ".md")
            files.push_back("usr/share/doc/zorva/docs/" + entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The suite installed with `cmake --install` under the prefix /usr into a temporary DESTDIR.
class Installed {
  public:
    Installed() {
        result_ = run("DESTDIR=" + testsupport::sh_quote(root_.path().string()) + " " +
                      testsupport::sh_quote(CMAKE_COMMAND_PATH) + " --install " +
                      testsupport::sh_quote(ZORVA_BINARY_DIR) + " --prefix /usr");
    }
    const CommandRun& result() const { return result_; }
    const std::filesystem::path& root() const { return root_.path(); }
    std::string bin() const { return (root_.path() / "usr/bin").string(); }

  private:
    testsupport::TempDir root_;
    CommandRun result_;
};

}  // namespace installtest
