// The parameter file update through the UPDATE MENU: reading POSPAR.DAT into the held copies,
// the parameter, company and invalid-entry screens, the rate fields and the save.
#include "update/parameter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/update/update_test.h"

namespace {

using testsupport::attrs;
using testsupport::lines;
using testsupport::padded;
using updatetest::has;

// A POSPAR.DAT record: the type digit and the rest of the line.
std::string record(char type, std::string_view rest) {
    return padded(std::string(1, type) + std::string(rest), 80);
}
// A quarter record: three figures, the two dates, and what stands in columns 78 and 79.
std::string quarter(char type, std::string_view begin, std::string_view end,
                    std::string_view last_two = "  ") {
    std::string r = record(type, "000011110000222200003333" + std::string(begin) +
                                     std::string(end) + "  quarter filler");
    return r.replace(78, 2, last_two);
}

const std::string kRates = record('1', "0700502      rates filler");
const std::string kQ1 = quarter('2', "940101", "940331");
const std::string kQ2 = quarter('3', "940401", "940630", "QQ");
const std::string kQ3 = quarter('4', "940701", "940930");
const std::string kQ4 = quarter('5', "941001", "941231");
const std::string kCompany =
    record('6', padded("NORTHSIDE HARDWARE", 39) + padded("12 MAIN STREET", 39) + "!");
const std::string kCity =
    record('7', padded("SPRINGFIELD ON K1A 0B1", 40) + "(613) 555-0199" + "city filler");

// The seven records as a save writes them: the quarter's last two columns as blanks.
std::vector<std::string> saved_records() {
    std::string q2 = kQ2;
    q2.replace(78, 2, "  ");
    return {kRates, kQ1, q2, kQ3, kQ4, kCompany, kCity};
}
const std::string kStored = lines({kRates, kQ1, kQ2, kQ3, kQ4, kCompany, kCity});

// The held copies at program start, as a save writes them.
const std::vector<std::string> kDefaults = {
    record('1', "0000001"),
    record('2', "000000000000000000000000000000000000"),
    record('3', "000000000000000000000000000000000000"),
    record('4', "000000000000000000000000000000000000"),
    record('5', "000000000000000000000000000000000000"),
    record('6', ""),
    record('7', ""),
};

// The parameter screen with the held copies at program start.
const std::string kDefaultScreen = R"(

     ╔═══════════════════════════════════════════════════════════════════╗
     ║[N] (R)eturn to Main Menu?                          Print Copies of║
     ║                  Prov/State Tax [    ] GST [    ]   Receipts [1]  ║
     ║                                                                   ║
     ║                                  YYMMDD               YYMMDD      ║
     ║        1st Qtr - Beginning Date [000000] Ending Date [000000]     ║
     ║                                                                   ║
     ║                                  YYMMDD               YYMMDD      ║
     ║        2nd Qtr - Beginning Date [000000] Ending Date [000000]     ║
     ║                                                                   ║
     ║                                  YYMMDD               YYMMDD      ║
     ║        3rd Qtr - Beginning Date [000000] Ending Date [000000]     ║
     ║                                                                   ║
     ║                                  YYMMDD               YYMMDD      ║
     ║        4th Qtr - Beginning Date [000000] Ending Date [000000]     ║
     ║                                                                   ║
     ║                                           (E)nter Data [N]        ║
     ╚═══════════════════════════════════════════════════════════════════╝





)";

// The parameter screen with the records of kStored.
const std::string kStoredScreen = R"(

     ╔═══════════════════════════════════════════════════════════════════╗
     ║[N] (R)eturn to Main Menu?                          Print Copies of║
     ║                  Prov/State Tax [.070] GST [.050]   Receipts [2]  ║
     ║                                                                   ║
     ║                                  YYMMDD               YYMMDD      ║
     ║        1st Qtr - Beginning Date [940101] Ending Date [940331]     ║
     ║                                                                   ║
     ║                                  YYMMDD               YYMMDD      ║
     ║        2nd Qtr - Beginning Date [940401] Ending Date [940630]     ║
     ║                                                                   ║
     ║                                  YYMMDD               YYMMDD      ║
     ║        3rd Qtr - Beginning Date [940701] Ending Date [940930]     ║
     ║                                                                   ║
     ║                                  YYMMDD               YYMMDD      ║
     ║        4th Qtr - Beginning Date [941001] Ending Date [941231]     ║
     ║                                                                   ║
     ║                                           (E)nter Data [N]        ║
     ╚═══════════════════════════════════════════════════════════════════╝





)";

