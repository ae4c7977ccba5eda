// The stdata program itself: exit statuses of usage errors, --help, make-sample's refusal to
// touch a store, and export piped into import.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tests/tools/stdata_run.h"
#include "tools/stdata/stdata.h"

namespace {

using toolstest::kStdata;
using toolstest::ProgramRun;
using toolstest::stdata_in;

// A usage error and the first line it gives.
struct UsageCase {
    // Arguments as they would be typed, with paths relative to the test's temporary folder.
    const char* args;
    // The first line on standard error without its line end. The usage text follows it.
    const char* message;
};

class UsageError : public testing::TestWithParam<UsageCase> {};

// Makes a real folder and a plain file first, so that "check plain" fails for being no folder and
// not for being missing.
TEST_P(UsageError, ExitsWithStatus2AndTheUsage) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "store");
    dir.write("plain", "x");
    const ProgramRun r = stdata_in(dir, GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Cuts out the first line with its line end. With no line end in the output, npos + 1 wraps to
    // 0, the cut is empty and the comparison fails as it should.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), std::string(GetParam().message) + "\n");
    EXPECT_NE(r.err.find("usage: stdata export FILE [--csv] [--bytes]\n"), std::string::npos);
}

// The pair VEND.DAT and store/../VEND.DAT shows that files are compared by where they lead and not
// by spelling. The pair with store/VENKEY.DAT shows that one import can't span two folders.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageError,
    testing::Values(
        UsageCase{"", "stdata: a command is needed"},
        UsageCase{"show VEND.DAT", "stdata: unknown command \"show\""},
        UsageCase{"export", "stdata: export: which file?"},
        UsageCase{"export VEND.DAT --tsv", "stdata: export: unexpected argument \"--tsv\""},
        UsageCase{"export VEND.DAT STAFF.DAT", "stdata: export: unexpected argument \"STAFF.DAT\""},
        UsageCase{"import", "stdata: import: which files?"},
        UsageCase{"import VEND.DAT VENKEY.DAT",
                  "stdata: import: only one file can be read from standard input"},
        UsageCase{"import VEND.DAT=a.csv store/../VEND.DAT=b.csv",
                  "stdata: import: VEND.DAT is given twice"},
        UsageCase{"import VEND.DAT=a.csv store/VENKEY.DAT=b.csv",
                  "stdata: import: the files of one import are in one store folder"},
        UsageCase{"import VEND.DAT --quick", "stdata: import: unexpected argument \"--quick\""},
        UsageCase{"check store store", "stdata: check: at most one directory"},
        UsageCase{"check missing", "stdata: check: missing: no such folder"},
        UsageCase{"check plain", "stdata: check: plain: not a folder"},
        UsageCase{"make-sample", "stdata: make-sample: one directory is needed"}));

TEST(CommandLine, AFileThatIsNotAStoreFileIsAUsageError) {
    testsupport::TempDir dir;
    // One name differs from a store file just by its lower case letters, so the names are case
    // sensitive. The other is no store file at all.
    for (const char* args : {"export vend.dat", "import NOTES.TXT"}) {
        const ProgramRun r = stdata_in(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("is not one of the nine store files"), std::string::npos) << r.err;
    }
}

