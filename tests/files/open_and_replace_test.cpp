// Opening files (missing, a directory, no permission as an unprivileged user) and replacing a
// file at once, and writes that find no room (a file size limit standing in for a full disk).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/files/file_test_support.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"
#include "update/files/record_file.h"

namespace {

using namespace filetest;

// Writes the records in order; their statuses one after another.
std::string write_each(RecordFile& f, const std::vector<std::string>& records) {
    // Goes on after a failed write, so the result has one two-character code per record: "000034"
    // is two good writes and a third that found no room. The file must already be open for output.
    std::string out;
    for (const std::string& r : records) out += code(f.write(bytes(r)));
    return out;
}

// Reads three records and rewrites the third with `record`; the rewrite's status.
std::string rewrite_third(RecordFile& f, const std::string& record) {
    // A sequential rewrite replaces the record read last, hence the three reads first. Their
    // statuses are dropped, so the caller must pass a file opened for InputOutput that holds at
    // least three records.
    std::string read(kLength, ' ');
    for (int i = 0; i < 3; ++i) f.read_next(read);
    return code(f.rewrite(bytes(record)));
}

// The permission bits of a file.
mode_t permission_bits(const std::filesystem::path& p) {
    // Zeroed first, so a failed stat yields 0 and not leftover bytes.
    struct stat st {};
    ::stat(p.c_str(), &st);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    return st.st_mode & 07777;
}

class OpenAndReplace : public ::testing::Test {
  protected:
    OpenAndReplace() {
        // The unprivileged user of the permission cases must reach the directory.
        ::chmod(dir.path().c_str(), 0777);
    }
    std::string path(const char* name = "F.DAT") const { return (dir / name).string(); }

