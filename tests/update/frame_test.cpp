// Whole flows of stupdt's frame on the in-memory screen: the UPDATE MENU and its dispatch,
// the presence test and its exit status, the end, start-up's key ranges, the fatal file-error
// display and the shared message boxes.
#include "update/frame.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "tests/support/picture.h"
#include "tests/support/process.h"
#include "tests/support/store_bytes.h"
#include "tests/support/update_run.h"
#include "update/files/records.h"

namespace {

using testsupport::attr_row;
using testsupport::attrs_all;
using testsupport::empty_slot;
using testsupport::open_descriptors;
using testsupport::Picture;

// One in-process run of the frame in a fresh store, the five update functions replaced by
// stand-ins that note each call.
struct FrameStore : testsupport::StoreRun<> {
    // Replacing the functions up front means that a letter typed at the menu only adds its name to
    // `calls` and then runs the hook a test has put in `then` for that letter. A test must set its
    // hooks before `run()`.
    FrameStore() { stand_in_functions(); }
};

// The UPDATE MENU as it shows with `selection` in its selection field.
Picture update_menu(std::string_view selection = " ") {
    // The first string is row 1, so the three empty ones put the top of the frame on row 4 and the
    // selection line on row 6.
    Picture p = Picture::lines({
        "",
        "",
        "",
        "          ╔═════════════════════════════════════════════════════╗",
        "          ║                                                     ║",
        "          ║  Selection [ ]                   UPDATE MENU        ║",
        "          ║                                                     ║",
        "          ║               Change the (P)arameter File           ║",
        "          ║                                                     ║",
        "          ║         Change a Record in the (V)endor File        ║",
        "          ║                                                     ║",
        "          ║         Change a Record in the (I)nventory File     ║",
        "          ║                                                     ║",
        "          ║           Change a Record in the (S)taff File       ║",
        "          ║                                                     ║",
        "          ║   Change a Record in the Inventory (A)nalysis File  ║",
        "          ║                                                     ║",
        "          ║                  (E)nd the Program                  ║",
        "          ║                                                     ║",
        "          ╚═════════════════════════════════════════════════════╝",
    });
    // Picture positions count from 1. The cell between the brackets is row 6, column 25, which the
    // display reports as cursor row 5, column 24, counting from 0.
    p.at(6, 25, selection);
    return p;
}

// A staff record and an analysis line, as the presence test only asks for a file with bytes.
const std::string kStaffRecord =
    testsupport::staff_record("001", "ANNA", "BERG", std::string(108, '0'), "00");
// The presence test needs no more than a file that is not empty, so the zeros that fill the record
// have no bearing on the results here.
const std::string kAnalysisLine = testsupport::lines(
    {testsupport::analysis_record({.year = "26", .filler = std::string(42, '0')})});

// The message-box frame from row 8 to 17, columns 14 to 65.
Picture& box_frame(Picture& p) {
    // The frame is drawn into the caller's picture, and the same picture is returned so that the
    // texts can be chained on with `at`. Draw the frame first: its blank rows 9 to 16 would wipe
    // out text placed earlier.
    p.at(8, 14, "╔══════════════════════════════════════════════════╗");
    for (int row = 9; row <= 16; ++row)
        p.at(row, 14, "║                                                  ║");
    p.at(17, 14, "╚══════════════════════════════════════════════════╝");
    return p;
}

// ---- The UPDATE MENU ----

TEST(UpdateMenu, ShownExactlyWithItsAttributesAndTheCursorInTheSelectionField) {
    FrameStore s;
    EXPECT_EQ(s.run(), 0);  // the input ends at the menu
    EXPECT_EQ(s.console.screen_text(), update_menu().text());
    const std::string normal = attrs_all("07");
    // Row and column, counted from 1, of the letter between the parentheses on each menu line. On
    // row 8, for instance, the text starts in column 27 and the P of "(P)arameter" stands in
    // column 39.
    const int highlighted[][2] = {{8, 39}, {10, 45}, {12, 45}, {14, 47}, {16, 49}, {18, 31}};
    // All 25 rows are compared, so a bright cell outside the table fails the test just as a
    // missing one does.
    for (int row = 1; row <= 25; ++row) {
        std::string expected = normal;
        for (const auto& h : highlighted) {
            // The highlighted row is built afresh from `normal`, which works because the table
            // names no row twice. A second entry for one row would replace the first instead of
            // adding to it.
            if (h[0] == row) expected = attr_row(normal, h[1], 1, "0F");
        }
        EXPECT_EQ(s.console.row_attrs(row - 1), expected) << "row " << row;
    }
    EXPECT_EQ(s.display.cursor_row(), 5);
    EXPECT_EQ(s.display.cursor_col(), 24);
    EXPECT_TRUE(s.calls.empty());
}

struct LetterCase {
    const char* keys;
    const char* called;
};

class MenuLetters : public ::testing::TestWithParam<LetterCase> {};

// Each letter in either case runs its function; the menu then shows a blank selection.
TEST_P(MenuLetters, RunTheirFunctionAndComeBackWithABlankSelection) {
    FrameStore s;
    // S and A run their function only when their data file is present and not empty. Both files
    // are written for all ten cases, so that one test body serves every letter.
    s.dir.write("STAFF.DAT", kStaffRecord);
    s.dir.write("ANALS.DAT", kAnalysisLine);
    s.console.type(GetParam().keys);
    EXPECT_EQ(s.run(), 0);
    // Comparing the whole list also catches a function that is run twice or a second function run
    // after it.
    EXPECT_EQ(s.calls, std::vector<std::string>{GetParam().called});
    EXPECT_EQ(s.console.screen_text(), update_menu(" ").text());
}

INSTANTIATE_TEST_SUITE_P(BothCases, MenuLetters,
                         ::testing::Values(LetterCase{"P\r", "P"}, LetterCase{"p\r", "P"},
                                           LetterCase{"V\r", "V"}, LetterCase{"v\r", "V"},
                                           LetterCase{"I\r", "I"}, LetterCase{"i\r", "I"},
                                           LetterCase{"S\r", "S"}, LetterCase{"s\r", "S"},
                                           LetterCase{"A\r", "A"}, LetterCase{"a\r", "A"}));

TEST(UpdateMenu, InvalidSelectionStaysInTheFieldWithoutAMessage) {
    FrameStore s;
    // The input ends right after the ENTER, so the screen compared is the menu as it stands after
    // refusing the X.
    s.console.type("X\r");
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.console.screen_text(), update_menu("X").text());
    EXPECT_TRUE(s.calls.empty());

