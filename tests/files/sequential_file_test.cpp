// Record sequential and line sequential files: the formats written, the lines accepted on
// reading, rewrites in place and through a new file, and refused records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/files/file_test_support.h"
#include "tests/support/temp_dir.h"
#include "update/files/record_file.h"

namespace {

using namespace filetest;

// The inode of a file: a rewrite in place keeps it, a replaced file has a new one.
ino_t inode(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

// Each test gets a fixture of its own, so S.DAT starts out absent in a fresh folder, and the cases
// looped over inside one test share that folder.
class SequentialFile : public ::testing::Test {
  protected:
    // The new handler takes the place of the one before it, which is destroyed here, so a
    // reference from an earlier call must not be used after the next one. Nothing is opened yet:
    // the caller picks the mode.
    RecordFile& make(Organization organization) {
        file = std::make_unique<RecordFile>((dir / "S.DAT").string(), organization, kLength);
        return *file;
    }
    // Reads every record to the end; the statuses of the reads that gave no record follow.
    std::vector<std::string> read_all(RecordFile& f) {
        std::vector<std::string> out;
        // One buffer serves all the reads, so a short line has to be padded by the read itself:
        // after "AAAAAAAAAA", a line "BB" without padding would show up as "BBAAAAAAAA".
        std::string record(kLength, '?');
        files::FileStatus s;
        while ((s = f.read_next(record)).ok()) out.push_back(record);
        // The loop stops at the first status that is not ok, so exactly one status entry closes
        // the list, even for an empty file.
        out.push_back("status " + code(s));
        return out;
    }

    testsupport::TempDir dir;
    // Declared after dir and therefore destroyed before it: the handler is gone by the time the
    // folder is cleaned up.
    std::unique_ptr<RecordFile> file;
};

TEST_F(SequentialFile, RecordSequentialWritesReadsAndRewritesInPlace) {
    RecordFile& f = make(Organization::RecordSequential);
    ASSERT_EQ(code(f.open(OpenMode::Output)), "00");
    for (const char* r : {"AAAAAAAAAA", "BBBBBBBBBB", "CCCCCCCCCC"}) {
        EXPECT_EQ(code(f.write(bytes(r))), "00");
    }
    ASSERT_EQ(code(f.close()), "00");
    EXPECT_EQ(dir.read("S.DAT"), "AAAAAAAAAABBBBBBBBBBCCCCCCCCCC");

    ASSERT_EQ(code(f.open(OpenMode::InputOutput)), "00");
    std::string record(kLength, ' ');
    ASSERT_EQ(code(f.read_next(record)), "00");
    ASSERT_EQ(code(f.read_next(record)), "00");
    EXPECT_EQ(record, "BBBBBBBBBB");
    // The rewrite replaces bytes 10 to 19, the record read last, and must leave the reading
    // position alone: the next read still gives the C record.
    EXPECT_EQ(code(f.rewrite(bytes("bbbbbbbbbb"))), "00");
    EXPECT_EQ(code(f.rewrite(bytes("xxxxxxxxxx"))), "43");  // one rewrite per read
    EXPECT_EQ(code(f.write(bytes("DDDDDDDDDD"))), "48");    // no writes in input-output
    EXPECT_EQ(code(f.read(1, record)), "47");               // no record numbers
    EXPECT_EQ(code(f.write(1, bytes("DDDDDDDDDD"))), "48");
    EXPECT_EQ(code(f.rewrite(1, bytes("DDDDDDDDDD"))), "49");
    ASSERT_EQ(code(f.read_next(record)), "00");
    EXPECT_EQ(record, "CCCCCCCCCC");
    EXPECT_EQ(code(f.read_next(record)), "10");
    EXPECT_EQ(code(f.read_next(record)), "46");
    // Compared while the file is still open, so the rewrite has to be visible without a close, and
    // the refused calls must have left no trace.
    EXPECT_EQ(dir.read("S.DAT"), "AAAAAAAAAAbbbbbbbbbbCCCCCCCCCC");
}

TEST_F(SequentialFile, RecordSequentialRecordCutShortIsAnError) {
    dir.write("S.DAT", "AAAAAAAAAABBBB");
    RecordFile& f = make(Organization::RecordSequential);
    ASSERT_EQ(code(f.open(OpenMode::InputOutput)), "00");
    // 14 bytes are one whole record and 4 bytes over. The rest is reported as status 30 and is not
    // handed out as a padded record.
    EXPECT_EQ(read_all(f), (std::vector<std::string>{"AAAAAAAAAA", "status 30"}));
    std::string record(kLength, ' ');
    // The error does not count as the end of the file, so this read gives 10 and not yet 46.
    EXPECT_EQ(code(f.read_next(record)), "10");
    // The failed reads leave no current record, although the first one was read successfully.
    EXPECT_EQ(code(f.rewrite(bytes("ZZZZZZZZZZ"))), "43");
    EXPECT_EQ(dir.read("S.DAT"), "AAAAAAAAAABBBB");
}

TEST_F(SequentialFile, LineSequentialWritesFullLinesWithCrLf) {
    RecordFile& f = make(Organization::LineSequential);
    ASSERT_EQ(code(f.open(OpenMode::Output)), "00");
    EXPECT_EQ(code(f.write(bytes("AB        "))), "00");
    EXPECT_EQ(code(f.write(bytes("          "))), "00");
    EXPECT_EQ(code(f.write(bytes("0123456789"))), "00");
    std::string record(kLength, ' ');
    EXPECT_EQ(code(f.read_next(record)), "47");
    EXPECT_EQ(code(f.rewrite(bytes("0123456789"))), "49");
    ASSERT_EQ(code(f.close()), "00");
    // Trailing spaces are kept, so each record takes 12 bytes: ten of data, then CR LF.
    EXPECT_EQ(dir.read("S.DAT"), "AB        \r\n          \r\n0123456789\r\n");
}

TEST_F(SequentialFile, LineSequentialReadsTheLinesOfEverySource) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> records;  // then the status that ended the reading
    };
    const std::string end = "status 10";
    // Bytes past the tenth are dropped and do not become a record of their own: "0123456789XYZ"
    // gives "0123456789". Ctrl-Z ends the file at the start of a line but is data further in. The
    // literals with \x1A before a B are split because a hex escape takes in every hex digit that
    // follows it.
    const std::vector<Case> cases = {
        {"CR LF", "AAAAAAAAAA\r\nBBBBBBBBBB\r\n", {"AAAAAAAAAA", "BBBBBBBBBB", end}},
        {"LF only", "AAAAAAAAAA\nBBBBBBBBBB\n", {"AAAAAAAAAA", "BBBBBBBBBB", end}},
        {"last line without end", "AAAAAAAAAA\r\nBB", {"AAAAAAAAAA", "BB        ", end}},
        {"shorter lines", "A\r\n\r\nBB\n", {"A         ", "          ", "BB        ", end}},
        {"longer line", "0123456789XYZ\r\nB\r\n", {"0123456789", "B         ", end}},
        {"CR LF past the length", "0123456789\r\r\nB\n", {"0123456789", "B         ", end}},
        {"lone CR is data", "A\rB\r\n", {"A\rB       ", end}},
        {"Ctrl-Z ends the file", "AAAAAAAAAA\r\n\x1A\r\nBBBBBBBBBB\r\n", {"AAAAAAAAAA", end}},
        {"Ctrl-Z alone at the end", "AAAAAAAAAA\r\n\x1A", {"AAAAAAAAAA", end}},
        {"Ctrl-Z inside a line",
         "A\x1A"
         "B\r\n",
         {"A\x1A"
          "B       ",
          end}},
        {"empty file", "", {end}},
    };
    for (const Case& c : cases) {
        dir.write("S.DAT", c.content);
        RecordFile& f = make(Organization::LineSequential);
        ASSERT_EQ(code(f.open(OpenMode::Input)), "00") << c.name;
        EXPECT_EQ(read_all(f), c.records) << c.name;
        std::string record(kLength, ' ');
        // read_all has already consumed the status 10, so one more read is an error, for the empty
        // file too.
        EXPECT_EQ(code(f.read_next(record)), "46") << c.name;
    }
}

