// The key-file search on real key files: found and not found, the number of reads, the empty
// range, holes, damaged slots and other statuses, the probe limits, the bounds reset.
#include "update/key_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/vendor/store.h"
#include "update/files/records.h"

namespace {

using storetest::key_entry;
using storetest::kHole;
using storetest::relative_file;

// Eight-digit vendor code of entry i: 10, 20, 30 ... so that codes between them are absent.
std::string code_of(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "%08d", i * 10);
    return text;
}

// Six-digit record number text.
std::string six(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", n);
    return text;
}

class KeySearchTest : public ::testing::Test {
  protected:
    // Writes VENKEY.DAT with these slots and opens it.
    void key_file(const std::vector<std::string>& slots) {
        dir.write("VENKEY.DAT", relative_file(14, slots));
        ASSERT_TRUE(file.open(files::OpenMode::InputOutput).ok());
    }
    // n entries in slots 1..n: code_of(i) pointing at vendor record 100 + i.
    void sorted_entries(int n) {
        std::vector<std::string> slots;
        for (int i = 1; i <= n; ++i) slots.push_back(key_entry(code_of(i), six(100 + i)));
        key_file(slots);
    }
    // One search for `code` between `low` and `high`.
    stupdt::SearchResult search(std::string_view code, std::string low, std::string high) {
        startup = {std::move(low), std::move(high)};
        return stupdt::key_file_search(file, current.data(), 8, bounds, startup, code);
    }

    testsupport::TempDir dir{true};
    files::RecordFile file{"VENKEY.DAT", files::Organization::Relative, 14};
    files::VendorKeyRecord current;  // starts as spaces, as the program's entry does
    stupdt::SearchBounds bounds;
    stupdt::SearchBounds startup;
};

TEST_F(KeySearchTest, FindsEveryEntryWithinLog2ReadsAndMissesEveryGap) {
    for (int n : {1, 2, 3, 7, 8, 100, 1000}) {
        SCOPED_TRACE("entries " + std::to_string(n));
        file.close();
        sorted_entries(n);
        const int limit = static_cast<int>(std::floor(std::log2(n))) + 1;
        for (int i = 1; i <= n; ++i) {
            const stupdt::SearchResult found = search(code_of(i), "000001", six(n));
            ASSERT_TRUE(found.found) << i;
            EXPECT_EQ(found.recno, six(100 + i));
            EXPECT_LE(found.reads, limit);
            EXPECT_FALSE(found.invalid_key_read);
            // Codes between the entries, below the first and above the last.
            const stupdt::SearchResult missing =
                search(code_of(i).substr(0, 7) + "5", "000001", six(n));
            EXPECT_FALSE(missing.found) << i;
            EXPECT_LE(missing.reads, limit);
        }
        EXPECT_FALSE(search("00000000", "000001", six(n)).found);
        EXPECT_EQ(bounds.LOW, "000001");
        EXPECT_EQ(bounds.HIGH, six(n));
    }
}

TEST_F(KeySearchTest, SearchesOnlyTheRangeOfTheControlRecord) {
    sorted_entries(9);
    // Entries 3 to 6 are in use: 2 and 7 are outside and not found, 3 and 6 are.
    EXPECT_FALSE(search(code_of(2), "000003", "000006").found);
    EXPECT_FALSE(search(code_of(7), "000003", "000006").found);
    EXPECT_TRUE(search(code_of(3), "000003", "000006").found);
    EXPECT_TRUE(search(code_of(6), "000003", "000006").found);
}

TEST_F(KeySearchTest, EmptyRangeAndClosedFileReadNothing) {
    sorted_entries(3);
    // HIGH "000000" (end record 000001): not found without a read, even with LOW above it.
    for (const char* low : {"000001", "000000", "000002"}) {
        const stupdt::SearchResult r = search(code_of(1), low, "000000");
        EXPECT_FALSE(r.found);
        EXPECT_EQ(r.reads, 0);
    }
    // HIGH below LOW: not found without a read.
    EXPECT_EQ(search(code_of(1), "000003", "000002").reads, 0);
    // One entry in use: exactly one read, found or not.
    EXPECT_EQ(search(code_of(2), "000002", "000002").reads, 1);
    EXPECT_TRUE(search(code_of(2), "000002", "000002").found);
    EXPECT_EQ(search(code_of(3), "000002", "000002").reads, 1);
    file.close();
    const stupdt::SearchResult closed = search(code_of(1), "000001", "000003");
    EXPECT_FALSE(closed.found);
    EXPECT_EQ(closed.reads, 0);
}

// An invalid-key status (23 here) is reported so that the caller clears the screen.
TEST_F(KeySearchTest, HoleMetByAProbeEndsAsNotFoundAndIsReportedForClearing) {
    // Entries 1..5 with slot 3 never written; entry 4's code is there but the first probe
    // (3) meets the hole.
    key_file({key_entry(code_of(1), "000101"), key_entry(code_of(2), "000102"), kHole,
              key_entry(code_of(4), "000104"), key_entry(code_of(5), "000105")});
    const stupdt::SearchResult r = search(code_of(4), "000001", "000005");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.reads, 1);
    EXPECT_TRUE(r.invalid_key_read);
    // Past the end of the file reads as a hole too.
    EXPECT_FALSE(search(code_of(9), "000009", "000009").found);
}