    // ENTER shows it again; V typed over it then starts the vendor update.
    FrameStore t;
    // The first ENTER submits x and the second submits the same x again, both without effect. V
    // then replaces it in the one-character field, so V is the only call noted.
    t.console.type("x\r\rV\r");
    t.run();
    EXPECT_EQ(t.calls, std::vector<std::string>{"V"});
    EXPECT_EQ(t.console.screen_text(), update_menu(" ").text());

    // A blank selection (ENTER alone), a digit and a CP437 letter do nothing either.
    FrameStore u;
    // Three submissions: blank, 5, and the byte 0x82, which is é in CP437 and is expected as é in
    // the picture. The escape \x82 takes in as many hex digits as follow it, so it must not be
    // followed directly by a character such as E or 5.
    u.console.type("\r5\r\x82\r");
    u.run();
    EXPECT_TRUE(u.calls.empty());
    EXPECT_EQ(u.console.screen_text(), update_menu("é").text());
}

TEST(UpdateMenu, ParameterChoiceOpensPosparForInputFirst) {
    FrameStore s;
    // After the leading 1, the characters 070 are what the hook below expects to read as
    // PAR_PROV_TAX_RATE. The line is padded to 80 characters.
    s.dir.write("POSPAR.DAT", testsupport::lines({testsupport::padded("1070050", 80)}));
    // Starts as false and is set only inside the hook, so the check after the run also fails when
    // the parameter function was never reached.
    bool open_at_call = false;
    // The hook runs inside `s.run()`, while the local it captures by reference still exists. It
    // reads the first record through the handle the menu opened, which shows that the file is open
    // for reading and stands at its start.
    s.then["P"] = [&](stupdt::Program& p) {
        open_at_call = p.POSPAR_FILE.is_open();
        files::ParameterRecord record;
        EXPECT_TRUE(p.POSPAR_FILE.read_next(record.data()).ok());
        EXPECT_EQ(record[files::PAR_PROV_TAX_RATE], "070");
        p.POSPAR_FILE.close();
    };
    s.console.type("P\r");
    s.run();
    EXPECT_TRUE(open_at_call);

    // A missing POSPAR.DAT is no error: the update still runs, nothing is reported.
    FrameStore t;
    // With no file in the store the open fails, yet the call is still noted and the menu comes
    // back. The last check of this part shows that the attempt did not create the file either.
    t.console.type("p\r");
    t.run();
    EXPECT_EQ(t.calls, std::vector<std::string>{"P"});
    EXPECT_EQ(t.console.screen_text(), update_menu(" ").text());
    EXPECT_FALSE(t.dir.exists("POSPAR.DAT"));
}

