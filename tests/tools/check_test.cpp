// stdata check: each kind of broken invariant on a small store made to show it, the good and
// the sample store passing, progress on large files, and nothing written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tests/support/processors.h"
#include "tests/tools/store_fixture.h"
#include "tools/stdata/stdata.h"

namespace {

using stdata_test::key_entry;
using stdata_test::Store;

// A store broken in one way and the findings expected, in the order of the check.
struct BrokenStore {
    // Becomes the last part of the test's name through INSTANTIATE_TEST_SUITE_P, so it must be
    // unique in the table and hold letters, digits and underscores only.
    const char* name;
    // Runs on the good store in memory, before it is written, so a case spells out just what it
    // breaks.
    std::function<void(Store&)> change;                            // on the records
    // Runs after the store is written, for damage that the records can't express, such as a bad
    // slot marker or a missing file. Left empty it is skipped.
    std::function<void(const testsupport::TempDir&)> damage = {};  // on the written bytes
    // Whole lines of the report without their line ends. The text ": note: " in a line makes the
    // test count it as a note, and a line without it counts as an error.
    std::vector<std::string> findings;
    // Cases whose findings are notes alone, and the good store, must set 0, since notes don't make
    // the check fail.
    int exit_status = 1;
};

// The bytes of every file of a directory, by name.
std::map<std::string, std::string> snapshot(const testsupport::TempDir& dir) {
    // A map keeps the names sorted, so two snapshots compare equal whatever order the directory is
    // listed in. A file added, removed or changed between them makes them differ.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        files[entry.path().filename().string()] = dir.read(entry.path().filename().string());
    }
    return files;
}

// Shared by the cases in which key record 2, the one that leads to vendor 00000200 in VEND record
// 3, is lost or leads elsewhere. The master is then left without a key, which is a second finding
// beside the broken key itself.
const std::string kVendThirdUnreached =
    "VEND.DAT: record 3: VEND-CODE: note: 00000200 is not reached from any key record of "
    "VENKEY.DAT";