TEST_F(KeySearchTest, DamagedSlotGoesOnWithThePreviousEntry) {
    std::string damaged =
        relative_file(14, {key_entry(code_of(1), "000101"), key_entry(code_of(2), "000102"),
                           key_entry(code_of(3), "000103")});
    damaged[16 + 14] = 'X';  // slot 2's marker: neither CR LF nor NULs (status 3x)
    dir.write("VENKEY.DAT", damaged);
    ASSERT_TRUE(file.open(files::OpenMode::InputOutput).ok());

    // Before any read the current entry is blanks: the code compares higher, the search
    // goes on above the damaged probe, reads entry 3 and ends below it: not found.
    stupdt::SearchResult r = search(code_of(1), "000001", "000003");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.reads, 2);
    EXPECT_FALSE(r.invalid_key_read);  // no clearing for a 3x status
    // The current entry survives from one search to the next: the damaged probe now
    // compares with entry 3, read last.
    r = search(code_of(3), "000001", "000003");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.reads, 1);
    EXPECT_EQ(r.recno, "000103");
    ASSERT_TRUE(search(code_of(1), "000001", "000001").found);
    r = search(code_of(1), "000001", "000003");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.reads, 1);
    EXPECT_EQ(r.recno, "000101");
}

// Another invalid-key status is reported for clearing too, and the search goes on.
TEST_F(KeySearchTest, OtherInvalidKeyStatusIsReportedForClearingAndGoesOn) {
    sorted_entries(1);
    // LOW 000000: the first probe is record 0, which gives an invalid-key status other
    // than 23; the search compares with the entry before (blanks) and goes on to record 1.
    const stupdt::SearchResult r = search(code_of(1), "000000", "000001");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.reads, 2);
    EXPECT_TRUE(r.invalid_key_read);
}

TEST_F(KeySearchTest, ProbeArithmeticNeverWraps) {
    sorted_entries(1);
    // At probe 0 with a lower code: HIGH would go below 000000, the search ends.
    current.set(files::VKEY_CODE, "99999999");
    stupdt::SearchResult r = search("00000001", "000000", "000001");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.reads, 1);
    // At probe 999999 with a higher code: LOW would pass 999999, the search ends. The key
    // file has its only entry in slot 999999 (a sparse file).
    file.close();
    {
        std::string last = key_entry("00000500", "000001") + "\r\n";
        FILE* f = std::fopen("VENKEY.DAT", "wb");
        ASSERT_NE(f, nullptr);
        std::fseek(f, static_cast<long>(999'998) * 16, SEEK_SET);
        std::fwrite(last.data(), 1, last.size(), f);
        std::fclose(f);
    }
    ASSERT_TRUE(file.open(files::OpenMode::InputOutput).ok());
    r = search("00000900", "999999", "999999");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.reads, 1);
    EXPECT_EQ(search("00000500", "999999", "999999").recno, "000001");
}

TEST_F(KeySearchTest, BoundsGetBackTheirStartUpValues) {
    sorted_entries(8);
    bounds = {"000005", "000005"};  // whatever the working bounds held before
    search(code_of(7), "000001", "000008");
    EXPECT_EQ(bounds.LOW, "000001");
    EXPECT_EQ(bounds.HIGH, "000008");
    search(code_of(2), "000001", "000008");
    EXPECT_EQ(bounds.LOW, "000001");
    EXPECT_EQ(bounds.HIGH, "000008");
}

TEST_F(KeySearchTest, InventoryKeysOfSixteenDigits) {
    files::RecordFile inv{"INVKEY.DAT", files::Organization::Relative, 22};
    dir.write("INVKEY.DAT", relative_file(22, {key_entry("0001000100000001", "000007"),
                                               key_entry("0001000200000003", "000003"),
                                               key_entry("0002000000000000", "000001")}));
    ASSERT_TRUE(inv.open(files::OpenMode::InputOutput).ok());
    files::InventoryKeyRecord entry;
    startup = {"000001", "000003"};
    stupdt::SearchResult r =
        stupdt::key_file_search(inv, entry.data(), 16, bounds, startup, "0001000200000003");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.recno, "000003");
    r = stupdt::key_file_search(inv, entry.data(), 16, bounds, startup, "0001000200000004");
    EXPECT_FALSE(r.found);
}

TEST(KeyDigitsTest, PositionByPosition) {
    struct Case {
        std::string field, digits;
    } cases[] = {
        {"00000123", "00000123"}, {"     123", "00000123"}, {"123     ", "12300000"},
        {"        ", "00000000"}, {"12A4-6x8", "12040608"}, {"1 3", "103"},
    };
    for (const Case& c : cases) EXPECT_EQ(files::key_digits(c.field), c.digits) << c.field;
}

}  // namespace
