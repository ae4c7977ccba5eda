// The inventory record update driven from the UPDATE MENU on the in-memory screen, with real
// data files in a temporary store: request box, lookup, update screen, reorder flag, amounts.
#include "update/inventory.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/update/update_test.h"

namespace {

using testsupport::attrs;
using testsupport::expected;
using testsupport::inventory_record;
using testsupport::Item;
using testsupport::key_entry;
using testsupport::slot_record;

// n Tabs: from the update screen's R field, field n (1 Cat ... 6 Unit Cost, 9 On Hand,
// 10 Min Limit, 13 Unit of Measure, 14 Consignment).
std::string tabs(int n) {
    // Counting starts at the R field, where the cursor stands when the update screen opens. `n`
    // must not be negative, as the cast would turn it into an enormous length.
    return std::string(static_cast<std::size_t>(n), '\t');
}

// The default item is the one most tests change. On hand 0050 lies above its minimum 0010, so its
// reorder flag is normally 0.
Item widget() {
    return Item{};  // 0001-0002-00000003, cost 12.50, price 29.99
}
// Chosen for its blank consignment, which the screen shows as N, and for its cost of 9.99, stored
// as the seven digits 0000999.
Item socks() {
    Item i;
    i.number = "0001000100000001";
    i.cost = "0000999";
    i.description = "RED SOCKS PAIR  ";
    i.unit = "2";
    i.consignment = " ";
    return i;
}
// Both amounts need five integer digits, 12345.67 and 15000.00, so the screen has to mask them.
// The consignment "0" is a second value that is shown as N.
Item piano() {
    Item i;
    i.number = "0002000000000000";
    i.cost = "1234567";  // 12345.67: more than the screen's four integer digits
    i.price = "1500000";
    i.description = "UPRIGHT PIANO";
    i.consignment = "0";
    return i;
}

class InventoryTest : public updatetest::StoreTest {
  protected:
    // INVEN.DAT: piano, widget, socks; the key file in item number order.
    void SetUp() override {
        // The order in the data file is the reverse of the key order, so a lookup that ignored the
        // record number in the key would read the wrong item. The control numbers 000001 and
        // 000004 cover the three keys.
        inventory_files(
            {inventory_record(piano()), inventory_record(widget()), inventory_record(socks())},
            {key_entry("0001000100000001", "000003"), key_entry("0001000200000003", "000002"),
             key_entry("0002000000000000", "000001")},
            "000001", "000004");
        // Taken after the files are written. Tests compare the whole file with it to show that
        // nothing was written, or that only one record changed.
        original = dir.read("INVEN.DAT");
    }
    // From the UPDATE MENU: I, the three parts of the item number, ENTER.
    void request(const std::string& cat, const std::string& grp, const std::string& element,
                 pc::MemoryConsole& con) {
        // The request box opens on its Return to Menu field, so one Tab comes before the first
        // part of the number. The console is a parameter because several tests start a second run
        // over the same store.
        con.type("I\r\t" + cat + "\t" + grp + "\t" + element + "\r");
    }
    // In the request box again (after an update): the three parts, ENTER.
    void again(const std::string& number, pc::MemoryConsole& con) {
        con.type("\t" + number.substr(0, 4) + "\t" + number.substr(4, 4) + "\t" + number.substr(8) +
                 "\r");
    }
    void request(const std::string& number) {
        request(number.substr(0, 4), number.substr(4, 4), number.substr(8), console);
    }
    // Reads the file anew at each call, so it shows what the latest run left on disk.
    std::string inven() const { return dir.read("INVEN.DAT"); }
    // The stored record of an item after the run, and the record expected from `item`.
    std::string stored(std::size_t recno) const { return slot_record(inven(), 119, recno); }

    // The bytes of INVEN.DAT before any run.
    std::string original;
};

// The line after the opening parenthesis is row 1, which puts the [N] on row 12 and the number
// fields on row 17, the rows the cell checks below use.
constexpr const char* kRequestBox = R"(







                ╔══════════════════════════════════════════════╗
                ║                                              ║
                ║    INVENTORY Update Request                  ║
                ║                                              ║
                ║    [N] (R)eturn to Menu?                     ║
                ║                                              ║
                ║               Inventory Number               ║
                ║        ┌───────┬────────┬───────────┐        ║
                ║        │ Cat   │  Grp   │  Element  │        ║
                ║        │[    ] │ [    ] │ [        ]│        ║
                ║                                              ║
                ╚══════════════════════════════════════════════╝






)";