// Each entry gives name, change, damage, findings and exit status in the order of the struct. The
// cases lean on the layout of the good store: vendor key records 1, 2 and 3 hold codes 00000100,
// 00000200 and 00000300 and lead to VEND records 2, 3 and 1, while item key records 1 and 2 lead
// to INVEN records 2 and 1. Changing that layout shifts the record numbers in the expected
// findings.
std::vector<BrokenStore> broken_stores() {
    return {
        {"good", [](Store&) {}, {}, {}, 0},
        {"unsorted_keys",
         [](Store& s) {
             // The two entries trade places but each still leads to its own master, so the order
             // is the one thing broken and no master is reported as unreached.
             s.venkey[0].bytes = key_entry("00000200", "000003");
             s.venkey[1].bytes = key_entry("00000100", "000002");
         },
         {},
         {"VENKEY.DAT: record 2: VKEY-CODE: 00000100 is below the code of record 1 (00000200): "
          "the key records are not sorted"}},
        {"duplicate_key",
         [](Store& s) { s.venkey[1].bytes = key_entry("00000100", "000002"); },
         {},
         {"VENKEY.DAT: record 2: VKEY-CODE: 00000100 is also the code of record 1",
          kVendThirdUnreached}},
        {"holes_in_the_key_range",
         [](Store& s) {
             // Drops key record 2, while the entry after it keeps its own record number 3, so slot
             // 2 becomes a hole and not a shift.
             s.venkey.erase(s.venkey.begin() + 1);
             // The first six digits are the first key record and the last six are one past the
             // last, so 000001000006 means 1 to 5. With slots 1 and 3 filled, slot 2 is reported
             // alone and slots 4 and 5 together as one run.
             s.vctrl[0].bytes = "000001000006";
         },
         {},
         {"VENKEY.DAT: record 2: empty slot inside the key range 1 to 5 of VCTRL.DAT",
          "VENKEY.DAT: records 4 to 5: empty slots inside the key range 1 to 5 of VCTRL.DAT",
          kVendThirdUnreached}},
        {"key_pointing_at_an_empty_slot",
         [](Store& s) { s.venkey[2].bytes = key_entry("00000300", "000009"); },
         {},
         {"VENKEY.DAT: record 3: VKEY-RECNO: points at record 9 of VEND.DAT, an empty slot",
          "VEND.DAT: record 1: VEND-CODE: note: 00000300 is not reached from any key record of "
          "VENKEY.DAT"}},
        {"key_pointing_at_a_master_with_another_code",
         [](Store& s) { s.invkey[1].bytes = key_entry("0001000100000002", "000002"); },
         {},
         {"INVKEY.DAT: record 2: IKEY-RECNO: points at record 2 of INVEN.DAT, whose "
          "INV-CAT/INV-GRP/INV-ELEMENT is 0001000100000001, not 0001000100000002",
          "INVEN.DAT: record 1: INV-CAT/INV-GRP/INV-ELEMENT: note: 0001000100000002 is not "
          "reached from any key record of INVKEY.DAT"}},
        {"unreachable_master_is_only_a_note",
         [](Store& s) {
             // Record 5 skips slot 4 on purpose: the empty slot in the master file brings no
             // finding, and the vendor without a key brings just a note, so the status stays 0.
             s.vend.push_back({5, stdata_test::vendor("00000400", "FOURTH")});
         },
         {},
         {"VEND.DAT: record 5: VEND-CODE: note: 00000400 is not reached from any key record of "
          "VENKEY.DAT"},
         0},
        {"reorder_flags",
         [](Store& s) {
             // The flag must be 1 when the stock on hand is not above the minimum. Record 1 has
             // 0005 against 0010, so clearing its flag is an error.
             s.inven[0].bytes[files::INV_REORDER_FLAG.offset] = '0';
             // The opposite mistake: 0020 on hand is above the minimum of 0010, so a set flag is
             // wrong.
             s.inven[1].bytes[files::INV_REORDER_FLAG.offset] = '1';
             // On hand equal to the minimum: reorder, and the flag says so.
             s.inven.push_back({3, stdata_test::item("0001000100000003", "0010", "0010", "1")});
             // The third item needs its own key record, and the key range has to grow with it.
             // Otherwise it would be reported as unreached and hide that the equal case passes.
             s.invkey.push_back({3, key_entry("0001000100000003", "000003")});
             // An end of 000004 puts key records 1 to 3 in use, the new one included.
             s.ictrl[0].bytes = "000001000004";
         },
         {},
         {"INVEN.DAT: record 1: INV-REORDER-FLAG: \"0\" should be 1: INV-ON-HAND 0005 is not "
          "above INV-MIN-LIMIT 0010",
          "INVEN.DAT: record 2: INV-REORDER-FLAG: \"1\" should be 0: INV-ON-HAND 0020 is above "
          "INV-MIN-LIMIT 0010"}},
        {"parameter_types_missing_or_twice",
         [](Store& s) {
             // The types land in records 1 to 7 as 1, 2, 2, 3, 4, 5, 7. Record 3 therefore repeats
             // the type of record 2, and type 6 is missing even though the number of records is
             // right.
             s.pospar = stdata_test::numbered(
                 {stdata_test::parameter_record(1), stdata_test::parameter_record(2),
                  stdata_test::parameter_record(2), stdata_test::parameter_record(3),
                  stdata_test::parameter_record(4), stdata_test::parameter_record(5),
                  stdata_test::parameter_record(7)});
         },
         {},
         {"POSPAR.DAT: record 3: PAR-REC-TYPE: type 2 is also record 2",
          "POSPAR.DAT: PAR-REC-TYPE: no record of type 6 is read by the update program"}},
        {"parameter_reading_stops",
         [](Store& s) {
             // Starts from a valid record and alters just its first character, the type, so
             // nothing else in it can cause a finding.
             std::string nine = stdata_test::parameter_record(6);
             nine[0] = '9';
             // The bad type sits in record 6, with types 6 and 7 behind it in records 7 and 8.
             // Those two are in the file but are never read, so each is reported twice: once for
             // its place and once as a type that is not read.
             s.pospar = stdata_test::numbered(
                 {stdata_test::parameter_record(1), stdata_test::parameter_record(2),
                  stdata_test::parameter_record(3), stdata_test::parameter_record(4),
                  stdata_test::parameter_record(5), nine, stdata_test::parameter_record(6),
                  stdata_test::parameter_record(7)});
         },
         {},
         {"POSPAR.DAT: record 6: PAR-REC-TYPE: \"9\" is not a type 1 to 7; the update program "
          "stops reading here",
          "POSPAR.DAT: record 7: PAR-REC-TYPE: comes after the record where the update program "
          "stops reading",
          "POSPAR.DAT: record 8: PAR-REC-TYPE: comes after the record where the update program "
          "stops reading",
          "POSPAR.DAT: PAR-REC-TYPE: no record of type 6 is read by the update program",
          "POSPAR.DAT: PAR-REC-TYPE: no record of type 7 is read by the update program"}},
        {"analysis_non_digits",
         [](Store& s) {
             // The replacement is as long as the field, here and in the other cases that use
             // replace. A shorter or longer one would move the fields behind it and change the
             // record length.
             s.anals[1].bytes.replace(files::ANL_YEAR.offset, 2, "2X");
             // A blank between digits counts as a non-digit, just as a letter does.
             s.anals[1].bytes.replace(files::ANL_BOY_VALUE.offset, 9, "00000 000");
         },
         {},
         {"ANALS.DAT: record 2: ANL-YEAR: \"2X\" is not digits",
          "ANALS.DAT: record 2: ANL-BOY-VALUE: \"00000 000\" is not digits"}},
        {"staff_ids",
         [](Store& s) {
             // Repeats the ID of record 1. The error goes to the later record, because the earlier
             // one is the one found.
             s.staff.push_back({3, stdata_test::staff("101", "EVA", "FORS")});
             // An ID that isn't digits is reported for that alone, apart from the duplicate above.
             s.staff.push_back({4, stdata_test::staff("1 2", "GUS", "HOLM")});
         },
         {},
         {"STAFF.DAT: record 3: STF-PERSONAL-ID: 101 is also the ID of record 1, the only one "
          "the update program finds",
          "STAFF.DAT: record 4: STF-PERSONAL-ID: \"1 2\" is not digits"}},
        {"control_record_not_digits",
         [](Store& s) { s.vctrl[0].bytes = "00000A000004"; },
         {},
         {"VCTRL.DAT: record 1: VCTL-FIRST-REC: \"00000A\" is not digits",
          "VEND.DAT: note: not compared with its key records: the key range is not known"}},
        {"control_record_first_zero_end_before_first",
         [](Store& s) {
             // A first record of zero is refused although the end, 3, lies above it. The range
             // then counts as unknown, and the items are not compared with their keys.
             s.ictrl[0].bytes = "000000000003";
             // Here both numbers are valid by themselves but the end, 1, is below the first, 4.
             // The vendor findings come before the item findings although the item control record
             // is changed first: the order is that of the check.
             s.vctrl[0].bytes = "000004000001";
         },
         {},
         {"VCTRL.DAT: record 1: VCTL-END-REC: 000001 is below VCTL-FIRST-REC 000004",
          "VEND.DAT: note: not compared with its key records: the key range is not known",
          "ICTRL.DAT: record 1: ICTL-FIRST-REC: is 000000; key records are counted from 000001",
          "INVEN.DAT: note: not compared with its key records: the key range is not known"}},
        {"control_record_missing",
         [](Store& s) { s.ictrl.clear(); },
         {},
         {"ICTRL.DAT: record 1: the control record is missing (empty file)",
          "INVEN.DAT: note: not compared with its key records: the key range is not known"}},
        {"damaged_key_slot",
         [](Store&) {},
         [](const testsupport::TempDir& dir) {
             // Works on the bytes in the file, since the marker is not part of the record that the
             // store holds in memory.
             std::string bytes = dir.read("VENKEY.DAT");
             // A vendor key slot is 16 bytes: 8 of code, 6 of record number and 2 of marker. Slot
             // 2 starts at byte 16, so its marker is at bytes 30 and 31. The key itself is intact
             // but can't be read, which leaves vendor 00000200 unreached as well.
             bytes.replace(16 + 14, 2, "XX");  // the marker of slot 2
             dir.write("VENKEY.DAT", bytes);
         },
         {"VENKEY.DAT: record 2: damaged slot (status 30)", kVendThirdUnreached}},
        {"digit_fields_holding_other_characters_are_notes",
         [](Store& s) {
             // Leading blanks in the zip make a note and no error, so together with the prefix
             // below the status stays 0.
             s.vend[0].bytes.replace(files::VEND_ZIP.offset, 9, "  1234567");
             s.anals[0].bytes.replace(files::ANL_PREFIX.offset, 2, "XX");
         },
         {},
         {"VEND.DAT: record 1: VEND-ZIP: note: \"  1234567\" is not digits",
          "ANALS.DAT: record 1: ANL-PREFIX: note: \"XX\" is not digits; the update program "
          "carries it through unread"},
         0},
        {"key_code_differs_from_its_master_in_the_first_digit",
         [](Store& s) { s.invkey[1].bytes = key_entry("1001000100000002", "000001"); },
         {},
         {"INVKEY.DAT: record 2: IKEY-RECNO: points at record 1 of INVEN.DAT, whose "
          "INV-CAT/INV-GRP/INV-ELEMENT is 0001000100000002, not 1001000100000002",
          "INVEN.DAT: record 1: INV-CAT/INV-GRP/INV-ELEMENT: note: 0001000100000002 is not "
          "reached from any key record of INVKEY.DAT"}},
        {"key_record_numbers_that_are_no_record_numbers",
         [](Store& s) {
             // Three ways for six characters to fail as a record number: a letter, the number zero
             // and a leading blank. The codes stay valid and sorted, so the findings are the bad
             // numbers and the masters that lose their key.
             s.venkey[0].bytes = key_entry("00000100", "00000X");
             s.venkey[1].bytes = key_entry("00000200", "000000");
             s.invkey[0].bytes = key_entry("0001000100000001", " 00002");
         },
         {},
         {"VENKEY.DAT: record 1: VKEY-RECNO: \"00000X\" is not a record number",
          "VENKEY.DAT: record 2: VKEY-RECNO: \"000000\" is not a record number",
          "VEND.DAT: record 2: VEND-CODE: note: 00000100 is not reached from any key record of "
          "VENKEY.DAT",
          "VEND.DAT: record 3: VEND-CODE: note: 00000200 is not reached from any key record of "
          "VENKEY.DAT",
          "INVKEY.DAT: record 1: IKEY-RECNO: \" 00002\" is not a record number",
          "INVEN.DAT: record 2: INV-CAT/INV-GRP/INV-ELEMENT: note: 0001000100000001 is not "
          "reached from any key record of INVKEY.DAT"}},
        {"items_naming_no_vendor_are_notes",
         [](Store& s) {
             // A vendor code with a blank in it is reported as not digits and is not looked up as
             // well, so the item gets one note.
             s.inven[0].bytes.replace(files::INV_VENDOR_CODE.offset, 8, "0000 999");
             // Digits throughout, but no vendor has this code, which gives the other kind of note.
             s.inven[1].bytes.replace(files::INV_VENDOR_CODE.offset, 8, "00000999");
         },
         {},
         {"INVEN.DAT: record 1: INV-VENDOR-CODE: note: \"0000 999\" is not digits",
          "INVEN.DAT: record 2: INV-VENDOR-CODE: note: 00000999 names no vendor: no key record "
          "in use of VENKEY.DAT holds it"},
         0},
        {"a_vendor_only_outside_the_key_range_is_no_vendor",
         [](Store& s) {
             // An end of 3 leaves key records 1 and 2 in use.
             s.vctrl[0].bytes = "000001000003";  // key record 3 (00000300) not in use
             // Vendor 00000300 still stands in VEND record 1 and its key is still in slot 3. Being
             // in the files is not enough: the item gets a note because the key lies outside the
             // range.
             s.inven[0].bytes.replace(files::INV_VENDOR_CODE.offset, 8, "00000300");
         },
         {},
         {"VEND.DAT: record 1: VEND-CODE: note: 00000300 is not reached from any key record of "
          "VENKEY.DAT",
          "INVEN.DAT: record 1: INV-VENDOR-CODE: note: 00000300 names no vendor: no key record "
          "in use of VENKEY.DAT holds it"},
         0},
        {"missing_and_empty_files",
         [](Store&) {},
         [](const testsupport::TempDir& dir) {
             // The three files are treated differently: a missing STAFF.DAT and an empty ANALS.DAT
             // are errors, while a missing POSPAR.DAT is a note. The summary therefore reads 2
             // errors, 1 note.
             std::filesystem::remove(dir / "STAFF.DAT");
             std::filesystem::remove(dir / "POSPAR.DAT");
             dir.write("ANALS.DAT", "");
         },
         {"STAFF.DAT: cannot open: no such file (status 35)",
          "POSPAR.DAT: note: missing: the update program starts from the default parameters and "
          "writes the file at its first save",
          "ANALS.DAT: is empty: the update program counts it as not present"}},
    };
}

