// The streaming whole-file replacement under its exclusive lock: contents written by appends
// and positioned writes, the current file read while it is locked, the lock against update
// programs and other replacements, targets that are not regular files, what an abort leaves,
// and leftovers of killed replacements removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/files/file_test_support.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"
#include "update/files/record_file.h"
#include "update/files/replace.h"

namespace {

using files::LockWait;
using files::Replacement;
using namespace filetest;

// A process id that no process has: a child that has ended and been waited for.
pid_t ended_pid() {
    const pid_t pid = ::fork();
    if (pid == 0) _exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

using ReplacementTest = filetest::InTempDir;

TEST_F(ReplacementTest, AppendsAndPositionedWritesMakeTheNewFile) {
    dir.write("F.DAT", "old contents");
    Replacement r;
    ASSERT_EQ(code(r.begin(path())), "00");
    EXPECT_TRUE(r.had_file());
    EXPECT_EQ(r.current_size(), 12);
    std::string old(32, ' ');
    ASSERT_EQ(r.read_current(old, 4), 8);
    EXPECT_EQ(old.substr(0, 8), "contents");
    // More than the buffer holds, then a write back inside it and one far past it.
    const std::string big(Replacement::kBufferSize + 1000, 'B');
    EXPECT_EQ(code(r.append(std::string("AAAA"))), "00");
    EXPECT_EQ(code(r.append(big)), "00");
    EXPECT_EQ(code(r.write_at(1, std::string("xx"))), "00");
    const off_t far = static_cast<off_t>(3 * Replacement::kBufferSize);
    EXPECT_EQ(code(r.write_at(far, std::string("END"))), "00");
    EXPECT_EQ(r.size(), far + 3);
    // Until the commit the old file is what everyone reads.
    EXPECT_EQ(dir.read("F.DAT"), "old contents");
    EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"F.DAT"});
    ASSERT_EQ(code(r.commit()), "00");

    std::string expected = "AxxA" + big;
    expected.resize(static_cast<std::size_t>(far), '\0');
    expected += "END";
    EXPECT_EQ(dir.read("F.DAT"), expected);
    EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"F.DAT"});
}

// Pieces written about: every byte is the one written there last, also where the buffer had
// to reach back over bytes it had written out before (they were once filled with NUL bytes).
TEST_F(ReplacementTest, PiecesInAnyOrderKeepEveryByteWritten) {
    const auto k = static_cast<off_t>(Replacement::kBufferSize);
    struct Piece {
        off_t at;
        char c;
    };
    const Piece pieces[] = {
        {k * 12 / 10, 'A'},      {k * 5 / 10, 'B'}, {k * 13 / 10, 'C'}, {k * 2 / 10, 'D'},
        {k * 12 / 10 + 50, 'E'}, {3 * k, 'F'},      {k * 25 / 10, 'G'}, {10, 'H'}};
    Replacement r;
    ASSERT_EQ(code(r.begin(path())), "00");
    std::string expected;
    for (const Piece& p : pieces) {
        const std::string bytes(100, p.c);
        ASSERT_EQ(code(r.write_at(p.at, bytes)), "00");
        const auto at = static_cast<std::size_t>(p.at);
        if (expected.size() < at + bytes.size()) expected.resize(at + bytes.size(), '\0');
        expected.replace(at, bytes.size(), bytes);
    }
    ASSERT_EQ(code(r.commit()), "00");
    EXPECT_EQ(dir.read("F.DAT"), expected);
}

// Records of a relative file in descending slot order gather in the buffer as those in
// ascending order do: a write per buffer, not one per record.
TEST_F(ReplacementTest, RecordsInDescendingOrderAreWrittenAFewAtATime) {
    constexpr std::uint32_t kRecords = 30'000;
    constexpr std::size_t kLength = 100;
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        Replacement r;
        ASSERT_EQ(code(r.begin(path())), "00");
        std::string expected(kRecords * (kLength + 2), '\0');
        for (std::uint32_t i = 0; i < kRecords; ++i) {
            const std::uint32_t n = descending ? kRecords - i : i + 1;
            const std::string record(kLength, static_cast<char>('A' + n % 26));
            ASSERT_EQ(code(files::put_record(r, files::Organization::Relative, n, record)), "00");
            expected.replace((n - 1) * (kLength + 2), kLength + 2, record + "\r\n");
        }
        const std::size_t buffers = expected.size() / Replacement::kBufferSize + 1;
        EXPECT_LE(r.writes_made(), buffers + 1);
        ASSERT_EQ(code(r.commit()), "00");
        EXPECT_EQ(dir.read("F.DAT"), expected);
    }
}

TEST_F(ReplacementTest, AbortAndDestructorLeaveTheOldFileAndNothingNamed) {
    dir.write("F.DAT", "old");
    {
        Replacement r;
        ASSERT_EQ(code(r.begin(path())), "00");
        r.append(std::string("new"));
        r.abort();
        EXPECT_EQ(code(r.commit()), "42");  // nothing under way any more
    }
    {
        Replacement r;
        ASSERT_EQ(code(r.begin(path())), "00");
        r.append(std::string("new"));
    }  // not committed
    EXPECT_EQ(dir.read("F.DAT"), "old");
    EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"F.DAT"});
}

