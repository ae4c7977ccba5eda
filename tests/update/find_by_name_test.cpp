// Finding a vendor or an item by name from a key field, on the in-memory screen with real
// files: short numbers right-aligned, a name opening the pick list (one match, several, more
// than a page, accented letters, no match, Esc), the list's and the no-match box's pictures,
// the inventory screen's Vendor Code filled from the list, F1 on the screens, a key or master
// file refused to the user. The search never writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/script_keys.h"
#include "tests/support/update_run.h"
#include "tests/update/update_test.h"

namespace {

using testsupport::expected;
using testsupport::inventory_record;
using testsupport::Item;
using testsupport::key_entry;
using testsupport::vendor_record;

// Script codes of the keys after ENTER: a plain key is its code, an extended one kExt | code.
using namespace testsupport::script_keys;

// A vendor of the store: its code, name (CP437) and city.
struct Vendor {
    std::string code;
    std::string name;
    std::string city;
};

// The vendors in code order (the key file's order). Twenty "PARTS nn" whose names run the
// other way round from their codes; two of one name; one whose slot is damaged; one whose
// key record lies past the control record's END-REC.
std::vector<Vendor> vendors() {
    std::vector<Vendor> v = {
        {"00000123", "ACME SUPPLY", "PORTVILLE"},
        {"00001040", "NORTHWIND TRADERS", "SPRINGFIELD"},
        {"00002000", "CAF\x90 DU NORD",
         "MONTR\x90"
         "AL"},
        {"00003000", "NORTH STAR FOODS", "DULUTH"},
        {"00004000", "caf\x82 lumi\x8Are", "LYON"},
        {"00005000", "NORTH DAMAGED", "NOWHERE"},
        {"00005001", "TWIN CO", "FIRST TOWN"},
        {"00005002", "TWIN CO", "SECOND TOWN"},
    };
    for (int i = 1; i <= 20; ++i) {
        v.push_back({testsupport::digits(10000 + static_cast<unsigned>(i), 8),
                     "PARTS " + testsupport::digits(static_cast<unsigned>(21 - i), 2), "DEPOT"});
    }
    v.push_back({"00020000", "NORTH OUTSIDE", "BEYOND"});
    return v;
}

// The items: two widgets in different categories, socks and a piano.
std::vector<Item> items() {
    Item widget;  // 0001-0002-00000003 BLUE WIDGET 12MM
    Item socks;
    socks.number = "0001000100000001";
    socks.description = "RED SOCKS PAIR";
    Item piano;
    piano.number = "0002000000000000";
    piano.description = "UPRIGHT PIANO";
    Item stand;
    stand.number = "0002000100000005";
    stand.description = "WIDGET STAND";
    return {socks, widget, piano, stand};
}

class FindByName : public updatetest::StoreTest {
  protected:
    // The master records in the reverse order of their keys, so that every key names another
    // record number; the control records leave the last vendor key out.
    void SetUp() override {
        const std::vector<Vendor> v = vendors();
        std::vector<std::string> records(v.size());
        std::vector<std::string> keys;
        for (std::size_t k = 0; k < v.size(); ++k) {
            const std::size_t recno = v.size() - k;
            records[recno - 1] = vendor_record(v[k].code, v[k].name, "1 MAIN STREET", v[k].city,
                                               "ON", "123450000", "4165550123");
            keys.push_back(key_entry(v[k].code, files::six_digits(static_cast<unsigned>(recno))));
        }
        vendor_files(records, keys, "000001", files::six_digits(static_cast<unsigned>(v.size())));
        // The slot of NORTH DAMAGED (key 6) gets a marker that is no record's.
        std::string vend = dir.read("VEND.DAT");
        vend.replace((v.size() - 6) * 102 + 100, 2, "XX");
        dir.write("VEND.DAT", vend);

        const std::vector<Item> i = items();
        std::vector<std::string> item_records;
        std::vector<std::string> item_keys;
        for (std::size_t k = 0; k < i.size(); ++k) {
            item_records.push_back(inventory_record(i[k]));
            item_keys.push_back(
                key_entry(i[k].number, files::six_digits(static_cast<unsigned>(k + 1))));
        }
        inventory_files(item_records, item_keys, "000001",
                        files::six_digits(static_cast<unsigned>(i.size() + 1)));
        before = testsupport::directory_bytes(dir.path());
    }

