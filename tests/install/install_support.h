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
// man pages (stupdt.1.gz a link to stupdt.exe.1.gz), the README, every document of docs/, the
// copyright file, the changelog and the lintian overrides.
inline std::vector<std::string> expected_files() {
    std::vector<std::string> files{
        "usr/bin/stdata",
        "usr/bin/stmenu",
        "usr/bin/stupdt.exe",
        "usr/share/doc/zorva/README.md",
        "usr/share/doc/zorva/changelog.Debian.gz",
        "usr/share/doc/zorva/copyright",
        "usr/share/lintian/overrides/zorva",
        "usr/share/man/man1/stdata.1.gz",
        "usr/share/man/man1/stmenu.1.gz",
        "usr/share/man/man1/stupdt.1.gz",
        "usr/share/man/man1/stupdt.exe.1.gz",
    };
    for (const auto& entry : std::filesystem::directory_iterator(ZORVA_SOURCE_DIR "/docs")) {
        if (entry.path().extension() == ".md")
            files.push_back("usr/share/doc/zorva/docs/" + entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The programs an install puts in usr/bin.
inline const std::vector<std::string>& program_names() {
    static const std::vector<std::string> kNames{"stdata", "stmenu", "stupdt.exe"};
    return kNames;
}

// The programs in folder `bin` that are not stripped, each with the sections a stripped
// program has none of (symbols, debug information, compiler notes): "stdata: .symtab .comment\n";
// empty when all are stripped.
inline std::string unstripped_programs(const std::string& bin) {
    std::string found;
    for (const std::string& program : program_names()) {
        const CommandRun sections =
            run("readelf -S -W " + testsupport::sh_quote(bin + "/" + program));
        if (sections.status != 0) {
            found += program + ": cannot read: " + sections.output;
            continue;
        }
        std::string names;
        for (const char* name : {".symtab", ".strtab", ".debug_info", ".debug_line", ".comment"}) {
            if (sections.output.find(" " + std::string(name) + " ") != std::string::npos)
                names += " " + std::string(name);
        }
        if (!names.empty()) found += program + ":" + names + "\n";
    }
    return found;
}

// The suite installed with `cmake --install` of build folder `build` (by default this one)
// under the prefix /usr into a temporary DESTDIR.
class Installed {
  public:
    explicit Installed(const std::string& build = ZORVA_BINARY_DIR) {
        result_ = run("DESTDIR=" + testsupport::sh_quote(root_.path().string()) + " " +
                      testsupport::sh_quote(CMAKE_COMMAND_PATH) + " --install " +
                      testsupport::sh_quote(build) + " --prefix /usr");
    }
    const CommandRun& result() const { return result_; }
    const std::filesystem::path& root() const { return root_.path(); }
    std::string bin() const { return (root_.path() / "usr/bin").string(); }

  private:
    testsupport::TempDir root_;
    CommandRun result_;
};

}  // namespace installtest
