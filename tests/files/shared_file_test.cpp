// The record file handler in a store that several programs share: the read-ahead after writes
// through the same file, rewrites that must find the record as it was read (changed, replaced,
// locked, emptied by another program), names that are not regular files, and the rewrite of a
// line that replaces the file in bounded memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/files/file_test_support.h"
#include "tests/support/child.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "update/files/record_file.h"

namespace {

using namespace filetest;

// n records "R0000001.." of kLength bytes, each `i` in its digits.
std::string numbered(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "R%09d", i);
    return text;
}

using SharedFile = filetest::InTempDir;

// Sequential reads go through the read-ahead; what is written through the same file is what
// the reads after it give, in every organisation, also across the read-ahead's end.
TEST_F(SharedFile, ReadAheadGivesWhatWasWrittenThroughTheSameFile) {
    // Relative: a rewrite of a slot ahead, a write past the end of the file.
    dir.write("F.DAT", "AAAAAAAAAA\r\nBBBBBBBBBB\r\nCCCCCCCCCC\r\n");
    RecordFile rel(path(), Organization::Relative, kLength);
    ASSERT_EQ(code(rel.open(OpenMode::InputOutput)), "00");
    std::string record(kLength, ' ');
    ASSERT_EQ(code(rel.read_next(record)), "00");
    EXPECT_EQ(code(rel.rewrite(2, bytes("bbbbbbbbbb"))), "00");
    EXPECT_EQ(code(rel.write(5, bytes("EEEEEEEEEE"))), "00");
    ASSERT_EQ(code(rel.read(1, record)), "00");
    std::vector<std::string> got;
    while (rel.read_next(record).ok()) got.push_back(record);
    EXPECT_EQ(got, (std::vector<std::string>{"bbbbbbbbbb", "CCCCCCCCCC", "EEEEEEEEEE"}));

    // Record sequential: the record just read rewritten, then the next ones; far more records
    // than the read-ahead holds, each read exactly once.
    const int count = static_cast<int>(3 * RecordFile::kReadAheadSize / kLength) + 7;
    std::string all;
    for (int i = 1; i <= count; ++i) all += numbered(i);
    dir.write("S.DAT", all);
    RecordFile seq(path("S.DAT"), Organization::RecordSequential, kLength);
    ASSERT_EQ(code(seq.open(OpenMode::InputOutput)), "00");
    int n = 0;
    bool in_order = true;
    while (seq.read_next(record).ok()) {
        ++n;
        in_order = in_order && record == numbered(n);
        if (n % 1000 == 1) {
            ASSERT_EQ(code(seq.rewrite(bytes("X" + numbered(n).substr(1)))), "00");
        }
    }
    EXPECT_TRUE(in_order);
    EXPECT_EQ(n, count);
    EXPECT_EQ(dir.read("S.DAT").substr(1000 * kLength, kLength), "X" + numbered(1001).substr(1));

    // Line sequential: a line rewritten in place, and one that replaces the file, then the rest.
    dir.write("L.DAT", "AAAAAAAAAA\r\nBB\nCCCCCCCCCC\r\n");
    RecordFile line(path("L.DAT"), Organization::LineSequential, kLength);
    ASSERT_EQ(code(line.open(OpenMode::InputOutput)), "00");
    ASSERT_EQ(code(line.read_next(record)), "00");
    EXPECT_EQ(code(line.rewrite(bytes("aaaaaaaaaa"))), "00");
    ASSERT_EQ(code(line.read_next(record)), "00");
    EXPECT_EQ(code(line.rewrite(bytes("bbbbbbbbbb"))), "00");
    ASSERT_EQ(code(line.read_next(record)), "00");
    EXPECT_EQ(record, "CCCCCCCCCC");
    EXPECT_EQ(dir.read("L.DAT"), "aaaaaaaaaa\r\nbbbbbbbbbb\r\nCCCCCCCCCC\r\n");
}