    // From the UPDATE MENU: the letter, each field text typed (UTF-8, as a terminal sends it)
    // after a Tab, ENTER, then `keys`.
    void enter(char letter, const std::vector<std::string>& fields, const std::vector<int>& keys) {
        console.type(std::string(1, letter) + "\r");
        for (const std::string& text : fields) {
            console.type("\t");
            console.terminal_bytes(text);
        }
        console.type("\r");
        for (int code : keys) {
            if (code & kExt) {
                console.ext(code & 0xFF);
            } else {
                console.key(code);
            }
        }
    }

    std::map<std::string, std::string> before;
};

// One way through a request box and what the screen shows at the end of the keys.
struct FindCase {
    const char* name;
    char letter;                      // V or I
    std::vector<std::string> fields;  // typed into the key fields, in order
    std::vector<int> keys;            // after ENTER
    int row;                          // where the screen shows the answer
    int col;
    const char* shown;  // UTF-8
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class FindCases : public FindByName, public ::testing::WithParamInterface<FindCase> {};

// The answer is on the screen, and no file of the store has changed.
TEST_P(FindCases, ShowsTheRecordOrWhatWasTyped) {
    const FindCase& c = GetParam();
    enter(c.letter, c.fields, c.keys);
    run();
    const std::string shown = c.shown;
    EXPECT_EQ(cells_at(c.row, c.col, static_cast<int>(pc::utf8_count(shown))), shown) << picture();
    EXPECT_EQ(testsupport::directory_bytes(dir.path()), before);
}

// The vendor update screen's Name field (row 8, column 22) and City (row 12); the vendor
// request box's Vendor Number (row 13, column 43); the inventory update screen's description
// (row 10, column 42); the inventory request box's parts (row 17, columns 28, 37, 46).
// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, FindCases, ::testing::Values(
    FindCase{"DigitsWithoutBlanks", 'V', {"00001040"}, {}, 8, 22, "NORTHWIND TRADERS   "},
    FindCase{"DigitsThenBlanks", 'V', {"1040"}, {}, 8, 22, "NORTHWIND TRADERS   "},
    FindCase{"BlanksAroundDigits", 'V', {"  1040"}, {}, 8, 22, "NORTHWIND TRADERS   "},
    FindCase{"OneMatchPicked", 'V', {"acme"}, {kEnter}, 8, 22, "ACME SUPPLY         "},
    FindCase{"OneMatchInTheMiddle", 'V', {"STAR"}, {kEnter}, 8, 22, "NORTH STAR FOODS    "},
    FindCase{"LettersSecondInNameOrder", 'V', {"NORTH"}, {kDown, kEnter}, 8, 22, "NORTHWIND TRADERS   "},
    FindCase{"AccentedLettersFindCapitals", 'V', {"café"}, {kEnter}, 8, 22, "CAFÉ DU NORD        "},
    FindCase{"AccentedLettersFindSmallOnes", 'V', {"CAFÉ"}, {kDown, kEnter}, 8, 22, "café lumière        "},
    FindCase{"OneNameTwiceInCodeOrder", 'V', {"TWIN"}, {kEnter}, 12, 22, "FIRST TOWN     "},
    FindCase{"LongListEnd", 'V', {"PARTS"}, {kEnd, kEnter}, 8, 22, "PARTS 20            "},
    FindCase{"LongListPageDown", 'V', {"PARTS"}, {kPgDn, kEnter}, 8, 22, "PARTS 16            "},
    FindCase{"LongListPageDownUpDown", 'V', {"parts"}, {kPgDn, kPgUp, kDown, kEnter}, 8, 22, "PARTS 02            "},
    FindCase{"LongListEndUpHome", 'V', {"parts"}, {kEnd, kUp, kHome, kEnter}, 8, 22, "PARTS 01            "},
    FindCase{"LongListDownPastTheEnd", 'V', {"PARTS"}, {kEnd, kDown, kDown, kEnter}, 8, 22, "PARTS 20            "},
    FindCase{"NoMatchThenTheTextAsTyped", 'V', {"ZEBRA"}, {kEnter}, 13, 43, "ZEBRA   "},
    FindCase{"EscThenTheTextAsTyped", 'V', {"NORTH"}, {kEsc}, 13, 43, "NORTH   "},
    FindCase{"DamagedRecordLeftOut", 'V', {"DAMAGED"}, {}, 12, 16, "No vendor's name holds \"DAMAGED\"."},
    FindCase{"PastTheControlBoundsLeftOut", 'V', {"OUTSIDE"}, {}, 12, 16, "No vendor's name holds \"OUTSIDE\"."},
    FindCase{"ItemPartsRightAligned", 'I', {"1", "2", "3"}, {}, 10, 42, "BLUE WIDGET 12M"},
    FindCase{"ItemNotOnFileShowsThePartsAligned", 'I', {"1", "2", "4"}, {kEnter}, 17, 28, "   1] │ [   2] │ [       4]"},
    FindCase{"ItemsByDescription", 'I', {"", "", "widget"}, {kEnter}, 10, 42, "BLUE WIDGET 12M"},
    FindCase{"ItemsOfACategory", 'I', {"2", "", "widget"}, {kEnter}, 10, 42, "WIDGET STAND   "},
    FindCase{"ItemsOfACategoryAndGroup", 'I', {"1", "1", "widget"}, {}, 12, 16, "No item's description holds \"widget\"."},
    FindCase{"ItemEscThenTheTextAsTyped", 'I', {"", "", "SOCKS"}, {kEsc}, 17, 46, "SOCKS   "}));
