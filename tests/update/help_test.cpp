// F1 on the screens of the update program: a help window of the screen over it, closed by any
// key, the screen as it was afterwards and the closing key doing nothing else; the window's
// picture over the vendor request box.
#include <gtest/gtest.h>

#include <string>

#include "tests/update/update_test.h"

namespace {

using testsupport::expected;
using testsupport::key_entry;
using testsupport::vendor_record;

// A store with a vendor, an item, a staff member and the analysis record of the run's year.
class HelpTest : public ::testing::Test, public testsupport::StoreRun<testsupport::ScriptConsole> {
  protected:
    void SetUp() override {
        vendor_files({vendor_record("00004711", "NORTHWIND TRADERS", "400 MAIN STREET",
                                    "SPRINGFIELD", "IL", "627010000", "2175550199")},
                     {key_entry("00004711", "000001")}, "000001", "000002");
        inventory_files({testsupport::inventory_record(testsupport::Item{})},
                        {key_entry("0001000200000003", "000001")}, "000001", "000002");
        dir.write("STAFF.DAT", testsupport::staff_record("003", "ANNA", "BERG", ""));
        testsupport::Analysis year;
        year.year = testsupport::kRunDate.substr(0, 2);
        dir.write("ANALS.DAT", testsupport::lines({testsupport::analysis_record(year)}));
        console.keep_screens();
    }
};

struct HelpCase {
    const char* name;
    std::string keys;   // from the start to the screen
    const char* title;  // the help window's first line
};

void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << c.name;
}

class EveryScreen : public HelpTest, public ::testing::WithParamInterface<HelpCase> {};

// F1, then "x": the help, then the screen as before F1 (the x typed nowhere).
TEST_P(EveryScreen, F1ShowsItsHelpAndAnyKeyGivesTheScreenBack) {
    const HelpCase& c = GetParam();
    console.type(c.keys);
    console.ext(pc::key::kF1);
    console.type("x");
    run();
    const std::vector<std::string>& screens = console.screens;
    ASSERT_GE(screens.size(), 3u) << console.all_screens();
    const std::string& help = screens[screens.size() - 2];
    EXPECT_NE(help.find(std::string("│ ") + c.title), std::string::npos) << help;
    EXPECT_EQ(screens.back(), screens[screens.size() - 3]) << console.all_screens();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, EveryScreen, ::testing::Values(
    HelpCase{"UpdateMenu", "", "UPDATE MENU"},
    HelpCase{"VendorRequest", "V\r", "VENDOR UPDATE REQUEST"},
    HelpCase{"VendorUpdate", "V\r\t4711\r", "VENDOR RECORD UPDATE SCREEN"},
    HelpCase{"VendorNotOnFile", "V\r\t4712\r", "This message waits for ENTER."},
    HelpCase{"PickList", "V\r\tNORTH\r", "This list shows the records"},
    HelpCase{"NoMatch", "V\r\tZEBRA\r", "This message waits for ENTER."},
    HelpCase{"InventoryRequest", "I\r", "INVENTORY UPDATE REQUEST"},
    HelpCase{"InventoryUpdate", "I\r\t1\t2\t3\r", "INVENTORY FILE UPDATE SCREEN"},
    HelpCase{"InvalidCharacter", "I\r \r", "This message waits for ENTER."},
    HelpCase{"ParameterScreen", "P\r", "PARAMETER FILE"},
    HelpCase{"CompanyScreen", "P\r\t\t\t\t\t\t\t\t\t\t\t\tE\r", "COMPANY SCREEN"},
    HelpCase{"StaffRequest", "S\r", "STAFF REQUEST SCREEN"},
    HelpCase{"StaffUpdate", "S\r\t003\r", "UPDATE STAFF RECORDS"},
    HelpCase{"Analysis", "A\r", "INVENTORY ANALYSIS UPDATE"}));
// clang-format on

constexpr const char* kVendorRequestHelp = R"(



        ┌──────────────────────────────────────────────────────────────┐
        │ VENDOR UPDATE REQUEST                                        │
        │ R in the first field and ENTER: back to the UPDATE MENU.     │
        │ N and ENTER looks the Vendor Number up and shows the vendor. │
        │ The number may be typed without its leading zeros:           │
        │ 1040 is vendor 00001040.                                     │
        │ To find a vendor by name, type a part of the name in the     │
        │ Vendor Number field and press ENTER: a list of the vendors   │
        │ whose name holds it opens (capitals or not, accents too).    │
        │                                                              │
        │ Tab or Down: next field.  Shift-Tab or Up: previous field.   │
        │ The first character typed in a field replaces all of it;     │
        │ after Left, Right, Home, End, Backspace or Del it types      │
        │ over the character at the cursor.                            │
        │ Backspace deletes before the cursor, Del under it.           │
        │ ENTER ends the whole screen, from any field.                 │
        │ F1 shows this help; any key closes it.                       │
        └──────────────────────────────────────────────────────────────┘


)";

// The help window covers the request box; frame and text black on light grey, the cursor
// hidden while it stands.
TEST_F(HelpTest, HelpWindowOverTheVendorRequestBox) {
    console.type("V\r");
    console.ext(pc::key::kF1);
    run();
    EXPECT_EQ(testsupport::trimmed(console.screen_text()), expected(kVendorRequestHelp));
    for (int row = 4; row <= 21; ++row) {
        EXPECT_EQ(console.row_attrs(row - 1),
                  testsupport::attr_row(testsupport::attrs(), 9, 64, "70"))
            << row;
    }
    EXPECT_EQ(console.display().cursor_shape(), pc::CursorShape::Hidden);
}

}  // namespace
