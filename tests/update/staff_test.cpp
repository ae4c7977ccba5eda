// The staff record update through the UPDATE MENU: the request screen, the search of STAFF.DAT
// from its first record, the not-found box, the update screen and the rewrite of the names.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/store_bytes.h"
#include "tests/update/update_test.h"

namespace {

using testsupport::attrs;
using testsupport::padded;
using updatetest::has;

// A staff record: ID, names, twelve signed figures made from `seed`, and a marked filler so
// that a rewrite that moved any byte shows.
std::string staff(std::string_view id, std::string_view first, std::string_view last,
                  int seed = 1) {
    std::string figures;
    for (int n = 0; n < 12; ++n) {
        const std::string digits = std::to_string(10000000 + seed * 1000 + n * 37);
        figures += (n % 2 ? "-" : "+") + digits.substr(digits.size() - 8);
    }
    return testsupport::staff_record(id, first, last, figures, "zz");
}
// STAFF.DAT of these records, back to back.
std::string file(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) out += r;
    return out;
}
// The record with other names, every other byte as it was.
std::string renamed(std::string record, std::string_view first, std::string_view last) {
    record.replace(3, 12, padded(first, 12));
    record.replace(15, 15, padded(last, 15));
    return record;
}

const std::string kAnna = staff("001", "ANNA", "SMITH", 1);
const std::string kBob = staff("002", "BOB", "JONES", 2);
const std::string kCarl = staff("003", "CARL", "BROWN", 3);

// The request screen at its first showing.
const std::string kRequest = R"(





                 ╔══════════════════════════════════════════════╗
                 ║                         STAFF REQUEST SCREEN ║
                 ║ [N] (R)eturn to Main Menu?                   ║
                 ║                                              ║
                 ║              Personal ID  000                ║
                 ║                                              ║
                 ║             Press ENTER to continue.         ║
                 ╚══════════════════════════════════════════════╝











)";
// The update screen of record 002.
const std::string kUpdateBob = R"(




              ╔══════════════════════════════════════════════╗
              ║                         UPDATE STAFF RECORDS ║
              ║                                              ║
              ║                                              ║
              ║        Personal ID Number   [002]            ║
              ║                                              ║
              ║        First Name [BOB         ]             ║
              ║         Last Name [JONES          ]          ║
              ║                                              ║
              ╚══════════════════════════════════════════════╝










)";
// The not-found box for ID 123.
const std::string kNotFound123 = R"(








                   ╔══════════════════════════════════════════╗
                   ║                                          ║
                   ║       Personal ID 123 not found.         ║
                   ║                                          ║
                   ║   Verify the number before reentering.   ║
                   ║                                          ║
                   ║        Press ENTER to continue.          ║
                   ║                                          ║
                   ╚══════════════════════════════════════════╝







)";

class StaffFlow : public updatetest::UpdateFlow {
  protected:
    std::string staff_file() const { return dir.read("STAFF.DAT"); }
    // Each row's attributes of a picture against the rows given highlighted spans; every
    // other row is all normal.
    void expect_attrs(const updatetest::Shot& shot,
                      const std::vector<std::pair<int, std::string>>& rows) const {
        for (int row = 1; row <= 25; ++row) {
            std::string want = attrs();
            for (const auto& [r, a] : rows) {
                if (r == row) want = a;
            }
            EXPECT_EQ(shot.attrs[static_cast<std::size_t>(row - 1)], want) << "row " << row;
        }
    }
};

TEST_F(StaffFlow, FoundRecordIsRenamedWithEveryOtherByteUnchanged) {
    dir.write("STAFF.DAT", file({kAnna, kBob, kCarl}));
    console.keys("s\r");
    console.shoot();  // 0: the request screen
    console.keys("\t002\r");
    console.shoot();  // 1: the update screen
    console.keys("\tROBERT\tJOHNSON\r");
    console.shoot();  // 2: the request screen again
    console.keys("\t002\r");
    console.shoot();  // 3: the same record found with its new names
    run();

    EXPECT_EQ(shot(0).text, kRequest);
    expect_attrs(shot(0),
                 {{8, attrs({{20, 19}, {41, 3}})}, {9, attrs({{25, 1}})}, {13, attrs({{38, 5}})}});
    EXPECT_EQ(shot(1).text, kUpdateBob);
    expect_attrs(shot(1), {{7, attrs({{30, 11}})}});
    EXPECT_EQ(shot(2).text, kRequest);
    EXPECT_EQ(shot(3).text, R"(




              ╔══════════════════════════════════════════════╗
              ║                         UPDATE STAFF RECORDS ║
              ║                                              ║
              ║                                              ║
              ║        Personal ID Number   [002]            ║
              ║                                              ║
              ║        First Name [ROBERT      ]             ║
              ║         Last Name [JOHNSON        ]          ║
              ║                                              ║
              ╚══════════════════════════════════════════════╝










)");
    EXPECT_EQ(staff_file(), file({kAnna, renamed(kBob, "ROBERT", "JOHNSON"), kCarl}));
}