    testsupport::TempDir dir;
};

// Runs each row twice, once on a missing name and once on a directory. Only an output open may
// succeed on a missing name, and no mode may open a directory.
TEST_F(OpenAndReplace, MissingFileAndDirectory) {
    struct Case {
        Organization organization;
        OpenMode mode;
        const char* missing;    // status when the file is missing
        const char* directory;  // status when the name is a directory
    };
    const Case cases[] = {
        {Organization::Relative, OpenMode::Input, "35", "37"},
        {Organization::Relative, OpenMode::InputOutput, "35", "37"},
        {Organization::Relative, OpenMode::Output, "00", "37"},
        {Organization::RecordSequential, OpenMode::Input, "35", "37"},
        {Organization::LineSequential, OpenMode::InputOutput, "35", "37"},
        {Organization::LineSequential, OpenMode::Output, "00", "37"},
    };
    std::filesystem::create_directory(dir / "D.DAT");
    for (const Case& c : cases) {
        // An output open in an earlier row creates F.DAT. Without this removal the following Input
        // row would find the file and not report 35.
        std::filesystem::remove(dir / "F.DAT");
        RecordFile missing(path(), c.organization, kLength);
        EXPECT_EQ(code(missing.open(c.mode)), c.missing);
        // The open state has to agree with the status: open after 00, closed after 35.
        EXPECT_EQ(missing.is_open(), code(missing.status()) == "00");
        RecordFile directory(path("D.DAT"), c.organization, kLength);
        EXPECT_EQ(code(directory.open(c.mode)), c.directory);
        EXPECT_FALSE(directory.is_open());
        std::string record(kLength, ' ');
        // A failed open leaves the object usable but closed, so a read reports 47.
        EXPECT_EQ(code(directory.read_next(record)), "47");
    }
    // An output open in a directory that does not exist.
    RecordFile nowhere(path("NO/F.DAT"), Organization::LineSequential, kLength);
    // An output open creates a missing file but not a missing directory, and this gives 30, not
    // the 35 of a missing input file.
    EXPECT_EQ(code(nowhere.open(OpenMode::Output)), "30");
    EXPECT_EQ(code(files::replace_file(path("D.DAT"), Organization::LineSequential, kLength, {})),
              "37");
}

// Opening for output and closing without a single write must already drop the 12 old bytes.
TEST_F(OpenAndReplace, OutputEmptiesTheFile) {
    dir.write("F.DAT", "AAAAAAAAAA\r\n");
    RecordFile f(path(), Organization::LineSequential, kLength);
    ASSERT_EQ(code(f.open(OpenMode::Output)), "00");
    ASSERT_EQ(code(f.close()), "00");
    EXPECT_EQ(dir.read("F.DAT"), "");
}

// The lambda only gathers statuses into one string; the expectations are checked after it returns.
// It needs an unprivileged user because root is not held back by permission bits.
TEST_F(OpenAndReplace, NoPermissionAsAnUnprivilegedUser) {
    const std::string content = "AAAAAAAAAA\r\n";
    dir.write("RO.DAT", content);
    ::chmod(path("RO.DAT").c_str(), 0444);
    dir.write("NONE.DAT", content);
    ::chmod(path("NONE.DAT").c_str(), 0000);
    std::filesystem::create_directory(dir / "locked");
    // Written before the directory loses its write bits. Mode 0555 still lets the file be found
    // and opened by name, but no new name can be made beside it.
    dir.write("locked/RW.DAT", content);
    ::chmod(path("locked/RW.DAT").c_str(), 0666);
    ::chmod(path("locked").c_str(), 0555);

    const std::string got = testsupport::as_unprivileged([&] {
        std::string out;
        auto open_status = [&](const char* name, OpenMode mode) {
            RecordFile f(path(name), Organization::LineSequential, kLength);
            return code(f.open(mode));
        };
        out += open_status("RO.DAT", OpenMode::Input) + " ";
        out += open_status("RO.DAT", OpenMode::InputOutput) + " ";
        out += open_status("RO.DAT", OpenMode::Output) + " ";
        out += open_status("NONE.DAT", OpenMode::Input) + " ";
        const std::vector<std::string> records{"ZZZZZZZZZZ"};
        // The directory itself is writable here, so a rename over RO.DAT would be allowed by the
        // system. The 37 shows that the file's own missing write permission counts too.
        out += code(files::replace_file(path("RO.DAT"), Organization::LineSequential, kLength,
                                        records)) +
               " ";
        // A writable file in a directory where no temporary file can be made.
        out += code(files::replace_file(path("locked/RW.DAT"), Organization::LineSequential,
                                        kLength, records)) +
               " ";
        RecordFile rw(path("locked/RW.DAT"), Organization::LineSequential, kLength);
        std::string record(kLength, ' ');
        rw.open(OpenMode::InputOutput);
        rw.read_next(record);
        out += code(rw.rewrite(bytes("ZZZZZZZZZZ")));  // in place: the directory is not needed
        return out;
    });
    // In order: RO.DAT opened for Input, InputOutput and Output, NONE.DAT for Input, the two
    // replacements, and the rewrite in place.
    EXPECT_EQ(got, "00 37 37 37 37 37 00");
    EXPECT_EQ(dir.read("RO.DAT"), content);
    EXPECT_EQ(dir.read("locked/RW.DAT"), "ZZZZZZZZZZ\r\n");
    // The refused replacement must leave no extra file behind in the locked directory.
    EXPECT_EQ(directory_names(dir / "locked"), std::vector<std::string>{"RW.DAT"});
    ::chmod(path("locked").c_str(), 0755);
}

TEST_F(OpenAndReplace, ReplaceFileWritesEachOrganisation) {
    struct Case {
        Organization organization;
        std::string expected;
    };
    // Relative and line sequential files end each ten-character record with CR LF, 24 bytes for
    // two records. Record sequential files put nothing between them, 20 bytes.
    const Case cases[] = {
        {Organization::Relative, "AAAAAAAAAA\r\nBBBBBBBBBB\r\n"},
        {Organization::RecordSequential, "AAAAAAAAAABBBBBBBBBB"},
        {Organization::LineSequential, "AAAAAAAAAA\r\nBBBBBBBBBB\r\n"},
    };
    for (const Case& c : cases) {
        // The old file is given mode 0604, which neither an ordinary creation under umask 022
        // (0644) nor a private temporary file (0600) would have. Finding it afterwards shows that
        // the mode was carried over.
        dir.write("F.DAT", "old");
        ::chmod(path().c_str(), 0604);
        EXPECT_EQ(code(files::replace_file(path(), c.organization, kLength,
                                           {"AAAAAAAAAA", "BBBBBBBBBB"})),
                  "00");
        EXPECT_EQ(dir.read("F.DAT"), c.expected);
        EXPECT_EQ(permission_bits(dir / "F.DAT"), 0604u);
    }
    // With no old file and no records, the replacement still creates an empty file.
    std::filesystem::remove(dir / "F.DAT");
    EXPECT_EQ(code(files::replace_file(path(), Organization::LineSequential, kLength, {})), "00");
    EXPECT_TRUE(dir.exists("F.DAT"));
    EXPECT_EQ(dir.read("F.DAT"), "");
    EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"F.DAT"});
}

