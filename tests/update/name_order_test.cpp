// The order of a search by name on a store big enough to be searched by two threads: every
// match in the order a plain sort of the same matches gives (folded text, then key record), on
// names of small, capital and accented letters, many alike and some the same, with key records
// in another order than their master records, a record named twice, a damaged record number,
// a damaged master slot, the control record's bounds and an item group narrowing the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "update/cp437_case.h"
#include "update/files/digits.h"
#include "update/files/record_file.h"
#include "update/name_search.h"

namespace {

using testsupport::digits;

// Enough key records for each pass and the sort to be cut in two.
constexpr std::uint32_t kRecords = 20'000;
// The key records in use (the control record's bounds): the first and the last are left out.
constexpr std::uint32_t kLow = 2;
constexpr std::uint32_t kHigh = kRecords - 1;
// Key records that test a rule: one naming the record that key record kFirstNamer names (left
// out unless kFirstNamer is not of the group searched), one whose record number is not digits,
// one whose master slot is damaged.
constexpr std::uint32_t kFirstNamer = 300;
constexpr std::uint32_t kSecondNamer = 301;
constexpr std::uint32_t kBadNumber = 302;
constexpr std::uint32_t kDamaged = 303;

// A name of up to `width` bytes from a few letters (small, capital, "é" and "É", a blank), half
// of them after a common beginning, so that many are alike for long and some are the same.
std::string random_name(std::mt19937& random, std::size_t width) {
    static const std::string letters = "aAbBn\x82\x90 ";
    std::string name = random() % 2 ? "NORTH " : "";
    const std::size_t more = 1 + random() % (width - name.size());
    for (std::size_t i = 0; i < more; ++i) name += letters[random() % letters.size()];
    return name;
}

// One search of the table.
struct OrderCase {
    const char* name;
    bool vendors;
    const char* text;     // CP437
    const char* pattern;  // the key pattern ("" for none)
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class NameOrder : public ::testing::TestWithParam<OrderCase> {
  protected:
    // The store: master record r holds names[r - 1]; key record k names record recno[k - 1].
    void SetUp() override {
        const OrderCase& c = GetParam();
        std::mt19937 random(2027);
        width = c.vendors ? files::VEND_NAME.width : files::INV_DESCRIPTION.width;
        std::vector<std::string> records;
        for (std::uint32_t r = 1; r <= kRecords; ++r) {
            names.push_back(random_name(random, width));
            records.push_back(c.vendors ? testsupport::vendor_record(digits(r, 8), names.back(),
                                                                     "1 MAIN", "TOWN", "ON",
                                                                     "123450000", "4165550123")
                                        : item(r, names.back()));
        }
        for (std::uint32_t r = 1; r <= kRecords; ++r) recno.push_back(r);
        std::shuffle(recno.begin(), recno.end(), random);
        recno[kSecondNamer - 1] = recno[kFirstNamer - 1];
        std::vector<std::string> keys;
        for (std::uint32_t k = 1; k <= kRecords; ++k) {
            keys.push_back(testsupport::key_entry(
                key_of(k), k == kBadNumber ? "00A001" : files::six_digits(recno[k - 1])));
        }
        const std::string first = files::six_digits(kLow);
        const std::string end = files::six_digits(kHigh + 1);
        if (c.vendors) {
            testsupport::write_vendor_files(dir.path(), records, keys, first, end);
        } else {
            testsupport::write_inventory_files(dir.path(), records, keys, first, end);
        }
        // The master slot of key record kDamaged gets a marker that is no record's.
        const files::FileSpec& master = c.vendors ? files::VEND_DAT : files::INVEN_DAT;
        std::string bytes = dir.read(master.file_name);
        bytes.replace((recno[kDamaged - 1] - 1) * (master.record_length + 2) + master.record_length,
                      2, "XX");
        dir.write(master.file_name, bytes);
    }

    // The key of key record k: a vendor code, or an item number of group 1 or 2.
    std::string key_of(std::uint32_t k) const {
        if (GetParam().vendors) return digits(k * 10, 8);
        return "0001" + digits(1 + k % 2, 4) + digits(k * 10, 8);
    }

    // An inventory record of that description (the element is the record number).
    static std::string item(std::uint32_t r, const std::string& description) {
        testsupport::Item i;
        i.number = "00010001" + digits(r, 8);
        i.description = description;
        return testsupport::inventory_record(i);
    }

    // The key records of the matches, ordered by a plain sort of (folded text, key record).
    std::vector<std::uint32_t> expected() const {
        const OrderCase& c = GetParam();
        const std::string pattern = c.pattern;
        const std::string wanted = stupdt::cp437_folded(c.text);
        std::vector<std::pair<std::string, std::uint32_t>> matches;
        std::vector<bool> named(kRecords + 1, false);  // by a key record of the list
        for (std::uint32_t k = kLow; k <= kHigh; ++k) {
            bool fits = k != kBadNumber;
            for (std::size_t i = 0; i < pattern.size(); ++i) {
                fits = fits && (pattern[i] == '?' || pattern[i] == key_of(k)[i]);
            }
            const std::uint32_t r = recno[k - 1];
            if (!fits || named[r]) continue;
            named[r] = true;
            const std::string folded = stupdt::cp437_folded(names[r - 1]);
            if (k == kDamaged || folded.find(wanted) == std::string::npos) continue;
            matches.emplace_back(testsupport::padded(folded, stupdt::NameMatches::kTextWidth), k);
        }
        std::sort(matches.begin(), matches.end());
        std::vector<std::uint32_t> keys;
        for (const auto& m : matches) keys.push_back(m.second);
        return keys;
    }

    // The key records of the matches as the search orders them.
    std::vector<std::uint32_t> searched() const {
        const OrderCase& c = GetParam();
        files::RecordFile key =
            files::make_record_file(c.vendors ? files::VENKEY_DAT : files::INVKEY_DAT);
        files::RecordFile master =
            files::make_record_file(c.vendors ? files::VEND_DAT : files::INVEN_DAT);
        key.open(files::OpenMode::Input);
        master.open(files::OpenMode::Input);
        stupdt::NameQuery q;
        q.key_file = &key;
        q.master = &master;
        q.low = kLow;
        q.high = kHigh;
        q.key_width = c.vendors ? 8 : 16;
        q.text_field = c.vendors ? &files::VEND_NAME : &files::INV_DESCRIPTION;
        q.text = c.text;
        q.key_pattern = c.pattern;
        const stupdt::NameMatches matches = stupdt::find_by_text(q);
        std::vector<std::uint32_t> keys;
        for (std::size_t i = 0; i < matches.size(); ++i) keys.push_back(matches.key_record(i));
        return keys;
    }

    testsupport::TempDir dir{true};
    std::size_t width = 0;
    std::vector<std::string> names;
    std::vector<std::uint32_t> recno;
};

TEST_P(NameOrder, IsThatOfAPlainSort) {
    const std::vector<std::uint32_t> want = expected();
    ASSERT_GT(want.size(), 100U);
    EXPECT_EQ(searched(), want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, NameOrder, ::testing::Values(
    OrderCase{"VendorsNearlyAll", true, "a", ""},
    OrderCase{"VendorsACommonBeginning", true, "north", ""},
    OrderCase{"VendorsAnAccentedLetter", true, "\x90", ""},
    OrderCase{"ItemsNearlyAll", false, "A", ""},
    OrderCase{"ItemsOfAGroup", false, "n", "????0002????????"}));
// clang-format on

}  // namespace