// clang-format on

constexpr const char* kPickList = R"(


          ╔══════════════════════════════════════════════════════════╗
          ║ Vendors whose name holds "NORTH": 2                      ║
          ║ Code      Name                  City             St      ║
          ║ 00003000  NORTH STAR FOODS      DULUTH           ON      ║
          ║ 00001040  NORTHWIND TRADERS     SPRINGFIELD      ON      ║
          ║                                                          ║
          ║                                                          ║
          ║                                                          ║
          ║                                                          ║
          ║                                                          ║
          ║                                                          ║
          ║                                                          ║
          ║                                                          ║
          ║                                                          ║
          ║                                                          ║
          ║                                                          ║
          ║                                                          ║
          ║                                                          ║
          ║ Up Down PgUp PgDn Home End   ENTER picks   Esc closes    ║
          ╚══════════════════════════════════════════════════════════╝


)";

// The list over the request box: the box's rows that the window leaves are still there.
TEST_F(FindByName, PickListPicture) {
    enter('V', {"NORTH"}, {kDown});
    run();
    EXPECT_EQ(picture(), expected(kPickList));
    // The title highlighted, the bar on the second row, the rest normal.
    EXPECT_EQ(console.row_attrs(3), testsupport::attrs({{13, 56}}));
    EXPECT_EQ(console.row_attrs(5), testsupport::attrs());
    EXPECT_EQ(console.row_attrs(6), testsupport::attr_row(testsupport::attrs(), 12, 58, "70"));
}

constexpr const char* kNoMatchBox = R"(







             ╔══════════════════════════════════════════════════╗
             ║                                                  ║
             ║ NOTHING FOUND                                    ║
             ║                                                  ║
             ║ No vendor's name holds "ZEBRA".                  ║
             ║ Type another part of it, or the number;          ║
             ║ F1 shows the help of each screen.                ║
             ║                                                  ║
             ║ Press ENTER to Continue.                         ║
             ╚══════════════════════════════════════════════════╝







)";

TEST_F(FindByName, NoMatchBoxPicture) {
    enter('V', {"ZEBRA"}, {});
    run();
    EXPECT_EQ(picture(), expected(kNoMatchBox));
}

