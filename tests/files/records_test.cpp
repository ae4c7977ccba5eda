// The record layouts: fields at their offsets read from whole sample records, every layout
// tiling its record, the parameter defaults and record types, the reorder flag, and the digit
// fields and six-digit record numbers with their arithmetic.
#include "update/files/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "update/files/digits.h"

namespace {

using namespace files;

// Fills a record from a text of its length.
template <typename R>
R make(std::string_view text) {
    // The text has to be exactly R::kLength characters long: the copy below takes its end from the
    // text, not from the record.
    R r;
    EXPECT_EQ(text.size(), R::kLength);
    std::copy(text.begin(), text.end(), r.bytes.begin());
    return r;
}

// Every field of the record with its text, in order.
template <typename R>
std::vector<std::pair<std::string, std::string>> split(const R& r, std::span<const Field> fields) {
    // Name and text go into the result together, so one comparison covers the order, the names,
    // the offsets and the lengths of the fields.
    std::vector<std::pair<std::string, std::string>> out;
    for (const Field& f : fields) out.emplace_back(f.name, r[f]);
    return out;
}

using Split = std::vector<std::pair<std::string, std::string>>;

// The field widths 8 + 20 + 30 + 15 + 2 + 9 + 10 + 6 add up to the record's 100 bytes.
TEST(RecordLayouts, VendorRecordSplitsIntoItsFields) {
    // The adjacent literals join into one text with one field to a line. The blanks inside the
    // quotes are part of the record: one too few would shift every field after it.
    const auto r = make<VendorRecord>(
        "00004711"
        "NORTHWIND SUPPLY    "
        "12 HARBOUR ROAD               "
        "PORT ELLEN     "
        "ON"
        "K1A0B1000"
        "6135550123"
        "RSV123");
    // Fields come back at full width with their padding; indexing a record trims nothing.
    EXPECT_EQ(split(r, kVendorFields), (Split{{"VEND-CODE", "00004711"},
                                              {"VEND-NAME", "NORTHWIND SUPPLY    "},
                                              {"VEND-ADDRESS", "12 HARBOUR ROAD               "},
                                              {"VEND-CITY", "PORT ELLEN     "},
                                              {"VEND-STATE", "ON"},
                                              {"VEND-ZIP", "K1A0B1000"},
                                              {"VEND-PHONE", "6135550123"},
                                              {"VEND-RESERVED", "RSV123"}}));
}

// The widths before the last field add up to 78, and the 41 dots fill the record to 119 bytes.
// Dots rather than blanks show that INV-RESERVED-2 is read from the record and not just left
// blank.
TEST(RecordLayouts, InventoryRecordSplitsIntoItsFields) {
    const auto r = make<InventoryRecord>(
        "0012"
        "0034"
        "00000567"
        "00004711"
        "0100"
        "0042"
        "0010"
        "0"
        "0001250"
        "0002499"
        "GARDEN HOSE 15M "
        "0123"
        "0045"
        "1"
        "R"
        "Y" +
        std::string(41, '.'));
    // The price fields come back as bare digits, because the stored text has no decimal point.
    EXPECT_EQ(split(r, kInventoryFields), (Split{{"INV-CAT", "0012"},
                                                 {"INV-GRP", "0034"},
                                                 {"INV-ELEMENT", "00000567"},
                                                 {"INV-VENDOR-CODE", "00004711"},
                                                 {"INV-STOCK-LIMIT", "0100"},
                                                 {"INV-ON-HAND", "0042"},
                                                 {"INV-MIN-LIMIT", "0010"},
                                                 {"INV-REORDER-FLAG", "0"},
                                                 {"INV-UNIT-COST", "0001250"},
                                                 {"INV-RETAIL-PRICE", "0002499"},
                                                 {"INV-DESCRIPTION", "GARDEN HOSE 15M "},
                                                 {"INV-SOLD-TO-DATE", "0123"},
                                                 {"INV-SOLD-THIS-YEAR", "0045"},
                                                 {"INV-UNIT-MEASURE", "1"},
                                                 {"INV-RESERVED-1", "R"},
                                                 {"INV-CONSIGNMENT", "Y"},
                                                 {"INV-RESERVED-2", std::string(41, '.')}}));
    // The split compares only text, so the decimals are checked on the field itself: with two of
    // them "0001250" reads as 12.50.
    EXPECT_EQ(INV_UNIT_COST.decimals, 2);
    EXPECT_EQ(INV_RETAIL_PRICE.decimals, 2);
}

// Each key record is a key followed by a six-digit record number: 8 + 6 = 14 bytes for a vendor,
// 16 + 6 = 22 for an item. The control records are two six-digit record numbers, 12 bytes.
TEST(RecordLayouts, KeyControlStaffAndAnalysisRecords) {
    EXPECT_EQ(split(make<VendorKeyRecord>("00004711000003"), kVendorKeyFields),
              (Split{{"VKEY-CODE", "00004711"}, {"VKEY-RECNO", "000003"}}));
    // The 16-digit item number is category, group and element run together: "0012", "0034" and
    // "00000567", as in the inventory record above.
    EXPECT_EQ(split(make<InventoryKeyRecord>("0012003400000567000009"), kInventoryKeyFields),
              (Split{{"IKEY-ITEM-NUMBER", "0012003400000567"}, {"IKEY-RECNO", "000009"}}));
    EXPECT_EQ(split(make<VendorControlRecord>("000001000013"), kVendorControlFields),
              (Split{{"VCTL-FIRST-REC", "000001"}, {"VCTL-END-REC", "000013"}}));
    EXPECT_EQ(split(make<InventoryControlRecord>("000002000040"), kInventoryControlFields),
              (Split{{"ICTL-FIRST-REC", "000002"}, {"ICTL-END-REC", "000040"}}));

    // Twelve figures of nine characters, a sign and eight digits, make 108 bytes. With 3 + 12 + 15
    // bytes before them and 2 of filler after, the staff record is 140 bytes long.
    std::string figures;
    // Even figures get a plus and odd ones a minus. The remainder by 10 keeps the last digit to
    // one character, so figures 10 and 11 end in 0 and 1.
    for (int n = 0; n < 12; ++n)
        figures += (n % 2 ? "-" : "+") + std::string(7, '0') + char('0' + n % 10);
    const auto staff = make<StaffRecord>("007JOHN        SMITH          " + figures + "  ");
    EXPECT_EQ(split(staff, kStaffFields), (Split{{"STF-PERSONAL-ID", "007"},
                                                 {"STF-FIRST-NAME", "JOHN        "},
                                                 {"STF-LAST-NAME", "SMITH          "},
                                                 {"STF-FIGURES", figures},
                                                 {"STF-FILLER", "  "}}));
    // The layout holds the figures as one field, and staff_figure picks a single one out of it by
    // an index from 0.
    EXPECT_EQ(staff[staff_figure(0)], "+00000000");
    // The last figure starts at 30 + 11 * 9 = 129 and ends just before the two filler bytes.
    EXPECT_EQ(staff[staff_figure(11)], "-00000001");

    // The literals do not break at field borders here: ANL-FIGURE-5 is "0004", its three zeros
    // ending the first literal and its 4 coming from the second. The 38 digits and 42 blanks make
    // 80 bytes.
    const auto analysis = make<AnalysisRecord>(
        "0126000123456000000001000000002003000"
        "4" +
        std::string(42, ' '));
    EXPECT_EQ(split(analysis, kAnalysisFields), (Split{{"ANL-PREFIX", "01"},
                                                       {"ANL-YEAR", "26"},
                                                       {"ANL-BOY-VALUE", "000123456"},
                                                       {"ANL-FIGURE-2", "000000001"},
                                                       {"ANL-FIGURE-3", "000000002"},
                                                       {"ANL-FIGURE-4", "003"},
                                                       {"ANL-FIGURE-5", "0004"},
                                                       {"ANL-FILLER", std::string(42, ' ')}}));
}

// Tiling means that the fields cover the record from its first byte to its last, with no byte left
// out or used twice. A changed offset or length in one field shows up here even if no sample
// record covers it.
TEST(RecordLayouts, EveryLayoutTilesItsRecord) {
    for (const FileSpec* file_spec : kStoreFiles) {
        for (std::span<const Field> layout : record_layouts(*file_spec)) {
            EXPECT_TRUE(fields_tile(layout, file_spec->record_length)) << file_spec->file_name;
        }
    }
    // The type numbers are also looked up one by one, since record_layouts gives POSPAR.DAT five
    // layouts for seven types.
    for (int type = 1; type <= 7; ++type) {
        EXPECT_TRUE(fields_tile(parameter_fields(type), POSPAR_DAT.record_length)) << type;
    }
    // The check itself sees a gap, an overlap and a short cover.
    const Field a{"A", 0, 2, Form::Text}, b{"B", 2, 3, Form::Text}, gap{"C", 3, 2, Form::Text},
        overlap{"D", 1, 4, Form::Text};
    // A covers bytes 0 and 1, B covers 2 to 4, which makes exactly 5.
    EXPECT_TRUE(fields_tile(std::array{a, b}, 5));
    // C also ends at 5, but byte 2 belongs to no field, so checking the end alone would not be
    // enough.
    EXPECT_FALSE(fields_tile(std::array{a, gap}, 5));
    // D also ends at 5, but byte 1 is in both fields.
    EXPECT_FALSE(fields_tile(std::array{a, overlap}, 5));
    // The fields fit together but stop at 5, leaving byte 5 uncovered.
    EXPECT_FALSE(fields_tile(std::array{a, b}, 6));
}

TEST(RecordLayouts, FileSpecsAndFieldLookups) {
    struct Case {
        const char* file;
        const char* name;
        Organization organization;
        std::size_t length;
    };
    const Case cases[] = {
        {"VEND.DAT", "VENDOR-FILE", Organization::Relative, 100},
        {"VENKEY.DAT", "VENKEY-FILE", Organization::Relative, 14},
        {"VCTRL.DAT", "VCTRL-FILE", Organization::LineSequential, 12},
        {"INVEN.DAT", "INVEN-FILE", Organization::Relative, 119},
        {"INVKEY.DAT", "INVKEY-FILE", Organization::Relative, 22},
        {"ICTRL.DAT", "ICTRL-FILE", Organization::LineSequential, 12},
        {"STAFF.DAT", "STAFF-FILE", Organization::RecordSequential, 140},
        {"POSPAR.DAT", "POSPAR-FILE", Organization::LineSequential, 80},
        {"ANALS.DAT", "ANALS-FILE", Organization::LineSequential, 80},
    };
    for (const Case& c : cases) {
        const FileSpec* file_spec = find_store_file(c.file);
        // An unknown name gives a null pointer, so the test has to stop here before the lines
        // below use it.
        ASSERT_NE(file_spec, nullptr) << c.file;
        EXPECT_EQ(file_spec->name, c.name);
        EXPECT_EQ(file_spec->organization, c.organization) << c.file;
        EXPECT_EQ(file_spec->record_length, c.length) << c.file;
    }
    // The lookup is case-sensitive.
    EXPECT_EQ(find_store_file("vend.dat"), nullptr);

    // The layout of a POSPAR.DAT record depends on its first byte, the type, which is why
    // record_fields needs the record as well as the file.
    ParameterRecord company = default_parameter_record(6);
    EXPECT_EQ(record_fields(POSPAR_DAT, company.data()).size(), kParameterCompanyFields.size());
    company.bytes[0] = '8';
    // Another type: only the type is read, the rest is carried as it is.
    const std::span<const Field> other = record_fields(POSPAR_DAT, company.data());
    // The indexing below needs both fields to be there, hence the assertion that stops the test.
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[0].name, PAR_REC_TYPE.name);
    EXPECT_EQ(other[1].name, "PAR-OTHER");
    EXPECT_EQ(other[1].form, Form::Carried);
    // For a file with a single layout the contents do not matter: a new record without a vendor in
    // it gets the vendor fields too.
    EXPECT_EQ(record_fields(VEND_DAT, VendorRecord{}.data()).size(), kVendorFields.size());
    // The layouts a record can have: one per type of POSPAR.DAT, the file's own elsewhere.
    EXPECT_EQ(record_layouts(POSPAR_DAT).size(), 5u);
    ASSERT_EQ(record_layouts(VEND_DAT).size(), 1u);
    // Comparing the pointers shows that the layout is the vendor table itself and not an equal
    // copy.
    EXPECT_EQ(record_layouts(VEND_DAT)[0].data(), kVendorFields.data());
    // With no path given, the file's own name is the path; organization and record length come
    // from the FileSpec.
    const RecordFile staff = make_record_file(STAFF_DAT);
    EXPECT_EQ(staff.path(), "STAFF.DAT");
    EXPECT_EQ(staff.organization(), Organization::RecordSequential);
    EXPECT_EQ(staff.record_length(), 140u);
    EXPECT_EQ(make_record_file(VEND_DAT, "store/VEND.DAT").path(), "store/VEND.DAT");
    const Field* phone = find_field(kVendorFields, "VEND-PHONE");
    ASSERT_NE(phone, nullptr);
    // The fields before the phone take 8 + 20 + 30 + 15 + 2 + 9 = 84 bytes.
    EXPECT_EQ(phone->offset, 84u);
    EXPECT_EQ(find_field(kVendorFields, "VEND-FAX"), nullptr);
}