// The widget as shown after its category was typed as three blanks and a 1: the screen repeats
// what was typed and not the stored 0001. The description field shows 15 of the 16 stored
// characters.
constexpr const char* kUpdateScreen = R"(

                        INVENTORY FILE UPDATE SCREEN

   [N] (R)eturn to Main Menu?

         Item   Number       Vendor           Item           Unit    Retail
    ┌─────┬──────┬─────────┐  Code         Description       Cost     Price
    │Cat  │ Grp  │ Element │
    │     │      │         │
    [   1] [0002] [00000003] [00004711] [BLUE WIDGET 12M] [0012.50] [0029.99]

          Stock   On     Min     Sold     Sold   Unit of        Consignment
          Limit  Hand   Limit     to      This   Measure           Item?
                                 Date     Year                    Y or N
                                                       1 = Each
         [0100] [0050] [0010]   [0042]   [0007]   [1]  2 = Pair    [N]
                                                       3 = Set









)";

// The three parts are joined with dashes. This picture belongs to a request for 1000, 0002 and
// 00000003, which is not in the key file.
constexpr const char* kNotOnFileBox = R"(





                 ╔════════════════════════════════════════════╗
                 ║                                            ║
                 ║           1000-0002-00000003               ║
                 ║                                            ║
                 ║      Requested Inventory Item Number       ║
                 ║             is not on file.                ║
                 ║                                            ║
                 ║        Check your entry and resubmit.      ║
                 ║                                            ║
                 ║                                            ║
                 ║      Press ENTER to continue.              ║
                 ║                                            ║
                 ╚════════════════════════════════════════════╝







)";

// The text names the field that was refused, here Unit Cost, and the largest amount that the
// record's five integer digits and two decimals can hold.
constexpr const char* kBadAmountBox = R"(







             ╔══════════════════════════════════════════════════╗
             ║                                                  ║
             ║ The Unit Cost field does not hold an amount.     ║
             ║                                                  ║
             ║ Type digits with at most one decimal point and   ║
             ║ two decimals, from 0 to 99999.99.                ║
             ║                                                  ║
             ║ Press ENTER to correct the entry.                ║
             ║                                                  ║
             ╚══════════════════════════════════════════════════╝
)";

TEST_F(InventoryTest, RequestBoxPicture) {
    console.type("i\r");
    run();
    EXPECT_EQ(picture(), expected(kRequestBox));
    // Column 27 of row 12 is the R of "(R)eturn", the only bright cell on that row.
    EXPECT_EQ(console.row_attrs(11), attrs({{27, 1}}));
}

TEST_F(InventoryTest, UpdateScreenShowsTheNumberAsTyped) {
    // The blanks before the 1 are typed on purpose. The item is still found as 0001, while the
    // field keeps the blanks.
    request("   1", "0002", "00000003", console);
    run();
    EXPECT_EQ(picture(), expected(kUpdateScreen));
    EXPECT_EQ(console.row_attrs(3), attrs({{9, 1}}));
    // Row 14, columns 67 and 72: the Y and the N of "Y or N" above the consignment field.
    EXPECT_EQ(console.row_attrs(13), attrs({{67, 1}, {72, 1}}));
    EXPECT_EQ(console.row_attrs(9), attrs({}));
}

