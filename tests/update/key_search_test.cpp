// The key-file search on real key files: found and not found, the number of reads, the empty
// range, holes, damaged slots and other statuses, the probe limits, the bounds reset.
#include "update/key_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "update/files/records.h"

namespace {

using testsupport::empty_slot;
using testsupport::key_entry;
using testsupport::kHole;
using testsupport::relative_file;
using testsupport::slot;

// Eight-digit vendor code of entry i: 10, 20, 30 ... so that codes between them are absent.
std::string code_of(int i) {
    return testsupport::digits(static_cast<std::uint64_t>(i) * 10, 8);
}

// Six-digit record number text.
std::string six(int n) {
    return files::six_digits(static_cast<std::uint32_t>(n));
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
        std::string last = slot(key_entry("00000500", "000001"));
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

// The search as it was before the small range was read at once and the top levels kept: one
// read by record number per probe. The new search must give exactly what this gives.
stupdt::SearchResult reference_search(files::RecordFile& file, std::span<char> current,
                                      std::size_t width, std::uint32_t low, std::uint32_t high,
                                      std::string_view key) {
    stupdt::SearchResult result;
    if (high == 0) return result;
    std::vector<char> read(current.size());
    while (low <= high) {
        const std::uint32_t probe = (low + high) / 2;
        ++result.reads;
        const files::FileStatus status = file.read(probe, read);
        if (status.ok()) {
            std::copy(read.begin(), read.end(), current.begin());
        } else if (status.first() == '2') {
            result.invalid_key_read = true;
            if (status == files::status::kNoRecord) return result;
        }
        const int order = key.compare(std::string_view(current.data(), width));
        if (order == 0) {
            result.found = true;
            result.recno.assign(current.data() + width, 6);
            return result;
        }
        if (order < 0) {
            if (probe == 0) return result;
            high = probe - 1;
        } else {
            if (probe == files::kMaxRecordNumber) return result;
            low = probe + 1;
        }
    }
    return result;
}

// Waits until the key file's last change is more than a clock tick old, so that what lookups
// read of it may be kept.
void let_the_file_age() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// Key files of every shape (holes, damaged slots, a slot cut short at the end, ranges past the
// end of the file, LOW 000000), small and larger than the range read at once, searched for
// codes on file, between them and in broken slots, from current entries left by earlier
// searches: with and without the kept levels the search gives what the one-read-per-probe
// search gives, status for status (found, record number, reads, the invalid-key note and the
// current entry it leaves).
TEST_F(KeySearchTest, GivesWhatOneReadPerProbeGivesOnEveryKindOfKeyFile) {
    std::mt19937 random(20240517);
    long reads_without = 0;
    long reads_with = 0;
    for (int round = 0; round < 24; ++round) {
        const int n = round % 3 == 0 ? 1 + static_cast<int>(random() % 40)
                                     : 200 + static_cast<int>(random() % 5000);
        std::string bytes;
        for (int i = 1; i <= n; ++i) {
            const unsigned kind = random() % 40;
            if (kind == 0) {
                bytes += empty_slot(14);  // a hole
            } else if (kind == 1) {
                bytes += key_entry(code_of(i), six(100 + i)) + "X\n";  // damaged marker
            } else {
                bytes += slot(key_entry(code_of(i), six(100 + i)));
            }
        }
        if (round % 4 == 1) bytes.resize(bytes.size() - 5);  // the last slot cut short
        file.close();
        dir.write("VENKEY.DAT", bytes);
        ASSERT_TRUE(file.open(files::OpenMode::InputOutput).ok());
        let_the_file_age();

        stupdt::KeyCache cache;
        for (int k = 0; k < 300; ++k) {
            const std::uint32_t low = random() % 7 == 0 ? 0 : 1 + random() % 3;
            const std::uint32_t high =
                static_cast<std::uint32_t>(std::max(1, n + static_cast<int>(random() % 9) - 4));
            const int target = 1 + static_cast<int>(random() % (n + 2));
            std::string key = code_of(target);
            if (random() % 3 == 0) key[7] = '5';  // between two codes
            files::VendorKeyRecord before;
            for (char& c : before.bytes) c = static_cast<char>('0' + random() % 10);
            if (random() % 2) current = before;

            files::VendorKeyRecord expected_entry = current;
            const stupdt::SearchResult expected =
                reference_search(file, expected_entry.data(), 8, low, high, key);
            for (stupdt::KeyCache* kept : {static_cast<stupdt::KeyCache*>(nullptr), &cache}) {
                files::VendorKeyRecord entry = current;
                startup = {six(static_cast<int>(low)), six(static_cast<int>(high))};
                const stupdt::SearchResult got =
                    stupdt::key_file_search(file, entry.data(), 8, bounds, startup, key, kept);
                const std::string trace = "round " + std::to_string(round) + " lookup " +
                                          std::to_string(k) + (kept ? " kept" : "");
                ASSERT_EQ(got.found, expected.found) << trace;
                ASSERT_EQ(got.recno, expected.recno) << trace;
                ASSERT_EQ(got.reads, expected.reads) << trace;
                ASSERT_EQ(got.invalid_key_read, expected.invalid_key_read) << trace;
                ASSERT_EQ(entry.bytes, expected_entry.bytes) << trace;
                (kept ? reads_with : reads_without) += got.file_reads;
            }
            current = expected_entry;
        }
    }
    // The levels kept spare reads.
    EXPECT_LT(reads_with, reads_without);
}

// The cache of the top levels is used only while the key file is as it was: a key file that
// grew between two lookups, or was rewritten in place, is read again.
TEST_F(KeySearchTest, AKeyFileThatChangedBetweenTwoLookupsIsReadAgain) {
    // The control record says 2,000 entries, the file has 1,000: probes past its end are
    // holes.
    std::vector<std::string> slots;
    for (int i = 1; i <= 1000; ++i) slots.push_back(key_entry(code_of(i), six(100 + i)));
    key_file(slots);
    let_the_file_age();
    stupdt::KeyCache cache;
    startup = {"000001", "002000"};
    auto look_up = [&](const std::string& code) {
        return stupdt::key_file_search(file, current.data(), 8, bounds, startup, code, &cache);
    };
    EXPECT_TRUE(look_up(code_of(400)).found);
    EXPECT_FALSE(look_up(code_of(1500)).found);  // slot 1000 + ... past the end
    const stupdt::SearchResult again = look_up(code_of(400));
    EXPECT_TRUE(again.found);
    EXPECT_LT(again.file_reads, again.reads);  // the top levels came from the cache

    // The file grows to 2,000 entries.
    for (int i = 1001; i <= 2000; ++i) slots.push_back(key_entry(code_of(i), six(100 + i)));
    dir.write("VENKEY.DAT", relative_file(14, slots));
    stupdt::SearchResult grown = look_up(code_of(1500));
    EXPECT_TRUE(grown.found);
    EXPECT_EQ(grown.recno, six(1600));
    let_the_file_age();
    EXPECT_TRUE(look_up(code_of(1999)).found);

    // The first probe's slot rewritten in place (same size): entry 1000 now points elsewhere.
    slots[999] = key_entry(code_of(1000), "777777");
    dir.write("VENKEY.DAT", relative_file(14, slots));
    grown = look_up(code_of(1000));
    EXPECT_TRUE(grown.found);
    EXPECT_EQ(grown.recno, "777777");
}

// A kept slot that no longer matches the file (a change the file's times could not show) costs
// a read but never gives a wrong record: the entry found through it is read again, and the
// search is made again from the file.
TEST_F(KeySearchTest, AStaleKeptSlotNeverGivesAWrongRecord) {
    sorted_entries(1000);
    let_the_file_age();
    stupdt::KeyCache cache;
    ASSERT_TRUE(cache.begin_lookup(file, 1, 1000));
    // The first probe is slot 500; keep a slot for it that says code 99990 is there.
    const std::string stale = slot(key_entry("00099990", "424242"));
    cache.keep(1, 500, stale.data(), stale.size(), stale.size());
    startup = {"000001", "001000"};
    stupdt::SearchResult r =
        stupdt::key_file_search(file, current.data(), 8, bounds, startup, "00099990", &cache);
    EXPECT_FALSE(r.found);
    // A kept slot that has the code of the probe but another record number: the record number
    // is the file's.
    const std::string moved = slot(key_entry(code_of(500), "424242"));
    cache.keep(1, 500, moved.data(), moved.size(), moved.size());
    r = stupdt::key_file_search(file, current.data(), 8, bounds, startup, code_of(500), &cache);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.recno, six(600));
}

// The range left read at once and probed in memory meets holes and damaged slots as the
// reads by number do: a hole ends the search, a damaged slot goes on with the entry before.
TEST_F(KeySearchTest, TheRangeReadAtOnceMeetsHolesAndDamagedSlotsAsReadsDo) {
    std::vector<std::string> slots;
    for (int i = 1; i <= 200; ++i) slots.push_back(key_entry(code_of(i), six(100 + i)));
    slots[49] = kHole;  // slot 50: 100 -> 50 is the second probe for a code below 100
    key_file(slots);
    stupdt::SearchResult r = search(code_of(40), "000001", "000200");
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.invalid_key_read);
    EXPECT_EQ(r.reads, 2);
    EXPECT_EQ(r.file_reads, 1);  // the whole range in one read
    EXPECT_TRUE(search(code_of(150), "000001", "000200").found);

    // Slot 100 damaged: the first probe compares with the entry read last before (entry 150,
    // from the search above), and finds it.
    slots[49] = key_entry(code_of(50), six(150));
    std::string bytes = relative_file(14, slots);
    bytes[99 * 16 + 14] = 'X';
    file.close();
    dir.write("VENKEY.DAT", bytes);
    ASSERT_TRUE(file.open(files::OpenMode::InputOutput).ok());
    r = search(code_of(150), "000001", "000200");
    EXPECT_FALSE(r.invalid_key_read);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.reads, 1);
    EXPECT_EQ(r.recno, six(250));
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