TEST_F(ReplacementTest, TheLockKeepsOutAnotherReplacementAndIsGivenUpAtTheEnd) {
    dir.write("F.DAT", "old");
    Replacement first;
    ASSERT_EQ(code(first.begin(path())), "00");
    Replacement second;
    EXPECT_EQ(code(second.begin(path(), LockWait::Fail)), "61");
    EXPECT_EQ(second.error(), EAGAIN);
    EXPECT_EQ(files::status_text(second.status(), second.error()), "in use by another program");
    EXPECT_EQ(code(second.begin(path(), LockWait::Retry)), "61");
    first.append(std::string("first"));
    ASSERT_EQ(code(first.commit()), "00");
    ASSERT_EQ(code(second.begin(path(), LockWait::Fail)), "00");
    second.append(std::string("second"));
    ASSERT_EQ(code(second.commit()), "00");
    EXPECT_EQ(dir.read("F.DAT"), "second");
}

// An update program's "in use" lock (a shared lock far past the records) keeps every
// replacement out, whatever it waits for; two update programs hold theirs side by side and
// still rewrite records; a replacement under way keeps the update program's rewrite out.
TEST_F(ReplacementTest, AnUpdateProgramsInUseLockAndRecordRewrites) {
    dir.write("F.DAT", "AAAAAAAAAA\r\nBBBBBBBBBB\r\n");
    files::RecordFile one(path(), files::Organization::Relative, 10);
    files::RecordFile two(path(), files::Organization::Relative, 10);
    ASSERT_EQ(code(one.open(files::OpenMode::InputOutput)), "00");
    ASSERT_EQ(code(two.open(files::OpenMode::InputOutput)), "00");
    ASSERT_EQ(code(one.lock_in_use(LockWait::Fail)), "00");
    ASSERT_EQ(code(two.lock_in_use(LockWait::Fail)), "00");
    EXPECT_EQ(code(one.rewrite(1, filetest::bytes("aaaaaaaaaa"))), "00");
    EXPECT_EQ(code(two.rewrite(2, filetest::bytes("bbbbbbbbbb"))), "00");
    Replacement r;
    EXPECT_EQ(code(r.begin(path(), LockWait::Retry)), "61");
    one.close();
    EXPECT_EQ(code(r.begin(path(), LockWait::Fail)), "61");
    two.close();
    ASSERT_EQ(code(r.begin(path(), LockWait::Fail)), "00");

    // While the replacement holds the file, a rewrite gives up after the bounded retry.
    files::RecordFile three(path(), files::Organization::Relative, 10);
    ASSERT_EQ(code(three.open(files::OpenMode::InputOutput)), "00");
    EXPECT_EQ(code(three.lock_in_use(LockWait::Fail)), "61");
    EXPECT_EQ(code(three.rewrite(1, filetest::bytes("zzzzzzzzzz"))), "51");
    r.abort();
    EXPECT_EQ(code(three.rewrite(1, filetest::bytes("zzzzzzzzzz"))), "00");
    EXPECT_EQ(dir.read("F.DAT"), "zzzzzzzzzz\r\nbbbbbbbbbb\r\n");
}