// The company screen with the records of kStored.
const std::string kStoredCompany = R"(


   ╔═══════════════════════════════════════════════════════════════════════╗
   ║  Complete this Screen ONLY if you are not using pre-printed receipts. ║
   ║                                                                       ║
   ║  [N] (R)eturn to Main Menu?                                           ║
   ║                                                                       ║
   ║                                                                       ║
   ║                                                                       ║
   ║        Company Name     [NORTHSIDE HARDWARE                     ]     ║
   ║                                                                       ║
   ║     Company Address     [12 MAIN STREET                         ]     ║
   ║                                                                       ║
   ║  Company City/State/Zip [SPRINGFIELD ON K1A 0B1                  ]    ║
   ║                                                                       ║
   ║     Company Telephone       [(613) 555-0199]                          ║
   ║                                                                       ║
   ║                                                (E)nter [N]            ║
   ╚═══════════════════════════════════════════════════════════════════════╝





)";

// The company screen with the held copies at program start.
const std::string kDefaultCompany = R"(


   ╔═══════════════════════════════════════════════════════════════════════╗
   ║  Complete this Screen ONLY if you are not using pre-printed receipts. ║
   ║                                                                       ║
   ║  [N] (R)eturn to Main Menu?                                           ║
   ║                                                                       ║
   ║                                                                       ║
   ║                                                                       ║
   ║        Company Name     [                                       ]     ║
   ║                                                                       ║
   ║     Company Address     [                                       ]     ║
   ║                                                                       ║
   ║  Company City/State/Zip [                                        ]    ║
   ║                                                                       ║
   ║     Company Telephone       [              ]                          ║
   ║                                                                       ║
   ║                                                (E)nter [N]            ║
   ╚═══════════════════════════════════════════════════════════════════════╝





)";

// The invalid-entry box.
const std::string kInvalidEntry = R"(





                ╔═════════════════════════════════════════╗
                ║                                         ║
                ║  Invalid Character in the ENTER field.  ║
                ║                                         ║
                ║       Check the data and resubmit.      ║
                ║                                         ║
                ║                                         ║
                ║        Press ENTER to Continue.         ║
                ║                                         ║
                ╚═════════════════════════════════════════╝









)";

// The fields of the two screens, in their input order.
enum { kReturn, kProv, kGst, kCopies, kQ1Begin, kQ1End, kQ4End = 11, kEnter = 12 };
enum { kCoReturn, kCoName, kCoAddress, kCoCity, kCoPhone, kCoEnter };

class ParameterFlow : public updatetest::UpdateFlow {
  protected:
    // Tab from the field the cursor is in to the one `count` fields on.
    void tabs(int count) { console.keys(std::string(static_cast<std::size_t>(count), '\t')); }
    // From the first field of the parameter screen: E into the enter field, then ENTER.
    void confirm_parameters() {
        tabs(kEnter);
        console.keys("E\r");
    }
    // From the first field of the company screen: E into the enter field, then ENTER.
    void confirm_company() {
        tabs(kCoEnter);
        console.keys("E\r");
    }
    std::string pospar() const { return dir.read("POSPAR.DAT"); }
};