TEST(CommandLine, HelpDescribesEveryCommand) {
    testsupport::TempDir dir;
    const ProgramRun r = stdata_in(dir, "--help");
    EXPECT_EQ(r.status, 0);
    // Compared with the program's own text, which would also pass if a command were missing from
    // that text. The words below are looked for one by one for that reason.
    EXPECT_EQ(r.out, stdata::help_text());
    for (const char* word : {"export", "import", "check", "make-sample", "Exit status"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

TEST(CommandLine, MakeSampleMakesAStoreOnceAndThenRefusesToTouchIt) {
    testsupport::TempDir dir;
    ProgramRun r = stdata_in(dir, "make-sample store");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "stdata: sample store made in store (12 vendors, 32 items, 5 staff)\n");
    EXPECT_EQ(stdata_in(dir, "check store").status, 0);

    // A store the user has changed is never overwritten.
    dir.write("store/STAFF.DAT", "CHANGED");
    // With one file gone the store is incomplete, and make-sample must still refuse. The message
    // lists the eight files left, and the missing one must not be made again.
    std::filesystem::remove(dir / "store/VEND.DAT");
    r = stdata_in(dir, "make-sample store");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "stdata: store already holds store files (VENKEY.DAT, VCTRL.DAT, INVEN.DAT, "
              "INVKEY.DAT, ICTRL.DAT, STAFF.DAT, POSPAR.DAT, ANALS.DAT); nothing written\n");
    EXPECT_EQ(dir.read("store/STAFF.DAT"), "CHANGED");
    EXPECT_FALSE(dir.exists("store/VEND.DAT"));
}

TEST(CommandLine, ExportPipedIntoImportRebuildsTheFile) {
    testsupport::TempDir dir;
    ASSERT_EQ(stdata_in(dir, "make-sample store").status, 0);
    const std::string original = dir.read("store/INVEN.DAT");
    const ProgramRun exported = stdata_in(dir, "export store/INVEN.DAT --csv");
    ASSERT_EQ(exported.status, 0);
    // The import now has to build the file from the CSV alone, so equal bytes afterwards prove
    // that the export lost nothing.
    std::filesystem::remove(dir / "store/INVEN.DAT");
    const ProgramRun imported = stdata_in(dir, "import store/INVEN.DAT", exported.out);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "store/INVEN.DAT: 32 records written\n");
    EXPECT_EQ(dir.read("store/INVEN.DAT"), original);

    // A bad line: status 1 and the file stays as it is.
    const ProgramRun bad = stdata_in(dir, "import store/INVEN.DAT", exported.out + "99,X\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(dir.read("store/INVEN.DAT"), original);
}

TEST(CommandLine, CheckFindingsGiveStatus1) {
    testsupport::TempDir dir;
    ASSERT_EQ(stdata_in(dir, "make-sample store").status, 0);
    // First record 9 and end 1, followed by the line end of the control file. Each number is
    // valid, but the end lies below the first, so the item keys can't be compared.
    dir.write("store/ICTRL.DAT", "000009000001\r\n");
    const ProgramRun r = stdata_in(dir, "check store");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "ICTRL.DAT: record 1: ICTL-END-REC: 000001 is below ICTL-FIRST-REC 000009\n"
              "INVEN.DAT: note: not compared with its key records: the key range is not known\n"
              "stdata check: store: 1 error, 1 note\n");
}

