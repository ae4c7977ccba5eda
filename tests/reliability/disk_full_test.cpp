// A full disk during every kind of write: each write of the record file handler, and each
// save and rewrite of the update program, run in a child whose file size limit stops the
// write part way (SIGXFSZ ignored, so the write fails with EFBIG as on a full disk), and the
// real thing on a small filesystem of its own. The status is 34, the file is exactly as it
// was, no temporary file is left and the program goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/reliability/support.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_run.h"
#include "update/files/record_file.h"

namespace {

using files::OpenMode;
using files::Organization;
using testsupport::ChildSetup;
using testsupport::in_child;
using testsupport::read_file;

constexpr std::size_t L = 10;
const std::string kA(L, 'a'), kB(L, 'b'), kC(L, 'c'), kNew = "NEW-RECORD";

// One write of the handler on a file of known bytes, stopped by the size limit.
struct WriteCase {
    const char* name;
    Organization organization;
    std::string before;  // the file's bytes at the start
    long limit;          // the file size limit in bytes
    // The operation; returns its status.
    std::function<files::FileStatus(files::RecordFile&, const std::string& path)> op;
    std::string after;  // the file's bytes afterwards (what the operations before it wrote)
};

std::vector<WriteCase> write_cases() {
    using files::RecordFile;
    const std::string rel = testsupport::relative_file(L, {kA, kB, kC});
    const std::string line = kA + "\r\n" + kB + "\r\n" + kC + "\r\n";
    const std::string seq = kA + kB + kC;
    // Reads up to record n, then does `then`.
    const auto after_reads = [](int n, std::function<files::FileStatus(RecordFile&)> then) {
        return [n, then](RecordFile& f, const std::string&) {
            f.open(OpenMode::InputOutput);
            std::vector<char> r(L);
            for (int i = 0; i < n; ++i) f.read_next(r);
            return then(f);
        };
    };
    const std::vector<char> rec(kNew.begin(), kNew.end());
    return {
        {"RelativeWriteExtendingTheFile", Organization::Relative, rel, 3 * 12 + 12 + 5,
         [rec](RecordFile& f, const std::string&) {
             f.open(OpenMode::InputOutput);
             return f.write(5, rec);  // slot 5 ends at 60: cut at 53
         },
         rel},
        {"RelativeRewriteInPlace", Organization::Relative, rel, 24 + 5,
         [rec](RecordFile& f, const std::string&) {
             f.open(OpenMode::InputOutput);
             return f.rewrite(3, rec);
         },
         rel},
        {"RelativeRewriteOfTheRecordJustRead", Organization::Relative, rel, 12 + 3,
         after_reads(2, [rec](RecordFile& f) { return f.rewrite(rec); }), rel},
        {"RecordSequentialWriteAtTheEnd", Organization::RecordSequential, "", 2 * 10 + 4,
         [](RecordFile& f, const std::string&) {
             f.open(OpenMode::Output);
             f.write(std::vector<char>(kA.begin(), kA.end()));
             f.write(std::vector<char>(kB.begin(), kB.end()));
             return f.write(std::vector<char>(kC.begin(), kC.end()));
         },
         kA + kB},
        {"LineSequentialWriteAtTheEnd", Organization::LineSequential, "", 2 * 12 + 11,
         [](RecordFile& f, const std::string&) {
             f.open(OpenMode::Output);
             f.write(std::vector<char>(kA.begin(), kA.end()));
             f.write(std::vector<char>(kB.begin(), kB.end()));
             return f.write(std::vector<char>(kC.begin(), kC.end()));
         },
         kA + "\r\n" + kB + "\r\n"},
        {"RecordSequentialRewriteInPlace", Organization::RecordSequential, seq, 10 + 4,
         after_reads(2, [rec](RecordFile& f) { return f.rewrite(rec); }), seq},
        {"LineSequentialRewriteInPlace", Organization::LineSequential, line, 12 + 4,
         after_reads(2, [rec](RecordFile& f) { return f.rewrite(rec); }), line},
        // A line shorter than the record cannot be rewritten in place: the whole file is
        // written anew beside it and renamed over it.
        {"LineSequentialRewriteOfAShortLine", Organization::LineSequential, "ab\r\ncd\r\n", 12,
         after_reads(1, [rec](RecordFile& f) { return f.rewrite(rec); }), "ab\r\ncd\r\n"},
        {"ReplaceFile", Organization::LineSequential, line, 30,
         [](RecordFile&, const std::string& path) {
             return files::replace_file(path, Organization::LineSequential, L, {kNew, kNew, kNew});
         },
         line},
        {"ReplaceRelativeFile", Organization::Relative, rel, 40,
         [](RecordFile&, const std::string& path) {
             return files::replace_relative_file(path, L, {{1, kNew}, {4, kNew}});
         },
         rel},
    };
}

// Test names say which case failed.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class DiskFullWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(DiskFullWrite, GivesStatus34AndLeavesTheFileWhole) {
    const WriteCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = (dir / "F.DAT").string();
    testsupport::write_file(path, c.before);
    const auto result = in_child(
        [&] {
            files::RecordFile file(path, c.organization, L);
            const files::FileStatus status = c.op(file, path);
            file.close();
            return status.str();
        },
        ChildSetup{.file_size_limit = c.limit});
    ASSERT_EQ(result.exit_code, 0) << "signal " << result.signal;
    EXPECT_EQ(result.report, "34");
    EXPECT_EQ(read_file(path), c.after);
    EXPECT_EQ(testsupport::directory_names(dir.path().string()), std::vector<std::string>{"F.DAT"});
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfWrite, DiskFullWrite, testing::ValuesIn(write_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The update program: each save and rewrite on a full disk ----

// A store for one program case: which file the change goes to, the keys that make it, the
// file size limit that stops it and the message the program must show.
struct ProgramCase {
    const char* name;
    const char* file;
    std::string keys;
    long limit;
    const char* message;
};

std::vector<ProgramCase> program_cases() {
    return {
        {"ParameterSave", "POSPAR.DAT", reliability::kParameterSave, 7 * 82 - 10,
         "SAVE ERROR ON POSPAR-FILE - STATUS = 34"},
        {"VendorRewrite", "VEND.DAT", "V\r\t00000003\r\t\tNEW NAME\r", 2 * 102 + 50,
         "REWRITE ERROR ON VENDOR-FILE - STATUS = 34"},
        {"InventoryRewrite", "INVEN.DAT", "I\r\t0001\t0002\t00000003\r\t\t\t\t\tNEW DESC\r",
         2 * 121 + 60, "REWRITE ERROR ON INVEN-FILE - STATUS = 34"},
        {"StaffRewrite", "STAFF.DAT", "S\r\t003\r\tNEWFIRST\r", 2 * 140 + 20,
         "REWRITE ERROR ON STAFF-FILE - STATUS = 34"},
        {"AnalysisRewriteInPlace", "ANALS.DAT", "A\r123456789\r", 82 + 8,
         "REWRITE ERROR ON ANALS-FILE - STATUS = 34"},
    };
}

// Runs the keys in a child under the case's limit; returns the screen the program left.
std::string run_case(const std::string& keys, long limit) {
    const auto result = in_child(
        [&] {
            // The script ends while the failure box waits for ENTER.
            testsupport::UpdateRun<> session(keys);
            session.run();
            return session.console.screen_text();
        },
        ChildSetup{.file_size_limit = limit});
    EXPECT_EQ(result.exit_code, 0) << "signal " << result.signal;
    return result.report;
}

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.name;
}

class DiskFullProgram : public testing::TestWithParam<ProgramCase> {};

TEST_P(DiskFullProgram, ShowsTheFailureAndTheFileStaysAsItWas) {
    const ProgramCase& c = GetParam();
    testsupport::TempDir dir(true);
    reliability::write_store(dir.path().string());
    const std::vector<std::string> names = testsupport::directory_names(dir.path().string());
    const std::string before = dir.read(c.file);

    const std::string screen = run_case(c.keys, c.limit);
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    EXPECT_EQ(dir.read(c.file), before);
    EXPECT_EQ(testsupport::directory_names(dir.path().string()), names);

    // Without the limit the same keys make the change: the case did reach the write.
    run_case(c.keys, -1);
    EXPECT_NE(dir.read(c.file), before);
}

INSTANTIATE_TEST_SUITE_P(EverySaveAndRewrite, DiskFullProgram, testing::ValuesIn(program_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiskFullProgram, AnalysisRewriteThatReplacesTheFile) {
    testsupport::TempDir dir(true);
    reliability::write_store(dir.path().string(), true);
    const std::string before = dir.read("ANALS.DAT");
    const std::string screen = run_case("A\r123456789\r", 20);
    EXPECT_NE(screen.find("REWRITE ERROR ON ANALS-FILE - STATUS = 34"), std::string::npos)
        << screen;
    EXPECT_EQ(dir.read("ANALS.DAT"), before);
    EXPECT_EQ(testsupport::directory_names(dir.path().string()).size(), 9u);
}

// The real thing: a 64 kB filesystem of the test's own (a tmpfs mounted in a mount namespace
// of a child, so it goes away with the child), filled to the last byte. The parameter save and
// a rewrite that replaces the file fail with 34 and lose nothing; rewrites in place need no
// room and still work.
TEST(DiskFullFilesystem, SavesFailCleanlyAndInPlaceRewritesStillWork) {
    if (!testsupport::running_as_root()) {
        GTEST_SKIP() << "needs root to mount a tmpfs in a private mount namespace; the cases "
                        "under a file size limit cover a full disk for any user";
    }
    testsupport::TempDir dir;
    const std::string root = dir.path().string();
    const auto result = in_child([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) return "unshare failed";
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "private failed";
        if (::mount("tmpfs", root.c_str(), "tmpfs", 0, "size=64k") != 0) return "mount failed";
        if (::chdir(root.c_str()) != 0) return "chdir failed";
        reliability::write_store(root, true);
        // Fill the filesystem.
        const int fd = ::open("FILLER", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string block(512, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);

        std::string report;
        const std::string pospar = read_file("POSPAR.DAT"), anals = read_file("ANALS.DAT");
        const std::string vend = read_file("VEND.DAT");
        for (const std::string& keys : {reliability::kParameterSave, std::string("A\r123456789\r"),
                                        std::string("V\r\t00000002\r\t\tSAME LENGTH\r")}) {
            testsupport::UpdateRun<> session(keys);
            session.run();
            const std::string screen = session.console.screen_text();
            const std::size_t at = screen.find("ERROR ON");
            report += at == std::string::npos ? "no error"
                                              : screen.substr(at, screen.find("  ", at) - at);
            report += "|";
        }
        report += read_file("POSPAR.DAT") == pospar ? "pospar kept|" : "pospar changed|";
        report += read_file("ANALS.DAT") == anals ? "anals kept|" : "anals changed|";
        const std::string slot2 = read_file("VEND.DAT").substr(102 + 8, 11);
        report += slot2 + "|" + std::to_string(read_file("VEND.DAT").size() == vend.size()) + "|";
        report += std::to_string(testsupport::directory_names(root).size());
        return report;
    });
    ASSERT_EQ(result.exit_code, 0) << "signal " << result.signal;
    EXPECT_EQ(result.report,
              "ERROR ON POSPAR-FILE - STATUS = 34|ERROR ON ANALS-FILE - STATUS = 34|no error|"
              "pospar kept|anals kept|SAME LENGTH|1|10");
}

// The data tool's import on a full disk: the new file cannot be written, the tool says so and
// fails, and the old file is kept whole.
TEST(DiskFullDataTool, ImportFailsWithStatus34AndKeepsTheFile) {
    testsupport::TempDir dir(true);
    std::vector<std::string> many;
    for (int k = 1; k <= 50; ++k)
        many.push_back(reliability::vendor(files::six_digits(k) + "00", "MANY"));
    testsupport::write_vendor_store(dir.path().string(), many);
    const std::string stdata = ZORVA_BINARY_DIR "/bin/stdata";
    ASSERT_EQ(std::system((stdata + " export VEND.DAT --csv > vendors.csv 2>/dev/null").c_str()),
              0);
    reliability::write_store(dir.path().string());
    const std::string before = dir.read("VEND.DAT");
    const auto names = testsupport::directory_names(dir.path().string());

    const auto result = in_child(
        [&]() -> std::string {
            const int in = ::open("vendors.csv", O_RDONLY);
            const int err = ::open("import.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, 0);
            ::dup2(err, 2);
            ::execl(stdata.c_str(), "stdata", "import", "VEND.DAT", static_cast<char*>(nullptr));
            return "exec failed";
        },
        ChildSetup{.file_size_limit = 20 * 102});
    EXPECT_EQ(result.exit_code, 1) << result.report;
    EXPECT_NE(dir.read("import.err")
                  .find("VEND.DAT: cannot write the new file: file too large (file size limit) "
                        "(status 34); nothing written"),
              std::string::npos)
        << dir.read("import.err");
    EXPECT_EQ(dir.read("VEND.DAT"), before);
    EXPECT_EQ(testsupport::directory_names(dir.path().string()).size(),
              names.size() + 1);  // import.err
}

}  // namespace
