// The Debian package that cpack makes from this build: its files (the same as an install's), its
// control fields, its dependencies, which must name the package of every shared library the
// programs load, its changelog and licence, and lintian's verdict on it.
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
              "zorva_" ZORVA_PACKAGE_VERSION "_" + trimmed("dpkg --print-architecture") + ".deb");
    // "-rwxr-xr-x root/root 141000 2026-12-22 07:00 ./usr/bin/stdata"; directories left out.
    std::vector<std::string> files;
    for (const std::string& line : lines_of(run("dpkg-deb -c " + sh_quote(deb_)).output)) {
        if (line.empty() || line[0] == 'd') continue;
        const std::size_t at = line.find(" ./");
        // A link is listed as "./usr/share/man/man1/stupdt.1.gz -> stupdt.exe.1.gz".
        if (at != std::string::npos)
            files.push_back(line.substr(at + 3, line.find(" -> ") - at - 3));
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, installtest::expected_files());
}

// The package's files and those of `cmake --install` are the same bytes (the programs stripped
// alike) and the same links.
TEST_F(Package, HoldsTheSameBytesAsTheInstall) {
    testsupport::TempDir unpacked;
    const auto extracted =
        run("dpkg-deb -x " + sh_quote(deb_) + " " + sh_quote(unpacked.path().string()));
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    const installtest::Installed installed;
    ASSERT_EQ(installed.result().status, 0) << installed.result().output;
    for (const std::string& file : installtest::expected_files()) {
        const std::filesystem::path packaged = unpacked.path() / file;
        const std::filesystem::path put = installed.root() / file;
        ASSERT_EQ(std::filesystem::is_symlink(packaged), std::filesystem::is_symlink(put)) << file;
        if (std::filesystem::is_symlink(packaged)) {
            EXPECT_EQ(std::filesystem::read_symlink(packaged), std::filesystem::read_symlink(put))
                << file;
        } else {
            EXPECT_TRUE(testsupport::read_file(packaged) == testsupport::read_file(put)) << file;
        }
    }
}

// The changelog is packaging/changelog, the list of releases, whose top entry names the
// package's version and the date the man pages carry.
TEST_F(Package, CarriesTheListOfReleasesAsItsChangelog) {
    const std::string releases = testsupport::read_file(ZORVA_SOURCE_DIR "/packaging/changelog");
    EXPECT_EQ(run("dpkg-deb --fsys-tarfile " + sh_quote(deb_) +
                  " | tar -xO ./usr/share/doc/zorva/changelog.Debian.gz | gzip -dc")
                  .output,
              releases);
    EXPECT_TRUE(releases.starts_with("zorva (" ZORVA_PACKAGE_VERSION ") ")) << releases;
    EXPECT_TRUE(std::string(ZORVA_PACKAGE_VERSION).starts_with(ZORVA_VERSION "-"));
    // The top entry's trailer, " -- NAME <MAIL>  Tue, 22 Dec 2026 12:00:00 +0000".
    const std::size_t trailer = releases.find("\n -- ");
    ASSERT_NE(trailer, std::string::npos) << releases;
    const std::string day = trimmed("date -u -d " ZORVA_RELEASE_DATE " '+%a, %d %b %Y'");
    EXPECT_NE(releases.substr(trailer, releases.find('\n', trailer + 1) - trailer).find(day),
              std::string::npos)
        << day;
    for (const char* page : {"stdata.1", "stmenu.1", "stupdt.1"}) {
        EXPECT_NE(testsupport::read_file(ZORVA_BINARY_DIR "/man/" + std::string(page))
                      .find("\"" ZORVA_RELEASE_DATE "\" \"zorva " ZORVA_VERSION "\""),
                  std::string::npos)
            << page;
    }
}

// The copyright file, in Debian's machine-readable form, gives the copyright line and the whole
// licence text of LICENSE: each line indented by one space, an empty line as " .".
TEST_F(Package, CarriesTheLicenceInTheMachineReadableCopyrightForm) {
    const std::string copyright = run("dpkg-deb --fsys-tarfile " + sh_quote(deb_) +
                                      " | tar -xO ./usr/share/doc/zorva/copyright")
                                      .output;
    EXPECT_TRUE(copyright.starts_with(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        << copyright;
    EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 The ZORVA developers\nLicense: Expat\n"),
              std::string::npos)
        << copyright;
    const std::string licence = testsupport::read_file(ZORVA_SOURCE_DIR "/LICENSE");
    EXPECT_TRUE(licence.starts_with("MIT License\n\nCopyright (c) 2026 The ZORVA developers\n"));
    std::string text;
    for (const std::string& line : lines_of(licence.substr(licence.find("Permission"))))
        text += line.empty() ? " .\n" : " " + line + "\n";
    EXPECT_NE(copyright.find("\nLicense: Expat\n" + text), std::string::npos) << copyright;
}

// lintian, Debian's package checker, finds no error and no warning (the overrides it honours
// are in packaging/lintian-overrides, each with its reason).
TEST_F(Package, LintianFindsNoErrorAndNoWarning) {
    if (!installtest::have("lintian")) GTEST_SKIP() << "lintian is not installed";
    const auto checked = run("lintian --info --fail-on error,warning " + sh_quote(deb_));
    EXPECT_EQ(checked.status, 0) << checked.output;
    for (const std::string& line : lines_of(checked.output)) {
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << checked.output;
    }
}

TEST_F(Package, NamesTheSuiteItsVersionAndADescription) {
    EXPECT_EQ(field("Package"), "zorva");
    EXPECT_EQ(field("Version"), ZORVA_PACKAGE_VERSION);
    EXPECT_EQ(field("Maintainer"), "The ZORVA developers <zorva@example.org>");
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
    for (const std::string& program : installtest::program_names()) {
        const Libraries libs = libraries_of(ZORVA_BINARY_DIR "/bin/" + program);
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
