// The CSV values of digit fields: amounts and rates in their decimal form both ways (8.60,
// .070), whole units without a point, refusals with the field's range; digits right-aligned,
// and what is not digits refused unless the record the file holds now has that very value
// (a relative file's record by number, a sequential file's by position).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "tests/tools/store_fixture.h"
#include "tools/stdata/columns.h"
#include "tools/stdata/held_records.h"
#include "tools/stdata/money.h"
#include "tools/stdata/stdata.h"

namespace {

using stdata_test::Store;

// Records held now, by number: what the file would hold before an import.
class Held : public stdata::HeldRecords {
  public:
    explicit Held(std::map<std::uint32_t, std::string> records) : records_(std::move(records)) {}
    std::span<const char> record(std::uint32_t number) override {
        const auto it = records_.find(number);
        if (it == records_.end()) return {};
        return it->second;
    }

  private:
    std::map<std::uint32_t, std::string> records_;
};

// A value stored into its field of a record of spaces (record 1 held as `held_record`, when
// given): the field's bytes, or the problem.
std::string stored(const files::FileSpec& file_spec, const files::Field& field,
                   std::string_view text, stdata::Encoding encoding = stdata::Encoding::Utf8,
                   const std::string& held_record = "") {
    Held held(held_record.empty() ? std::map<std::uint32_t, std::string>{}
                                  : std::map<std::uint32_t, std::string>{{1, held_record}});
    std::string record(file_spec.record_length, ' ');
    std::string scratch, problem;
    if (!stdata::store_value(file_spec, field, text, encoding, record, scratch, problem,
                             {&held, 1})) {
        return "refused: " + problem;
    }
    return record.substr(field.offset, field.width);
}

TEST(Money, ExportWritesTheDecimalFormOfTheStoredDigits) {
    const struct {
        const files::Field* field;
        std::string digits;
        std::string written;
    } cases[] = {
        {&files::INV_UNIT_COST, "0000860", "8.60"},
        {&files::INV_UNIT_COST, "0000005", "0.05"},
        {&files::INV_UNIT_COST, "0000000", "0.00"},
        {&files::INV_RETAIL_PRICE, "9999999", "99999.99"},
        {&files::INV_RETAIL_PRICE, "1000000", "10000.00"},
        {&files::PAR_GST_RATE, "070", ".070"},
        {&files::PAR_PROV_TAX_RATE, "000", ".000"},
        {&files::PAR_PROV_TAX_RATE, "999", ".999"},
    };
    for (const auto& c : cases) {
        std::string out(stdata::decimal_room(c.digits.size()), '?');
        out.resize(static_cast<std::size_t>(
            stdata::put_decimal(out.data(), c.digits, c.field->decimals) - out.data()));
        EXPECT_EQ(out, c.written) << c.digits;
        // And read back into the same digits.
        const files::FileSpec& file_spec =
            c.field->decimals == 2 ? files::INVEN_DAT : files::POSPAR_DAT;
        EXPECT_EQ(stored(file_spec, *c.field, c.written), c.digits) << c.written;
    }
}

TEST(Money, ImportReadsWholeUnitsAndDecimalsAndRefusesWhatDoesNotFit) {
    const struct {
        const files::FileSpec* file_spec;
        const files::Field* field;
        std::string text;
        std::string result;
    } cases[] = {
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "8", "0000800"},
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "8.6", "0000860"},
        {&files::INVEN_DAT, &files::INV_UNIT_COST, " 8.60 ", "0000860"},
        {&files::INVEN_DAT, &files::INV_UNIT_COST, ".5", "0000050"},
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "8.", "0000800"},
        // The form the update screen shows, which went in as stored before: it is 8.60.
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "0008.60", "0000860"},
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "0000860", "0086000"},
        {&files::INVEN_DAT, &files::INV_RETAIL_PRICE, "99999.99", "9999999"},
        {&files::POSPAR_DAT, &files::PAR_GST_RATE, ".07", "070"},
        {&files::POSPAR_DAT, &files::PAR_GST_RATE, "0.070", "070"},
        {&files::POSPAR_DAT, &files::PAR_GST_RATE, "0", "000"},
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "8.605",
         "refused: \"8.605\" has more than the field's 2 decimals (0.00 to 99999.99)"},
        {&files::INVEN_DAT, &files::INV_RETAIL_PRICE, "100000",
         "refused: \"100000\" is more than the field can hold (0.00 to 99999.99)"},
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "8,60",
         "refused: \"8,60\" is not a number: give digits with at most one decimal point (0.00 to "
         "99999.99)"},
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "-8.60",
         "refused: \"-8.60\" is not a number: give digits with at most one decimal point (0.00 "
         "to 99999.99)"},
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "",
         "refused: is empty; give an amount (0.00 to 99999.99)"},
        {&files::POSPAR_DAT, &files::PAR_PROV_TAX_RATE, "8",
         "refused: \"8\" is more than the field can hold (.000 to .999); a rate is a fraction: 8 "
         "% is .080"},
        {&files::POSPAR_DAT, &files::PAR_PROV_TAX_RATE, "1.5",
         "refused: \"1.5\" is more than the field can hold (.000 to .999); a rate is a fraction: "
         "8 % is .080"},
        {&files::POSPAR_DAT, &files::PAR_GST_RATE, ".0705",
         "refused: \".0705\" has more than the field's 3 decimals (.000 to .999)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stored(*c.file_spec, *c.field, c.text), c.result) << c.text;
    }
}

