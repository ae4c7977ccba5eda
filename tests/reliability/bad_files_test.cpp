// Data files the program cannot use as it wants: read-only for the user running it (a child
// held to permission bits: as root it drops to uid/gid 65534) and a data file
// replaced by a directory. The program says so, goes on, and changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/support.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_run.h"
#include "update/files/record_file.h"

namespace {

using testsupport::ChildSetup;
using testsupport::in_child;

// One change through the program and what it must show when its file cannot be written.
struct Change {
    const char* name;
    const char* file;
    std::string keys;
    const char* read_only_message;  // shown when the file is read-only
    const char* directory_message;  // shown when the file is a directory
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Change> changes() {
    return {
        {"ParameterSave", "POSPAR.DAT", reliability::kParameterSave,
         "SAVE ERROR ON POSPAR-FILE - STATUS = 37", "SAVE ERROR ON POSPAR-FILE - STATUS = 37"},
        // A master file that is there but does not open (refused to the user, a folder or FIFO
        // in its place) is named with the reason before any lookup.
        {"VendorRewrite", "VEND.DAT", "V\r\t00000003\r\t\tNEW NAME\r",
         "VEND.DAT: no permission (status 37).", "VEND.DAT CANNOT BE OPENED"},
        {"InventoryRewrite", "INVEN.DAT", "I\r\t0001\t0002\t00000003\r\t\t\t\t\tNEW DESC\r",
         "INVEN.DAT: no permission (status 37).", "INVEN.DAT CANNOT BE OPENED"},
        // A staff or analysis file that does not open is searched in vain; a directory is no
        // file at all.
        {"StaffRewrite", "STAFF.DAT", "S\r\t003\r\tNEWFIRST\r", "Personal ID 003 not found.",
         "File is not present,"},
        {"AnalysisRewrite", "ANALS.DAT", "A\r123456789\r", "Requested Year not in File",
         "File is not present,"},
    };
}

// Runs the keys in-process in the current directory; every screen the program showed, and
// at the end "MESSAGE SHOWN" when one of them held `message`.
std::string run_keys(const std::string& keys, std::string_view message) {
    pc::TextDisplay display;
    testsupport::ScriptConsole console(display);
    console.keep_screens();
    console.type(keys);
    testsupport::run_update(console);
    return console.all_screens() + (console.showed(message) ? "MESSAGE SHOWN" : "");
}

// True when the report of run_keys says the message was shown.
bool shown(const std::string& report) {
    return report.ends_with("MESSAGE SHOWN");
}

class BadFile : public testing::TestWithParam<Change> {
  protected:
    void SetUp() override { reliability::write_store(dir.path().string()); }
    testsupport::TempDir dir{true};
};

TEST_P(BadFile, ReadOnlyFileIsReportedAndStaysAsItWas) {
    const Change& c = GetParam();
    // The directory is open to everyone and the file of the case is read-only (0444). As root,
    // every other file belongs to nobody, the user the case then runs as; as an ordinary user,
    // they are the user's own.
    ::chmod(dir.path().c_str(), 0777);
    for (const std::string& name : testsupport::directory_names(dir.path().string())) {
        if (name != c.file && testsupport::running_as_root()) {
            ASSERT_EQ(::chown((dir / name).c_str(), 65534, 65534), 0);
        }
    }
    ASSERT_EQ(::chmod((dir / c.file).c_str(), 0444), 0);
    const std::string before = dir.read(c.file);
    const auto names = testsupport::directory_names(dir.path().string());
    const auto result = in_child([&] { return run_keys(c.keys, c.read_only_message); },
                                 ChildSetup{.unprivileged = true});
    ASSERT_EQ(result.exit_code, 0) << "signal " << result.signal;
    EXPECT_TRUE(shown(result.report)) << result.report;
    EXPECT_EQ(dir.read(c.file), before);
    EXPECT_EQ(testsupport::directory_names(dir.path().string()), names);
    // The same keys as the owner of a writable file do change it: the case did reach the write.
    ASSERT_EQ(::chmod((dir / c.file).c_str(), 0644), 0);
    run_keys(c.keys, "");
    EXPECT_NE(dir.read(c.file), before);
}

TEST_P(BadFile, FileReplacedByADirectoryIsReportedAndTheDirectoryStays) {
    const Change& c = GetParam();
    std::filesystem::remove(dir / c.file);
    std::filesystem::create_directory(dir / c.file);
    testsupport::write_file((dir / c.file / "INSIDE").string(), "kept");
    const std::string report = run_keys(c.keys, c.directory_message);
    EXPECT_TRUE(shown(report)) << report;
    EXPECT_TRUE(std::filesystem::is_directory(dir / c.file));
    EXPECT_EQ(testsupport::directory_names((dir / c.file).string()),
              std::vector<std::string>{"INSIDE"});
    EXPECT_EQ(testsupport::read_file((dir / c.file / "INSIDE").string()), "kept");
}

// A FIFO in place of the data file: opening it would wait for a writer for ever. The program
// does not open it (in a child with a bound on time, so that a hang fails the test), says what
// it says for a directory, and the FIFO stays.
TEST_P(BadFile, FileReplacedByAFifoIsRefusedWithoutWaiting) {
    const Change& c = GetParam();
    std::filesystem::remove(dir / c.file);
    ASSERT_EQ(::mkfifo((dir / c.file).c_str(), 0666), 0);
    const auto result = in_child([&] { return run_keys(c.keys, c.directory_message); },
                                 ChildSetup{.time_limit_seconds = 20});
    ASSERT_EQ(result.signal, 0) << "the program hung on the FIFO";
    EXPECT_TRUE(shown(result.report)) << result.report;
    EXPECT_TRUE(std::filesystem::is_fifo(dir / c.file));
}

INSTANTIATE_TEST_SUITE_P(EveryChange, BadFile, testing::ValuesIn(changes()),
                         [](const auto& info) { return std::string(info.param.name); });

// Directories and FIFOs in place of the key file and the control file, without waiting on a
// FIFO (in a child with a bound on time): the key file is named as a file that does not open;
// the control file is read at start-up, before the first screen, and without it no key is in
// use, so the lookup finds nothing and says so. The program goes on to the menu.
TEST(BadKeyFile, KeyOrControlFileReplacedByADirectoryOrAFifo) {
    const std::pair<const char*, const char*> cases[] = {
        {"VENKEY.DAT", "VENKEY.DAT CANNOT BE OPENED"},
        {"VCTRL.DAT", "3  Vendor Code not on file."}};
    for (const bool fifo : {false, true}) {
        for (const auto& [name, message] : cases) {
            testsupport::TempDir dir(true);
            reliability::write_store(dir.path().string());
            std::filesystem::remove(dir / name);
            if (fifo) {
                ASSERT_EQ(::mkfifo((dir / name).c_str(), 0666), 0);
            } else {
                std::filesystem::create_directory(dir / name);
            }
            const auto result = in_child([&] { return run_keys("V\r\t00000003\r", message); },
                                         ChildSetup{.time_limit_seconds = 20});
            ASSERT_EQ(result.signal, 0) << name << ": the program hung";
            EXPECT_TRUE(shown(result.report)) << name << "\n" << result.report;
            EXPECT_TRUE(fifo ? std::filesystem::is_fifo(dir / name)
                             : std::filesystem::is_directory(dir / name));
        }
    }
}

// The record file handler itself, as the unprivileged user: a read-only file cannot be opened
// for writing or replaced (37), and reading it still works.
TEST(BadFileHandler, ReadOnlyFileRefusesEveryWritingOpen) {
    testsupport::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string path = (dir / "F.DAT").string();
    const std::string bytes = testsupport::lines({"0123456789", "abcdefghij"});
    testsupport::write_file(path, bytes);
    ::chmod(path.c_str(), 0444);
    const auto result = in_child(
        [&] {
            std::string report;
            for (const auto mode : {files::OpenMode::InputOutput, files::OpenMode::Output}) {
                files::RecordFile file(path, files::Organization::LineSequential, 10);
                report += file.open(mode).str() + " ";
            }
            report +=
                files::replace_file(path, files::Organization::LineSequential, 10, {"XXXXXXXXXX"})
                    .str() +
                " ";
            files::RecordFile file(path, files::Organization::LineSequential, 10);
            std::vector<char> record(10);
            report += file.open(files::OpenMode::Input).str();
            report += file.read_next(record).str();
            report += std::string(record.begin(), record.end());
            return report;
        },
        ChildSetup{.unprivileged = true});
    ASSERT_EQ(result.exit_code, 0) << "signal " << result.signal;
    EXPECT_EQ(result.report,
              "37 37 37 0000"
              "0123456789");
    EXPECT_EQ(testsupport::read_file(path), bytes);
    EXPECT_EQ(testsupport::directory_names(dir.path().string()), std::vector<std::string>{"F.DAT"});
}

}  // namespace
