// Control bytes in a data file or a CSV never reach the terminal through stdata: every finding,
// message and table shows them as the glyphs the screens show (or escaped), on standard output
// and standard error alike.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/tmux.h"
#include "tests/tools/store_fixture.h"
#include "tools/stdata/stdata.h"

namespace {

using stdata_test::Store;

// The sequence that set the pane's title to "PWN" (OSC 2), and one that names a window.
const std::string kTitle = "\x1B]2;PWN\x07";
const std::string kWindow = "\x1B]0;PWNED\x07";

// True when the text holds no control byte but the line end.
bool no_control_bytes(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n') || u == 0x7F) return false;
    }
    return true;
}

// A store whose analysis record holds the title sequence in ANL-BOY-VALUE and whose vendor
// holds the window sequence in VEND-NAME and VEND-ZIP.
Store hostile_store() {
    Store s = Store::good();
    s.anals[1].bytes.replace(files::ANL_BOY_VALUE.offset, kTitle.size(), kTitle);
    s.vend[0].bytes.replace(files::VEND_NAME.offset, kWindow.size(), kWindow);
    s.vend[0].bytes.replace(files::VEND_ZIP.offset, 9, kWindow.substr(0, 9));
    return s;
}

TEST(HostileBytes, CheckShowsTheBytesOfAFieldAsGlyphs) {
    testsupport::TempDir dir;
    hostile_store().write(dir.path());
    std::ostringstream out, err;
    EXPECT_EQ(stdata::check_store(dir.path().string(), out, err, false), 1);
    EXPECT_TRUE(no_control_bytes(out.str())) << out.str();
    EXPECT_NE(out.str().find("ANALS.DAT: record 2: ANL-BOY-VALUE: \"←]2;PWN•0\" is not digits"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("VEND.DAT: record 1: VEND-ZIP: note: \"←]0;PWNED\" is not digits"),
              std::string::npos)
        << out.str();
}

TEST(HostileBytes, ExportShowsThemAsGlyphsOrDotsAndImportMessagesEscapeThem) {
    testsupport::TempDir dir;
    hostile_store().write(dir.path());
    const std::string vend = (dir / "VEND.DAT").string();
    for (stdata::Encoding e : {stdata::Encoding::Utf8, stdata::Encoding::Bytes}) {
        std::ostringstream table, err;
        EXPECT_EQ(stdata::export_file(vend, false, table, err, e), 0);
        EXPECT_TRUE(no_control_bytes(table.str())) << table.str();
    }

    // The window sequence as a CSV value, in UTF-8 and as raw bytes.
    const std::string header =
        "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,"
        "VEND-PHONE\n";
    const std::string csv = header + "1,00000100,ACME,1 ROAD,TOWN,NY," + kWindow + ",5550100\n" +
                            "2,00000200," + kWindow + kWindow + kWindow + ",1 ROAD,TOWN,NY,1,1\n";
    const struct {
        stdata::Encoding encoding;
        std::vector<std::string> messages;
    } cases[] = {
        {stdata::Encoding::Utf8,
         {"line 2, field VEND-ZIP: character 1, U+001B, has no byte in code page 437; the byte "
          "0x1B is written as ←",
          "line 3, field VEND-NAME: character 1, U+001B, has no byte in code page 437; the byte "
          "0x1B is written as ←"}},
        {stdata::Encoding::Bytes,
         {"line 2, field VEND-ZIP: \"←]0;PWNED•\" is longer than its 9 characters",
          "line 3, field VEND-NAME: \"←]0;PWNED•←]0;PWNED•←]0;PWNED•\" is longer than its 20 "
          "characters"}},
    };
    for (const auto& c : cases) {
        std::istringstream in(csv);
        std::ostringstream err;
        stdata::ImportOptions options;
        options.encoding = c.encoding;
        EXPECT_EQ(stdata::import_file(vend, in, err, options), 1);
        std::string expected;
        for (const std::string& m : c.messages) expected += vend + ": " + m + "\n";
        EXPECT_EQ(err.str(), expected + vend + ": nothing written (2 errors)\n");
        EXPECT_TRUE(no_control_bytes(err.str())) << err.str();
    }
}

// On a real terminal: the check of the hostile store leaves the pane's title as it was and shows
// the glyphs.
TEST(HostileBytesTerminal, CheckInATerminalSetsNoTitle) {
    testsupport::TempDir dir;
    hostile_store().write(dir.path());
    testsupport::Tmux tmux(dir.path().string(),
                           "printf 'ready\\n'; read go; " +
                               testsupport::sh_quote(ZORVA_BINARY_DIR "/bin/stdata") + " check .");
    ASSERT_TRUE(tmux.wait_for("ready")) << tmux.capture();
    const std::string title = tmux.format("#{pane_title}");
    tmux.keys("Enter");
    EXPECT_EQ(tmux.wait_exit(), 1) << tmux.capture();
    const std::string screen = tmux.capture();
    EXPECT_NE(screen.find("ANL-BOY-VALUE: \"←]2;PWN•0\" is not digits"), std::string::npos)
        << screen;
    EXPECT_EQ(tmux.format("#{pane_title}"), title);
    EXPECT_EQ(title.find("PWN"), std::string::npos);
}

}  // namespace
