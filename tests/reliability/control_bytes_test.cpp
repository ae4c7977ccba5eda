// Data files whose text fields hold every control byte 0x00-0x1F, escape sequences (clear the
// screen, set the window title, switch to the alternate screen) and 0x7F, shown on every
// screen that shows a record: the terminal receives glyphs, never the control bytes. The bytes
// sent are played on the model terminal, which refuses any control byte that is not one of
// the renderer's own sequences; the screen shows the field's bytes one glyph each; a record
// accepted without changes is written back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/reliability/model_terminal.h"
#include "tests/reliability/support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/update_run.h"

namespace {

// Escape sequences a terminal would act on, every C0 byte and DEL.
std::string hostile_bytes(bool line_file) {
    std::string out = "\x1b[2J\x1b]0;TITLE\x07\x1b[?1049h";
    for (int b = 0; b < 0x20; ++b) {
        // A line-sequential record cannot hold CR or LF: they would end its line.
        if (line_file && (b == '\r' || b == '\n')) continue;
        out += static_cast<char>(b);
    }
    out +=
        "\x7f\x1b"
        "c";
    return out;
}

// `width` bytes of the hostile text from `offset` on, going round.
std::string window(const std::string& text, std::size_t offset, std::size_t width) {
    std::string out;
    for (std::size_t i = 0; i < width; ++i) out += text[(offset + i) % text.size()];
    return out;
}

// The store with hostile bytes in every text field of vendor 2, item 2, staff 002, the
// company records and the quarter dates.
void write_hostile_store(const std::string& dir) {
    using namespace files;
    const std::string h = hostile_bytes(false);
    const std::string hl = hostile_bytes(true);
    reliability::write_store(dir);
    testsupport::write_vendor_store(
        dir, {reliability::vendor("00000001", "ONE"),
              testsupport::record_of<VendorRecord>({{&VEND_CODE, "00000002"},
                                                    {&VEND_NAME, window(h, 0, 20)},
                                                    {&VEND_ADDRESS, window(h, 20, 30)},
                                                    {&VEND_CITY, window(h, 50, 15)},
                                                    {&VEND_STATE, window(h, 65, 2)},
                                                    {&VEND_ZIP, window(h, 3, 9)},
                                                    {&VEND_PHONE, window(h, 12, 10)},
                                                    {&VEND_RESERVED, window(h, 30, 6)}})});
    std::string item = reliability::item("0001000200000002", "");
    item.replace(51, 16, window(h, 5, 16));  // description
    item.replace(16, 8, window(h, 25, 8));   // vendor code
    item.replace(24, 4, window(h, 40, 4));   // stock limit
    testsupport::write_inventory_store(dir, {reliability::item("0001000200000001", "ONE"), item});
    testsupport::write_file(dir + "/STAFF.DAT",
                            reliability::staff("001", "ANN", "AX") +
                                reliability::staff("002", window(h, 7, 12), window(h, 33, 15)));
    std::vector<std::string> par;
    for (int type = 1; type <= 7; ++type) {
        ParameterRecord r = default_parameter_record(type);
        if (type == 2) r.set(PAR_QTR_BEGIN_DATE, window(hl, 10, 6));
        if (type == 6) {
            r.set(PAR_CO_NAME, window(hl, 0, 39));
            r.set(PAR_CO_ADDRESS, window(hl, 20, 39));
        }
        if (type == 7) {
            r.set(PAR_CO_CITY_STATE_ZIP, window(hl, 9, 40));
            r.set(PAR_CO_PHONE, window(hl, 30, 14));
        }
        par.emplace_back(r.bytes.data(), r.bytes.size());
    }
    testsupport::write_file(dir + "/POSPAR.DAT", testsupport::lines(par));
    testsupport::write_file(dir + "/ANALS.DAT",
                            testsupport::lines({"0126" + window(hl, 3, 9) + std::string(67, '0')}));
}

// A screen that shows hostile bytes: the keys that bring it up, the fields on it (row and
// column from 1, and the bytes the field must show), and the file that ENTER rewrites
// unchanged ("" when accepting it changes the record by design).
struct Field {
    int row, col;
    std::string bytes;
};
struct HostileScreen {
    const char* name;
    std::string keys;
    std::vector<Field> fields;
    const char* unchanged_file;
};

void PrintTo(const HostileScreen& s, std::ostream* os) {
    *os << s.name;
}

std::vector<HostileScreen> screens() {
    const std::string h = hostile_bytes(false), hl = hostile_bytes(true);
    return {
        {"VendorUpdateScreen",
         "V\r\t00000002\r",
         {{8, 22, window(h, 0, 20)},
          {10, 22, window(h, 20, 30)},
          {12, 22, window(h, 50, 15)},
          {12, 47, window(h, 65, 2)},
          {14, 22, window(h, 3, 9)},
          {16, 22, window(h, 12, 10)}},
         "VEND.DAT"},
        {"InventoryUpdateScreen",
         "I\r\t0001\t0002\t00000002\r",
         {{10, 42, window(h, 5, 15)}, {10, 31, window(h, 25, 8)}, {16, 11, window(h, 40, 4)}},
         ""},
        {"StaffUpdateScreen",
         "S\r\t002\r",
         {{12, 36, window(h, 7, 12)}, {13, 36, window(h, 33, 15)}},
         "STAFF.DAT"},
        {"ParameterScreen", "P\r", {{8, 41, window(hl, 10, 6)}}, ""},
        {"CompanyScreen",
         "P\r" + std::string(12, '\t') + "E\r",
         {{11, 31, window(hl, 0, 39)},
          {13, 31, window(hl, 20, 39)},
          {15, 31, window(hl, 9, 40)},
          {17, 35, window(hl, 30, 14)}},
         ""},
        {"AnalysisScreen", "A\r", {{13, 30, window(hl, 3, 9)}}, ""},
    };
}

class HostileData : public testing::TestWithParam<HostileScreen> {
  protected:
    void SetUp() override { write_hostile_store(dir.path().string()); }
    testsupport::TempDir dir{true};
};

TEST_P(HostileData, TerminalGetsGlyphsNeverControlBytes) {
    const HostileScreen& s = GetParam();
    testsupport::UpdateRun<> session(s.keys);
    session.run();

    for (const Field& f : s.fields) {
        std::string shown;
        for (std::size_t i = 0; i < f.bytes.size(); ++i) {
            shown += static_cast<char>(
                pc::cell_char(session.display.at(f.row - 1, f.col - 1 + static_cast<int>(i))));
        }
        EXPECT_EQ(shown, f.bytes) << "field at row " << f.row << ", column " << f.col;
    }
    testsupport::ModelTerminal terminal;
    EXPECT_TRUE(terminal.play(session.console.sent())) << terminal.fault();
    EXPECT_EQ(terminal.differs_from(session.display, true), "");
    // Each field reads as its glyphs (← for ESC, ⌂ for DEL, ♪ for CR ...).
    for (const Field& f : s.fields) {
        EXPECT_NE(session.console.row_text(f.row - 1).find(pc::cp437_string_to_utf8(f.bytes)),
                  std::string::npos)
            << session.console.row_text(f.row - 1);
    }
}

TEST_P(HostileData, RecordAcceptedUnchangedIsWrittenBackByteForByte) {
    const HostileScreen& s = GetParam();
    if (std::string(s.unchanged_file).empty()) return;  // accepting changes it by design
    const std::string before = dir.read(s.unchanged_file);
    testsupport::UpdateRun<> session(s.keys + "\r");
    session.run();
    EXPECT_EQ(dir.read(s.unchanged_file), before);
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, HostileData, testing::ValuesIn(screens()),
                         [](const auto& info) { return std::string(info.param.name); });

// On a real terminal: the vendor screen with the hostile record leaves the terminal as it
// was: no window title set, no alternate screen, no clear, the glyphs in the fields.
TEST(HostileDataTerminal, VendorScreenShowsGlyphsAndTheTerminalActsOnNothing) {
    testsupport::TempDir dir;
    write_hostile_store(dir.path().string());
    testsupport::Tmux tmux(dir.path().string(),
                           testsupport::sh_quote(ZORVA_BINARY_DIR "/bin/stupdt.exe"));
    ASSERT_TRUE(tmux.wait_for("UPDATE MENU")) << tmux.capture();
    const std::string title = tmux.format("#{pane_title}");
    tmux.type("V");
    tmux.keys("Enter");
    tmux.type("\t00000002\r");
    ASSERT_TRUE(tmux.wait_for("VENDOR RECORD UPDATE SCREEN")) << tmux.capture();
    const std::string screen = tmux.capture();
    EXPECT_NE(screen.find("║      Name         [←[2J←]0;TITLE•←[?104]"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("[9h ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←]"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[∟↔▲▼⌂←c←[2J←]0;]"), std::string::npos) << screen;
    EXPECT_EQ(tmux.format("#{alternate_on}"), "0\n");
    EXPECT_EQ(tmux.format("#{pane_title}"), title);
    tmux.type("R\rR\rE\r");
    EXPECT_EQ(tmux.wait_exit(), 0) << tmux.capture();
    EXPECT_TRUE(tmux.terminal_restored());
}

}  // namespace