// ---- The presence test ----

TEST(PresenceTest, MissingStaffFileShowsTheNotPresentScreen) {
    FrameStore s;
    // One ENTER only: it submits the S. A second one would leave the not-present screen and bring
    // the menu back.
    s.console.type("S\r");  // the input ends at the screen's ENTER wait
    // The missing file sets the return code to 1, and since no later presence test changes it, the
    // run ends with that status.
    EXPECT_EQ(s.run(), 1);
    const Picture expected = Picture()
                                 .at(10, 20, "STAFF.DAT  ")
                                 .at(12, 15, "File is not present,")
                                 .at(14, 20, "Exit this program and Initialize File.")
                                 .at(18, 40, "Press ENTER to Continue.");
    EXPECT_EQ(s.console.screen_text(), expected.text());
    // Nothing is bright on this screen, unlike the message boxes, where the word ENTER is
    // highlighted.
    for (int row = 0; row < 25; ++row) EXPECT_EQ(s.console.row_attrs(row), attrs_all("07"));
    // The ENTER wait sits right after the last text.
    EXPECT_EQ(s.display.cursor_row(), 17);
    // The prompt is 24 characters long and starts in column 40, so it ends in column 63. The next
    // cell is column 64, which is 63 when counted from 0.
    EXPECT_EQ(s.display.cursor_col(), 63);
    EXPECT_TRUE(s.calls.empty());
}

// One run from the menu to the end screen. The key sequence has to finish with E and ENTER,
// because the test compares the last screen with the end text whatever came before.
struct PresenceCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from the other names.
    const char* name;
    // There are three states: nullptr for no file, "" for a file without bytes, and a text for a
    // file with a record.
    const char* staff;  // nullptr: no STAFF.DAT
    bool analysis;      // ANALS.DAT present with a record
    const char* keys;
    // The functions expected to run, in order. An empty list means that the presence test held the
    // update back or that no valid letter was typed.
    std::vector<std::string> calls;
    int status;
};

class PresenceFlows : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(PresenceFlows, GuardTheUpdateAndSetTheExitStatus) {
    const PresenceCase& c = GetParam();
    FrameStore s;
    // The pointer is tested and not the text, so "" still creates an empty file.
    if (c.staff) s.dir.write("STAFF.DAT", c.staff);
    if (c.analysis) s.dir.write("ANALS.DAT", kAnalysisLine);
    s.console.type(c.keys);
    // The status reflects the last presence test made, not whether any test failed along the way.
    EXPECT_EQ(s.run(), c.status);
    EXPECT_EQ(s.calls, c.calls);
    EXPECT_EQ(s.console.screen_text(), Picture().at(10, 28, "END OF UPDATE PROCEDURES").text());
}

