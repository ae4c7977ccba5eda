// stdata export and import: export then import gives the same bytes for each of the nine files,
// in UTF-8 and as raw bytes; the table and CSV forms; bad input refused with its line and field,
// nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "tests/support/child.h"
#include "tests/tools/store_fixture.h"
#include "tools/stdata/stdata.h"

namespace {

using stdata_test::Records;
using stdata_test::Store;

// One file's fixture for the round trip.
struct RoundTripCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    // Points at one of the constant specs of the files namespace; the case does not own it.
    const files::FileSpec* file_spec;
    // Each record has its number with it, so a case can leave slots empty by skipping numbers. An
    // empty list stands for an empty file.
    Records records;
    bool force = false;  // the store check finds errors that the import is to let through
    // A digit field that holds what is not digits: it comes back only into the file that holds
    // it now; an import into a store without that file names the field and writes nothing.
    const char* damaged_digits = nullptr;
};

// Vendor records that exercise the CSV form: commas, quotes, CR LF inside a relative record,
// leading blanks, code page 437 bytes, a carried field with inner blanks, empty slots between.
Records tricky_vendors() {
    std::string a = stdata_test::vendor("00000100", "SMITH, \"JR\" & CO");
    std::string b = stdata_test::vendor("00000200", "  LEADING BLANKS");
    // Six bytes replace six: "SPRINGDALE" becomes "CAF\x82 \x81DALE". A replacement of another
    // length would move all the fields after it.
    b.replace(files::VEND_CITY.offset, 6, "CAF\x82 \x81");
    b.replace(files::VEND_RESERVED.offset, 6, "AB  CD");
    // These two bytes are also the marker after a used slot, so the file can't be read back by
    // looking for line ends; the slot's fixed length has to decide.
    std::string c = stdata_test::vendor("00000300", "LINE\r\nBREAK");
    // The length 5 is given because the text starts with a NUL, which would otherwise end it at
    // once. The blanks before "Z" are inside the field and must not be trimmed.
    c.replace(files::VEND_RESERVED.offset, 6, std::string("\0\x01\x7f  ", 5) + "Z");
    // Slots 3 and 4 stay empty, so the numbers in the CSV must come from the slots and not from
    // counting records.
    return {{1, a}, {2, b}, {5, c}};
}

// Vendor records whose text and carried fields hold every byte value 0x00 to 0xFF, and digit
// fields that hold blanks and letters (the update program reads them as zeros).
Records every_byte_vendors() {
    Records out;
    const files::Field text[] = {files::VEND_NAME, files::VEND_ADDRESS, files::VEND_CITY,
                                 files::VEND_STATE, files::VEND_RESERVED};
    // Runs on from field to field and from record to record. The five fields hold 73 bytes
    // together, so four records are needed for 256 values, and the last one starts again at 0x00
    // after 0xFF.
    int byte = 0;
    for (std::uint32_t n = 1; byte < 256; ++n) {
        // The code is eight digits long only while n has one digit, which four records keep to.
        std::string r = stdata_test::vendor("0000000" + std::to_string(n), "");
        for (const files::Field& f : text) {
            for (std::size_t i = 0; i < f.width; ++i)
                r[f.offset + i] = static_cast<char>(byte++ & 0xFF);
        }
        // Records go to slots 2, 4, 6 and 8, with an empty slot before each.
        out.push_back({n * 2, r});
    }
    // Blanks and letters fill the whole width of the two digit fields, 9 and 10 bytes, so the
    // fields after them stay in place. The phone number is the value that the case's
    // damaged_digits message quotes.
    out[0].bytes.replace(files::VEND_ZIP.offset, 9, "  1234567");
    out[1].bytes.replace(files::VEND_PHONE.offset, 10, "555-0100 X");
    return out;
}