// The attribute rows of the parameter and the company screen: normal everywhere except the
// highlighted letters.
void expect_parameter_attrs(const updatetest::Shot& shot) {
    for (int row = 1; row <= 25; ++row) {
        const std::string want = row == 4    ? attrs({{12, 1}})
                                 : row == 19 ? attrs({{51, 1}})
                                             : attrs();
        EXPECT_EQ(shot.attrs[static_cast<std::size_t>(row - 1)], want) << "row " << row;
    }
}
void expect_company_attrs(const updatetest::Shot& shot) {
    for (int row = 1; row <= 25; ++row) {
        const std::string want = row == 5    ? attrs({{28, 4}})
                                 : row == 7  ? attrs({{12, 1}})
                                 : row == 19 ? attrs({{54, 1}})
                                             : attrs();
        EXPECT_EQ(shot.attrs[static_cast<std::size_t>(row - 1)], want) << "row " << row;
    }
}

TEST_F(ParameterFlow, MissingFileShowsTheDefaultsAndTheSaveCreatesSevenRecords) {
    console.keys("p\r");
    console.shoot();
    confirm_parameters();
    console.shoot();
    confirm_company();
    console.shoot();
    run();

    EXPECT_EQ(shot(0).text, kDefaultScreen);
    expect_parameter_attrs(shot(0));
    EXPECT_EQ(shot(1).text, kDefaultCompany);
    expect_company_attrs(shot(1));
    EXPECT_TRUE(updatetest::is_update_menu(shot(2))) << shot(2).text;
    EXPECT_EQ(pospar(), lines(kDefaults));
}

TEST_F(ParameterFlow, SavesWhatBothScreensTookWithEveryOtherByteAsRead) {
    dir.write("POSPAR.DAT", kStored);
    console.keys("P\r");
    console.shoot();
    tabs(kGst);
    console.keys(".06\t3");  // GST, then receipt copies
    tabs(kQ4End - kCopies);
    console.keys("991231");
    tabs(kEnter - kQ4End);
    console.keys("e\r");
    console.shoot();
    tabs(kCoName);
    console.keys("EASTSIDE TOOLS");
    tabs(kCoPhone - kCoName);
    console.keys("555-0100");
    tabs(kCoEnter - kCoPhone);
    console.keys("e\r");
    run();

    EXPECT_EQ(shot(0).text, kStoredScreen);
    expect_parameter_attrs(shot(0));
    EXPECT_EQ(shot(1).text, kStoredCompany);
    expect_company_attrs(shot(1));

    std::vector<std::string> want = saved_records();
    want[0].replace(4, 4, "0603");
    want[4].replace(31, 6, "991231");
    want[5].replace(1, 39, padded("EASTSIDE TOOLS", 39));
    want[6].replace(41, 14, padded("555-0100", 14));
    EXPECT_EQ(pospar(), lines(want));
}

struct RateCase {
    const char* name;
    int deletes;         // Delete keys pressed on the field's first position
    std::string typed;   // then typed
    std::string stored;  // PAR-PROV-TAX-RATE afterwards
    std::string shown;   // what the field shows the next time
};
// A case is shown by its name in test reports.
void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class RateField : public ParameterFlow, public ::testing::WithParamInterface<RateCase> {};