// On the inventory update screen a name in the Vendor Code field opens the vendor list; the
// code picked comes into the field, the entry goes on in it, and only the next ENTER writes.
TEST_F(FindByName, PickFillsTheInventoryScreensVendorCode) {
    enter('I', {"0001", "0002", "00000003"}, {});
    console.type("\t\t\t\tnorth\r");
    console.ext(pc::key::kDown);
    console.type("\r");
    run();
    EXPECT_EQ(cells_at(10, 31, 8), "00001040");
    EXPECT_EQ(console.display().cursor_row() + 1, 10);
    EXPECT_EQ(console.display().cursor_col() + 1, 31);
    EXPECT_EQ(testsupport::directory_bytes(dir.path()), before) << "written before ENTER";

    testsupport::UpdateRun<> again;  // the same keys and ENTER, in the same store
    again.console.type("I\r\t0001\t0002\t00000003\r\t\t\t\tnorth\r");
    again.console.ext(pc::key::kDown);
    again.console.type("\r\r");
    again.run();
    Item want;
    want.vendor = "00001040";
    const std::string inven = dir.read("INVEN.DAT");
    EXPECT_EQ(inven.substr(121, 119), inventory_record(want));
}

// Esc on the list, or no match, brings the inventory screen back with the name as typed.
TEST_F(FindByName, EscOnTheInventoryScreensListKeepsTheName) {
    enter('I', {"0001", "0002", "00000003"}, {});
    console.type("\t\t\t\tnorth\r");
    console.key(kEsc);
    run();
    EXPECT_EQ(cells_at(10, 31, 8), "north   ");
    EXPECT_EQ(cells_at(10, 42, 15), "BLUE WIDGET 12M");
    EXPECT_EQ(testsupport::directory_bytes(dir.path()), before);
}

// A key or master file the user may not open: every lookup, by number or by name, names the
// file and the reason instead of saying "not on file". As root the case drops to an
// unprivileged user, for whom the other files of the store are their own.
struct RefusedCase {
    const char* name;
    std::vector<std::string> files;  // made unreadable (mode 000), or read-only (0444) for all
    mode_t mode;
    std::string keys;     // from the UPDATE MENU
    const char* message;  // in the message box
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedFile : public FindByName, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFile, IsNamedWithTheReason) {
    const RefusedCase& c = GetParam();
    ::chmod(dir.path().c_str(), 0777);
    for (const std::string& name : testsupport::directory_names(dir.path())) {
        if (testsupport::running_as_root()) {
            ASSERT_EQ(::chown((dir / name).c_str(), 65534, 65534), 0);
        }
    }
    for (const std::string& name : c.files) ASSERT_EQ(::chmod((dir / name).c_str(), c.mode), 0);
    const testsupport::ChildResult result = testsupport::in_child(
        [&] {
            pc::TextDisplay display;
            testsupport::ScriptConsole screens(display);
            screens.keep_screens();
            screens.type(c.keys);
            testsupport::run_update(screens);
            return screens.all_screens();
        },
        testsupport::ChildSetup{.unprivileged = true});
    ASSERT_EQ(result.exit_code, 0) << "signal " << result.signal;
    EXPECT_NE(result.report.find(" CANNOT BE OPENED"), std::string::npos) << result.report;
    EXPECT_NE(result.report.find(c.message), std::string::npos) << result.report;
    EXPECT_EQ(result.report.find("not on file"), std::string::npos) << result.report;
    for (const std::string& name : c.files) ::chmod((dir / name).c_str(), 0644);
    EXPECT_EQ(testsupport::directory_bytes(dir.path()), before);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, RefusedFile, ::testing::Values(
    RefusedCase{"VendorKeysByNumber", {"VENKEY.DAT"}, 0, "V\r\t1040\r", "VENKEY.DAT: no permission (status 37)."},
    RefusedCase{"VendorKeysByName", {"VENKEY.DAT"}, 0, "V\r\tNORTH\r", "VENKEY.DAT: no permission (status 37)."},
    RefusedCase{"VendorsByNumber", {"VEND.DAT"}, 0, "V\r\t1040\r", "VEND.DAT: no permission (status 37)."},
    RefusedCase{"ItemKeysByNumber", {"INVKEY.DAT"}, 0, "I\r\t1\t2\t3\r", "INVKEY.DAT: no permission (status 37)."},
    RefusedCase{"ItemsByDescription", {"INVEN.DAT"}, 0, "I\r\t\t\tWIDGET\r", "INVEN.DAT: no permission (status 37)."},
    RefusedCase{"ReadOnlyStore", {"VEND.DAT", "VENKEY.DAT", "VCTRL.DAT"}, 0444, "V\r\t1040\r", "VENKEY.DAT: no permission (status 37)."}));
// clang-format on

}  // namespace
