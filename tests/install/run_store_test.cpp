// ./run-store as a new administrator meets it, in a copy of the source tree: it builds its
// folder build-store/ and starts the menu in the sample store, and `cmake --install` of that
// folder then installs the suite: the same files as the package, the programs stripped. On a
// machine without the terminal database's header, configuring names the package to install.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/install/install_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

// Copies the source tree at `from` to `to`, without its build folders, its store and git's
// files: what a fresh checkout holds.
void copy_source_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("build") || name == "store" || name == ".git") continue;
        std::filesystem::copy(entry.path(), to / name,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::copy_symlinks);
    }
}

TEST(RunStore, StartsTheMenuAndItsBuildFolderInstallsTheSuite) {
    testsupport::TempDir work;
    const std::filesystem::path source = work / "zorva";
    copy_source_tree(ZORVA_SOURCE_DIR, source);
    // run-store takes its number of build jobs from nproc, which counts OMP_NUM_THREADS: two
    // jobs here, beside the other tests.
    testsupport::Tmux term(source.string(), "OMP_NUM_THREADS=2 ./run-store");
    ASSERT_TRUE(term.wait_for("ZORVA MAIN MENU", 240000)) << term.capture();
    ASSERT_TRUE(term.wait_for("(E)xit")) << term.capture();
    term.type("e");
    ASSERT_EQ(term.wait_exit(), 0) << term.capture();
    EXPECT_TRUE(std::filesystem::is_regular_file(source / "store/VEND.DAT"));

    const installtest::Installed installed((source / "build-store").string());
    ASSERT_EQ(installed.result().status, 0) << installed.result().output;
    EXPECT_EQ(installtest::files_below(installed.root()), installtest::expected_files());
    EXPECT_EQ(installtest::unstripped_programs(installed.bin()), "");
}

// On a machine without term.h (libncurses-dev not installed) configuring stops and names the
// package to install. The header is hidden here by searching for headers only below a folder
// that does not exist.
TEST(RunStore, ConfiguringWithoutTermHNamesThePackageToInstall) {
    testsupport::TempDir build;
    const auto configured =
        installtest::run(testsupport::sh_quote(CMAKE_COMMAND_PATH) + " -S " +
                         testsupport::sh_quote(ZORVA_SOURCE_DIR) + " -B " +
                         testsupport::sh_quote(build.path().string()) +
                         " -DZORVA_TESTS=OFF -DZORVA_BENCH=OFF -DCMAKE_FIND_ROOT_PATH=" +
                         testsupport::sh_quote((build / "nothing").string()) +
                         " -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY");
    EXPECT_NE(configured.status, 0) << configured.output;
    EXPECT_NE(configured.output.find("term.h (Debian: apt-get install libncurses-dev)"),
              std::string::npos)
        << configured.output;
}

}  // namespace
