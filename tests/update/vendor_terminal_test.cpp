// A vendor change on a real 80 x 25 terminal: stupdt.exe in tmux, from the UPDATE MENU to the
// rewritten VEND.DAT; a vendor found by name through the pick list, and F1's help.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using testsupport::key_entry;
using testsupport::relative_file;
using testsupport::vendor_record;

// Writes the vendor files of NORTHWIND TRADERS (00004711, record 1) and `second` (00000123,
// record 2) into `dir`.
void write_two_vendors(const testsupport::TempDir& dir, const std::string& second) {
    const std::string north = vendor_record("00004711", "NORTHWIND TRADERS", "400 MAIN STREET",
                                            "SPRINGFIELD", "IL", "627010000", "2175550199");
    testsupport::write_vendor_files(
        dir.path(), {north, second},
        {key_entry("00000123", "000002"), key_entry("00004711", "000001")}, "000001", "000003");
}

// From the start of stupdt.exe: V and Enter, then Tab into the Vendor Number field.
void open_request_box(testsupport::Tmux& term) {
    ASSERT_TRUE(term.wait_for("UPDATE MENU")) << term.capture();
    term.type("v");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("VENDOR Update Request")) << term.capture();
    term.keys("Tab");
}

// From the UPDATE MENU: E and Enter; the program ends with 0 and gives the terminal back.
void end_from_menu(testsupport::Tmux& term) {
    ASSERT_TRUE(term.wait_for("UPDATE MENU")) << term.capture();
    term.type("E");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("END OF UPDATE PROCEDURES")) << term.capture();
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_TRUE(term.terminal_restored());
}

TEST(VendorTerminalTest, ChangeFromTheUpdateMenuReachesTheFile) {
    testsupport::TempDir dir;
    const std::string acme = vendor_record("00000123", "ACME SUPPLY", "12 HARBOUR ROAD",
                                           "PORTVILLE", "ON", "123450000", "4165550123");
    write_two_vendors(dir, acme);
    const std::string north = testsupport::slot_record(dir.read("VEND.DAT"), 100, 1);

    testsupport::Tmux term(dir.path().string(), ZORVA_BINARY_DIR "/bin/stupdt.exe");
    open_request_box(term);
    term.type("     123");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("VENDOR RECORD UPDATE SCREEN")) << term.capture();
    ASSERT_TRUE(term.wait_for("[ACME SUPPLY         ]")) << term.capture();
    // Name and telephone.
    term.keys("Tab Tab");
    term.type("ACME SUPPLY & SONS");
    term.keys("Tab Tab Tab Tab Tab");
    term.type("9055550000");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("Vendor Number [        ]")) << term.capture();
    term.type("R");
    term.keys("Enter");
    end_from_menu(term);

    std::string changed = acme;
    changed.replace(8, 20, "ACME SUPPLY & SONS  ");
    changed.replace(84, 10, "9055550000");
    EXPECT_EQ(dir.read("VEND.DAT"), relative_file(100, {north, changed}));
}

// Finding a vendor by a part of its name, accented, on the real terminal: the pick list, F1's
// help over the update screen, and the vendor picked shown; nothing is written.
TEST(VendorTerminalTest, FindByNameThroughThePickListAndHelp) {
    testsupport::TempDir dir;
    write_two_vendors(dir, vendor_record("00000123", "CAF\x90 DU NORD", "12 HARBOUR ROAD",
                                         "MONTR\x90"
                                         "AL",
                                         "QC", "123450000", "4165550123"));
    const std::string before = dir.read("VEND.DAT");

    testsupport::Tmux term(dir.path().string(), ZORVA_BINARY_DIR "/bin/stupdt.exe");
    open_request_box(term);
    term.type("café");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("Vendors whose name holds \"café\": 1")) << term.capture();
    ASSERT_TRUE(term.wait_for("00000123  CAFÉ DU NORD          MONTRÉAL         QC"))
        << term.capture();
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("[CAFÉ DU NORD        ]")) << term.capture();
    term.keys("F1");
    ASSERT_TRUE(term.wait_for("│ VENDOR RECORD UPDATE SCREEN")) << term.capture();
    term.keys("Space");
    ASSERT_TRUE(term.wait_for("Press ENTER to Update this Record")) << term.capture();
    EXPECT_EQ(term.capture().find("│ VENDOR RECORD UPDATE SCREEN"), std::string::npos);
    // R leaves the update screen for the UPDATE MENU without writing; then the menu's E.
    term.type("R");
    term.keys("Enter");
    end_from_menu(term);
    EXPECT_EQ(dir.read("VEND.DAT"), before);
}

}  // namespace