TEST(RecordLayouts, ParameterDefaults) {
    const std::string blanks72(72, ' ');
    // The quarter text is a whole 80-byte record. Dropping its first zero makes room for the type
    // digit, which leaves 36 zeros and 43 blanks after it.
    const std::string quarter = "0000000000000000000000000000000000000" + std::string(43, ' ');
    const std::string expected[] = {
        "1" + std::string("0000001") + blanks72,
        "2" + quarter.substr(1),
        "3" + quarter.substr(1),
        "4" + quarter.substr(1),
        "5" + quarter.substr(1),
        "6" + std::string(79, ' '),
        "7" + std::string(79, ' '),
    };
    for (int type = 1; type <= 7; ++type) {
        const ParameterRecord r = default_parameter_record(type);
        EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), expected[type - 1]) << type;
    }
    // A type outside 1 to 7 gives 80 blanks, without even a type digit, and not an error.
    for (int type : {0, 8, -1}) {
        const ParameterRecord r = default_parameter_record(type);
        EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), std::string(80, ' ')) << type;
    }
}

TEST(RecordLayouts, SettingAndReadingFields) {
    // A new record is all blanks, which the checks at the end of this test rely on.
    VendorRecord r;
    r.set(VEND_NAME, "A NAME LONGER THAN TWENTY CHARACTERS");
    EXPECT_EQ(r[VEND_NAME], "A NAME LONGER THAN T");
    // The blanks that pad a short text also wipe out what is left of the longer one set before.
    r.set(VEND_NAME, "SHORT");
    EXPECT_EQ(r[VEND_NAME], "SHORT               ");
    r.set_number(VEND_ZIP, 1234);
    EXPECT_EQ(r[VEND_ZIP], "000001234");
    EXPECT_EQ(r.number(VEND_ZIP), 1234u);
    // A Field is only a place in the bytes, so one from the key record works here too. It lies at
    // bytes 8 to 13, inside VEND_NAME, so the name must be checked before this line; the vendor
    // code ends just before it.
    r.set_number(VKEY_RECNO, 12'345'678);  // too long: the low six digits
    EXPECT_EQ(r[VKEY_RECNO], "345678");
    r.set(VEND_PHONE, "613 555");
    // One character that is not a digit, here the blanks, leaves the field without a number; the
    // digits before it are not returned.
    EXPECT_EQ(r.number(VEND_PHONE), std::nullopt);
    // Nothing outside the fields set changed.
    EXPECT_EQ(r[VEND_CODE], "        ");
    EXPECT_EQ(r[VEND_RESERVED], "      ");
}