// What another program may do between the read for the update screen and the rewrite, and
// what the rewrite that must find the record as it was read gives, in every way of rewriting.
TEST_F(SharedFile, RewriteIfUnchangedWritesOnlyTheRecordThatWasRead) {
    struct Way {
        const char* name;
        Organization organization;
        std::string content;  // the second record is read and rewritten
        std::size_t second;   // where it starts
        std::string written;  // the file when the rewrite is done
    };
    const std::string rel = "AAAAAAAAAA\r\nBBBBBBBBBB\r\nCCCCCCCCCC\r\n";
    const Way ways[] = {
        {"relative", Organization::Relative, rel, 12, "AAAAAAAAAA\r\nZZZZZZZZZZ\r\nCCCCCCCCCC\r\n"},
        {"record sequential", Organization::RecordSequential, "AAAAAAAAAABBBBBBBBBBCCCCCCCCCC", 10,
         "AAAAAAAAAAZZZZZZZZZZCCCCCCCCCC"},
        {"line in place", Organization::LineSequential, rel, 12,
         "AAAAAAAAAA\r\nZZZZZZZZZZ\r\nCCCCCCCCCC\r\n"},
        {"line that replaces the file", Organization::LineSequential,
         "AAAAAAAAAA\nBBBBBBBBBB\nCCCCCCCCCC\n", 11, "AAAAAAAAAA\nZZZZZZZZZZ\r\nCCCCCCCCCC\n"},
    };
    // What the other program does, and what the rewrite then gives.
    struct Meddling {
        const char* name;
        std::function<void(const Way&)> act;
        const char* status;
    };
    const Meddling meddlings[] = {
        {"nothing", [](const Way&) {}, "00"},
        {"changed the record",
         [&](const Way& w) {
             std::fstream f(path(), std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(static_cast<std::streamoff>(w.second));
             f.write("Q", 1);
         },
         "91"},
        {"replaced the file",
         [&](const Way& w) {
             dir.write("NEW.DAT", w.content);
             std::filesystem::rename(dir / "NEW.DAT", dir / "F.DAT");
         },
         "92"},
    };
    for (const Way& w : ways) {
        for (const Meddling& m : meddlings) {
            SCOPED_TRACE(std::string(w.name) + ", another program " + m.name);
            dir.write("F.DAT", w.content);
            RecordFile f(path(), w.organization, kLength);
            ASSERT_EQ(code(f.open(OpenMode::InputOutput)), "00");
            std::string record(kLength, ' ');
            ASSERT_EQ(code(f.read_next(record)), "00");
            ASSERT_EQ(code(f.read_next(record)), "00");
            ASSERT_EQ(record, "BBBBBBBBBB");
            m.act(w);
            const std::string before = dir.read("F.DAT");
            EXPECT_EQ(code(f.rewrite_if_unchanged(bytes(record), bytes("ZZZZZZZZZZ"))), m.status);
            EXPECT_EQ(dir.read("F.DAT"), code(f.status()) == "00" ? w.written : before);
            EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"F.DAT"});
        }
    }

    // A relative slot that became empty or damaged gives the plain rewrite's status.
    for (const auto& [marker, status] : {std::pair{std::string(2, '\0'), "23"}, {"XX", "30"}}) {
        dir.write("F.DAT", rel);
        RecordFile f(path(), Organization::Relative, kLength);
        ASSERT_EQ(code(f.open(OpenMode::InputOutput)), "00");
        std::string record(kLength, ' ');
        ASSERT_EQ(code(f.read(2, record)), "00");
        std::string meddled = rel;
        meddled.replace(22, 2, marker);
        dir.write("F.DAT", meddled);  // the same file, written in place
        EXPECT_EQ(code(f.rewrite_if_unchanged(2, bytes(record), bytes("ZZZZZZZZZZ"))), status);
        EXPECT_EQ(dir.read("F.DAT"), meddled);
    }
}

// A record or file that another program holds locked: the rewrite gives up after the bounded
// retry with 51 and writes nothing, both in place and where it would replace the file.
TEST_F(SharedFile, ARewriteOfALockedRecordGivesUpAndWritesNothing) {
    for (const std::string content : {"AAAAAAAAAA\r\nBBBBBBBBBB\r\n", "AAAAAAAAAA\nBBBBBBBBBB\n"}) {
        dir.write("F.DAT", content);
        RecordFile f(path(), Organization::LineSequential, kLength);
        ASSERT_EQ(code(f.open(OpenMode::InputOutput)), "00");
        std::string record(kLength, ' ');
        ASSERT_EQ(code(f.read_next(record)), "00");
        files::Replacement other;  // another program replacing the file holds all of it
        ASSERT_EQ(code(other.begin(path(), files::LockWait::Fail)), "00");
        EXPECT_EQ(code(f.rewrite_if_unchanged(bytes(record), bytes("ZZZZZZZZZZ"))), "51");
        other.abort();
        EXPECT_EQ(dir.read("F.DAT"), content);
    }
}

