// The parameter file update on a real 80 x 25 terminal: stupdt.exe in tmux changes a tax rate
// and the company name from the UPDATE MENU, and POSPAR.DAT holds them afterwards.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using testsupport::lines;
using testsupport::padded;

TEST(ParameterTerminal, ChangesARateAndTheCompanyNameFromTheUpdateMenu) {
    testsupport::TempDir dir;
    // Type digit 1, then provincial rate 070, GST rate 050 and 2 receipt copies.
    const std::string rates = padded("10700502", 80);
    const std::string quarter = padded("2" + std::string(36, '0'), 80);
    const std::string company = padded("6OLD NAME", 80);
    const std::string city = padded("7SPRINGFIELD", 80);
    // All seven types are present because a file that ends sooner is saved at once, without the
    // screens this test types into.
    dir.write("POSPAR.DAT", lines({rates, quarter, padded("3", 80), padded("4", 80),
                                   padded("5", 80), company, city}));

    testsupport::Tmux tmux(dir.path().string(),
                           testsupport::sh_quote(ZORVA_BINARY_DIR "/bin/stupdt.exe"));
    ASSERT_TRUE(tmux.wait_for("UPDATE MENU")) << tmux.capture();
    tmux.type("p");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Prov/State Tax [.070] GST [.050]")) << tmux.capture();
    tmux.keys("Tab Tab");  // the GST rate
    // Typed over the shown .050, this leaves the last 0, so the field reads .080 and is stored as
    // 080.
    tmux.type(".08");
    for (int i = 0; i < 10; ++i) tmux.keys("Tab");  // on to the enter field
    tmux.type("E");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("[OLD NAME")) << tmux.capture();
    tmux.keys("Tab");
    // Longer than OLD NAME, so no old letters remain behind it.
    tmux.type("NEW NAME LTD");
    for (int i = 0; i < 4; ++i) tmux.keys("Tab");
    tmux.type("E");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Selection [")) << tmux.capture();
    tmux.type("e");
    tmux.keys("Enter");
    ASSERT_EQ(tmux.wait_exit(), 0) << tmux.capture();
    EXPECT_TRUE(tmux.terminal_restored());

    const std::string saved = dir.read("POSPAR.DAT");
    // Each record is 80 characters plus CR LF; a short file must stop here, as substr throws past
    // the end.
    ASSERT_EQ(saved.size(), 7u * 82u) << saved;
    EXPECT_EQ(saved.substr(0, 82), padded("10700802", 80) + "\r\n");
    // Record six starts at 5 * 82 = 410: type digit, 39-column name, 39-column blank address, one
    // filler column.
    EXPECT_EQ(saved.substr(5 * 82, 82),
              padded("6" + padded("NEW NAME LTD", 39) + padded("", 39), 80) + "\r\n");
    EXPECT_EQ(saved.substr(6 * 82, 82), city + "\r\n");
}

}  // namespace
