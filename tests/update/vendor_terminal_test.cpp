// A vendor change on a real 80 x 25 terminal: stupdt.exe in tmux, from the UPDATE MENU to the
// rewritten VEND.DAT.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using testsupport::key_entry;
using testsupport::relative_file;
using testsupport::vendor_record;

TEST(VendorTerminalTest, ChangeFromTheUpdateMenuReachesTheFile) {
    testsupport::TempDir dir;
    const std::string acme = vendor_record("00000123", "ACME SUPPLY", "12 HARBOUR ROAD",
                                           "PORTVILLE", "ON", "123450000", "4165550123");
    const std::string north = vendor_record("00004711", "NORTHWIND TRADERS", "400 MAIN STREET",
                                            "SPRINGFIELD", "IL", "627010000", "2175550199");
    // The data file holds NORTHWIND first while the key entries are in code order, so 00000123
    // must lead to record 2. The end record 000003 is one past the last key in use.
    testsupport::write_vendor_files(
        dir.path(), {north, acme},
        {key_entry("00000123", "000002"), key_entry("00004711", "000001")}, "000001", "000003");

    testsupport::Tmux term(dir.path().string(), ZORVA_BINARY_DIR "/bin/stupdt.exe");
    ASSERT_TRUE(term.wait_for("UPDATE MENU")) << term.capture();
    term.type("v");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("VENDOR Update Request")) << term.capture();
    term.keys("Tab");
    // The number is read position by position with blanks as zeros, so five leading blanks give
    // 00000123; a bare 123 would be read as 12300000.
    term.type("     123");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("VENDOR RECORD UPDATE SCREEN")) << term.capture();
    ASSERT_TRUE(term.wait_for("[ACME SUPPLY         ]")) << term.capture();
    // Name and telephone.
    term.keys("Tab Tab");
    term.type("ACME SUPPLY & SONS");
    // Five tabs step over address, city, state and zip code to the telephone.
    term.keys("Tab Tab Tab Tab Tab");
    term.type("9055550000");
    term.keys("Enter");
    // The empty number field shows that the request box is back after the update, with the cursor
    // in its return field.
    ASSERT_TRUE(term.wait_for("Vendor Number [        ]")) << term.capture();
    term.type("R");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("UPDATE MENU")) << term.capture();
    term.type("E");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("END OF UPDATE PROCEDURES")) << term.capture();
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_TRUE(term.terminal_restored());

    std::string changed = acme;
    // The name takes bytes 8 to 27; two blanks pad its 18 characters to 20, so the telephone stays
    // at byte 84.
    changed.replace(8, 20, "ACME SUPPLY & SONS  ");
    changed.replace(84, 10, "9055550000");
    EXPECT_EQ(dir.read("VEND.DAT"), relative_file(100, {north, changed}));
}

}  // namespace