// Each screen of the inventory update, cell by cell in its attribute, with the cursor where
// the key is taken: the first field of an entry, or after the box for the ENTER wait.
TEST_F(InventoryTest, ScreensInTheirAttributesWithTheCursorWhereTheKeyIsTaken) {
    // Positions count from 1. On the two entry screens the cursor is in the Return to Menu field.
    // On the two boxes it stands one cell past the lower right corner: the amount box ends in
    // column 65 of row 17, so the cursor is in column 66.
    struct Case {
        const char* name;
        std::string keys;  // from the UPDATE MENU
        std::vector<updatetest::Highlight> highlighted;
        int cursor_row;
        int cursor_col;
    } cases[] = {
        {"request box", "I\r", {{12, 27, 1}}, 12, 23},
        {"update screen",
         "I\r\t0001\t0002\t00000003\r",
         {{4, 9, 1}, {14, 67, 1}, {14, 72, 1}},
         4,
         5},
        {"not on file box", "I\r\t1000\t0002\t00000003\r", {{16, 31, 5}}, 18, 64},
        {"amount box", "I\r\t0001\t0002\t00000003\r" + tabs(6) + "123456\r", {{15, 22, 5}}, 17, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own run with its keys, so no screen is left over from the case
        // before.
        testsupport::UpdateRun<> session(c.keys);
        session.run();
        updatetest::expect_attributes_and_cursor(session.console, c.highlighted, c.cursor_row,
                                                 c.cursor_col);
    }
}

TEST_F(InventoryTest, ChangedFieldsAreRewrittenAndEveryOtherByteStays) {
    request("0001000200000003");
    // Vendor code 4712 (and four blanks: right-aligned), on hand 5, sold this year 8, unit 3.
    console.type(tabs(4) + "4712" + tabs(5) + "5" + tabs(3) + "8\t3\r");
    run();
    Item want = widget();
    // Only four digits are typed, and the record holds them filled up with zeros to eight.
    want.vendor = "00004712";
    want.on_hand = "0005";
    want.reorder = "1";  // 0005 is not above the minimum 0010
    want.sold_this_year = "0008";
    want.unit = "3";
    std::string file = original;
    // Record 2 begins at offset 121 and is 119 bytes long. Replacing just that part of the
    // original makes the comparison cover every other byte of the file.
    file.replace(121, 119, inventory_record(want));
    EXPECT_EQ(inven(), file);
    EXPECT_EQ(picture(), expected(kRequestBox));  // empty number fields, N
}

TEST_F(InventoryTest, ReorderFlagIsRecomputedOnEveryRewrite) {
    // The flag becomes 1 when on hand is not above the minimum, so equal values count: 5 and 5
    // give 1, 6 and 5 give 0. An empty text leaves the stored value in force, so a minimum of 50
    // alone is compared with the stored 0050 and gives 1.
    struct Case {
        std::string on_hand, min_limit;  // typed ("" for none)
        char flag;
    } cases[] = {
        {"5", "5", '1'}, {"6", "5", '0'},   {"0", "0", '1'}, {"", "", '0'},  // stored 0050 > 0010
        {"", "50", '1'}, {"9999", "", '0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on_hand + " / " + c.min_limit);
        Item stale = widget();
        // The stored flag is set to the opposite of the expected one, so a rewrite that merely
        // carried it over would fail.
        stale.reorder = c.flag == '1' ? "0" : "1";  // the stored flag is wrong
        // The file is written again for each case because the run before it has changed record 2.
        dir.write("INVEN.DAT", testsupport::relative_file(
                                   119, {inventory_record(piano()), inventory_record(stale),
                                         inventory_record(socks())}));
        testsupport::UpdateRun<> session;
        request("0001", "0002", "00000003", session.console);
        session.console.type(tabs(9) + c.on_hand + "\t" + c.min_limit + "\r");
        session.run();
        // The flag is at offset 36 of the record, just before the seven digits of the unit cost.
        EXPECT_EQ(stored(2)[36], c.flag);
    }
}

TEST_F(InventoryTest, UnitCostTyped12Point5) {
    request("0001000100000001");
    console.type(tabs(6) + "12.5\r");
    // The rewrite leads back to the request box. Asking for the same item again shows the amount
    // as read from the file and not as it was typed.
    again("0001000100000001", console);
    run();
    // Offset 37 holds the cost as seven digits without a point, the last two being decimals: 12.5
    // becomes 0001250.
    EXPECT_EQ(stored(3).substr(37, 7), "0001250");
    EXPECT_EQ(cells_at(10, 60, 7), "0012.50");
}

TEST_F(InventoryTest, AmountsTooLargeForTheScreen) {
    request("0002000000000000");
    run();
    EXPECT_EQ(cells_at(10, 60, 7), "****.**");
    EXPECT_EQ(cells_at(10, 70, 7), "****.**");

    // ENTER keeps both stored values; a typed value of five integer digits is stored.
    testsupport::UpdateRun<> session;
    request("0002", "0000", "00000000", session.console);
    // The fields still hold asterisks when ENTER is pressed. They must not be read as a typed
    // amount, so the stored values stay.
    session.console.type("\r");
    again("0002000000000000", session.console);
    // Only the retail price, field 7, is typed over. 12345.6 fills the seven cells of the field
    // and is stored as 1234560, while the masked cost beside it keeps 1234567.
    session.console.type(tabs(7) + "12345.6\r");
    session.run();
    EXPECT_EQ(stored(1).substr(37, 7), "1234567");
    EXPECT_EQ(stored(1).substr(44, 7), "1234560");
}

TEST_F(InventoryTest, AmountTheRecordCannotHoldIsRefusedWithAMessage) {
    request("0001000200000003");
    // Six digits fit the seven-cell field but not the five integer digits of the record, so the
    // check has to come from the amount and not from the field's width.
    console.type(tabs(6) + "123456\r");
    run();
    EXPECT_EQ(picture(), expected(kBadAmountBox));
    EXPECT_EQ(console.row_attrs(14), attrs({{22, 5}}));
    EXPECT_EQ(inven(), original);

    // ENTER: the update screen again with everything as typed; a valid amount then goes in.
    testsupport::UpdateRun<> session;
    request("0001", "0002", "00000003", session.console);
    // GREEN goes into the description and 1.2.3 into the cost, and three Tabs later 7 goes into on
    // hand. The first ENTER is refused with the box and the second one closes it.
    session.console.type(tabs(5) + "GREEN\t1.2.3\t\t\t7\r\r");
    session.run();
    EXPECT_EQ(session.cells_at(10, 42, 15), "GREEN          ");
    EXPECT_EQ(session.cells_at(10, 60, 7), "1.2.3  ");
    EXPECT_EQ(inven(), original);

    testsupport::UpdateRun<> session2;
    request("0001", "0002", "00000003", session2.console);
    // After the box the cursor is in the R field again, so six Tabs lead to the cost. GREEN and
    // the 7 are not typed a second time and still reach the record.
    session2.console.type(tabs(5) + "GREEN\t1.2.3\t\t\t7\r\r" + tabs(6) + "3.25\r");
    session2.run();
    Item want = widget();
    want.description = "GREEN          M";  // the 16th character is carried through
    want.cost = "0000325";
    want.on_hand = "0007";
    // On hand 0007 is not above the minimum 0010, so the flag changes along with the typed fields.
    want.reorder = "1";
    EXPECT_EQ(stored(2), inventory_record(want));
}

TEST_F(InventoryTest, ConsignmentAndUnitOfMeasure) {
    // An empty typed text leaves the field as the screen shows it. `shown` is the consignment
    // before any typing; the last two characters are what the record holds after ENTER.
    struct Case {
        std::string number;
        std::string consignment_typed, unit_typed;
        char shown, consignment, unit;
        std::size_t recno;
    } cases[] = {
        {"0001000100000001", "", "", 'N', 'N', '2', 3},    // blank shows and stores N
        {"0002000000000000", "", "", 'N', 'N', '1', 1},    // "0" too
        {"0001000200000003", "y", "7", 'N', 'y', '7', 2},  // stored as typed, not checked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // The second run of each case rewrites a record, so the next case starts from the original
        // file again.
        dir.write("INVEN.DAT", original);
        // This run stops at the update screen without an ENTER, so it only shows the field and
        // writes nothing.
        testsupport::UpdateRun<> session;
        request(c.number.substr(0, 4), c.number.substr(4, 4), c.number.substr(8), session.console);
        session.run();
        EXPECT_EQ(session.cells_at(16, 69, 1)[0], c.shown);

        testsupport::UpdateRun<> session2;
        request(c.number.substr(0, 4), c.number.substr(4, 4), c.number.substr(8), session2.console);
        session2.console.type(tabs(13) + c.unit_typed + "\t" + c.consignment_typed + "\r");
        session2.run();
        // Offset 77 is the consignment and offset 75 the unit of measure. An untouched blank or 0
        // comes back as N, because the field already showed N when the screen was submitted.
        EXPECT_EQ(stored(c.recno)[77], c.consignment);
        EXPECT_EQ(stored(c.recno)[75], c.unit);
    }
}

TEST_F(InventoryTest, ItemNumberChangedOnTheUpdateScreenDoesNotMoveTheRecord) {
    const std::string keys = dir.read("INVKEY.DAT");
    request("0001000200000003");
    // All three number fields are overtyped and submitted. The data file stays the same to the
    // byte, so the typed number neither reaches the record nor selects another one.
    console.type("\t9999\t9999\t99999999\r");
    run();
    EXPECT_EQ(inven(), original);
    // The key file must keep its entry too, or the item could no longer be found under its number.
    EXPECT_EQ(dir.read("INVKEY.DAT"), keys);
    EXPECT_EQ(picture(), expected(kRequestBox));
}

TEST_F(InventoryTest, NotOnFileShowsTheNumberWithZerosAndDashes) {
    request("1000", "0002", "00000003", console);
    run();
    EXPECT_EQ(picture(), expected(kNotOnFileBox));
    EXPECT_EQ(console.row_attrs(15), attrs({{31, 5}}));

    // ENTER: the request box keeps what was typed, the short numbers right-aligned.
    testsupport::UpdateRun<> session;
    // The two short parts are typed without zeros. After the box is closed they stand
    // right-aligned with blanks, and the zeros appear only in the box's message.
    request("1000", "2", "3", session.console);
    session.console.type("\r");
    session.run();
    EXPECT_EQ(session.cells_at(17, 17, 48), "║        │[1000] │ [   2] │ [       3]│        ║");
    EXPECT_EQ(inven(), original);
}

TEST_F(InventoryTest, InvalidCharacterAndReturn) {
    console.type("I\rx\r");
    run();
    EXPECT_NE(row(10).find("Invalid character in the Return to Menu field."), std::string::npos);

    // R on the update screen: no rewrite, the UPDATE MENU; I again shows N.
    testsupport::UpdateRun<> session;
    request("0001", "0002", "00000003", session.console);
    session.console.type("r" + tabs(9) + "1\rI\r");
    session.run();
    EXPECT_EQ(session.cells_at(12, 17, 8), "║    [N]");
    EXPECT_EQ(inven(), original);
}

TEST_F(InventoryTest, FatalReadErrorForAKeyPointingAtNoRecord) {
    // The key file has the item, so the lookup succeeds, but it points to record 9 in a file that
    // holds only one. The read then fails with status 23.
    inventory_files({inventory_record(widget())}, {key_entry("0001000200000003", "000009")},
                    "000001", "000002");
    request("0001000200000003");
    EXPECT_EQ(run(), 0);
    // Nine blanks put the text in column 10, and its 38 characters and 33 more blanks fill the row
    // to 80.
    EXPECT_EQ(row(2), "         READ ERROR ON INVEN-FILE - STATUS = 23" + std::string(33, ' '));
    EXPECT_EQ(row(4), std::string(80, ' '));
}

TEST(AmountTest, ShownAndTyped) {
    // Stored amounts are seven digits with two decimals implied. 0999999 is the largest that fits
    // the four integer digits of the screen, and one hundredth more gives the mask.
    struct Shown {
        const char* stored;
        const char* shown;
    } shown[] = {{"0001250", "0012.50"},
                 {"0000000", "0000.00"},
                 {"0999999", "9999.99"},
                 {"1000000", "****.**"},
                 {"9999999", "****.**"}};
    for (const Shown& s : shown) EXPECT_EQ(stupdt::amount_shown(s.stored), s.shown) << s.stored;

    // The texts are seven characters wide like the field, blanks included. Without a point the
    // digits are whole units: 0099999 becomes 9999900. An empty field counts as zero, but a lone
    // point or plus sign is refused because it holds no digit.
    struct Typed {
        const char* text;
        const char* stored;  // nullptr: refused
    } typed[] = {
        {"12.5   ", "0001250"}, {"0012.50", "0001250"}, {"12     ", "0001200"},
        {".5     ", "0000050"}, {"+7.01  ", "0000701"}, {"       ", "0000000"},
        {"99999.9", "9999990"}, {"0099999", "9999900"}, {"5.     ", "0000500"},
        {"123456 ", nullptr},   {"1.234  ", nullptr},   {"1.2.3  ", nullptr},
        {"-5     ", nullptr},   {"1 2    ", nullptr},   {".      ", nullptr},
        {"+      ", nullptr},   {"5-     ", nullptr},
    };
    for (const Typed& t : typed) {
        const auto got = stupdt::amount_typed(t.text);
        if (t.stored) {
            // Stops the test before the empty result would be dereferenced on the next line.
            ASSERT_TRUE(got.has_value()) << t.text;
            EXPECT_EQ(*got, t.stored) << t.text;
        } else {
            EXPECT_FALSE(got.has_value()) << t.text;
        }
    }
}

}  // namespace
