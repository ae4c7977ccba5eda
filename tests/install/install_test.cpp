// The suite installed into a temporary DESTDIR: the files it puts in place, the installed
// stdata, and a store folder linked to the installed programs by the documented command, where
// the installed stmenu starts the installed stupdt.exe in a real terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/install/install_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using installtest::run;
using testsupport::sh_quote;

// The command that the README and stmenu(1) give for linking a store folder to the installed
// programs, run in the store folder.
const std::string kLinkCommand = R"cmd(ln -sf "$(dirname "$(command -v stmenu)")"/st*.exe .)cmd";

TEST(Install, PutsTheProgramsTheManPagesAndTheDocuments) {
    const installtest::Installed installed;
    ASSERT_EQ(installed.result().status, 0) << installed.result().output;
    EXPECT_EQ(installtest::files_below(installed.root()), installtest::expected_files());
    for (const std::string& program : installtest::program_names()) {
        const auto perms = std::filesystem::status(installed.bin() + "/" + program).permissions();
        EXPECT_NE(perms & std::filesystem::perms::others_exec, std::filesystem::perms::none)
            << program;
    }
}

// The installed programs are stripped as the package's are, whatever the build type: no symbol
// table, no debug information, no compiler notes.
TEST(Install, TheInstalledProgramsAreStripped) {
    const installtest::Installed installed;
    ASSERT_EQ(installed.result().status, 0) << installed.result().output;
    EXPECT_EQ(installtest::unstripped_programs(installed.bin()), "");
}

// `man stupdt.exe`, the program's name, and `man stupdt`, the short name the other pages use,
// show the same page.
TEST(Install, TheUpdateProgramsPageIsFoundByItsNameAndItsShortName) {
    if (!installtest::have("man")) GTEST_SKIP() << "man is not installed";
    const installtest::Installed installed;
    ASSERT_EQ(installed.result().status, 0) << installed.result().output;
    const std::string man =
        "MANWIDTH=80 man -M " + sh_quote((installed.root() / "usr/share/man").string()) + " ";
    const auto by_name = run(man + "stupdt.exe");
    ASSERT_EQ(by_name.status, 0) << by_name.output;
    EXPECT_TRUE(by_name.output.starts_with("STUPDT(1)")) << by_name.output.substr(0, 200);
    const auto by_short_name = run(man + "stupdt");
    ASSERT_EQ(by_short_name.status, 0) << by_short_name.output;
    EXPECT_EQ(by_short_name.output, by_name.output);
    EXPECT_EQ(std::filesystem::read_symlink(installed.root() / "usr/share/man/man1/stupdt.1.gz"),
              "stupdt.exe.1.gz");
}

TEST(Install, TheInstalledStdataRuns) {
    const installtest::Installed installed;
    ASSERT_EQ(installed.result().status, 0) << installed.result().output;
    const std::string stdata = sh_quote(installed.bin() + "/stdata");
    const auto help = run(stdata + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.starts_with("stdata - export, import and check")) << help.output;
    const auto version = run(stdata + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "stdata (zorva) " ZORVA_VERSION "\n");
}

// The documented way to a working store: a sample store, the link command run in it with the
// installed programs first on the PATH, and the installed menu started there.
TEST(Install, AStoreFolderLinkedToTheInstalledProgramsRunsTheMenuAndTheUpdateProgram) {
    const installtest::Installed installed;
    ASSERT_EQ(installed.result().status, 0) << installed.result().output;
    testsupport::TempDir work;
    const std::string store = (work / "store").string();
    const auto made =
        run(sh_quote(installed.bin() + "/stdata") + " make-sample " + sh_quote(store));
    ASSERT_EQ(made.status, 0) << made.output;
    const auto linked = run("cd " + sh_quote(store) + " && PATH=" + sh_quote(installed.bin()) +
                            ":\"$PATH\" && " + kLinkCommand);
    ASSERT_EQ(linked.status, 0) << linked.output;
    ASSERT_TRUE(std::filesystem::is_symlink(store + "/stupdt.exe"));
    EXPECT_EQ(std::filesystem::read_symlink(store + "/stupdt.exe").string(),
              installed.bin() + "/stupdt.exe");

    testsupport::Tmux term(store, sh_quote(installed.bin() + "/stmenu"));
    ASSERT_TRUE(term.wait_for("ZORVA MAIN MENU")) << term.capture();
    ASSERT_TRUE(term.wait_for("(E)xit")) << term.capture();
    term.type("u");
    ASSERT_TRUE(term.wait_for("UPDATE MENU")) << term.capture();
    // A sample vendor looked up and left without a change.
    term.type("v");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("VENDOR Update Request")) << term.capture();
    term.type("n");
    term.keys("Tab");
    term.type("00001040");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("VENDOR RECORD UPDATE SCREEN")) << term.capture();
    EXPECT_NE(term.capture().find("NORTHFIELD TOOL CO"), std::string::npos) << term.capture();
    term.type("r");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("UPDATE MENU")) << term.capture();
    term.type("e");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("Press Any Key to Return to the Main Menu")) << term.capture();
    EXPECT_NE(term.capture().find("END OF UPDATE PROCEDURES"), std::string::npos);
    term.type("x");
    ASSERT_TRUE(term.wait_for("(E)xit")) << term.capture();
    term.type("e");
    EXPECT_EQ(term.wait_exit(), 0) << term.capture();
    EXPECT_TRUE(term.terminal_restored());
}

// The command in the README and in stmenu(1) is the one tested above.
TEST(Install, TheReadmeAndTheMenuPageGiveTheTestedLinkCommand) {
    const auto readme = run("cat " + sh_quote(ZORVA_SOURCE_DIR "/README.md"));
    EXPECT_NE(readme.output.find(kLinkCommand), std::string::npos);
    const auto page =
        run("groff -man -Tutf8 -P-cbou " + sh_quote(ZORVA_BINARY_DIR "/man/stmenu.1"));
    ASSERT_EQ(page.status, 0) << page.output;
    EXPECT_NE(page.output.find(kLinkCommand), std::string::npos) << page.output;
}

}  // namespace