TEST_F(StaffFlow, SevenTypedFindsTheRecordOfZeroZeroSeven) {
    const std::string seven = staff("007", "GRACE", "HOPPER", 7);
    dir.write("STAFF.DAT", file({staff("070", "NOT", "THIS ONE"), seven}));
    console.keys("s\r\t7\r");
    console.shoot();
    console.keys("\t\tLOVELACE\r");
    run();

    EXPECT_EQ(shot(0).text, R"(




              ╔══════════════════════════════════════════════╗
              ║                         UPDATE STAFF RECORDS ║
              ║                                              ║
              ║                                              ║
              ║        Personal ID Number   [007]            ║
              ║                                              ║
              ║        First Name [GRACE       ]             ║
              ║         Last Name [HOPPER         ]          ║
              ║                                              ║
              ╚══════════════════════════════════════════════╝










)");
    EXPECT_EQ(staff_file(),
              file({staff("070", "NOT", "THIS ONE"), renamed(seven, "GRACE", "LOVELACE")}));
}

struct MissingCase {
    const char* name;
    std::string file;   // STAFF.DAT
    std::string typed;  // into the personal ID field ("" leaves 000)
    std::string id;     // the ID the box shows
};
// A case is shown by its name in test reports.
void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name;
}

class StaffNotFound : public StaffFlow, public ::testing::WithParamInterface<MissingCase> {};

// The box shows the ID asked for, the request screen keeps it, and nothing is written.
TEST_P(StaffNotFound, ShowsTheIdAndKeepsIt) {
    const MissingCase& c = GetParam();
    dir.write("STAFF.DAT", c.file);
    console.keys("s\r\t" + c.typed + "\r");
    console.shoot();
    console.keys("\r");
    console.shoot();
    run();

    std::string box = kNotFound123;
    box.replace(box.find("123"), 3, c.id);
    EXPECT_EQ(shot(0).text, box);
    expect_attrs(shot(0), {{16, attrs({{35, 5}})}});
    std::string request = kRequest;
    request.replace(request.find("000"), 3, c.id);
    EXPECT_EQ(shot(1).text, request);
    EXPECT_EQ(staff_file(), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaffNotFound,
    ::testing::Values(MissingCase{"NoSuchId", file({kAnna, kBob}), "123", "123"},
                      MissingCase{"ZeroIdLikeAnyOther", file({kAnna, kBob}), "", "000"},
                      // The read of the record cut short fails: the search ends there.
                      MissingCase{"ReadFailsOnARecordCutShort", kAnna + kBob.substr(0, 70), "002",
                                  "002"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StaffFlow, OnlyTheFirstOfTwoRecordsWithOneIdIsChanged) {
    const std::string first = staff("005", "FIRST", "ONE", 5);
    const std::string second = staff("005", "SECOND", "ONE", 6);
    dir.write("STAFF.DAT", file({kAnna, first, second}));
    console.keys("s\r\t5\r\tCHANGED\r");
    console.keys("\t5\r");
    console.shoot();
    run();

    EXPECT_TRUE(has(shot(0).text, "First Name [CHANGED     ]")) << shot(0).text;
    EXPECT_EQ(staff_file(), file({kAnna, renamed(first, "CHANGED", "ONE"), second}));
}

// The ID field of the update screen is taken back as digits but never stored: the record
// keeps its ID, and the request screen shows 000 after the rewrite.
TEST_F(StaffFlow, IdChangedOnTheUpdateScreenIsNotStored) {
    dir.write("STAFF.DAT", file({kAnna, kBob}));
    console.keys("s\r\t002\r");
    console.keys("999\t \t \r");  // a new ID, both names blanked
    console.shoot();
    run();

    EXPECT_EQ(shot(0).text, kRequest);
    EXPECT_EQ(staff_file(), file({kAnna, renamed(kBob, "", "")}));
}

TEST_F(StaffFlow, ReturnFieldLeavesWithRAndSearchesWithAnyOtherCharacter) {
    dir.write("STAFF.DAT", file({kAnna}));
    console.keys("s\rX\t001\r");
    console.shoot();  // 0: the update screen
    console.keys("\r");
    console.shoot();  // 1: the request screen keeps the X
    console.keys("r\t123\r");
    console.shoot();  // 2: the menu, whatever the ID field held
    console.keys("s\r");
    console.shoot();  // 3: the return field shows N again
    run();

    EXPECT_TRUE(has(shot(0).text, "UPDATE STAFF RECORDS")) << shot(0).text;
    std::string with_x = kRequest;
    with_x.replace(with_x.find("[N]"), 3, "[X]");
    EXPECT_EQ(shot(1).text, with_x);
    EXPECT_TRUE(updatetest::is_update_menu(shot(2))) << shot(2).text;
    std::string kept_id = kRequest;
    kept_id.replace(kept_id.find("000"), 3, "123");
    EXPECT_EQ(shot(3).text, kept_id);
    EXPECT_EQ(staff_file(), kAnna);
}

}  // namespace