// In "S\r\rE\r" the first ENTER submits S, the second leaves the not-present screen, and E ends
// the program. An empty file blocks the update but leaves status 0. A missing file gives 1 until a
// later test finds its file: A then S ends with 0, S then A with 1. The array takes `c_str()` of
// kStaffRecord while it is being initialized, so that string must stay defined above it.
const PresenceCase kPresenceCases[] = {
    {"StaffMissing", nullptr, true, "S\r\rE\r", {}, 1},
    {"StaffEmptyCountsAsNotPresentButFound", "", true, "S\r\rE\r", {}, 0},
    {"StaffPresent", kStaffRecord.c_str(), false, "s\rE\r", {"S"}, 0},
    {"AnalysisMissingAfterStaff", kStaffRecord.c_str(), false, "S\rA\r\rE\r", {"S"}, 1},
    {"StaffAfterAnalysisMissing", kStaffRecord.c_str(), false, "A\r\rS\rE\r", {"S"}, 0},
    {"AnalysisPresent", nullptr, true, "a\rE\r", {"A"}, 0},
    {"NoTestNoChange", nullptr, false, "X\rE\r", {}, 0},
};

// The lambda names each test after its case instead of its index, so that a failure can be told
// from the test name alone.
INSTANTIATE_TEST_SUITE_P(Frame, PresenceFlows, ::testing::ValuesIn(kPresenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PresenceTest, NameIsShownPaddedButLookedUpWithoutThePadding) {
    FrameStore s;
    // Only a file whose name holds the padding exists: that is not ANALS.DAT.
    s.dir.write("ANALS.DAT  ", kAnalysisLine);
    // If the lookup used the name with its two padding blanks, it would find the file written
    // above and run the analysis update.
    s.console.type("A\r");
    EXPECT_EQ(s.run(), 1);
    EXPECT_TRUE(s.calls.empty());
    // Row index 9 and offset 19 are row 10, column 20. The eleven characters are the nine of
    // ANALS.DAT and the two blanks of padding.
    EXPECT_EQ(s.console.row_text(9).substr(19, 11), "ANALS.DAT  ");
}

// ---- The end ----

TEST(End, ShowsItsTextAndEndsWithStatusZeroWithEveryFileClosed) {
    FrameStore s;
    // Every store file exists, so the program has real files to open and the descriptor count at
    // the end means something. The control files are written after this loop because it would
    // otherwise empty them again.
    for (const files::FileSpec* file : files::kStoreFiles) s.dir.write(file->file_name, "");
    s.dir.write("VCTRL.DAT", testsupport::control_file("000001", "000001"));
    s.dir.write("ICTRL.DAT", testsupport::control_file("000001", "000001"));
    // Counted before the run, so descriptors that the test process itself holds do not matter,
    // only a difference afterwards.
    const int before = open_descriptors();
    s.console.type("e\rS\r");
    EXPECT_EQ(s.run(), 0);
    // The two keys are the S and its ENTER. Had the menu been shown again, they would have been
    // taken.
    EXPECT_EQ(s.console.keys_left(), 2u);  // nothing is read after E
    EXPECT_EQ(s.console.screen_text(), Picture().at(10, 28, "END OF UPDATE PROCEDURES").text());
    for (int row = 0; row < 25; ++row) EXPECT_EQ(s.console.row_attrs(row), attrs_all("07"));
    // After the line of blanks at row 14 the cursor is at the start of row 15.
    EXPECT_EQ(s.display.cursor_row(), 14);
    EXPECT_EQ(s.display.cursor_col(), 0);
    EXPECT_EQ(open_descriptors(), before);
}

TEST(End, EndOfInputInsideAnUpdateEndsCleanlyWithFilesClosed) {
    FrameStore s;
    for (const files::FileSpec* file : files::kStoreFiles) s.dir.write(file->file_name, "");
    const int before = open_descriptors();
    // No key is left when this wait begins, so the input ends several calls deep inside an update
    // and not at the menu. The program must still close its files and end with status 0.
    s.then["I"] = [](stupdt::Program& p) { p.screen.enter_wait(); };
    s.console.type("I\r");
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.calls, std::vector<std::string>{"I"});
    EXPECT_EQ(open_descriptors(), before);
}