TEST(RecordLayouts, ReorderFlagWhenOnHandIsNotAboveTheMinimum) {
    // The blank cases tell the two ways of comparing apart: as a number 999 is above 10 and would
    // give '0', but the blank (0x20) sorts below "0" (0x30), so the flag is '1'.
    struct Case {
        const char* on_hand;
        const char* minimum;
        char flag;
    } cases[] = {
        {"0005", "0010", '1'},
        {"0010", "0010", '1'},
        {"0011", "0010", '0'},
        {"0000", "0000", '1'},
        {"9999", "0000", '0'},
        // Compared as characters: a blank sorts below every digit.
        {" 999", "0010", '1'},
        {"0010", " 999", '0'},
    };
    for (const Case& c : cases) {
        InventoryRecord item;
        item.set(INV_ON_HAND, c.on_hand);
        item.set(INV_MIN_LIMIT, c.minimum);
        EXPECT_EQ(reorder_flag(item.data()), c.flag) << c.on_hand << " " << c.minimum;
    }
}

TEST(Digits, LowNibblesAllDigitsAndZeroSuppression) {
    EXPECT_EQ(low_nibble_digits("12 4A6789"), "120416789");  // a blank is 0, "A" (0x41) 1
    EXPECT_EQ(low_nibble_digits("JK\x7F?:"), "00000");       // low bits above 9 count as 0
    EXPECT_TRUE(all_digits("0123456789"));
    EXPECT_FALSE(all_digits("12 4"));
    EXPECT_EQ(zero_suppressed("00004711"), "    4711");
    // The last digit stays even when it is zero, so a zero amount still shows a figure.
    EXPECT_EQ(zero_suppressed("00000000"), "       0");
    // Only leading zeros turn into blanks; those after the first other digit stay, and so does the
    // width.
    EXPECT_EQ(zero_suppressed("10000000"), "10000000");
}