// POSPAR.DAT with all seven types, filler bytes, a comma in a text and an eighth type.
Records tricky_parameters() {
    Records r =
        stdata_test::numbered({stdata_test::parameter_record(1), stdata_test::parameter_record(2),
                               stdata_test::parameter_record(3), stdata_test::parameter_record(4),
                               stdata_test::parameter_record(5), stdata_test::parameter_record(6),
                               stdata_test::parameter_record(7)});
    // Byte 0 is the record type, so the fields start at 1: "070" and "050" are the two rates and
    // "1" the number of receipt copies.
    r[0].bytes.replace(1, 7, "0700501");
    // The filler starts at byte 8, so 62 blanks come before this text in the exported value.
    r[0].bytes.replace(70, 4, "KEPT");
    // The comma makes the export quote this name.
    r[5].bytes.replace(1, 13, "SHOP, THE OLD");
    // Byte 41 is where the phone number starts: one byte of type and 40 of city, state and zip
    // come before it.
    r[6].bytes.replace(41, 14, "(555) 010-2030");
    std::string other(80, ' ');
    other.replace(0, 12, "8 ANY TEXT  ");
    // A last byte that is not blank keeps the 69 blanks before it, which would be cut off as
    // padding if they ended the record.
    other[79] = 'X';
    r.push_back({8, other});
    return r;
}

// The fixtures: one or more per file, records as the suite writes them.
std::vector<RoundTripCase> round_trip_cases() {
    // The good store is the base; the cases below change copies of its records, so one case's
    // damage does not reach another.
    const Store s = Store::good();
    Records staff = s.staff;
    // A sign in a figures field: the nine bytes must come back as they are, not as a number
    // written anew.
    staff[1].bytes.replace(files::STF_FIGURES.offset, 9, "-12345678");
    staff[1].bytes.replace(files::STF_FILLER.offset, 2, "XY");
    Records items = s.inven;
    items[0].number = 7;  // alone in slot 7
    // Blanks at both ends of a carried field. The one at the end is cut in the CSV and has to come
    // back as padding.
    items[0].bytes.replace(files::INV_RESERVED_2.offset, 10, "  CARRIED ");
    // With the first item moved to slot 7, the second is taken out, so the file begins with six
    // empty slots.
    items.erase(items.begin() + 1);
    Records anals = s.anals;
    anals[1].bytes.replace(60, 5, "NOTES");
    // Fields the update program carries through hold what another program left there.
    Records carried = s.anals;
    // The three changes put letters, a comma, a quote, a control byte and bytes above 0x7F where
    // figures normally stand. The 0xE9 bytes are not UTF-8 as they stand here, so the raw form
    // fails if the import reads it as UTF-8.
    carried[0].bytes.replace(files::ANL_PREFIX.offset, 2, "XX");
    carried[0].bytes.replace(files::ANL_FIGURE_2.offset, 9, "  12,\"3 \x01");
    carried[1].bytes.replace(files::ANL_FIGURE_5.offset, 4, "\xE9t\xE9!");
    return {
        {"vendors", &files::VEND_DAT, tricky_vendors()},
        {"vendor_keys", &files::VENKEY_DAT, s.venkey},
        {"vendor_control", &files::VCTRL_DAT, s.vctrl},
        {"items", &files::INVEN_DAT, items},
        {"item_keys", &files::INVKEY_DAT, s.invkey},
        {"item_control", &files::ICTRL_DAT, s.ictrl},
        {"staff", &files::STAFF_DAT, staff},
        // A record after type 7 is lost at the next parameter save: an error of the check.
        {"parameters", &files::POSPAR_DAT, tricky_parameters(), true},
        {"analysis", &files::ANALS_DAT, anals},
        {"analysis_carried_fields", &files::ANALS_DAT, carried},
        // An empty staff file counts as not present: an error of the check.
        {"empty_staff", &files::STAFF_DAT, {}, true},
        {"vendors_with_every_byte", &files::VEND_DAT, every_byte_vendors(), false,
         "field VEND-PHONE: \"555-0100 X\" is not digits"},
    };
}