// ---- Start-up ----

TEST(StartUp, HoldsTheFourFilesOpenAndTakesTheKeyRangesOnce) {
    // The control files give the first key number and the one after the last. For vendors 000002
    // and 000010 give the range 000002 to 000009. For inventory both are 000001, so the high key
    // 000000 falls below the low one and the range is empty.
    FrameStore s;
    s.dir.write("VEND.DAT", "");
    s.dir.write("VENKEY.DAT", "");
    s.dir.write("INVEN.DAT", "");
    s.dir.write("INVKEY.DAT", "");
    s.dir.write("VCTRL.DAT", testsupport::control_file("000002", "000010"));
    s.dir.write("ICTRL.DAT", testsupport::control_file("000001", "000001"));
    // The state is checked from inside an update, because the files are open only while the
    // program runs. The two control files are already closed by then, as their values were taken
    // at start-up.
    s.then["V"] = [](stupdt::Program& p) {
        EXPECT_TRUE(p.INVKEY_FILE.is_open());
        EXPECT_TRUE(p.VENKEY_FILE.is_open());
        EXPECT_TRUE(p.INVEN_FILE.is_open());
        EXPECT_TRUE(p.VENDOR_FILE.is_open());
        EXPECT_FALSE(p.VCTRL_FILE.is_open());
        EXPECT_FALSE(p.ICTRL_FILE.is_open());
        EXPECT_EQ(p.vendor_keys.low, "000002");
        EXPECT_EQ(p.vendor_keys.high, "000009");
        EXPECT_EQ(p.inventory_keys.low, "000001");
        EXPECT_EQ(p.inventory_keys.high, "000000");
        EXPECT_EQ(p.TODAY_DATE, "261222");
    };
    s.console.type("V\r");
    s.run();
    // The checks in the hook count for nothing if the hook never ran. This line proves that it
    // did.
    ASSERT_EQ(s.calls, std::vector<std::string>{"V"});
}

TEST(StartUp, MissingOrDamagedControlRecordsGiveEmptyRanges) {
    FrameStore s;  // no files at all: nothing is reported, the menu comes
    // The letter A makes the first number invalid, so the vendor range is empty because of a
    // damaged record, while the inventory range is empty because ICTRL.DAT does not exist.
    s.dir.write("VCTRL.DAT", testsupport::control_file("00A001", "000010"));
    // Being called at all is part of the test: neither the missing data files nor the bad control
    // record keeps the update from starting.
    s.then["I"] = [](stupdt::Program& p) {
        EXPECT_FALSE(p.VENDOR_FILE.is_open());
        EXPECT_EQ(p.vendor_keys.high, "000000");
        EXPECT_EQ(p.inventory_keys.high, "000000");
    };
    s.console.type("I\r");
    s.run();
    EXPECT_EQ(s.calls, std::vector<std::string>{"I"});
}

// `first` and `end` are the two control fields as read, `end` being one past the last key. `low`
// and `high` are the range expected from them, as six-digit texts.
struct RangeCase {
    const char* first;
    const char* end;
    const char* low;
    const char* high;
};

class ControlRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ControlRanges, AreFirstToEndMinusOneOrEmpty) {
    const RangeCase& c = GetParam();
    // The function works on the two texts alone, so no store or screen is needed.
    const stupdt::KeyRange range = stupdt::control_key_range(c.first, c.end);
    EXPECT_EQ(range.low, c.low);
    EXPECT_EQ(range.high, c.high);
}