// The provincial rate, stored as 070, changed on the screen; saved and shown again.
TEST_P(RateField, StoresThreeDecimalsAndShowsThemAgain) {
    const RateCase& c = GetParam();
    dir.write("POSPAR.DAT", kStored);
    console.keys("p\r");
    tabs(kProv);
    for (int i = 0; i < c.deletes; ++i) console.del();
    console.keys(c.typed);
    tabs(kEnter - kProv);
    console.keys("E\r");
    confirm_company();
    console.keys("p\r");
    console.shoot();
    run();

    std::vector<std::string> want = saved_records();
    want[0].replace(1, 3, c.stored);
    EXPECT_EQ(pospar(), lines(want));
    EXPECT_TRUE(has(shot_row(0, 5), "Prov/State Tax [" + c.shown + "] GST [.050]"))
        << shot_row(0, 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, RateField,
                         ::testing::Values(RateCase{"Blank", 4, "", "000", "    "},
                                           RateCase{"PointZeros", 0, ".000", "000", "    "},
                                           RateCase{"TwoPlaces", 0, ".07", "070", ".070"},
                                           RateCase{"ThreePlaces", 0, ".070", "070", ".070"},
                                           RateCase{"LeadingZero", 0, "0.07", "070", ".070"},
                                           RateCase{"NoPoint", 0, "7", "000", "    "},
                                           RateCase{"FieldLeftAlone", 0, "", "070", ".070"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RateDigits, ReadsTheFirstThreePlacesOfTheNumberTyped) {
    struct Case {
        std::string text, digits;
    } cases[] = {
        {"    ", "000"},  {".070", "070"}, {".07 ", "070"}, {"0.07", "070"},
        {"7   ", "000"},  {"+.05", "050"}, {"-.5 ", "500"}, {"1.25", "250"},
        {".1234", "123"}, {".1.2", "120"}, {"..5 ", "500"}, {". 5 ", "500"},
    };
    for (const Case& c : cases) EXPECT_EQ(stupdt::rate_digits(c.text), c.digits) << c.text;
    EXPECT_EQ(stupdt::rate_shown("000"), "    ");
    EXPECT_EQ(stupdt::rate_shown("070"), ".070");
    EXPECT_EQ(stupdt::rate_shown("999"), ".999");
}

TEST_F(ParameterFlow, ReturnIsDecidedBeforeEnterOnBothScreens) {
    dir.write("POSPAR.DAT", kStored);
    console.keys("p\r");
    console.keys("r");  // return field
    tabs(kQ1Begin);
    console.keys("111111");
    tabs(kEnter - kQ1Begin);
    console.keys("E\r");
    console.shoot();  // 0: the menu
    console.keys("p\r");
    console.shoot();  // 1: the flags as left, the dates read again from the file
    console.keys("N\r");
    console.shoot();  // 2: the company screen (the enter field kept its E)
    console.keys("R");
    tabs(kCoName);
    console.keys("NOT SAVED");
    tabs(kCoEnter - kCoName);
    console.keys("E\r");
    console.shoot();  // 3: the menu
    run();

    EXPECT_TRUE(updatetest::is_update_menu(shot(0))) << shot(0).text;
    EXPECT_TRUE(has(shot_row(1, 4), "║[r] (R)eturn")) << shot(1).text;
    EXPECT_TRUE(has(shot_row(1, 8), "Beginning Date [940101]")) << shot(1).text;
    EXPECT_TRUE(has(shot_row(1, 19), "(E)nter Data [E]")) << shot(1).text;
    EXPECT_TRUE(has(shot(2).text, "Complete this Screen")) << shot(2).text;
    EXPECT_TRUE(updatetest::is_update_menu(shot(3))) << shot(3).text;
    EXPECT_EQ(pospar(), kStored);
}

TEST_F(ParameterFlow, InvalidEntryBoxThenTheSameScreenWithTheValuesEntered) {
    dir.write("POSPAR.DAT", kStored);
    console.keys("p\r");
    tabs(kQ1Begin);
    console.keys("950101\r");  // the enter field still holds N
    console.shoot();           // 0: the box
    console.keys("\r");
    console.shoot();  // 1: the parameter screen again
    confirm_parameters();
    console.keys("X\r");  // the company screen: X in the return field, N in the enter field
    console.shoot();      // 2: the box
    console.keys("\r");
    console.shoot();  // 3: the company screen again
    confirm_company();
    run();

    EXPECT_EQ(shot(0).text, kInvalidEntry);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(shot(0).attrs[static_cast<std::size_t>(row - 1)],
                  row == 14 ? attrs({{32, 5}}) : attrs())
            << "row " << row;
    }
    std::string again = kStoredScreen;
    again.replace(again.find("[940101]"), 8, "[950101]");
    EXPECT_EQ(shot(1).text, again);
    EXPECT_EQ(shot(2).text, kInvalidEntry);
    std::string company_again = kStoredCompany;
    company_again.replace(company_again.find("[N] (R)"), 3, "[X]");
    EXPECT_EQ(shot(3).text, company_again);

    std::vector<std::string> want = saved_records();
    want[1].replace(25, 6, "950101");
    EXPECT_EQ(pospar(), lines(want));
}

// Values entered and abandoned stay in the held copies for the rest of the run; they show
// again for the record types that the file lacks.
TEST_F(ParameterFlow, HeldCopiesLiveForTheWholeRun) {
    console.keys("p\r");
    tabs(kQ1Begin);
    console.keys("991231");
    tabs(kEnter - kQ1Begin);
    console.keys("E\r");
    console.keys("r\tACME\r");  // R on the company screen, after a new name
    console.keys("p\r");
    console.shoot();
    console.keys("\r");
    console.shoot();
    run();

    EXPECT_TRUE(has(shot_row(0, 8), "1st Qtr - Beginning Date [991231]")) << shot(0).text;
    EXPECT_TRUE(has(shot_row(1, 7), "║  [r] (R)eturn")) << shot(1).text;
    EXPECT_TRUE(has(shot_row(1, 11), "[ACME                                   ]")) << shot(1).text;
    EXPECT_FALSE(dir.exists("POSPAR.DAT"));
}

struct ReadCase {
    const char* name;
    std::string file;                // POSPAR.DAT before
    bool screens;                    // whether the screens come (else the file is saved at once)
    std::vector<std::string> saved;  // the records afterwards
};
// A case is shown by its name in test reports.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadingTheFile : public ParameterFlow, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadingTheFile, StopsAtTheRightRecordAndSavesSevenRecords) {
    const ReadCase& c = GetParam();
    dir.write("POSPAR.DAT", c.file);
    console.keys("p\r");
    console.shoot();
    if (c.screens) {
        confirm_parameters();
        confirm_company();
    }
    run();

    if (c.screens) {
        EXPECT_TRUE(has(shot(0).text, "Prov/State Tax")) << shot(0).text;
    } else {
        EXPECT_TRUE(updatetest::is_update_menu(shot(0))) << shot(0).text;
    }
    EXPECT_EQ(pospar(), lines(c.saved));
}

// The records with one of them replaced.
std::vector<std::string> with(std::vector<std::string> records, std::size_t index,
                              const std::string& replacement) {
    records[index] = replacement;
    return records;
}
// A second type 6 record, later in the file than kCompany.
const std::string kOtherName = record('6', padded("LATER NAME", 39) + padded("LATER ST", 39));

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingTheFile,
    ::testing::Values(
        ReadCase{"OnlyTypesOneToFiveSavedAtOnce",
                 lines({kRates, kQ1, kQ2, kQ3, kQ4}),
                 false,
                 {saved_records()[0], saved_records()[1], saved_records()[2], saved_records()[3],
                  saved_records()[4], kDefaults[5], kDefaults[6]}},
        ReadCase{"EmptyFileSavedAtOnce", "", false, kDefaults},
        ReadCase{"FirstRecordOfTypeEight", lines({record('8', "XYZ")}) + kStored, true, kDefaults},
        ReadCase{"FirstLineBlank", "\r\n" + kStored, true, kDefaults},
        ReadCase{"LinesAfterTheSeventh", kStored + lines({record('1', "9999999"), "junk"}), true,
                 saved_records()},
        ReadCase{"TwoRecordsOfOneType",
                 lines({kRates, kQ1, kQ2, kQ3, kQ4, kCompany, kOtherName, kCity}), true,
                 with(saved_records(), 5, kOtherName)},
        ReadCase{"LinesWithLineFeedOnly",
                 "1070050\n2\n",
                 false,
                 {record('1', "070050"), record('2', ""), kDefaults[2], kDefaults[3], kDefaults[4],
                  kDefaults[5], kDefaults[6]}}),
    [](const auto& info) { return std::string(info.param.name); });