TEST(Money, TheRawFormKeepsTheStoredDigits) {
    using stdata::Encoding;
    EXPECT_EQ(stored(files::INVEN_DAT, files::INV_UNIT_COST, "860", Encoding::Bytes), "0000860");
    EXPECT_EQ(stored(files::INVEN_DAT, files::INV_UNIT_COST, "8.60", Encoding::Bytes),
              "refused: \"8.60\" is not digits: give 1 to 7 digits; with --bytes an amount is its "
              "stored digits, the last 2 of them decimals");
    // Export with --bytes writes the digits as they are stored.
    testsupport::TempDir dir;
    Store::write_file(dir.path(), files::INVEN_DAT, Store::good().inven);
    std::ostringstream raw, utf8, err;
    ASSERT_EQ(
        stdata::export_file((dir / "INVEN.DAT").string(), true, raw, err, stdata::Encoding::Bytes),
        0);
    ASSERT_EQ(stdata::export_file((dir / "INVEN.DAT").string(), true, utf8, err), 0);
    const std::string cost = Store::good().inven[0].bytes.substr(files::INV_UNIT_COST.offset, 7);
    EXPECT_NE(raw.str().find("," + cost + ","), std::string::npos) << raw.str();
    EXPECT_EQ(utf8.str().find("," + cost + ","), std::string::npos) << utf8.str();
}

TEST(DigitFields, RefuseWhatIsNotDigitsUnlessTheRecordHoldsItNow) {
    // Record 1 as the file holds it now: a vendor with damage in VEND-ZIP and VEND-PHONE.
    std::string held = stdata_test::vendor("00000100", "ACME");
    held.replace(files::VEND_ZIP.offset, 9, "12A45    ");
    held.replace(files::VEND_PHONE.offset, 10, "555-0100 X");
    std::string held_item = stdata_test::item("0001000100000001", "0005", "0003", "0");
    held_item.replace(files::INV_UNIT_COST.offset, 7, "0008.60");
    const struct {
        const files::FileSpec* file_spec;
        const files::Field* field;
        std::string text;
        std::string held;  // record 1 of the file now ("" none)
        std::string result;
    } cases[] = {
        {&files::VEND_DAT, &files::VEND_ZIP, "1234", "", "000001234"},
        {&files::VEND_DAT, &files::VEND_ZIP, "12A45", "",
         "refused: \"12A45\" is not digits: give 1 to 9 digits"},
        {&files::VEND_DAT, &files::VEND_ZIP, "12A45    ", "",
         "refused: \"12A45    \" is not digits: give 1 to 9 digits"},
        {&files::VEND_DAT, &files::VEND_ZIP, "12A45    ", held, "12A45    "},
        {&files::VEND_DAT, &files::VEND_ZIP, "12B45    ", held,
         "refused: \"12B45    \" is not digits: give 1 to 9 digits"},
        {&files::VEND_DAT, &files::VEND_PHONE, "555-0100 X", held, "555-0100 X"},
        {&files::VEND_DAT, &files::VEND_PHONE, "555-0100 X", "",
         "refused: \"555-0100 X\" is not digits: give 1 to 10 digits"},
        // Blanks aside: the field's characters of digits and blanks as stored (check notes it).
        {&files::VEND_DAT, &files::VEND_ZIP, "  1234567", "", "  1234567"},
        {&files::VEND_DAT, &files::VEND_ZIP, "         ", "", "         "},
        {&files::VEND_DAT, &files::VEND_ZIP, "12 4", "",
         "refused: \"12 4\" is not digits: give 1 to 9 digits"},
        {&files::VEND_DAT, &files::VEND_ZIP, "1234567890", "",
         "refused: \"1234567890\" is longer than its 9 characters"},
        {&files::VEND_DAT, &files::VEND_CODE, "", "", "refused: is empty; digits are expected"},
        // An amount that holds damage now: that value stays as stored, any other is read.
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "0008.60", held_item, "0008.60"},
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "8.60", held_item, "0000860"},
        {&files::INVEN_DAT, &files::INV_UNIT_COST, "8.6O", held_item,
         "refused: \"8.6O\" is not a number: give digits with at most one decimal point (0.00 "
         "to 99999.99)"},
        // The fields the update program carries through take any bytes at their width.
        {&files::ANALS_DAT, &files::ANL_PREFIX, "XX", "", "XX"},
        {&files::ANALS_DAT, &files::ANL_PREFIX, "X", "",
         "refused: \"X\" is neither digits nor the field's 2 characters as stored: give 1 to 2 "
         "digits"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stored(*c.file_spec, *c.field, c.text, stdata::Encoding::Utf8, c.held), c.result)
            << c.field->name << " " << c.text;
    }
}

