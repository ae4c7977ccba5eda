// Relative files: the slot format on disk, reads by number and in order, writes and rewrites,
// empty, damaged and missing slots, and the statuses of each.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/files/file_test_support.h"
#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "update/files/record_file.h"

namespace {

using namespace filetest;

// A present slot: the record and CR LF.
using testsupport::slot;
// An empty slot as a file maker leaves a slot it reserves: blanks and two NULs.
std::string reserved_slot() {
    return std::string(kLength, ' ') + std::string(2, '\0');
}

class RelativeFile : public ::testing::Test {
  protected:
    // Writes the file's bytes and opens it in `mode`.
    void open_with(const std::string& content, OpenMode mode = OpenMode::InputOutput) {
        dir.write("R.DAT", content);
        ASSERT_EQ(code(file.open(mode)), "00");
    }
    std::string on_disk() const { return dir.read("R.DAT"); }
    std::string read(std::uint32_t n) {
        record.assign(kLength, '?');
        return code(file.read(n, record));
    }

    testsupport::TempDir dir;
    RecordFile file{(dir / "R.DAT").string(), Organization::Relative, kLength};
    std::string record;
};

// Slot 1 present, slot 2 empty, slot 3 damaged (marker "XY"), slot 4 present, slot 5 cut short.
const std::string kMixed =
    slot("AAAAAAAAAA") + reserved_slot() + "CCCCCCCCCCXY" + slot("DDDDDDDDDD") + "EEEEE";

TEST_F(RelativeFile, ReadByNumberGivesTheSlotsStatus) {
    open_with(kMixed, OpenMode::Input);
    struct Case {
        std::uint32_t number;
        const char* status;
        const char* record;  // what the buffer holds afterwards ("??..." untouched)
    };
    const Case cases[] = {
        {1, "00", "AAAAAAAAAA"},       {2, "23", "??????????"}, {3, "30", "??????????"},
        {4, "00", "DDDDDDDDDD"},       {5, "30", "??????????"}, {6, "23", "??????????"},
        {999'999, "23", "??????????"}, {0, "24", "??????????"}, {1'000'000, "24", "??????????"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.number), c.status) << "record " << c.number;
        EXPECT_EQ(record, c.record) << "record " << c.number;
    }
    EXPECT_EQ(file.last_record_number(), 4u);  // the last one read with success
}

TEST_F(RelativeFile, ReadNextSkipsEmptySlotsReportsDamagedOnesAndEnds) {
    open_with(kMixed, OpenMode::Input);
    struct Step {
        const char* status;
        std::uint32_t number;
    };
    const Step steps[] = {{"00", 1}, {"30", 3}, {"00", 4}, {"30", 5}, {"10", 5}, {"46", 5}};
    for (const Step& s : steps) {
        record.assign(kLength, '?');
        EXPECT_EQ(code(file.read_next(record)), s.status);
        EXPECT_EQ(file.last_record_number(), s.number);
    }
}

TEST_F(RelativeFile, ReadNextGoesOnAfterARecordReadByNumber) {
    open_with(slot("AAAAAAAAAA") + slot("BBBBBBBBBB") + slot("CCCCCCCCCC"));
    ASSERT_EQ(read(2), "00");
    EXPECT_EQ(code(file.read_next(record)), "00");
    EXPECT_EQ(record, "CCCCCCCCCC");
    EXPECT_EQ(code(file.read_next(record)), "10");
}

TEST_F(RelativeFile, WritesInTheSharedSlotFormat) {
    dir.write("R.DAT", "old contents");
    ASSERT_EQ(code(file.open(OpenMode::Output)), "00");  // empties the file
    EXPECT_EQ(code(file.write(bytes("AAAAAAAAAA"))), "00");
    EXPECT_EQ(code(file.write(bytes("BBBBBBBBBB"))), "00");
    EXPECT_EQ(code(file.write(5, bytes("EEEEEEEEEE"))), "00");
    EXPECT_EQ(code(file.write(bytes("FFFFFFFFFF"))), "00");  // the slot after the last written
    EXPECT_EQ(file.last_record_number(), 6u);
    ASSERT_EQ(code(file.close()), "00");
    // Slots 3 and 4 were never written: they read as empty (all NULs).
    EXPECT_EQ(on_disk(), slot("AAAAAAAAAA") + slot("BBBBBBBBBB") + std::string(24, '\0') +
                             slot("EEEEEEEEEE") + slot("FFFFFFFFFF"));
    ASSERT_EQ(code(file.open(OpenMode::Input)), "00");
    EXPECT_EQ(read(3), "23");
    EXPECT_EQ(read(6), "00");
    EXPECT_EQ(record, "FFFFFFFFFF");
}

TEST_F(RelativeFile, WriteByNumberOnlyFillsAnEmptySlot) {
    open_with(kMixed);
    struct Case {
        std::uint32_t number;
        const char* status;
    };
    const Case refused[] = {{1, "22"}, {3, "30"}, {5, "30"}, {0, "24"}, {1'000'000, "24"}};
    for (const Case& c : refused) {
        EXPECT_EQ(code(file.write(c.number, bytes("ZZZZZZZZZZ"))), c.status) << c.number;
    }
    EXPECT_EQ(on_disk(), kMixed);  // nothing written
    EXPECT_EQ(code(file.write(2, bytes("ZZZZZZZZZZ"))), "00");
    std::string expected = kMixed;
    expected.replace(12, 12, slot("ZZZZZZZZZZ"));
    EXPECT_EQ(on_disk(), expected);
}

TEST_F(RelativeFile, RewriteByNumberNeedsAPresentRecord) {
    open_with(kMixed);
    struct Case {
        std::uint32_t number;
        const char* status;
    };
    const Case refused[] = {{2, "23"}, {3, "30"}, {5, "30"}, {6, "23"}, {0, "24"}};
    for (const Case& c : refused) {
        EXPECT_EQ(code(file.rewrite(c.number, bytes("ZZZZZZZZZZ"))), c.status) << c.number;
    }
    EXPECT_EQ(on_disk(), kMixed);  // an empty or damaged slot is never written as a record
    EXPECT_EQ(code(file.rewrite(4, bytes("ZZZZZZZZZZ"))), "00");
    std::string expected = kMixed;
    expected.replace(36, 12, slot("ZZZZZZZZZZ"));
    EXPECT_EQ(on_disk(), expected);
}

TEST_F(RelativeFile, RewriteOfTheRecordJustRead) {
    open_with(slot("AAAAAAAAAA") + slot("BBBBBBBBBB"));
    EXPECT_EQ(code(file.rewrite(bytes("ZZZZZZZZZZ"))), "43");  // nothing read yet
    ASSERT_EQ(read(2), "00");
    EXPECT_EQ(code(file.rewrite(bytes("SHORT"))), "44");  // refused: the read still counts
    EXPECT_EQ(code(file.rewrite(bytes("YYYYYYYYYY"))), "00");
    EXPECT_EQ(code(file.rewrite(bytes("XXXXXXXXXX"))), "43");  // that read was used up
    EXPECT_EQ(read(3), "23");
    EXPECT_EQ(code(file.rewrite(bytes("XXXXXXXXXX"))), "43");  // a failed read reads nothing
    EXPECT_EQ(on_disk(), slot("AAAAAAAAAA") + slot("YYYYYYYYYY"));
}

TEST_F(RelativeFile, OperationsTheModeDoesNotAllow) {
    const std::string content = slot("AAAAAAAAAA");
    dir.write("R.DAT", content);
    record.assign(kLength, ' ');
    // Not open.
    EXPECT_EQ(code(file.read(1, record)), "47");
    EXPECT_EQ(code(file.read_next(record)), "47");
    EXPECT_EQ(code(file.write(bytes("ZZZZZZZZZZ"))), "48");
    EXPECT_EQ(code(file.rewrite(1, bytes("ZZZZZZZZZZ"))), "49");
    EXPECT_EQ(code(file.close()), "42");
    // Input.
    ASSERT_EQ(code(file.open(OpenMode::Input)), "00");
    EXPECT_EQ(code(file.open(OpenMode::Input)), "41");
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(code(file.write(2, bytes("ZZZZZZZZZZ"))), "48");
    EXPECT_EQ(code(file.rewrite(1, bytes("ZZZZZZZZZZ"))), "49");
    ASSERT_EQ(read(1), "00");
    EXPECT_EQ(code(file.rewrite(bytes("ZZZZZZZZZZ"))), "49");
    EXPECT_EQ(code(file.close()), "00");
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(on_disk(), content);
    // Output.
    ASSERT_EQ(code(file.open(OpenMode::Output)), "00");
    EXPECT_EQ(code(file.read(1, record)), "47");
    EXPECT_EQ(code(file.read_next(record)), "47");
    EXPECT_EQ(code(file.rewrite(1, bytes("ZZZZZZZZZZ"))), "49");
}

TEST_F(RelativeFile, ARecordOfTheWrongLengthIsRefused) {
    open_with(slot("AAAAAAAAAA"));
    std::string shorter(kLength - 1, ' ');
    EXPECT_EQ(code(file.read(1, shorter)), "44");
    EXPECT_EQ(code(file.write(2, bytes("TOO LONG RECORD"))), "44");
    EXPECT_EQ(code(file.rewrite(1, bytes("SHORT"))), "44");
    EXPECT_EQ(on_disk(), slot("AAAAAAAAAA"));
    EXPECT_EQ(code(file.status()), "44");
}

TEST_F(RelativeFile, ReadsKeepTheFileOpenedOnce) {
    // The descriptor stays open: reads go on after the name is gone.
    open_with(slot("AAAAAAAAAA") + slot("BBBBBBBBBB"), OpenMode::Input);
    ASSERT_EQ(::unlink((dir / "R.DAT").c_str()), 0);
    EXPECT_EQ(read(2), "00");
    EXPECT_EQ(record, "BBBBBBBBBB");
}

}  // namespace