// A parameter file whose lines end in CR alone reads as one type 1 line (its first 80
// characters) and then ends: the bytes after them are not records, so the file is left as it
// is, a message box says so, and the screens follow with the values read. A save then is the
// user's choice, and keeps the file it replaces.
TEST_F(ParameterFlow, AFileWithLinesEndedByCarriageReturnsAloneIsLeftAsItIs) {
    std::string cr_only;
    for (const std::string& r : {kRates, kQ1, kQ2, kQ3, kQ4, kCompany, kCity}) cr_only += r + "\r";
    dir.write("POSPAR.DAT", cr_only);
    console.keys("P\r");
    console.shoot();  // 0: the box
    console.keys("\r");
    console.shoot();  // 1: the parameter screen
    console.keys("R\r");
    console.shoot();  // 2: back at the menu without a save
    run();

    EXPECT_EQ(shot(0).text, R"(






             ╔══════════════════════════════════════════════════╗
             ║                                                  ║
             ║ PARAMETER FILE LEFT AS IT IS                     ║
             ║                                                  ║
             ║ POSPAR.DAT holds data that is not parameter      ║
             ║ records. It was left as it is; the values read   ║
             ║ are shown, and saving them rewrites the file.    ║
             ║                                                  ║
             ║ Press ENTER to Continue.                         ║
             ╚══════════════════════════════════════════════════╝








)") << shot(0).text;
    EXPECT_TRUE(has(shot_row(1, 5), "Prov/State Tax [.070] GST [.050]   Receipts [2]"))
        << shot(1).text;
    EXPECT_TRUE(has(shot_row(1, 8), "1st Qtr - Beginning Date [000000]")) << shot(1).text;
    EXPECT_TRUE(updatetest::is_update_menu(shot(2))) << shot(2).text;
    EXPECT_EQ(pospar(), cr_only);
    EXPECT_EQ(testsupport::directory_names(dir.path()).size(), 1u);
}