// The records a file holds, as an import finds them: by record number and by position.
TEST(HeldFile, GivesTheRecordOfANumberOrAPosition) {
    testsupport::TempDir dir;
    const std::string a = stdata_test::vendor("00000100", "A");
    const std::string b = stdata_test::vendor("00000200", "B");
    Store::write_file(dir.path(), files::VEND_DAT, {{2, a}, {5, b}});
    Store::write_file(dir.path(), files::STAFF_DAT,
                      stdata_test::numbered({stdata_test::staff("101", "A", "B"),
                                             stdata_test::staff("102", "C", "D")}));
    const auto text = [](std::span<const char> r) { return std::string(r.begin(), r.end()); };
    {
        const int fd = ::open((dir / "VEND.DAT").c_str(), O_RDONLY);
        stdata::HeldFile held(files::VEND_DAT, fd);
        EXPECT_EQ(text(held.record(5)), b);
        EXPECT_EQ(text(held.record(2)), a);
        EXPECT_TRUE(held.record(3).empty());  // an empty slot
        EXPECT_TRUE(held.record(9).empty());  // past the end
        ::close(fd);
    }
    const int fd = ::open((dir / "STAFF.DAT").c_str(), O_RDONLY);
    stdata::HeldFile held(files::STAFF_DAT, fd);
    EXPECT_EQ(text(held.record(2)), stdata_test::staff("102", "C", "D"));
    EXPECT_EQ(text(held.record(1)), stdata_test::staff("101", "A", "B"));  // back to the start
    EXPECT_TRUE(held.record(3).empty());
    ::close(fd);
    stdata::HeldFile none(files::STAFF_DAT, -1);
    EXPECT_TRUE(none.record(1).empty());
}

// A store's own damage goes through export and import into the same file; at another record
// number, or another position in a sequential file, it is refused with its line and field.
TEST(DigitFields, AStoresOwnDamageComesBackOnlyToItsOwnPlace) {
    testsupport::TempDir dir;
    std::string damaged = stdata_test::vendor("00000100", "ACME");
    damaged.replace(files::VEND_PHONE.offset, 10, "555-0100 X");
    Store::write_file(dir.path(), files::VEND_DAT, {{1, damaged}});
    std::string staff = stdata_test::staff("1X1", "ANNA", "BERG");
    Store::write_file(dir.path(), files::STAFF_DAT,
                      stdata_test::numbered({stdata_test::staff("100", "EVA", "FORS"), staff}));
    const struct {
        const char* name;
        std::string file;
        std::string csv;
        std::string messages;  // after the path and ": "; "" when imported
    } cases[] = {
        {"same_record_number", "VEND.DAT",
         "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,"
         "VEND-PHONE\n1,100,ACME,1 MAIN STREET,SPRINGDALE,AR,727640000,555-0100 X\n",
         ""},
        {"other_record_number", "VEND.DAT",
         "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,"
         "VEND-PHONE\n2,100,ACME,1 MAIN STREET,SPRINGDALE,AR,727640000,555-0100 X\n",
         "line 2, field VEND-PHONE: \"555-0100 X\" is not digits: give 1 to 10 digits\n"},
        {"same_position", "STAFF.DAT",
         "STF-PERSONAL-ID,STF-FIRST-NAME,STF-LAST-NAME\n100,EVA,FORS\n1X1,ANNA,BERG\n", ""},
        {"other_position", "STAFF.DAT",
         "STF-PERSONAL-ID,STF-FIRST-NAME,STF-LAST-NAME\n1X1,ANNA,BERG\n100,EVA,FORS\n",
         "line 2, field STF-PERSONAL-ID: \"1X1\" is not digits: give 1 to 3 digits\n"},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / c.file).string();
        const std::string before = dir.read(c.file);
        std::istringstream in(c.csv);
        std::ostringstream err;
        stdata::ImportOptions options;
        options.force = true;  // the store has no key files: the check's errors are not asked
        const int status = stdata::import_file(path, in, err, options);
        if (c.messages.empty()) {
            EXPECT_EQ(status, stdata::kExitOk) << c.name << ": " << err.str();
            continue;
        }
        EXPECT_EQ(status, stdata::kExitFailure) << c.name;
        EXPECT_EQ(err.str(), path + ": " + c.messages + path + ": nothing written (1 error)\n")
            << c.name;
        EXPECT_EQ(dir.read(c.file), before) << c.name;
    }
    // What came back is the damage as it was.
    EXPECT_NE(dir.read("VEND.DAT").find("555-0100 X"), std::string::npos);
    EXPECT_NE(dir.read("STAFF.DAT").find("1X1ANNA"), std::string::npos);
}

}  // namespace
