// The vendor record update driven from the UPDATE MENU on the in-memory screen, with real
// data files in a temporary store: the request box, lookups, the update screen, the rewrite.
#include <gtest/gtest.h>

#include <string>

#include "tests/update/update_test.h"

namespace {

using testsupport::attrs;
using testsupport::expected;
using testsupport::key_entry;
using testsupport::kHole;
using testsupport::slot_record;
using testsupport::vendor_record;

// VEND.DAT is not in code order; only the key file is.
const std::string kWidgets =
    vendor_record("00004711", "NORTHWIND TRADERS", "400 MAIN STREET", "SPRINGFIELD", "IL",
                  "627010000", "2175550199", "RSV-01");
const std::string kZenith = vendor_record("00020000", "ZENITH GOODS", "9 QUAY", "HALIFAX", "NS",
                                          "         ", "9025550100", "RSV-02");
const std::string kAcme = vendor_record("00000123", "ACME SUPPLY", "12 HARBOUR ROAD", "PORTVILLE",
                                        "ON", "12345    ", "4165550123", "RSV-03");

class VendorTest : public updatetest::StoreTest {
  protected:
    // Three vendors, their three key entries in use (records 1 to 3 of VENKEY.DAT).
    void SetUp() override {
        vendor_files({kWidgets, kZenith, kAcme},
                     {key_entry("00000123", "000003"), key_entry("00004711", "000001"),
                      key_entry("00020000", "000002")},
                     "000001", "000004");
        original = dir.read("VEND.DAT");
    }
    // From the UPDATE MENU: V, then the vendor number typed into the request box, ENTER.
    void request(const std::string& number) { console.type("V\r\t" + number + "\r"); }
    std::string vend() const { return dir.read("VEND.DAT"); }

    std::string original;
};

constexpr const char* kRequestBox = R"(






                ╔══════════════════════════════════════════════╗
                ║                                              ║
                ║    VENDOR Update Request                     ║
                ║                                              ║
                ║    [N] (R)eturn to Menu?                     ║
                ║                                              ║
                ║          Vendor Number [        ]            ║
                ║                                              ║
                ║                                              ║
                ║                                              ║
                ║                                              ║
                ╚══════════════════════════════════════════════╝







)";

constexpr const char* kUpdateScreen = R"(


╔═════════════════════════════════════════════════════════════════════════════╗
║[N] (R)eturn to Main Menu?           VENDOR RECORD UPDATE SCREEN             ║
║                                                                             ║
║      Vendor Code  [    4711]                                                ║
║                                                                             ║
║      Name         [NORTHWIND TRADERS   ]                                    ║
║                                                                             ║
║      Address      [400 MAIN STREET               ]                          ║
║                                                                             ║
║      City         [SPRINGFIELD    ]  State [IL]                             ║
║                                                                             ║
║      Zip Code     [627010000]                                               ║
║                                                                             ║
║      Telephone    [2175550199]                                              ║
║                                                                             ║
║                                                                             ║
║                                                                             ║
║                                        Press ENTER to Update this Record    ║
╚═════════════════════════════════════════════════════════════════════════════╝




)";

constexpr const char* kNotOnFileBox = R"(





                 ╔════════════════════════════════════════════╗
                 ║                                            ║
                 ║                                            ║
                 ║                                            ║
                 ║      12300000  Vendor Code not on file.    ║
                 ║                                            ║
                 ║        Check your entry and resubmit       ║
                 ║          or update this item with a        ║
                 ║          valid Vendor Number.              ║
                 ║                                            ║
                 ║      Press ENTER to continue.              ║
                 ║                                            ║
                 ╚════════════════════════════════════════════╝







)";

TEST_F(VendorTest, RequestBoxPicture) {
    console.type("v\r");
    run();
    EXPECT_EQ(picture(), expected(kRequestBox));
    EXPECT_EQ(console.row_attrs(10), attrs({{27, 1}}));
    // The entry starts in the R field.
    EXPECT_EQ(display.cursor_row(), 10);
    EXPECT_EQ(display.cursor_col(), 22);
}