// Adds nothing to the fixture; it is there to give the tests their RoundTripCase parameter.
class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Writes the records to a file, exports it as CSV and imports that CSV twice: into an empty
// folder, where the CSV alone must be enough, and over the file it came from, where the import can
// also look at the present contents.
TEST_P(RoundTrip, ExportThenImportGivesTheSameBytes) {
    const RoundTripCase& c = GetParam();
    // Both directions use the same encoding. A CSV written in one form and read in the other would
    // give other bytes for values above 0x7F.
    for (stdata::Encoding encoding : {stdata::Encoding::Utf8, stdata::Encoding::Bytes}) {
        // New folders for each encoding, so that the second pass can't find the file the first one
        // wrote.
        testsupport::TempDir from, to;
        Store::write_file(from.path(), *c.file_spec, c.records);
        const std::string name(c.file_spec->file_name);
        const std::string original = from.read(name);
        // Guards the comparisons below: if the fixture had written nothing for a case with
        // records, two empty strings would compare as equal.
        ASSERT_EQ(original.empty(), c.records.empty());

        std::ostringstream csv, err;
        ASSERT_EQ(stdata::export_file((from / name).string(), true, csv, err, encoding),
                  stdata::kExitOk)
            << err.str();
        stdata::ImportOptions options;
        options.encoding = encoding;
        options.force = c.force;
        std::istringstream in(csv.str());
        if (!c.damaged_digits) {
            ASSERT_EQ(stdata::import_file((to / name).string(), in, err, options), stdata::kExitOk)
                << err.str();
            EXPECT_EQ(to.read(name), original) << csv.str();
        } else {
            // A stream of its own, so that the message searched for can't come from an earlier
            // call.
            std::ostringstream refused;
            EXPECT_EQ(stdata::import_file((to / name).string(), in, refused, options),
                      stdata::kExitFailure);
            // Looks for the message as a part, because it comes with the path and line before it
            // and may not be the only one.
            EXPECT_NE(refused.str().find(c.damaged_digits), std::string::npos) << refused.str();
            // The refusal must come before anything is created under the file's name.
            EXPECT_FALSE(to.exists(name));
        }
        EXPECT_EQ(from.read(name), original);  // export wrote nothing
        // Into the file it came from: replaced by the same bytes, its damage carried through.
        std::istringstream again(csv.str());
        std::ostringstream messages;
        ASSERT_EQ(stdata::import_file((from / name).string(), again, messages, options),
                  stdata::kExitOk)
            << messages.str();
        // Equal bytes below would also be found if the import had done nothing; this message shows
        // that it wrote the file.
        EXPECT_NE(messages.str().find(" written\n"), std::string::npos) << messages.str();
        EXPECT_EQ(from.read(name), original) << csv.str();
    }
}

