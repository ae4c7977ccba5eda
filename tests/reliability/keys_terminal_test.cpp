// Keys that terminals send as escape sequences, typed into a form of stupdt.exe on a real
// 80 x 25 terminal (tmux): F11, F12, Alt-a, keypad 5, a focus report and a bracketed paste
// leave only the pasted text in the field, and after Enter only that change is in the files.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using testsupport::key_entry;
using testsupport::relative_file;
using testsupport::vendor_record;

TEST(KeysOnATerminal, SequencesTypeNothingIntoAFieldAndOnlyThePasteLands) {
    testsupport::TempDir dir;
    const std::string acme = vendor_record("00000123", "ACME SUPPLY", "12 HARBOUR ROAD",
                                           "PORTVILLE", "ON", "123450000", "4165550123");
    testsupport::write_vendor_files(dir.path(), {acme}, {key_entry("00000123", "000001")}, "000001",
                                    "000002");
    std::map<std::string, std::string> before = testsupport::directory_bytes(dir.path());

    testsupport::Tmux term(dir.path().string(), ZORVA_BINARY_DIR "/bin/stupdt.exe");
    ASSERT_TRUE(term.wait_for("UPDATE MENU")) << term.capture();
    term.type("v");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("VENDOR Update Request")) << term.capture();
    term.keys("Tab");
    term.type("00000123");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("[PORTVILLE")) << term.capture();
    // The City field: every key below but the pasted "x" does nothing in a field.
    term.keys("Tab Tab Tab Tab F11 F12 M-a");
    term.bytes("\x1b[E\x1b[I\x1b[200~x\x1b[201~");
    ASSERT_TRUE(term.wait_for("[x              ]")) << term.capture();
    EXPECT_EQ(term.capture().find("[23~"), std::string::npos) << term.capture();
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("Vendor Number [        ]")) << term.capture();
    term.type("R");
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("UPDATE MENU")) << term.capture();
    term.type("E");
    term.keys("Enter");
    EXPECT_EQ(term.wait_exit(), 0);

    std::string changed = acme;
    changed.replace(58, 15, "x              ");
    before["VEND.DAT"] = relative_file(100, {changed});
    EXPECT_EQ(testsupport::directory_bytes(dir.path()), before);
}

}  // namespace
