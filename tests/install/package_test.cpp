// The Debian package that cpack makes from this build: its files, its control fields and its
// dependencies, which must name the package of every shared library the programs load.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/install/install_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using installtest::run;
using testsupport::sh_quote;

const char* const kPrograms[] = {"stdata", "stmenu", "stupdt.exe"};

// The lines of a text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The Debian packages of the shared libraries a program loads (from ldd and dpkg -S), and the
// libraries' names.
struct Libraries {
    std::set<std::string> names;     // libc.so.6 ...
    std::set<std::string> packages;  // libc6 ...
    std::string problems;
};

Libraries libraries_of(const std::string& program) {
    Libraries libs;
    const auto ldd = run("ldd " + sh_quote(program));
    for (const std::string& line : lines_of(ldd.output)) {
        // "\tlibc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x...)"
        const std::size_t arrow = line.find(" => /");
        if (arrow == std::string::npos) continue;
        const std::size_t start = line.find_first_not_of(" \t");
        libs.names.insert(line.substr(start, arrow - start));
        const std::string path = line.substr(arrow + 4, line.find(" (", arrow) - arrow - 4);
        auto owner = run("dpkg -S " + sh_quote(path));
        if (owner.status != 0) {
            owner = run("dpkg -S " + sh_quote(std::filesystem::canonical(path).string()));
        }
        if (owner.status != 0) {
            libs.problems += "no package owns " + path + "\n";
            continue;
        }
        // "libc6:amd64: /lib/x86_64-linux-gnu/libc.so.6"
        const std::string package = owner.output.substr(0, owner.output.find_first_of(":,"));
        libs.packages.insert(package);
    }
    return libs;
}

// The package, made once for the tests of this file into a temporary folder.
struct Made {
    testsupport::TempDir out;
    installtest::CommandRun cpack;
    std::string deb;  // its path; empty when cpack made none
};

const Made& made() {
    // Removed with its folder at the end of the program.
    static const std::unique_ptr<Made> kMade = [] {
        auto m = std::make_unique<Made>();
        const std::string out = m->out.path().string();
        m->cpack = run("cd " + sh_quote(out) + " && " + sh_quote(CPACK_COMMAND_PATH) +
                       " -G DEB --config " + sh_quote(ZORVA_BINARY_DIR "/CPackConfig.cmake") +
                       " -B " + sh_quote(out));
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            if (entry.path().extension() == ".deb") m->deb = entry.path().string();
        }
        return m;
    }();
    return *kMade;
}

// The text a command printed, without its last line end.
std::string trimmed(const std::string& command) {
    std::string value = run(command).output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

class Package : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "ldd"}) {
            if (!installtest::have(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        ASSERT_EQ(made().cpack.status, 0) << made().cpack.output;
        ASSERT_FALSE(made().deb.empty()) << made().cpack.output;
        deb_ = made().deb;
    }
    std::string field(const std::string& name) const {
        return trimmed("dpkg-deb -f " + sh_quote(deb_) + " " + name);
    }

    std::string deb_;
};

TEST_F(Package, HoldsWhatTheInstallPutsInPlace) {
    EXPECT_EQ(std::filesystem::path(deb_).filename().string(),
              "zorva_" ZORVA_VERSION "_" + trimmed("dpkg --print-architecture") + ".deb");
    // "-rwxr-xr-x root/root 141000 2026-12-22 07:00 ./usr/bin/stdata"; directories left out.
    std::vector<std::string> files;
    for (const std::string& line : lines_of(run("dpkg-deb -c " + sh_quote(deb_)).output)) {
        if (line.empty() || line[0] == 'd') continue;
        const std::size_t at = line.find(" ./");
        if (at != std::string::npos) files.push_back(line.substr(at + 3));
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, installtest::expected_files());
}

TEST_F(Package, NamesTheSuiteItsVersionAndADescription) {
    EXPECT_EQ(field("Package"), "zorva");
    EXPECT_EQ(field("Version"), ZORVA_VERSION);
    const std::string description = field("Description");
    EXPECT_TRUE(description.starts_with("point-of-sale suite for 80x25 text terminals\n"))
        << description;
    EXPECT_NE(description.find(" stupdt.exe"), std::string::npos) << description;
    EXPECT_EQ(description.find("point-of-sale suite for 80x25", 1), std::string::npos)
        << "the summary again in the long description:\n"
        << description;
}

// Every shared library the programs load comes from a package the package depends on; with
// the static C++ runtime that is the C library and the terminal database's libtinfo.
TEST_F(Package, DependsOnThePackagesOfTheLibrariesTheProgramsLoad) {
    const std::string depends = field("Depends");
    std::set<std::string> depended;
    std::istringstream in(depends);
    for (std::string item; std::getline(in, item, ',');) {
        item.erase(0, item.find_first_not_of(' '));
        depended.insert(item.substr(0, item.find_first_of(" (")));
    }
    for (const char* program : kPrograms) {
        const Libraries libs = libraries_of(ZORVA_BINARY_DIR "/bin/" + std::string(program));
        EXPECT_EQ(libs.problems, "") << program;
        EXPECT_FALSE(libs.packages.empty()) << program;
        for (const std::string& package : libs.packages) {
            EXPECT_TRUE(depended.count(package))
                << program << " loads a library of " << package << "; Depends: " << depends;
        }
        if (ZORVA_STATIC_RUNTIME_USED) {
            for (const char* runtime : {"libstdc++.so.6", "libgcc_s.so.1"}) {
                EXPECT_FALSE(libs.names.count(runtime)) << program << " loads " << runtime;
            }
        }
    }
    if (ZORVA_STATIC_RUNTIME_USED) {
        EXPECT_EQ(depended, (std::set<std::string>{"libc6", "libtinfo6"})) << depends;
    }
}

}  // namespace