// A data file that is a FIFO, a device or a socket is refused with 37 in every organisation
// and mode, without the open blocking (a FIFO) or anything being written (a device).
TEST_F(SharedFile, NamesThatAreNotRegularFilesAreRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo(path("FIFO.DAT").c_str(), 0666), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "ZERO.DAT");
    const int sock = filetest::bind_socket(path("SOCK.DAT"));
    ASSERT_GE(sock, 0);

    const testsupport::ChildResult result = testsupport::in_child(
        [&] {
            std::string out;
            for (const char* name : {"FIFO.DAT", "ZERO.DAT", "SOCK.DAT"}) {
                for (Organization o : {Organization::Relative, Organization::RecordSequential,
                                       Organization::LineSequential}) {
                    for (OpenMode mode :
                         {OpenMode::Input, OpenMode::InputOutput, OpenMode::Output}) {
                        RecordFile f(path(name), o, kLength);
                        out += code(f.open(mode));
                        out += f.error() == files::kNotRegularFile ? " " : "? ";
                    }
                }
            }
            return out;
        },
        testsupport::ChildSetup{.time_limit_seconds = 10});
    ::close(sock);
    ASSERT_EQ(result.signal, 0) << "an open blocked";
    std::string expected;
    for (int i = 0; i < 27; ++i) expected += "37 ";
    EXPECT_EQ(result.report, expected);
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "FIFO.DAT"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "ZERO.DAT"));
}

// The rewrite of a line that cannot be rewritten in place streams the file through a fixed
// buffer: for a file of 24 MB the program's peak memory grows by far less than the file (the
// whole file held once would be 24 MB, the old way held it twice).
TEST_F(SharedFile, ALineRewriteThatReplacesTheFileUsesBoundedMemory) {
    const std::string line = "0126000002000\n";  // shorter than the record: not in place
    constexpr std::size_t kLines = 24u << 20 >> 4;
    {
        std::ofstream out(path(), std::ios::binary);
        out << "0125000001000\n";
        std::string chunk;
        for (std::size_t i = 0; i < 4096; ++i) chunk += line;
        for (std::size_t i = 0; i < kLines / 4096; ++i) out << chunk;
    }
    const std::uintmax_t size = std::filesystem::file_size(dir / "F.DAT");
    const std::string got = testsupport::child_report([&] {
        RecordFile f(path(), Organization::LineSequential, 80);
        std::string record(80, ' ');
        if (!f.open(OpenMode::InputOutput).ok() || !f.read_next(record).ok())
            return std::string("?");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const long before = testsupport::status_kb("VmRSS");
        record.replace(0, 4, "9999");
        const std::string status = code(f.rewrite(bytes(record)));
        return status + " " + std::to_string(testsupport::status_kb("VmHWM") - before);
    });
    ASSERT_EQ(got.substr(0, 3), "00 ") << got;
    const long grown_kb = std::stol(got.substr(3));
    std::printf("peak memory grew by %ld kB rewriting a line of a %ju-byte file\n", grown_kb, size);
    EXPECT_LT(grown_kb, 8 * 1024);
    EXPECT_EQ(std::filesystem::file_size(dir / "F.DAT"), size - 14 + 82);
    const std::string head = dir.read("F.DAT").substr(0, 82 + 14);
    EXPECT_EQ(head, "9999000001000" + std::string(67, ' ') + "\r\n" + line);
}

// A file locked by a replacement is read through the replacement's descriptor.
TEST_F(SharedFile, TheCurrentFileOfAReplacementIsReadAsRecords) {
    dir.write("F.DAT", "AAAAAAAAAA\r\nBBBBBBBBBB\r\n");
    files::Replacement r;
    ASSERT_EQ(code(r.begin(path())), "00");
    RecordFile current(path(), Organization::LineSequential, kLength);
    ASSERT_EQ(code(current.open_descriptor(r.current_descriptor())), "00");
    std::string record(kLength, ' ');
    ASSERT_EQ(code(current.read_next(record)), "00");
    ASSERT_EQ(code(current.read_next(record)), "00");
    EXPECT_EQ(record, "BBBBBBBBBB");
    EXPECT_EQ(code(current.read_next(record)), "10");
    current.close();
    // Closing the reader keeps the replacement's lock.
    files::Replacement second;
    EXPECT_EQ(code(second.begin(path(), files::LockWait::Fail)), "61");
    RecordFile none(path(), Organization::LineSequential, kLength);
    EXPECT_EQ(code(none.open_descriptor(-1)), "30");
}

}  // namespace