// The second argument names each test after its case instead of its index, so a failure says which
// fixture it was.
INSTANTIATE_TEST_SUITE_P(NineFiles, RoundTrip, testing::ValuesIn(round_trip_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Export, CsvOfARelativeFileHasTheRecordNumbersAndSkipsEmptySlots) {
    testsupport::TempDir dir;
    Store::write_file(dir.path(), files::VEND_DAT, tricky_vendors());
    std::ostringstream out, err;
    ASSERT_EQ(
        stdata::export_file((dir / "VEND.DAT").string(), true, out, err, stdata::Encoding::Bytes),
        0);
    // Blanks at the end of a value are left out and those at its start are kept, as the second
    // name shows. The raw form leaves CR LF in the third name, which therefore needs quotes and
    // takes two lines. "DALE" has a literal of its own because "D" would be read as part of the
    // \x81 escape, and the last field's length is given because it starts with a NUL.
    EXPECT_EQ(out.str(),
              "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,"
              "VEND-PHONE,VEND-RESERVED\n"
              "1,00000100,\"SMITH, \"\"JR\"\" & CO\",1 MAIN STREET,SPRINGDALE,AR,727640000,"
              "4795550150,\n"
              "2,00000200,  LEADING BLANKS,1 MAIN STREET,CAF\x82 \x81"
              "DALE,AR,727640000,4795550150,"
              "AB  CD\n"
              "5,00000300,\"LINE\r\nBREAK\",1 MAIN STREET,SPRINGDALE,AR,727640000,4795550150," +
                  std::string("\0\x01\x7f  Z", 6) + "\n");
}

TEST(Export, CsvIsUtf8WithEveryByteAsTheGlyphTheScreensShow) {
    testsupport::TempDir dir;
    Store::write_file(dir.path(), files::VEND_DAT, tricky_vendors());
    std::ostringstream out, err;
    // No encoding is given here, so this also pins UTF-8 as the default. The reserved field of the
    // third record, 0x00 0x01 0x7F, is shown as ␀☺⌂.
    ASSERT_EQ(stdata::export_file((dir / "VEND.DAT").string(), true, out, err), 0);
    // CR LF inside a record are the glyphs ♪◙, so every record is one line; 0x00 is ␀.
    EXPECT_EQ(out.str(),
              "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,"
              "VEND-PHONE,VEND-RESERVED\n"
              "1,00000100,\"SMITH, \"\"JR\"\" & CO\",1 MAIN STREET,SPRINGDALE,AR,727640000,"
              "4795550150,\n"
              "2,00000200,  LEADING BLANKS,1 MAIN STREET,CAFé üDALE,AR,727640000,4795550150,"
              "AB  CD\n"
              "5,00000300,LINE♪◙BREAK,1 MAIN STREET,SPRINGDALE,AR,727640000,4795550150,␀☺⌂  Z\n");
}

TEST(Export, CsvOfTheParameterFileFillsTheColumnsOfEachRecordsType) {
    testsupport::TempDir dir;
    Store::write_file(dir.path(), files::POSPAR_DAT, tricky_parameters());
    std::ostringstream out, err;
    ASSERT_EQ(stdata::export_file((dir / "POSPAR.DAT").string(), true, out, err), 0);
    // One header serves all record types, so a record leaves the columns of other types empty. The
    // rates are stored as "070" and "050" and get their decimal point in the CSV. The eighth type
    // has no fields of its own: all that follows its type byte, 79 characters, goes to PAR-OTHER
    // with its first blank kept.
    EXPECT_EQ(out.str(),
              "PAR-REC-TYPE,PAR-PROV-TAX-RATE,PAR-GST-RATE,PAR-RECEIPT-COPIES,PAR-QTR-FIGURE-1,"
              "PAR-QTR-FIGURE-2,PAR-QTR-FIGURE-3,PAR-QTR-BEGIN-DATE,PAR-QTR-END-DATE,PAR-CO-NAME,"
              "PAR-CO-ADDRESS,PAR-CO-CITY-STATE-ZIP,PAR-CO-PHONE,PAR-FILLER,PAR-OTHER\n"
              "1,.070,.050,1,,,,,,,,,," +
                  std::string(62, ' ') +
                  "KEPT,\n"
                  "2,,,,00000000,00000000,00000000,000000,000000,,,,,,\n"
                  "3,,,,00000000,00000000,00000000,000000,000000,,,,,,\n"
                  "4,,,,00000000,00000000,00000000,000000,000000,,,,,,\n"
                  "5,,,,00000000,00000000,00000000,000000,000000,,,,,,\n"
                  "6,,,,,,,,,\"SHOP, THE OLD\",,,,,\n"
                  "7,,,,,,,,,,,,(555) 010-2030,,\n"
                  "8,,,,,,,,,,,,,, ANY TEXT" +
                  std::string(69, ' ') + "X\n");
}

TEST(Export, TableAlignsTheFieldsUnderTheirNames) {
    testsupport::TempDir dir;
    // A key record is an eight-digit code and a six-digit record number. The second code ends in
    // 0x01, and the literal is split after it because the zeros that follow would be taken into
    // the escape.
    Store::write_file(dir.path(), files::VENKEY_DAT,
                      {{1, "00000100000002"},
                       {3,
                        "0000020\x01"
                        "000003"}});
    Store::write_file(
        dir.path(), files::POSPAR_DAT,
        stdata_test::numbered({stdata_test::parameter_record(1), stdata_test::parameter_record(6),
                               stdata_test::parameter_record(7)}));
    std::ostringstream keys, raw_keys, parameters, err;
    // The false asks for the table instead of CSV.
    ASSERT_EQ(stdata::export_file((dir / "VENKEY.DAT").string(), false, keys, err), 0);
    ASSERT_EQ(stdata::export_file((dir / "VENKEY.DAT").string(), false, raw_keys, err,
                                  stdata::Encoding::Bytes),
              0);
    ASSERT_EQ(stdata::export_file((dir / "POSPAR.DAT").string(), false, parameters, err), 0);
    // One glyph per byte keeps the columns aligned; the raw form shows a control byte as ".".
    EXPECT_EQ(keys.str(),
              "RECORD-NUMBER  VKEY-CODE  VKEY-RECNO\n"
              "1              00000100   000002\n"
              "3              0000020☺   000003\n");
    EXPECT_EQ(raw_keys.str(),
              "RECORD-NUMBER  VKEY-CODE  VKEY-RECNO\n"
              "1              00000100   000002\n"
              "3              0000020.   000003\n");
    // A header line whenever the record type changes the fields.
    EXPECT_EQ(parameters.str(),
              "PAR-REC-TYPE  PAR-PROV-TAX-RATE  PAR-GST-RATE  PAR-RECEIPT-COPIES  PAR-FILLER\n"
              "1             000                000           1\n"
              "PAR-REC-TYPE  PAR-CO-NAME" +
                  std::string(30, ' ') + "PAR-CO-ADDRESS" + std::string(27, ' ') +
                  "PAR-FILLER\n"
                  "6\n"
                  "PAR-REC-TYPE  PAR-CO-CITY-STATE-ZIP" +
                  std::string(21, ' ') +
                  "PAR-CO-PHONE    PAR-FILLER\n"
                  "7\n");
}

TEST(Export, AMissingFileOrADamagedSlotIsReportedWithStatus) {
    testsupport::TempDir dir;
    std::ostringstream out, err;
    EXPECT_EQ(stdata::export_file((dir / "VEND.DAT").string(), true, out, err), 1);
    EXPECT_EQ(err.str(), (dir / "VEND.DAT").string() + ": cannot open: no such file (status 35)\n");

    // Slot 2 of three has a marker that is neither CR LF nor NUL NUL.
    dir.write("VENKEY.DAT", "00000100000001\r\n00000200000002XX00000300000003\r\n");
    // New streams, as the first pair already holds the message about the missing file.
    std::ostringstream out2, err2;
    EXPECT_EQ(stdata::export_file((dir / "VENKEY.DAT").string(), true, out2, err2), 1);
    // The damaged slot is left out and the export goes on to record 3, though it returns 1.
    EXPECT_EQ(out2.str(),
              "RECORD-NUMBER,VKEY-CODE,VKEY-RECNO\n1,00000100,000001\n3,00000300,000003\n");
    EXPECT_EQ(err2.str(), (dir / "VENKEY.DAT").string() +
                              ": record 2: cannot read: damaged slot (status 30); left out\n");
}

TEST(Import, FillsNumbersWithZerosTextWithSpacesAndLeftOutCarriedFieldsWithSpaces) {
    testsupport::TempDir dir;
    // The columns are in another order than the file's fields, and VEND-RESERVED is left out, so
    // values have to be placed by column name. The blank line at the end is not a record.
    std::istringstream in(
        "VEND-PHONE,RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-"
        "ZIP\r\n"
        "5550100,3,100,ACME,,TOWN,NY,1234\r\n"
        "\r\n");
    std::ostringstream err;
    ASSERT_EQ(stdata::import_file((dir / "VEND.DAT").string(), in, err), 0) << err.str();
    // Code 100 becomes "00000100", zip 1234 becomes "000001234" and phone 5550100 becomes
    // "0005550100". The 16 blanks fill the name to 20 bytes, the 30 are the whole empty address,
    // and the last six are the reserved field.
    std::string record = "00000100ACME" + std::string(16 + 30, ' ') + "TOWN" +
                         std::string(11, ' ') + "NY0000012340005550100" + std::string(6, ' ');
    // Record 3 is the first one given, so slots 1 and 2 are written empty: 102 NUL bytes each, for
    // 100 bytes of record and the marker of two.
    EXPECT_EQ(dir.read("VEND.DAT"), std::string(2 * 102, '\0') + record + "\r\n");
    // Without key files the store check can only say that it did not compare them.
    EXPECT_EQ(err.str(),
              "VEND.DAT: note: not compared with its key records: the key range is not known\n" +
                  (dir / "VEND.DAT").string() + ": 1 record written\n");
}

// A bad import: the file, the CSV and the messages expected (after the path and ": ").
struct BadImport {
    const char* name;
    const files::FileSpec* file_spec;
    std::string csv;
    // In the order they are printed. Their number is also checked, by the closing line that counts
    // the errors.
    std::vector<std::string> messages;
};

// Leaves out VEND-RESERVED, which an import accepts for a carried field, so the cases get no
// message about a missing column.
const std::string kVendHeader =
    "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,VEND-PHONE\n";
// A good record placed before or after the bad part of some cases: one error anywhere must keep it
// from being written too.
const std::string kVendGood = "1,00000100,ACME,1 ROAD,TOWN,NY,123456789,5550100000\n";
// The two columns PAR-FILLER and PAR-OTHER are left out. The columns of all seven types are needed
// even if the records use a few of them.
const std::string kParHeader =
    "PAR-REC-TYPE,PAR-PROV-TAX-RATE,PAR-GST-RATE,PAR-RECEIPT-COPIES,PAR-QTR-FIGURE-1,"
    "PAR-QTR-FIGURE-2,PAR-QTR-FIGURE-3,PAR-QTR-BEGIN-DATE,PAR-QTR-END-DATE,PAR-CO-NAME,"
    "PAR-CO-ADDRESS,PAR-CO-CITY-STATE-ZIP,PAR-CO-PHONE\n";

// Inputs that must be refused, with all their messages. Several cases have more than one error, to
// show that the import goes on after the first: in "record_numbers" 0 and 1000000 lie just outside
// the range of 1 to 999999, and the repeated number 1 is reported with the line that had it first.
std::vector<BadImport> bad_imports() {
    return {
        {"digits_expected",
         &files::VEND_DAT,
         kVendHeader + kVendGood + "2,00000200,ACME,1 ROAD,TOWN,NY,12A45,5550100000\n",
         {"line 3, field VEND-ZIP: \"12A45\" is not digits: give 1 to 9 digits"}},
        {"too_long_and_empty_digits",
         &files::VEND_DAT,
         kVendHeader + "1,00000100,A NAME OF MORE THAN TWENTY,1 ROAD,TOWN,NY,,5550100000\n",
         {"line 2, field VEND-NAME: \"A NAME OF MORE THAN TWENTY\" is longer than its 20 "
          "characters",
          "line 2, field VEND-ZIP: is empty; digits are expected"}},
        {"record_numbers",
         &files::VEND_DAT,
         kVendHeader + kVendGood + "0,00000200,B,,,,1,1\n" + "1000000,00000300,C,,,,1,1\n" +
             "1,00000400,D,,,,1,1\n",
         {"line 3, field RECORD-NUMBER: \"0\" is not a record number (1 to 999999)",
          "line 4, field RECORD-NUMBER: \"1000000\" is not a record number (1 to 999999)",
          "line 5, field RECORD-NUMBER: record number 1 is also on line 2"}},
        {"value_count",
         &files::VEND_DAT,
         kVendHeader + "1,00000100,ACME\n",
         {"line 2: 3 values where the header has 8 columns"}},
        {"header",
         &files::VEND_DAT,
         "RECORD-NUMBER,VEND-CODE,VEND-CODE,VEND-NAM,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP\n" +
             kVendGood,
         {"line 1: column VEND-CODE is named twice",
          "line 1: \"VEND-NAM\" is not a column of VEND.DAT", "line 1: column VEND-NAME is missing",
          "line 1: column VEND-PHONE is missing"}},
        {"no_header",
         &files::STAFF_DAT,
         "",
         {"line 1: the header line of column names is missing"}},
        {"unclosed_quote",
         &files::STAFF_DAT,
         "STF-PERSONAL-ID,STF-FIRST-NAME,STF-LAST-NAME\n101,\"ANNA,BERG\n",
         {"line 2, field STF-FIRST-NAME: a quoted value is not closed before the end of the "
          "input"}},
        {"line_break_in_a_line_sequential_file",
         &files::ANALS_DAT,
         "ANL-PREFIX,ANL-YEAR,ANL-BOY-VALUE,ANL-FIGURE-2,ANL-FIGURE-3,ANL-FIGURE-4,ANL-FIGURE-5,"
         "ANL-FILLER\n01,26,1,2,3,4,5,TWO◙LINES\n",
         {"line 2, field ANL-FILLER: holds a CR or LF (\"TWO◙LINES\"), which a line-sequential "
          "record cannot hold"}},
        {"field_of_another_type",
         &files::POSPAR_DAT,
         kParHeader + "1,.070,.050,1,,,,,,,,,\n6,,,,,,,,,,,ZIP,\n",
         {"line 3, field PAR-CO-CITY-STATE-ZIP: is not a field of a type 6 record; leave it "
          "empty"}},
        {"quote_inside_a_value",
         &files::VEND_DAT,
         kVendHeader + "1,00000100,NORTH\"FIELD,1 ROAD,TOWN,NY,1,1\n" +
             "2,00000200,\"NORTH\"X,1 ROAD,TOWN,NY,1,1\n" +
             "3,00000300,\"A\"\"B\",1 ROAD,TOWN,NY,1,1\n",
         {"line 2, field VEND-NAME: a quote inside a value that does not start with one (quote "
          "the whole value and double each quote in it)",
          "line 3, field VEND-NAME: characters after the quote that closes the value"}},
        {"record_longer_than_any_record_can_need",
         &files::STAFF_DAT,
         "STF-PERSONAL-ID,STF-FIRST-NAME,STF-LAST-NAME\n101," + std::string(2000, ',') +
             "\n102,ANNA,BERG\n103,\"" + std::string(2000, 'X') +
             "\nSTILL\",BERG\n104,CARL,DAHL,X\n",
         {"line 2: the record is longer than 458 bytes, more than any record of the file can "
          "need; it is skipped",
          "line 4: the record is longer than 458 bytes, more than any record of the file can "
          "need; it is skipped",
          "line 6: 4 values where the header has 3 columns"}},
        {"characters_without_a_byte",
         &files::VEND_DAT,
         kVendHeader + "1,00000100,PRICE IN €,1 ROAD,TOWN,NY,1,1\n" +
             "2,00000200,TAB\tHERE,1 ROAD,TOWN,NY,1,1\n" +
             "3,00000300,LATIN-1 CAF\xC9,1 ROAD,TOWN,NY,1,1\n",
         {"line 2, field VEND-NAME: character 10, \"€\" (U+20AC), has no byte in code page 437",
          "line 3, field VEND-NAME: character 4, U+0009, has no byte in code page 437; the byte "
          "0x09 is written as ○",
          "line 4, field VEND-NAME: character 12 is not UTF-8 (byte 0xC9); save the CSV as "
          "UTF-8, or import it with --bytes"}},
        {"control_sequence_in_a_value_is_shown_escaped",
         &files::VEND_DAT,
         "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,"
         "VEND-PHONE,\x1B]0;PWNED\x07\n" +
             kVendGood,
         {"line 1: \"<U+001B>]0;PWNED<U+0007>\" is not a column of VEND.DAT"}},
    };
}

// Gives the test its BadImport parameter and has no state of its own.
class ImportRefuses : public testing::TestWithParam<BadImport> {};

// Runs each bad input twice, first with no file at the path and then with one that must keep its
// contents.
TEST_P(ImportRefuses, NamesEachBadLineAndFieldAndWritesNothing) {
    const BadImport& c = GetParam();
    testsupport::TempDir dir;
    const std::string name(c.file_spec->file_name);
    const std::string path = (dir / name).string();
    for (bool existed : {false, true}) {
        if (existed) dir.write(name, "OLD CONTENTS\r\n");
        std::istringstream in(c.csv);
        std::ostringstream err;
        // No options are given, so the input is read as UTF-8 and the store check is not forced.
        EXPECT_EQ(stdata::import_file(path, in, err), stdata::kExitFailure);
        // Builds the whole error output: the path before each message, then a closing line with
        // the count, where one error is singular. With two messages it ends in "nothing written (2
        // errors)".
        std::string expected;
        for (const std::string& m : c.messages) expected += path + ": " + m + "\n";
        expected += path + ": nothing written (" + std::to_string(c.messages.size()) +
                    (c.messages.size() == 1 ? " error)\n" : " errors)\n");
        // Compares the full text, so a message too many, one missing or a changed order fails as
        // well.
        EXPECT_EQ(err.str(), expected);
        // A refused import neither creates the file nor removes it.
        EXPECT_EQ(dir.exists(name), existed);
        if (existed) {
            EXPECT_EQ(dir.read(name), "OLD CONTENTS\r\n");
        }
        // Counts what is in the folder: the old file if there was one, otherwise nothing.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
                  existed ? 1 : 0);  // no temporary file left behind
    }
}