TEST_F(OpenAndReplace, AFileReachedThroughALinkIsReplacedWhereTheLinkPoints) {
    std::filesystem::create_directory(dir / "shared");
    dir.write("shared/F.DAT", "old\r\n");
    // The target is relative, so it is resolved from the directory that holds the link.
    std::filesystem::create_symlink("shared/F.DAT", dir / "F.DAT");
    EXPECT_EQ(
        code(files::replace_file(path(), Organization::LineSequential, kLength, {"AAAAAAAAAA"})),
        "00");
    // A rename over the link's own name would turn it into a regular file and leave the shared one
    // old; the two checks together rule that out.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "F.DAT"));
    EXPECT_EQ(dir.read("shared/F.DAT"), "AAAAAAAAAA\r\n");
}

TEST_F(OpenAndReplace, ReplaceFileRefusesBadRecordsAndKeepsTheOldFile) {
    dir.write("F.DAT", "old\r\n");
    // The second record is ten characters long, so 71 comes from its line feed and not from its
    // length. The good record before it must not reach the file either.
    EXPECT_EQ(code(files::replace_file(path(), Organization::LineSequential, kLength,
                                       {"AAAAAAAAAA", "BBBB\nBBBBB"})),
              "71");
    EXPECT_EQ(code(files::replace_file(path(), Organization::Relative, kLength, {"SHORT"})), "44");
    EXPECT_EQ(dir.read("F.DAT"), "old\r\n");
    EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"F.DAT"});
}