// Each failure names the file, what was being done and the cause in words, the status after it.
TEST(CommandLine, FailuresNameTheFileWhatWasBeingDoneAndTheCause) {
    testsupport::TempDir dir;
    ASSERT_EQ(stdata_in(dir, "make-sample store").status, 0);
    std::filesystem::create_directory(dir / "folder.csv");
    std::filesystem::create_directory(dir / "loop");
    // The target is taken relative to the link's own folder, so the link leads to itself and
    // opening it fails with too many links.
    std::filesystem::create_symlink("VEND.DAT", dir / "loop/VEND.DAT");  // a link to itself
    const struct {
        const char* args;
        int status;
        const char* message;
    } cases[] = {
        {"export VEND.DAT", 1, "VEND.DAT: cannot open: no such file (status 35)\n"},
        {"export /nowhere/VEND.DAT", 1, "/nowhere: no such folder\n"},
        {"import /nowhere/VEND.DAT", 1, "/nowhere: no such folder; nothing written\n"},
        {"import store/VEND.DAT=missing.csv", 1,
         "missing.csv: cannot open: no such file; nothing written\n"},
        {"import store/VEND.DAT=folder.csv", 1,
         "folder.csv: cannot open: is a folder; nothing written\n"},
        {"import store/VEND.DAT=store", 1, "store: cannot open: is a folder; nothing written\n"},
        {"export loop/VEND.DAT", 1,
         "loop/VEND.DAT: cannot open: too many symbolic links (status 30)\n"},
        {"import loop/VEND.DAT=missing.csv", 1,
         "loop/VEND.DAT: cannot write: too many symbolic links (status 30); nothing written\n"},
    };
    // Compares the whole of standard error, so each of these failures must give its one line and
    // no usage text.
    for (const auto& c : cases) {
        const ProgramRun r = stdata_in(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
    // Kept out of the table because a folder that can't be checked is a usage error: status 2,
    // with the usage behind the first line.
    const ProgramRun r = stdata_in(dir, "check /nowhere");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "stdata: check: /nowhere: no such folder");
}

// Calls run directly, since the terminal flags can then be set by hand and the test needs no real
// terminal.
TEST(CommandLine, RawBytesAreRefusedForATerminal) {
    testsupport::TempDir dir;
    std::istringstream in;
    std::ostringstream out, err;
    const std::vector<std::string_view> export_args = {"export", "VEND.DAT", "--bytes"};
    EXPECT_EQ(stdata::run(export_args, in, out, err, {.out = true}), 2);
    EXPECT_EQ(err.str().substr(0, err.str().find('\n')),
              "stdata: export: --bytes writes raw bytes, which a terminal would take as control "
              "characters; send them to a file or a pipe");
    // A new stream, because the first still holds the message of the export and the first line is
    // what gets compared.
    std::ostringstream err2;
    const std::vector<std::string_view> import_args = {"import", "--bytes", "VEND.DAT"};
    EXPECT_EQ(stdata::run(import_args, in, out, err2, {.in = true}), 2);
    EXPECT_EQ(err2.str().substr(0, err2.str().find('\n')),
              "stdata: import: --bytes reads raw code page 437 bytes, which a terminal does not "
              "type; give a file or a pipe");
    // Both runs share this stream, so one look at the end covers the two.
    EXPECT_EQ(out.str(), "");
}

TEST(CommandLine, AnExportThatCannotBeWrittenFails) {
    testsupport::TempDir dir;
    ASSERT_EQ(stdata_in(dir, "make-sample store").status, 0);
    // The quotes keep paths with blanks whole in the shell. Writing to /dev/full fails as on a
    // full disk, and standard error goes to a file so that its text can be read back.
    const std::string command = "'" + kStdata + "' export '" + (dir / "store/VEND.DAT").string() +
                                "' >/dev/full 2>'" + (dir / "err").string() + "'";
    const int rc = std::system(command.c_str());
    // system returns a wait status and not the exit status. A program ended by a signal gives -1
    // here and fails the test.
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
    EXPECT_EQ(dir.read("err"), "standard output: cannot write: no room left on the disk\n");
}

TEST(CommandLine, ImportFromFilesAndFromStandardInputInOneRun) {
    testsupport::TempDir dir;
    ASSERT_EQ(stdata_in(dir, "make-sample store").status, 0);
    const std::string vendors = stdata_in(dir, "export store/VEND.DAT --csv").out;
    const std::string keys = stdata_in(dir, "export store/VENKEY.DAT --csv").out;
    // The three bytes are the UTF-8 byte order mark. The import has to skip them, or they would
    // become part of the first column's name.
    dir.write("keys.csv", "\xEF\xBB\xBF" + keys);  // as a spreadsheet saves it
    // VENKEY.DAT names its CSV file, while VEND.DAT names none and so reads standard input. The
    // messages come in the order of the arguments.
    const ProgramRun r =
        stdata_in(dir, "import store/VENKEY.DAT=keys.csv store/VEND.DAT --wait", vendors);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "store/VENKEY.DAT: 12 records written\nstore/VEND.DAT: 12 records written\n");
    // Shows that the two files written in one run still fit each other and the rest of the store.
    EXPECT_EQ(stdata_in(dir, "check store").status, 0);
}

}  // namespace