// A file that really ends early (nothing, or the end-of-file mark, after its last record) is
// still saved at once; the file it replaced is kept in the store's hidden folder.
TEST_F(ParameterFlow, AFileThatEndsEarlyIsSavedAtOnceAndTheOldOneKept) {
    const std::string ends = lines({kRates, kQ1}) + "\x1a";
    dir.write("POSPAR.DAT", ends);
    console.keys("P\r");
    console.shoot();
    run();
    EXPECT_TRUE(updatetest::is_update_menu(shot(0))) << shot(0).text;
    EXPECT_EQ(pospar(), lines({saved_records()[0], saved_records()[1], kDefaults[2], kDefaults[3],
                               kDefaults[4], kDefaults[5], kDefaults[6]}));
    const auto sets = testsupport::directory_names(dir / ".zorva" / "kept");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(dir.read(".zorva/kept/" + sets[0] + "/POSPAR.DAT"), ends);
    EXPECT_NE(dir.read(".zorva/kept/" + sets[0] + "/SET").find("command stupdt parameter save\n"),
              std::string::npos);
}

// A save that cannot replace the file shows the file and the status and leaves the old file
// as it was; the user is then back at the UPDATE MENU.
TEST_F(ParameterFlow, ReadOnlyFileOnSaveShowsTheFailureAndKeepsTheOldFile) {
    dir.write("POSPAR.DAT", kStored);
    ASSERT_EQ(::chmod((dir / "POSPAR.DAT").c_str(), 0444), 0);
    open_directory_to_all();
    console.keys("p\r");
    tabs(kProv);
    console.keys(".09");
    tabs(kEnter - kProv);
    console.keys("E\r");
    confirm_company();
    console.shoot();  // 0: the failure
    console.keys("\r");
    console.shoot();  // 1: the menu
    const std::string result = updatetest::as_unprivileged([&] {
        run();
        return shot(0).text + "\f" + (updatetest::is_update_menu(shot(1)) ? "menu" : shot(1).text);
    });

    const std::size_t split = result.find('\f');
    ASSERT_NE(split, std::string::npos) << result;
    const std::string failure = result.substr(0, split);
    EXPECT_TRUE(has(failure, "SAVE ERROR ON POSPAR-FILE - STATUS = 37")) << failure;
    EXPECT_TRUE(has(failure, "File POSPAR.DAT.")) << failure;
    EXPECT_EQ(result.substr(split + 1), "menu");
    EXPECT_EQ(pospar(), kStored);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "POSPAR.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

}  // namespace