TEST_F(SequentialFile, LineSequentialReadsALineLongerThanItsReadAhead) {
    const std::string longer(10'000, 'x');
    dir.write("S.DAT", "AAAAAAAAAA\n" + longer + "\r\nBBBBBBBBBB\r\n");
    RecordFile& f = make(Organization::LineSequential);
    ASSERT_EQ(code(f.open(OpenMode::Input)), "00");
    // The first ten x are kept, and the other 9,990 must be skipped up to the line end, or they
    // would come back as further records.
    EXPECT_EQ(read_all(f),
              (std::vector<std::string>{"AAAAAAAAAA", "xxxxxxxxxx", "BBBBBBBBBB", "status 10"}));
}

TEST_F(SequentialFile, LineSequentialRewriteOfAFullLineIsInPlace) {
    dir.write("S.DAT", "AAAAAAAAAA\r\nBBBBBBBBBB\r\nCCCCCCCCCC\r\n");
    const ino_t before = inode(dir / "S.DAT");
    RecordFile& f = make(Organization::LineSequential);
    ASSERT_EQ(code(f.open(OpenMode::InputOutput)), "00");
    std::string record(kLength, ' ');
    ASSERT_EQ(code(f.read_next(record)), "00");
    ASSERT_EQ(code(f.read_next(record)), "00");
    // The old line is ten bytes and CR LF, the same 12 bytes that a rewrite produces, so nothing
    // after it has to move.
    EXPECT_EQ(code(f.rewrite(bytes("bbbbbbbbbb"))), "00");
    EXPECT_EQ(code(f.write(bytes("DDDDDDDDDD"))), "48");
    ASSERT_EQ(code(f.read_next(record)), "00");
    EXPECT_EQ(record, "CCCCCCCCCC");
    EXPECT_EQ(dir.read("S.DAT"), "AAAAAAAAAA\r\nbbbbbbbbbb\r\nCCCCCCCCCC\r\n");
    EXPECT_EQ(inode(dir / "S.DAT"), before);
}

TEST_F(SequentialFile, LineSequentialRewriteOfAnyOtherLineKeepsTheLinesAfterIt) {
    struct Case {
        const char* name;
        std::string content;  // the second line is rewritten
        std::string expected;
    };
    // The rewritten line always comes out as 12 bytes with CR LF, while the others keep their
    // bytes, LF endings and a final Ctrl-Z included. "BB\r\n" grows from 4 bytes to 12, which
    // moves the lines after it by 8.
    const std::vector<Case> cases = {
        {"shorter line", "AAAAAAAAAA\r\nBB\r\nCCCCCCCCCC\r\n",
         "AAAAAAAAAA\r\nZZZZZZZZZZ\r\nCCCCCCCCCC\r\n"},
        {"LF only", "AAAAAAAAAA\nBBBBBBBBBB\nCCCCCCCCCC\n",
         "AAAAAAAAAA\nZZZZZZZZZZ\r\nCCCCCCCCCC\n"},
        {"longer line", "A\r\nBBBBBBBBBBBBBBB\r\nC\r\n", "A\r\nZZZZZZZZZZ\r\nC\r\n"},
        {"last line without end", "AAAAAAAAAA\r\nBB", "AAAAAAAAAA\r\nZZZZZZZZZZ\r\n"},
        {"before a Ctrl-Z", "A\r\nB\r\n\x1A", "A\r\nZZZZZZZZZZ\r\n\x1A"},
    };
    for (const Case& c : cases) {
        dir.write("S.DAT", c.content);
        ::chmod((dir / "S.DAT").c_str(), 0640);
        const ino_t before = inode(dir / "S.DAT");
        RecordFile& f = make(Organization::LineSequential);
        ASSERT_EQ(code(f.open(OpenMode::InputOutput)), "00") << c.name;
        std::string record(kLength, ' ');
        ASSERT_EQ(code(f.read_next(record)), "00") << c.name;
        ASSERT_EQ(code(f.read_next(record)), "00") << c.name;
        EXPECT_EQ(code(f.rewrite(bytes("ZZZZZZZZZZ"))), "00") << c.name;
        // Reading goes on after the rewritten line, in the new file.
        const std::vector<std::string> rest = read_all(f);
        ASSERT_EQ(code(f.close()), "00");
        EXPECT_EQ(dir.read("S.DAT"), c.expected) << c.name;
        EXPECT_NE(inode(dir / "S.DAT"), before) << c.name;
        struct stat st {};
        ::stat((dir / "S.DAT").c_str(), &st);
        // The mask drops the file type bits. The new file must take over the 0640 set before the
        // open.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << c.name;
        // The two lines taken off are the first and the rewritten one. "shorter line" has three
        // line ends, so one record follows, and rest holds it and the final status. Every expected
        // text has at least two, so the unsigned result cannot wrap.
        const std::size_t lines_after = std::count(c.expected.begin(), c.expected.end(), '\n') - 2;
        EXPECT_EQ(rest.size(), lines_after + 1) << c.name;
    }
    // No temporary file is left beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(SequentialFile, LineSequentialRecordThatCouldNotReadBackIsRefused) {
    // Each is exactly ten bytes, so the refusal comes from the byte inside and not from the
    // length. A CR is refused here although reading accepts a lone one as data.
    const std::string refused[] = {"AAAA\nAAAAA", "AAAA\rAAAAA",
                                   "\x1A"
                                   "AAAAAAAAA"};
    for (const std::string& r : refused) {
        RecordFile& f = make(Organization::LineSequential);
        ASSERT_EQ(code(f.open(OpenMode::Output)), "00");
        EXPECT_EQ(code(f.write(bytes(r))), "71");
        ASSERT_EQ(code(f.close()), "00");
        // Not even a line end is written for a refused record.
        EXPECT_EQ(dir.read("S.DAT"), "");

        const std::string content = "AAAAAAAAAA\r\nBB\r\n";
        dir.write("S.DAT", content);
        ASSERT_EQ(code(f.open(OpenMode::InputOutput)), "00");
        std::string record(kLength, ' ');
        ASSERT_EQ(code(f.read_next(record)), "00");
        EXPECT_EQ(code(f.rewrite(bytes(r))), "71");
        EXPECT_EQ(dir.read("S.DAT"), content);
        // The record just read can still be rewritten with a sound record.
        EXPECT_EQ(code(f.rewrite(bytes("ZZZZZZZZZZ"))), "00");
        ASSERT_EQ(code(f.close()), "00");
        EXPECT_EQ(dir.read("S.DAT"), "ZZZZZZZZZZ\r\nBB\r\n");
    }
}

}  // namespace