TEST(Digits, AddAndSubtractOne) {
    struct Case {
        std::string digits;
        bool add_ok;
        std::string added;
        bool subtract_ok;
        std::string subtracted;
    };
    const Case cases[] = {
        {"000001", true, "000002", true, "000000"},  {"000009", true, "000010", true, "000008"},
        {"000100", true, "000101", true, "000099"},  {"999999", false, "999999", true, "999998"},
        {"000000", true, "000001", false, "000000"},
    };
    for (const Case& c : cases) {
        std::uint32_t n = 0;
        ASSERT_TRUE(parse_recno(c.digits, n)) << c.digits;
        // Both give an empty result at their limit, 999999 for adding and 0 for subtracting,
        // instead of wrapping round. The value_or(n) below then writes the unchanged number.
        const std::optional<std::uint32_t> up = add_one(n), down = subtract_one(n);
        EXPECT_EQ(up.has_value(), c.add_ok) << c.digits;
        EXPECT_EQ(six_digits(up.value_or(n)), c.added);
        EXPECT_EQ(down.has_value(), c.subtract_ok) << c.digits;
        EXPECT_EQ(six_digits(down.value_or(n)), c.subtracted);
    }
}

TEST(Digits, RecordNumbersReadAndWritten) {
    // A record number field: exactly six digits; a damaged one leaves the number as it was.
    struct Field6 {
        std::string text;
        bool ok;
        std::uint32_t number;
    } fields[] = {
        {"000012", true, 12},  {"000000", true, 0},    {"999999", true, 999'999},
        {"00012", false, 77},  {"0000123", false, 77}, {"00001 ", false, 77},
        {"0000-1", false, 77}, {"      ", false, 77},  {"", false, 77},
    };
    for (const Field6& c : fields) {
        // 77 stands in none of the texts, so finding it afterwards proves that a refused field did
        // not touch the number.
        std::uint32_t n = 77;
        EXPECT_EQ(parse_recno(c.text, n), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(n, c.number) << '"' << c.text << '"';
    }
    // A record number as typed: 1 to 6 digits, 1 to 999999; 0 for anything else.
    struct Typed {
        std::string text;
        std::uint32_t number;
    } typed[] = {
        {"1", 1}, {"000012", 12}, {"999999", 999'999}, {"0", 0},   {"000000", 0},
        {"", 0},  {"1234567", 0}, {"12a", 0},          {" 12", 0}, {"+1", 0},
    };
    // Here 0 can mean a refusal because it is no valid typed number. parse_recno accepts "000000"
    // and so has to report success separately.
    for (const Typed& c : typed) {
        EXPECT_EQ(parse_record_number(c.text), c.number) << '"' << c.text << '"';
    }
    EXPECT_EQ(six_digits(0), "000000");
    EXPECT_EQ(six_digits(12), "000012");
    EXPECT_EQ(six_digits(999'999), "999999");
    // Any width of digits: the value, and the low digits when a number is too long.
    EXPECT_EQ(digits_value("0000000000004711"), 4711u);
    // Nineteen digits fit an unsigned 64-bit number whatever they are.
    EXPECT_EQ(digits_value("1234567890123456789"), 1234567890123456789u);
    // This value would still fit 64 bits, but other numbers of 20 digits would not, so the limit
    // goes by the count of digits.
    EXPECT_EQ(digits_value("12345678901234567890"), std::nullopt);  // more than 19 digits
    // An empty text has no value, which is not the same as 0.
    EXPECT_EQ(digits_value(""), std::nullopt);
    EXPECT_EQ(digits_value("12 4"), std::nullopt);
    // The width comes from the length of the target, so the string gets its four characters before
    // the call.
    std::string four(4, ' ');
    put_digits(123'456, four);
    EXPECT_EQ(four, "3456");
}

}  // namespace