TEST_F(VendorTest, UpdateScreenPicture) {
    request("00004711");
    run();
    EXPECT_EQ(picture(), expected(kUpdateScreen));
    EXPECT_EQ(console.row_attrs(3), attrs({{7, 1}}));
    EXPECT_EQ(console.row_attrs(19), attrs({{48, 5}}));
    EXPECT_EQ(console.row_attrs(5), attrs({}));
}

// Each screen of the vendor update, cell by cell in its attribute, with the cursor where the
// key is taken: the first field of an entry, or after the box for the ENTER wait.
TEST_F(VendorTest, ScreensInTheirAttributesWithTheCursorWhereTheKeyIsTaken) {
    struct Case {
        const char* name;
        std::string keys;  // from the UPDATE MENU
        std::vector<updatetest::Highlight> highlighted;
        int cursor_row;
        int cursor_col;
    } cases[] = {
        {"request box", "V\r", {{11, 27, 1}}, 11, 23},
        {"update screen", "V\r\t00004711\r", {{4, 7, 1}, {20, 48, 5}}, 4, 3},
        {"not on file box", "V\r\t12300000\r", {{16, 31, 5}}, 18, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::UpdateRun<> session(c.keys);
        session.run();
        updatetest::expect_attributes_and_cursor(session.console, c.highlighted, c.cursor_row,
                                                 c.cursor_col);
    }
}

TEST_F(VendorTest, ChangedFieldsAreRewrittenAndEveryOtherByteStays) {
    request("00004711");
    // Name, then (two fields on) the city, then the telephone; the code typed over is not used.
    console.type("\t9999\tNORTHWIND LTD\t\tCHICAGO\t\t\t3125550123\r");
    run();
    std::string want = original;
    files::VendorRecord changed;
    std::copy_n(kWidgets.begin(), 100, changed.bytes.begin());
    changed.set(files::VEND_NAME, "NORTHWIND LTD");
    changed.set(files::VEND_CITY, "CHICAGO");
    changed.set(files::VEND_PHONE, "3125550123");
    want.replace(0, 100, changed.bytes.data(), 100);
    EXPECT_EQ(vend(), want);
    // The request box again, with N and an empty number field.
    EXPECT_EQ(picture(), expected(kRequestBox));
}

TEST_F(VendorTest, EnterWithoutChangesRewritesTheSameRecord) {
    request("00000123");
    console.type("\r");
    run();
    EXPECT_EQ(vend(), original);
    EXPECT_EQ(picture(), expected(kRequestBox));
}

TEST_F(VendorTest, VendorNumberIsRightAlignedOrReadPositionByPosition) {
    struct Case {
        std::string typed;
        bool found;
        std::string shown;  // the code in the not on file box
    } cases[] = {
        {"00000123", true, ""},
        {"     123", true, ""},
        {"123", true, ""},            // 123 and five blanks: right-aligned
        {"  123", true, ""},          // blanks on both sides
        {"", false, "       0"},      // the field left empty
        {"12 3", false, "12030000"},  // a blank between digits: read as it stands
        {"12300000", false, "12300000"},
        {"00004712", false, "    4712"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed '" + c.typed + "'");
        testsupport::UpdateRun<> session("V\r\t" + c.typed + "\r");
        session.run();
        if (c.found) {
            EXPECT_EQ(session.cells_at(4, 39, 27), "VENDOR RECORD UPDATE SCREEN");
            EXPECT_EQ(session.cells_at(10, 22, 30), "12 HARBOUR ROAD               ");
        } else {
            EXPECT_EQ(session.console.row_text(9),
                      "                 ║      " + c.shown +
                          "  Vendor Code not on file.    ║                 ");
        }
    }
}

TEST_F(VendorTest, NotOnFileBoxPictureThenTheNumberTypedComesBack) {
    request("12300000");
    run();
    EXPECT_EQ(picture(), expected(kNotOnFileBox));
    EXPECT_EQ(console.row_attrs(15), attrs({{31, 5}}));

    testsupport::UpdateRun<> session("V\r\t124\r\r");  // ENTER leaves the box
    session.run();
    // The number typed comes back right-aligned.
    EXPECT_EQ(session.cells_at(13, 17, 48), "║          Vendor Number [     124]            ║");
    EXPECT_EQ(vend(), original);
}

TEST_F(VendorTest, EmptyKeyRangeIsNotOnFile) {
    // The control record says empty although the key file holds the entry.
    dir.write("VCTRL.DAT", testsupport::control_file("000001", "000001"));
    request("00000123");
    run();
    EXPECT_EQ(row(10), "                 ║      " + std::string("     123") +
                           "  Vendor Code not on file.    ║                 ");
    EXPECT_EQ(vend(), original);
}

TEST_F(VendorTest, MissingControlOrKeyFileIsNotOnFile) {
    for (const char* missing : {"VCTRL.DAT", "VENKEY.DAT"}) {
        SCOPED_TRACE(missing);
        SetUp();
        std::filesystem::remove(dir / missing);
        testsupport::UpdateRun<> session("V\r\t00000123\r");
        session.run();
        EXPECT_NE(session.console.row_text(9).find("Vendor Code not on file."), std::string::npos);
        EXPECT_EQ(vend(), original);
    }
}

TEST_F(VendorTest, MissingVendorFileIsReportedAndNotCreated) {
    std::filesystem::remove(dir / "VEND.DAT");
    request("00000123");
    run();
    EXPECT_NE(console.screen_text().find("READ ERROR ON VENDOR-FILE - STATUS = 47"),
              std::string::npos);
    EXPECT_FALSE(dir.exists("VEND.DAT"));
}

TEST_F(VendorTest, HoleInTheKeyRangeEndsTheSearch) {
    // Five records in use, the third never written: the first probe (3) meets the hole, so
    // 00020000 in record 4 is not found.
    vendor_files({kWidgets, kZenith, kAcme},
                 {key_entry("00000123", "000003"), key_entry("00004711", "000001"), kHole,
                  key_entry("00020000", "000002"), key_entry("00030000", "000002")},
                 "000001", "000006");
    request("00020000");
    run();
    EXPECT_NE(row(10).find("   20000  Vendor Code not on file."), std::string::npos);
}

TEST_F(VendorTest, InvalidCharacterInTheReturnField) {
    console.type("V\r \r");  // a blank typed over the N
    run();
    EXPECT_NE(row(10).find("Invalid character in the Return to Menu field."), std::string::npos);

    // ENTER: the request box shows the blank again; X gives the box again; R leaves.
    testsupport::UpdateRun<> session("V\r \r\r");
    session.run();
    EXPECT_EQ(session.cells_at(11, 17, 8), "║    [ ]");
    testsupport::UpdateRun<> session2("V\rX\r\rR\r");
    session2.run();
    EXPECT_NE(session2.console.row_text(5).find("UPDATE MENU"), std::string::npos);
}

TEST_F(VendorTest, ReturnLeavesAndIsSetBackToN) {
    // r in the request box: the UPDATE MENU; V again shows N.
    console.type("V\rr\rV\r");
    run();
    EXPECT_EQ(picture(), expected(kRequestBox));
}

TEST_F(VendorTest, ReturnOnTheUpdateScreenLeavesWithoutRewriting) {
    request("00004711");
    console.type("R\tSOMEONE ELSE\r");  // R in the update screen's return field
    run();
    EXPECT_NE(row(6).find("UPDATE MENU"), std::string::npos);
    EXPECT_EQ(vend(), original);

    // Back in the request box the flag is N again.
    testsupport::UpdateRun<> session("V\r\t00004711\rr\rV\r");
    session.run();
    EXPECT_EQ(session.cells_at(11, 17, 8), "║    [N]");
}

TEST_F(VendorTest, OtherCharacterOnTheUpdateScreenStillRewrites) {
    request("00004711");
    console.type("X\t\tACME TWO\r");
    run();
    EXPECT_EQ(slot_record(vend(), 100, 1).substr(8, 20), "ACME TWO            ");
    EXPECT_EQ(picture(), expected(kRequestBox));  // the flag is N again
}

TEST_F(VendorTest, ZipCodes) {
    struct Case {
        std::string number;  // vendor
        std::string typed;   // typed into the Zip Code field ("" for none)
        std::string shown, stored;
    } cases[] = {
        {"00020000", "", "000000000", "000000000"},  // all blanks: zeros
        {"00000123", "", "12345    ", "12345    "},  // partly blank: kept as stored
        {"00000123", "123", "12345    ", "000000123"},
        {"00004711", "", "627010000", "627010000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number + " '" + c.typed + "'");
        dir.write("VEND.DAT", original);
        testsupport::UpdateRun<> session("V\r\t" + c.number + "\r");
        session.run();
        EXPECT_EQ(session.cells_at(14, 22, 9), c.shown);

        testsupport::UpdateRun<> session2("V\r\t" + c.number + "\r\t\t\t\t\t\t" + c.typed + "\r");
        session2.run();
        const std::string& before = c.number == "00020000"   ? kZenith
                                    : c.number == "00000123" ? kAcme
                                                             : kWidgets;
        const std::size_t at = c.number == "00020000" ? 2 : c.number == "00000123" ? 3 : 1;
        std::string want = before;
        want.replace(75, 9, c.stored);
        EXPECT_EQ(slot_record(vend(), 100, at), want);
    }
}

TEST_F(VendorTest, FatalReadErrorForAKeyPointingAtNoRecord) {
    vendor_files({kWidgets}, {key_entry("00000123", "000007")}, "000001", "000002");
    request("00000123");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(row(2), "         READ ERROR ON VENDOR-FILE - STATUS = 23" + std::string(32, ' '));
    EXPECT_EQ(row(4), std::string(80, ' '));
}

TEST_F(VendorTest, UnreadableVendorRecordIsReportedAndNothingIsWritten) {
    // A damaged slot (status beginning with 3), after another vendor has been read.
    std::string damaged = original;
    damaged[102 + 100] = 'X';  // slot 2's marker
    dir.write("VEND.DAT", damaged);
    console.type("V\r\t00004711\r\r\t00020000\r");
    run();
    const std::string screen = console.screen_text();
    EXPECT_NE(screen.find("READ ERROR ON VENDOR-FILE - STATUS = 30"), std::string::npos);
    EXPECT_NE(screen.find("VEND.DAT, record number 000002"), std::string::npos);
    EXPECT_EQ(vend(), damaged);

    // ENTER leaves the message; the request box shows the number again; nothing was written.
    testsupport::UpdateRun<> session("V\r\t00020000\r\r");
    session.run();
    EXPECT_EQ(session.cells_at(13, 17, 48), "║          Vendor Number [00020000]            ║");
    EXPECT_EQ(vend(), damaged);
}

TEST_F(VendorTest, KeyEntryWithABadRecordNumberIsReported) {
    vendor_files({kWidgets}, {key_entry("00004711", "00000A")}, "000001", "000002");
    request("00004711");
    run();
    EXPECT_NE(console.screen_text().find("READ ERROR ON VENDOR-FILE - STATUS = 24"),
              std::string::npos);
    // ENTER: the request box with the number typed; nothing was written.
    testsupport::UpdateRun<> session("V\r\t00004711\r\r");
    session.run();
    EXPECT_EQ(vend(), testsupport::relative_file(100, {kWidgets}));
    EXPECT_NE(session.console.screen_text().find("Vendor Number [00004711]"), std::string::npos);
}

TEST_F(VendorTest, SeveralVendorsInARow) {
    request("00004711");
    console.type("\t\tFIRST\r\t00000123\r\t\tSECOND\rR\r");
    run();
    EXPECT_EQ(slot_record(vend(), 100, 1).substr(8, 20), "FIRST               ");
    EXPECT_EQ(slot_record(vend(), 100, 3).substr(8, 20), "SECOND              ");
    EXPECT_EQ(slot_record(vend(), 100, 2), kZenith);
    EXPECT_NE(row(6).find("UPDATE MENU"), std::string::npos);
}

}  // namespace