// There are two kinds of empty result. Equal fields are valid and keep the first number as low,
// with high one less: 000007 and 000007 give 000007 to 000006. Fields that are refused give 000000
// for both ends.
INSTANTIATE_TEST_SUITE_P(
    Frame, ControlRanges,
    ::testing::Values(RangeCase{"000001", "000005", "000001", "000004"},
                      RangeCase{"000010", "000100", "000010", "000099"},  // borrow
                      RangeCase{"000001", "000001", "000001", "000000"},  // empty key file
                      RangeCase{"000007", "000007", "000007", "000006"},  // empty, not at 1
                      RangeCase{"000001", "999999", "000001", "999998"},
                      RangeCase{"000000", "000005", "000000", "000000"},   // damaged: first 0
                      RangeCase{"000005", "000004", "000000", "000000"},   // end before first
                      RangeCase{"00A001", "000005", "000000", "000000"},   // not digits
                      RangeCase{"000001", "      ", "000000", "000000"},   // blank
                      RangeCase{"00001", "000005", "000000", "000000"}));  // short

// ---- The fatal file-error display ----

struct FatalCase {
    // The word passed to the display. It has to agree with `rewrite`, which decides what is really
    // done to the file.
    const char* operation;
    bool rewrite;
    bool vendor;
    const char* message;
    // The status follows the message directly, so this is 10 plus the message's length: 37
    // characters for a read of the vendor file give 47. REWRITE is three characters longer and
    // gives 50.
    int status_col;
};