// A replacement that waits (the data tool's --wait) goes on once the update program that held
// the file has ended, and not before.
TEST_F(ReplacementTest, AWaitingReplacementGoesOnWhenTheUpdateProgramEnds) {
    dir.write("F.DAT", "AAAAAAAAAA\r\n");
    files::RecordFile update(path(), files::Organization::Relative, 10);
    ASSERT_EQ(code(update.open(files::OpenMode::InputOutput)), "00");
    ASSERT_EQ(code(update.lock_in_use(LockWait::Fail)), "00");
    std::atomic<bool> released{false};
    std::atomic<bool> began_before_release{false};
    std::string status;
    std::thread waiting([&] {
        Replacement r;
        status = code(r.begin(path(), LockWait::Wait));
        began_before_release = !released;
        r.append(std::string("BBBBBBBBBB\r\n"));
        status += code(r.commit());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    released = true;
    update.close();
    waiting.join();
    EXPECT_EQ(status, "0000");
    EXPECT_FALSE(began_before_release);
    EXPECT_EQ(dir.read("F.DAT"), "BBBBBBBBBB\r\n");
}

TEST_F(ReplacementTest, AMissingFileIsMadeAndOneMadeMeanwhileIsNotOverwritten) {
    Replacement r;
    ASSERT_EQ(code(r.begin(path())), "00");
    EXPECT_FALSE(r.had_file());
    EXPECT_EQ(r.current_descriptor(), -1);
    r.append(std::string("new"));
    ASSERT_EQ(code(r.commit()), "00");
    EXPECT_EQ(dir.read("F.DAT"), "new");

    Replacement late;
    ASSERT_EQ(code(late.begin(path("G.DAT"))), "00");
    late.append(std::string("mine"));
    dir.write("G.DAT", "another program's");
    EXPECT_EQ(code(late.commit()), "61");
    EXPECT_EQ(dir.read("G.DAT"), "another program's");
    EXPECT_EQ(directory_names(dir.path()), (std::vector<std::string>{"F.DAT", "G.DAT"}));
}

// Names that are not regular files are refused before anything is opened for writing (a FIFO
// would block the open), also through a symbolic link; the name stays as it was.
TEST_F(ReplacementTest, TargetsThatAreNotRegularFilesAreRefused) {
    ASSERT_EQ(::mkfifo(path("FIFO.DAT").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "DIR.DAT");
    std::filesystem::create_symlink(dir / "FIFO.DAT", dir / "LINK.DAT");
    std::filesystem::create_symlink("/dev/null", dir / "NULL.DAT");
    const int sock = filetest::bind_socket(path("SOCK.DAT"));
    ASSERT_GE(sock, 0);

    struct Case {
        const char* name;
        int error;
    };
    const Case cases[] = {{"FIFO.DAT", files::kNotRegularFile},
                          {"DIR.DAT", EISDIR},
                          {"LINK.DAT", files::kNotRegularFile},
                          {"NULL.DAT", files::kNotRegularFile},
                          {"SOCK.DAT", files::kNotRegularFile}};
    const testsupport::ChildResult result = testsupport::in_child(
        [&] {
            std::string out;
            for (const Case& c : cases) {
                Replacement r;
                out += code(r.begin(path(c.name)));
                out += " " + std::to_string(r.error()) + ";";
            }
            return out;
        },
        testsupport::ChildSetup{.time_limit_seconds = 10});
    ASSERT_EQ(result.signal, 0) << "the replacement hung";
    std::string expected;
    for (const Case& c : cases) expected += "37 " + std::to_string(c.error) + ";";
    EXPECT_EQ(result.report, expected);
    EXPECT_EQ(files::status_text(files::status::kNoPermission, files::kNotRegularFile),
              "not a regular file (a FIFO, device or socket)");
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "FIFO.DAT"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "NULL.DAT"));
    ::close(sock);
}

// A kill between naming the new file and renaming it leaves NAME.tmpPID.N; the next
// replacement of that file removes such leftovers of processes that no longer run, and keeps
// those of a live process and every other name.
TEST_F(ReplacementTest, LeftoversOfEndedProcessesAreRemovedAtTheNextReplacement) {
    dir.write("F.DAT", "old");
    const std::string dead = std::to_string(ended_pid());
    const std::string live = std::to_string(::getppid());
    // A replacement under way holds the lock: one refused meanwhile removes nothing.
    Replacement holder;
    ASSERT_EQ(code(holder.begin(path())), "00");
    const std::vector<std::string> kept = {
        "F.DAT",
        "F.DAT.tmp" + live + ".0",      // a live process
        "F.DAT.tmp" + dead + ".x",      // not our pattern
        "F.DAT.tmp" + dead + ".3.bak",  // not our pattern
        "F.DAT.tmp.0",                  // no process id
        "G.DAT.tmp" + dead + ".0",      // another file's
    };
    for (const std::string& name : kept) {
        if (name != "F.DAT") dir.write(name, "kept");
    }
    dir.write("F.DAT.tmp" + dead + ".0", "leftover");
    dir.write("F.DAT.tmp" + dead + ".17", "leftover");

    Replacement refused;
    EXPECT_EQ(code(refused.begin(path(), LockWait::Fail)), "61");
    EXPECT_TRUE(dir.exists("F.DAT.tmp" + dead + ".0"));
    holder.abort();
    EXPECT_EQ(code(files::replace_file(path(), files::Organization::RecordSequential, 3, {"new"})),
              "00");
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directory_names(dir.path()), expected);
    EXPECT_EQ(dir.read("F.DAT"), "new");
}

TEST(StatusText, NamesTheCauseInWords) {
    struct Case {
        files::FileStatus status;
        int error;
        const char* text;
    };
    const Case cases[] = {
        {files::status::kFileMissing, 0, "no such file"},
        {files::status::kFileMissing, ENOENT, "no such file"},
        {files::status::kPermanentError, ENOENT, "no such file"},
        {files::status::kPermanentError, ENOTDIR, "no such folder"},
        {files::status::kNoPermission, EACCES, "no permission"},
        {files::status::kNoPermission, EISDIR, "is a folder"},
        {files::status::kDiskFull, EFBIG, "file too large (file size limit)"},
        {files::status::kDiskFull, 0, "no room left on the disk"},
        {files::status::kFileInUse, EAGAIN, "in use by another program"},
        {files::status::kRecordLocked, EAGAIN, "locked by another program"},
        {files::status::kRecordChanged, 0, "changed by another program since it was read"},
        {files::status::kFileReplaced, 0, "replaced by another program since it was opened"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files::status_text(c.status, c.error), c.text)
            << c.status.str() << " " << c.error;
    }
}

}  // namespace