INSTANTIATE_TEST_SUITE_P(BadInput, ImportRefuses, testing::ValuesIn(bad_imports()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Import, AFileThatCannotBeReplacedIsReportedAndKept) {
    testsupport::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // The contents need not be valid staff records; they just have to be found unchanged at the
    // end.
    dir.write("STAFF.DAT", "KEEP");
    ::chmod((dir / "STAFF.DAT").c_str(), 0444);
    // Root writes through permission bits: the import runs held to them.
    const pid_t pid = ::fork();
    // The child does the import after giving up its rights, so the parent keeps its own for the
    // tests that follow.
    if (pid == 0) {
        // The code 100 tells a failed change of user from a failed import, which gives 1. Leaving
        // by _exit skips the destructors and gtest's own ending, which belong to the parent.
        if (!testsupport::become_unprivileged()) ::_exit(100);
        // The input has no errors, so the import can fail at nothing but the writing.
        std::istringstream in("STF-PERSONAL-ID,STF-FIRST-NAME,STF-LAST-NAME\n101,ANNA,BERG\n");
        std::ostringstream err;
        const int rc = stdata::import_file((dir / "STAFF.DAT").string(), in, err);
        // Checked in the child, since the parent can't see its strings; the result goes back as
        // the exit code.
        const bool said = err.str() == (dir / "STAFF.DAT").string() +
                                           ": cannot write: no permission (status 37); nothing "
                                           "written\n";
        ::_exit(rc == 1 && said ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so WEXITSTATUS means something only after this.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("STAFF.DAT"), "KEEP");
}

}  // namespace