class FatalDisplay : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalDisplay, ShowsTheMessageAndTheFileStatusThenEnds) {
    const FatalCase& c = GetParam();
    FrameStore s;
    // Each file holds a single slot without a record, 100 bytes long for vendors and 119 for
    // inventory. The files open normally and the error arises only when record 1 is used.
    s.dir.write("VEND.DAT", empty_slot(100));
    s.dir.write("INVEN.DAT", empty_slot(119));
    const int before = open_descriptors();
    s.then["V"] = [&c](stupdt::Program& p) {
        files::RecordFile& file = c.vendor ? p.VENDOR_FILE : p.INVEN_FILE;
        // The buffer takes its length from the file, since the two files have records of different
        // lengths.
        std::string record(file.record_length(), ' ');
        // Record 1 is an empty slot: both the read and the rewrite give 23.
        if (c.rewrite)
            file.rewrite(1, record);
        else
            file.read(1, record);
        // An ASSERT in a lambda leaves only the lambda. With a wrong status the display is never
        // called, and the screen check below fails as well.
        ASSERT_EQ(file.status().str(), "23");
        // This call does not come back to the menu: it shows the message and ends the program.
        stupdt::fatal_file_error(p, c.operation, c.vendor ? files::VEND_DAT : files::INVEN_DAT,
                                 file.status());
    };
    s.console.type("V\rE\r");
    // No presence test was made in this run, so the return code is still 0 although the program
    // ended on an error.
    EXPECT_EQ(s.run(), 0);
    // The keys left are E and its ENTER, which only the menu would have read.
    EXPECT_EQ(s.console.keys_left(), 2u);  // the program ended: the menu did not come back
    const Picture expected = Picture().at(2, 10, c.message).at(2, c.status_col, "23");
    EXPECT_EQ(s.console.screen_text(), expected.text());
    EXPECT_EQ(s.console.row_attrs(1), attrs_all("07"));
    EXPECT_EQ(open_descriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, FatalDisplay,
    ::testing::Values(
        FatalCase{"READ", false, true, "READ ERROR ON VENDOR-FILE - STATUS = ", 47},
        FatalCase{"REWRITE", true, true, "REWRITE ERROR ON VENDOR-FILE - STATUS = ", 50},
        FatalCase{"READ", false, false, "READ ERROR ON INVEN-FILE - STATUS = ", 46},
        FatalCase{"REWRITE", true, false, "REWRITE ERROR ON INVEN-FILE - STATUS = ", 49}));

TEST(FatalDisplayStatus, EndsWithTheReturnCodeOfTheLastPresenceTest) {
    FrameStore s;
    s.then["V"] = [](stupdt::Program& p) {
        stupdt::fatal_file_error(p, "READ", files::VEND_DAT, p.VENDOR_FILE.status());
    };
    // S finds no STAFF.DAT and sets the return code to 1, the second ENTER leaves that screen, and
    // V runs into the fatal error. The program then ends with the 1 from the presence test.
    s.console.type("S\r\rV\r");
    EXPECT_EQ(s.run(), 1);
    // VEND.DAT was never opened: its status is the failed open's.
    EXPECT_EQ(s.console.row_text(1).substr(9, 39), "READ ERROR ON VENDOR-FILE - STATUS = 35");
}

// ---- The shared message boxes ----

TEST(MessageBoxes, InvalidCharacterBoxAsDrawnAndWaitingForEnter) {
    FrameStore s;
    s.then["V"] = [](stupdt::Program& p) { stupdt::show_invalid_character_box(p); };
    // There is no key for the box, so the input ends while it waits and the box is still on the
    // screen when it is compared.
    s.console.type("V\r");
    s.run();
    Picture expected;
    box_frame(expected)
        .at(10, 16, "Invalid character in the Return to Menu field.")
        .at(12, 17, "Replace the invalid character with the")
        .at(13, 21, "Highlighted Character, press ENTER to")
        .at(14, 24, "Continue.");
    EXPECT_EQ(s.console.screen_text(), expected.text());
    // Row index 12 is row 13. Its text starts in column 21 and the word ENTER begins 29 characters
    // later, in column 50.
    EXPECT_EQ(s.console.row_attrs(12), attr_row(attrs_all("07"), 50, 5, "0F"));
    // A sample counted from 0: the first and last rows of the screen, the top and bottom edges of
    // the box, and its text rows without a highlight.
    for (int row : {0, 7, 9, 11, 13, 16, 24}) EXPECT_EQ(s.console.row_attrs(row), attrs_all("07"));

    // ENTER leaves the box; the caller goes on (here: back to the menu).
    FrameStore t;
    t.then["V"] = [](stupdt::Program& p) { stupdt::show_invalid_character_box(p); };
    // The q is typed while the box waits and ENTER then leaves it. The blank selection at the end
    // shows that the q did not reach the menu's field.
    t.console.type("V\rq\r");
    t.run();
    EXPECT_EQ(t.console.screen_text(), update_menu(" ").text());
}

TEST(MessageBoxes, FileFailureNamesOperationFileRecordAndStatus) {
    FrameStore s;
    s.then["V"] = [](stupdt::Program& p) {
        // Record number 12 is shown with six digits, as 000012, and the status for a full disk
        // appears as 34.
        stupdt::show_file_failure(p, "REWRITE", files::VEND_DAT, 12, files::status::kDiskFull);
    };
    // Record number 0 means that the failure concerns no single record. The box then names only
    // the file, as the second picture shows.
    s.then["P"] = [](stupdt::Program& p) {
        stupdt::show_file_failure(p, "SAVE", files::POSPAR_DAT, 0, files::status::kNoPermission);
    };
    s.console.type("V\r");
    s.run();
    Picture expected;
    box_frame(expected)
        .at(10, 16, "REWRITE ERROR ON VENDOR-FILE - STATUS = 34")
        .at(12, 16, "File VEND.DAT, record number 000012.")
        .at(15, 16, "Press ENTER to Continue.");
    EXPECT_EQ(s.console.screen_text(), expected.text());
    EXPECT_EQ(s.console.row_attrs(14), attr_row(attrs_all("07"), 22, 5, "0F"));

    FrameStore t;
    // The hook captures nothing, so it can be used in a second store without depending on the
    // first.
    t.then["P"] = s.then["P"];
    t.console.type("P\r");
    t.run();
    Picture without_number;
    box_frame(without_number)
        .at(10, 16, "SAVE ERROR ON POSPAR-FILE - STATUS = 37")
        .at(12, 16, "File POSPAR.DAT.")
        .at(15, 16, "Press ENTER to Continue.");
    EXPECT_EQ(t.console.screen_text(), without_number.text());
}

// The boxes of a change that another program came between, as drawn, waiting for ENTER.
TEST(MessageBoxes, NotWrittenBoxesSayWhatAnotherProgramDid) {
    struct Case {
        files::FileStatus status;
        std::uint32_t record;
        // Needs exactly four entries, because the test reads indexes 0 to 3 without checking the
        // size.
        std::vector<const char*> lines;  // rows 10, 12, 13, 14
    };
    // The status picks the text and the record number may vary it. A changed record is named by
    // its number, while number 0 turns the message into one about the whole file. The text for a
    // replaced file leaves the number out even though 12 is passed.
    const Case cases[] = {
        {files::status::kRecordChanged,
         12,
         {"RECORD CHANGED AT ANOTHER TERMINAL", "VEND.DAT, record number 000012, was changed at",
          "another terminal after it was read for this", "screen. This change was not written."}},
        {files::status::kRecordChanged,
         0,
         {"FILE CHANGED AT ANOTHER TERMINAL", "VEND.DAT was changed at another",
          "terminal after this update read it. This", "change was not written."}},
        {files::status::kFileReplaced,
         12,
         {"FILE REPLACED BY ANOTHER PROGRAM", "VEND.DAT was replaced by another program",
          "after it was read. This change was not", "written."}},
        {files::status::kRecordLocked,
         12,
         {"FILE IN USE BY ANOTHER PROGRAM", "VEND.DAT, record number 000012, is in use by",
          "another program. This change was not written;",
          "try again when the other program has ended."}},
    };
    for (const Case& c : cases) {
        FrameStore s;
        // Capturing by reference is enough here, since the hook runs within the same pass of the
        // loop that owns `c`.
        s.then["V"] = [&](stupdt::Program& p) {
            stupdt::show_not_written(p, files::VEND_DAT, c.record, c.status);
        };
        s.console.type("V\r");
        s.run();  // ends waiting for ENTER on the box
        Picture expected;
        box_frame(expected)
            .at(10, 16, c.lines[0])
            .at(12, 16, c.lines[1])
            .at(13, 16, c.lines[2])
            .at(14, 16, c.lines[3])
            .at(16, 16, "Press ENTER to Continue.");
        EXPECT_EQ(s.console.screen_text(), expected.text()) << c.lines[0];
        // The prompt is on row 16 here, one row lower than in the file-failure box, because the
        // message itself reaches down to row 14.
        EXPECT_EQ(s.console.row_attrs(15), attr_row(attrs_all("07"), 22, 5, "0F"));
    }
    // Any other status is no such case: nothing is shown.
    FrameStore t;
    t.then["V"] = [](stupdt::Program& p) {
        // The result tells the caller whether the status was one of these cases. On false, the
        // caller still has the failure to report.
        EXPECT_FALSE(stupdt::show_not_written(p, files::VEND_DAT, 1, files::status::kDiskFull));
    };
    t.console.type("V\r");
    t.run();
}

// Memory that runs out anywhere in the program ends it with a last word on the screen, its
// files closed and exit status 1, never with an uncaught exception.
TEST(End, RunningOutOfMemoryEndsWithAMessageAndTheFilesClosed) {
    FrameStore s;
    for (const files::FileSpec* file : files::kStoreFiles) s.dir.write(file->file_name, "");
    const int before = open_descriptors();
    // The exception starts inside an update, so it has to pass through the menu's dispatch before
    // the program turns it into a message and a status.
    s.then["I"] = [](stupdt::Program&) { throw std::bad_alloc(); };
    s.console.type("I\rE\r");
    EXPECT_EQ(s.run(), 1);
    // E and its ENTER are unread: the program ends at once and does not go back to the menu.
    EXPECT_EQ(s.console.keys_left(), 2u);
    EXPECT_EQ(s.console.screen_text(),
              Picture().at(2, 10, "NOT ENOUGH MEMORY - THE PROGRAM ENDS").text());
    EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