TEST_F(OpenAndReplace, ReplaceRelativeFilePutsEachRecordInItsSlot) {
    dir.write("F.DAT", "old");
    EXPECT_EQ(
        code(files::replace_relative_file(path(), kLength, {{2, "BBBBBBBBBB"}, {4, "DDDDDDDDDD"}})),
        "00");
    // Each slot takes 12 bytes, so record n starts at (n - 1) * 12: record 2 at 12, record 4 at
    // 36, 48 bytes in all. Slots 1 and 3 are filled with zero bytes, even where CR LF would stand.
    EXPECT_EQ(dir.read("F.DAT"),
              std::string(12, '\0') + "BBBBBBBBBB\r\n" + std::string(12, '\0') + "DDDDDDDDDD\r\n");
    RecordFile f(path(), Organization::Relative, kLength);
    ASSERT_EQ(code(f.open(OpenMode::Input)), "00");
    std::string record(kLength, ' ');
    // A slot of zero bytes reads as no record (23), while record 4 is found although slot 3 before
    // it is empty.
    EXPECT_EQ(code(f.read(1, record)), "23");
    EXPECT_EQ(code(f.read(4, record)), "00");
    ASSERT_EQ(code(f.close()), "00");
    const std::string kept = dir.read("F.DAT");
    struct Case {
        std::vector<files::NumberedRecord> records;
        const char* status;
    };
    // Equal numbers count as not ascending. Numbers outside the range give 24, a record of the
    // wrong length 44.
    const Case refused[] = {
        {{{2, "BBBBBBBBBB"}, {2, "CCCCCCCCCC"}}, "24"},  // not ascending
        {{{0, "AAAAAAAAAA"}}, "24"},
        {{{1'000'000, "AAAAAAAAAA"}}, "24"},
        {{{1, "SHORT"}}, "44"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(code(files::replace_relative_file(path(), kLength, c.records)), c.status);
    }
    // Checked once after all the refusals: none of them may have touched the file.
    EXPECT_EQ(dir.read("F.DAT"), kept);
}

// Writes that find no room (the file size limit set in a child): 34, and the file as it was;
// a write over old bytes that fails part way puts them back.
TEST_F(OpenAndReplace, WritesWithoutRoomGive34AndLoseNothing) {
    const std::string three = "AAAAAAAAAA\r\nBBBBBBBBBB\r\nCCCCCCCCCC\r\n";  // 36 bytes
    struct Case {
        const char* name;
        std::string content;
        // A write that crosses the limit can store the bytes up to it before failing, so most
        // limits here fall inside a record to provoke a partial write.
        long limit;                                                // bytes
        // Runs in the child, so it hands its statuses back as text and leaves the expectations to
        // the loop below.
        std::function<std::string(const std::string&)> operation;  // returns its statuses
        std::string status;
        std::string expected;  // the file afterwards
    };
    const std::vector<Case> cases = {
        {"relative write past the end", three, 40,
         [](const std::string& p) {
             RecordFile f(p, Organization::Relative, kLength);
             f.open(OpenMode::InputOutput);
             // Slot 4 would cover bytes 36 to 47. With the limit at 40 four bytes can land, and
             // the file must still end at 36.
             return code(f.write(4, bytes("DDDDDDDDDD")));
         },
         "34", three},
        {"relative rewrite across the limit", three, 30,
         [](const std::string& p) {
             RecordFile f(p, Organization::Relative, kLength);
             f.open(OpenMode::InputOutput);
             // Slot 1 (bytes 0 to 11) lies below the limit of 30 and its change stays. Slot 3 (24
             // to 35) crosses it, so its old capitals must come back; the lower case would show
             // any byte left over.
             std::string out = code(f.rewrite(1, bytes("aaaaaaaaaa")));
             return out + code(f.rewrite(3, bytes("cccccccccc")));
         },
         "0034", "aaaaaaaaaa\r\nBBBBBBBBBB\r\nCCCCCCCCCC\r\n"},
        {"relative write into an empty slot across the limit",
         "AAAAAAAAAA\r\n" + std::string(12, '\0') + "CCCCCCCCCC\r\n", 18,
         [](const std::string& p) {
             RecordFile f(p, Organization::Relative, kLength);
             f.open(OpenMode::InputOutput);
             // Slot 2 covers bytes 12 to 23 and the limit is 18. Six stray bytes would make the
             // empty slot look used, so the zeros have to be restored.
             return code(f.write(2, bytes("bbbbbbbbbb")));
         },
         "34", "AAAAAAAAAA\r\n" + std::string(12, '\0') + "CCCCCCCCCC\r\n"},
        {"record sequential rewrite across the limit", "AAAAAAAAAABBBBBBBBBBCCCCCCCCCC", 25,
         [](const std::string& p) {
             RecordFile f(p, Organization::RecordSequential, kLength);
             f.open(OpenMode::InputOutput);
             // Without line ends the third record covers bytes 20 to 29, and the limit of 25 cuts
             // it in half.
             return rewrite_third(f, "cccccccccc");
         },
         "34", "AAAAAAAAAABBBBBBBBBBCCCCCCCCCC"},
        {"line sequential rewrite in place across the limit", three, 30,
         [](const std::string& p) {
             RecordFile f(p, Organization::LineSequential, kLength);
             f.open(OpenMode::InputOutput);
             return rewrite_third(f, "cccccccccc");
         },
         "34", three},
        {"record sequential write", "", 25,
         [](const std::string& p) {
             RecordFile f(p, Organization::RecordSequential, kLength);
             f.open(OpenMode::Output);
             // The third record would start at byte 20 and cross 25. Only the two whole records
             // may remain, with no five-byte tail.
             return write_each(f, {"AAAAAAAAAA", "BBBBBBBBBB", "CCCCCCCCCC"});
         },
         "000034", "AAAAAAAAAABBBBBBBBBB"},
        {"line sequential write", "", 30,
         [](const std::string& p) {
             RecordFile f(p, Organization::LineSequential, kLength);
             f.open(OpenMode::Output);
             // Lines take 12 bytes here, so the third starts at 24 and crosses the limit of 30.
             return write_each(f, {"AAAAAAAAAA", "BBBBBBBBBB", "CCCCCCCCCC"});
         },
         "000034", "AAAAAAAAAA\r\nBBBBBBBBBB\r\n"},
        {"line sequential rewrite of a short line", "A\r\nB\r\n", 10,
         [](const std::string& p) {
             RecordFile f(p, Organization::LineSequential, kLength);
             std::string record(kLength, ' ');
             f.open(OpenMode::InputOutput);
             f.read_next(record);
             // Ten characters do not fit in the place of "A", so the rest of the file has to move.
             // The result would need 12 + 3 = 15 bytes, over the limit of 10, and both short lines
             // must survive.
             return code(f.rewrite(bytes("ZZZZZZZZZZ")));
         },
         "34", "A\r\nB\r\n"},
        {"replace file", three, 30,
         [](const std::string& p) {
             // The new content needs 36 bytes, as many as the old, but only 30 can be written; the
             // old file must stay whole.
             return code(files::replace_file(p, Organization::LineSequential, kLength,
                                             {"DDDDDDDDDD", "EEEEEEEEEE", "FFFFFFFFFF"}));
         },
         "34", three},
    };
    for (const Case& c : cases) {
        // Written outside the child, where its limit does not apply: several contents are longer
        // than the limit of their case.
        dir.write("F.DAT", c.content);
        const std::string got = testsupport::child_report([&] { return c.operation(path()); },
                                                          {.file_size_limit = c.limit});
        EXPECT_EQ(got, c.status) << c.name;
        EXPECT_EQ(dir.read("F.DAT"), c.expected) << c.name;
        // A failed operation must also leave no temporary file behind.
        EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"F.DAT"}) << c.name;
    }
}

}  // namespace