class Check : public testing::TestWithParam<BrokenStore> {};

// Builds the store, breaks it, runs the check and compares the whole report as one text. A finding
// too many, one missing or two in the wrong order all fail the test.
TEST_P(Check, ReportsEachBrokenInvariantWithFileRecordAndField) {
    const BrokenStore& c = GetParam();
    testsupport::TempDir dir;
    Store store = Store::good();
    c.change(store);
    store.write(dir.path());
    if (c.damage) c.damage(dir);
    // Taken after the damage, so that a difference found later can come just from the check.
    const auto before = snapshot(dir);

    std::ostringstream out, err;
    // The last argument says whether progress goes to a terminal and is rewritten in place; false
    // asks for plain lines.
    const int status = stdata::check_store(dir.path().string(), out, err, false);
    std::string expected;
    int notes = 0, errors = 0;
    for (const std::string& f : c.findings) {
        // Builds the expected report and counts its two kinds in one pass, so the summary line
        // doesn't have to be repeated in each case.
        expected += f + "\n";
        (f.find(": note: ") != std::string::npos ? notes : errors)++;
    }
    const std::string prefix = "stdata check: " + dir.path().string() + ": ";
    // Gives the plural for any number but one: "0 notes", "1 note", "2 notes".
    const auto count = [](int n, const std::string& word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    // The summary has two forms. Without errors the notes stand in brackets and are left out when
    // there are none, as in "no errors (1 note)". With errors both counts are given, even "0
    // notes".
    if (errors == 0) {
        expected += prefix + "no errors" + (notes ? " (" + count(notes, "note") + ")" : "") + "\n";
    } else {
        expected += prefix + count(errors, "error") + ", " + count(notes, "note") + "\n";
    }
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(status, c.exit_status);
    EXPECT_EQ(err.str(), "");          // small files: no progress line
    EXPECT_EQ(snapshot(dir), before);  // nothing written
}

INSTANTIATE_TEST_SUITE_P(Invariants, Check, testing::ValuesIn(broken_stores()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckSample, TheSampleStorePasses) {
    testsupport::TempDir dir;
    std::tm today{};
    today.tm_year = 126;  // 2026
    std::ostringstream out, err;
    // The folder doesn't exist yet, so make_sample has to create it. ASSERT stops here on failure,
    // as checking a store that was not made would just add misleading failures.
    ASSERT_EQ(stdata::make_sample((dir / "store").string(), today, err), 0) << err.str();
    EXPECT_EQ(stdata::check_store((dir / "store").string(), out, err, false), 0);
    EXPECT_EQ(out.str(), "stdata check: " + (dir / "store").string() + ": no errors\n");
}

// Of the findings of one kind in one file the first hundred are shown, then their count; the
// summary counts every one. Findings of another kind in the same field are shown apart.
TEST(CheckCap, AtMostAHundredFindingsOfOneKindInOneFileThenTheirCount) {
    testsupport::TempDir dir;
    Store s = Store::good();
    s.inven.clear();
    s.invkey.clear();
    // Makes 150 items with matching keys. The base number plus i, padded to 16 digits, rises with
    // i (0001000100000001, 0001000100000002 and so on), so the keys are sorted and the unknown
    // vendor is the one finding for each item.
    for (std::uint32_t i = 1; i <= 150; ++i) {
        const std::string number = testsupport::digits(std::uint64_t{1000100000000} + i, 16);
        std::string item = stdata_test::item(number, "0020", "0010", "0");
        item.replace(files::INV_VENDOR_CODE.offset, 8, "00000999");
        s.inven.push_back({i, item});
        s.invkey.push_back({i, key_entry(number, files::six_digits(i))});
    }
    // One past the last of the 150 key records.
    s.ictrl[0].bytes = "000001000151";
    // Records 3 to 112 are 110 errors of one kind, ten above the limit.
    for (std::uint32_t i = 3; i <= 112; ++i) {
        s.staff.push_back({i, stdata_test::staff("1 2", "GUS", "HOLM")});
    }
    // Three errors of another kind in the same field, placed after the limit is passed. They must
    // still be shown, which proves that the limit counts each kind by itself.
    for (std::uint32_t i = 113; i <= 115; ++i) {
        s.staff.push_back({i, stdata_test::staff("101", "EVA", "FORS")});
    }
    s.write(dir.path());

    std::ostringstream out, err;
    EXPECT_EQ(stdata::check_store(dir.path().string(), out, err, false), 1);
    std::string expected;
    for (std::uint32_t i = 1; i <= 100; ++i) {
        expected += "INVEN.DAT: record " + std::to_string(i) +
                    ": INV-VENDOR-CODE: note: 00000999 names no vendor: no key record in use of "
                    "VENKEY.DAT holds it\n";
    }
    // Records 3 to 102 are the hundred shown. Records 103 to 112 match neither branch because they
    // are left out of the report, and 113 to 115 show the duplicates.
    for (std::uint32_t i = 3; i <= 115; ++i) {
        if (i <= 102) {
            expected += "STAFF.DAT: record " + std::to_string(i) +
                        ": STF-PERSONAL-ID: \"1 2\" is not digits\n";
        } else if (i >= 113) {
            expected += "STAFF.DAT: record " + std::to_string(i) +
                        ": STF-PERSONAL-ID: 101 is also the ID of record 1, the only one the "
                        "update program finds\n";
        }
    }
    // The counts of what was left out come after the findings of the whole store, not after those
    // of their own file.
    expected += "INVEN.DAT: INV-VENDOR-CODE: 50 more notes of this kind not shown (150 in all)\n";
    expected += "STAFF.DAT: STF-PERSONAL-ID: 10 more errors of this kind not shown (110 in all)\n";
    // 110 bad IDs and 3 duplicates make 113 errors, so the summary includes those not shown.
    expected += "stdata check: " + dir.path().string() + ": 113 errors, 150 notes\n";
    EXPECT_EQ(out.str(), expected);
}

// A store whose vendor files hold more than 100,000 records.
class CheckLarge : public testing::Test {
  protected:
    // One more than 100,000, the smallest size that must show progress.
    static constexpr std::uint32_t kVendors = 100'001;
    // Runs anew for each test of the fixture. Codes and record numbers both follow i, so the keys
    // are sorted, each leads to its own master and the check can end with status 0.
    void SetUp() override {
        Store s = Store::good();
        s.vend.clear();
        s.venkey.clear();
        for (std::uint32_t i = 1; i <= kVendors; ++i) {
            const std::string code = testsupport::digits(i, 8);
            const std::string recno = files::six_digits(i);
            s.vend.push_back({i, stdata_test::vendor(code, "V")});
            s.venkey.push_back({i, key_entry(code, recno)});
        }
        // The key range is 1 to 100001, so the end is 100002. A wrong end would leave vendors
        // unreached or slots empty.
        s.vctrl[0].bytes = "000001100002";
        s.write(dir_.path());
    }
    testsupport::TempDir dir_;
};

TEST_F(CheckLarge, ShowsAProgressLineForFilesOfMoreThan100000Records) {
    std::ostringstream out, err;
    EXPECT_EQ(stdata::check_store(dir_.path().string(), out, err, false), 0);
    // Without a terminal each large file gets a single line and no running count, which keeps a
    // log readable.
    EXPECT_EQ(err.str(),
              "VEND.DAT: master records, about 100001 records\n"
              "VENKEY.DAT: key records, about 100001 records\n");
}

TEST_F(CheckLarge, OnATerminalTheProgressLineIsRewrittenInPlace) {
    std::ostringstream out, err;
    EXPECT_EQ(stdata::check_store(dir_.path().string(), out, err, true), 0);
    // Each update starts with a carriage return and overwrites the one before. The line end comes
    // with the last count alone, so the next file starts on a fresh line.
    EXPECT_EQ(err.str(),
              "\rVEND.DAT: master records, 65536 of about 100001 records"
              "\rVEND.DAT: master records, 100001 of about 100001 records\n"
              "\rVENKEY.DAT: key records, 65536 of about 100001 records"
              "\rVENKEY.DAT: key records, 100001 of about 100001 records\n");
}

// The report of a check, its progress lines and exit status.
std::string check_report(const testsupport::TempDir& dir, bool live) {
    // Joins status, report and progress into one text, so a single comparison covers all three.
    std::ostringstream out, err;
    const int status = stdata::check_store(dir.path().string(), out, err, live);
    return std::to_string(status) + "\n" + out.str() + err.str();
}

// Master files large enough to be read in parts at once, with findings in more than one part and
// at the end: the report and the progress lines are those of a check on one processor (where
// neither the trios nor the parts run at once).
TEST(CheckInParts, GivesTheReportOfTheCheckOnOneProcessor) {
    testsupport::TempDir dir;
    constexpr std::uint32_t kRecords = 70'000;
    Store s = Store::good();
    s.vend.clear();
    s.venkey.clear();
    s.inven.clear();
    s.invkey.clear();
    for (std::uint32_t i = 1; i <= kRecords; ++i) {
        const std::string code = testsupport::digits(i, 8);
        // Vendor 30,000 gets a code that isn't digits but has the right length, so its key entry,
        // 00030000, no longer matches its master.
        std::string vendor = stdata_test::vendor(i == 30'000 ? "0000X000" : code, "V");
        if (i != 50'000) s.vend.push_back({i, vendor});  // its key entry leads to an empty slot
        s.venkey.push_back({i, key_entry(code, files::six_digits(i))});
        const std::string number = testsupport::digits(std::uint64_t{1000100000000} + i, 16);
        // Item 60,000 has its flag set although 20 on hand is above the minimum of 10.
        std::string item = stdata_test::item(number, "0020", "0010", i == 60'000 ? "1" : "0");
        // Hits items 20,000, 40,000 and 60,000, which spreads the notes over the file. Findings
        // from different parts must come out in record order.
        if (i % 20'000 == 0) item.replace(files::INV_VENDOR_CODE.offset, 8, "00000999");
        s.inven.push_back({i, item});
        s.invkey.push_back({i, key_entry(number, files::six_digits(i))});
    }
    s.vctrl[0].bytes = "000001" + files::six_digits(kRecords + 1);
    s.ictrl[0].bytes = "000001" + files::six_digits(kRecords + 1);
    s.write(dir.path());
    // A damaged slot late in VEND.DAT, and a slot cut short at the end of INVEN.DAT.
    std::string vend = dir.read("VEND.DAT");
    // A vendor slot is a record of 100 bytes and a marker of 2, so offset 100 in the slot is the
    // marker.
    vend.replace(files::slot_offset(65'000, files::VEND_DAT.record_length) + 100, 2, "XX");
    dir.write("VEND.DAT", vend);
    dir.write("INVEN.DAT", dir.read("INVEN.DAT") + "A SLOT CUT SHORT");

    for (const bool live : {false, true}) {
        std::string expected;
        // The run on one processor gives the reference, and the plain call below is compared with
        // it. The text is taken out through the captured variable.
        testsupport::on_processors(true, [&] { expected = check_report(dir, live); });
        EXPECT_EQ(check_report(dir, live), expected) << (live ? "live" : "not live");
        // Two reports that both miss the damage would be equal too, so this makes sure that the
        // reference does hold a late finding.
        EXPECT_NE(expected.find("VEND.DAT: record 65000: damaged slot"), std::string::npos)
            << expected;
    }
}

// A relative file with data past slot 999,999, the last that six digits can number, is a
// finding (the export says so too).
TEST(CheckPastTheLastRecordNumber, DataPastSlot999999IsAnError) {
    testsupport::TempDir dir;
    Store::good().write(dir.path());
    const std::string vend = (dir / "VEND.DAT").string();
    // A VEND.DAT slot takes 102 bytes, so this is the offset just behind slot 999,999 and the
    // place where slot 1,000,000 would start.
    const auto end = static_cast<off_t>(999'999) * 102;
    // Makes the file longer, not shorter. The good records at its start stay, so the bytes past
    // the end are the single error.
    ASSERT_EQ(::truncate(vend.c_str(), end), 0);  // the slots between are empty (NUL bytes)
    {
        // The inner block closes the stream, and so writes out its buffer, before the check opens
        // the file.
        std::ofstream damaged(vend, std::ios::binary | std::ios::app);
        damaged << "A DAMAGED SLOT 1000000";
    }
    std::ostringstream out, err;
    EXPECT_EQ(stdata::check_store(dir.path().string(), out, err, false), 1);
    EXPECT_EQ(out.str(),
              "VEND.DAT: holds 22 bytes past record 999999, the last record number that six "
              "digits can name; no program of the suite reads them\n"
              "stdata check: " +
                  dir.path().string() + ": 1 error, 0 notes\n");

    std::ostringstream csv, export_err;
    // The export refuses the same file with status 1. Its message starts with the path it was
    // given, while the check names just the file.
    EXPECT_EQ(stdata::export_file(vend, true, csv, export_err), 1);
    EXPECT_EQ(export_err.str(), vend +
                                    ": holds 22 bytes past record 999999, the last record number "
                                    "that six digits can name; not exported\n");
}

}  // namespace
