// The inventory record update (I): the request box, the lookup through INVKEY.DAT, the
// INVENTORY FILE UPDATE SCREEN and the rewrite of the whole item record.
#include "update/inventory.h"

#include <array>

#include "update/files/digits.h"
#include "update/find_by_name.h"
#include "update/key_entry.h"
#include "update/layout_check.h"
#include "update/program.h"

namespace stupdt {
namespace {

using screen::alnum;
using screen::edited;
using screen::hi;
using screen::lit;
using screen::numeric;

// ---- The inventory request box: a double frame 48 wide on lines 8 to 19 from column 17 ----
// The Item Description field shows the first 15 characters of INV-DESCRIPTION's 16.
constexpr int kDescriptionShown = width_of(files::INV_DESCRIPTION) - 1;

// The part of an item number (INV-CAT, INV-GRP, INV-ELEMENT) in the 16 digits of a key.
std::string part_of(std::string_view item_number, const files::Field& part) {
    return std::string(item_number.substr(part.offset, part.width));
}

enum RequestField { kReqReturn, kReqCat, kReqGrp, kReqElement, kRequestFields };

constexpr screen::Item kRequestBox[] = {
    screen::frame(8, 17, 19, 64),
    lit(10, 22, "INVENTORY Update Request"),
    lit(12, 22, "["),
    alnum(12, 23, 1, kReqReturn),
    lit(12, 24, "] ("),
    hi(12, 27, "R"),
    lit(12, 28, ")eturn to Menu?"),
    lit(14, 33, "Inventory Number"),
    lit(15, 26, "┌───────┬────────┬───────────┐"),
    lit(16, 26, "│ Cat   │  Grp   │  Element  │"),
    lit(17, 26, "│["),
    alnum(17, 28, width_of(files::INV_CAT), kReqCat),
    lit(17, 32, "] │ ["),
    alnum(17, 37, width_of(files::INV_GRP), kReqGrp),
    lit(17, 41, "] │ ["),
    alnum(17, 46, width_of(files::INV_ELEMENT), kReqElement),
    lit(17, 54, "]│"),
    screen::help("INVENTORY UPDATE REQUEST\n"
                 "R in the first field and ENTER: back to the UPDATE MENU.\n"
                 "N and ENTER looks the item number up and shows the item.\n"
                 "Each part may be typed without its leading zeros:\n"
                 "1, 2 and 3 are item 0001-0002-00000003.\n"
                 "To find an item by its description, type a part of it in\n"
                 "the Element field and press ENTER: a list of the items\n"
                 "whose description holds it opens; digits in Cat and Grp\n"
                 "keep the list to that category and group.\n"),
};
static_assert(rows_fill(kRequestBox, 8, 19, 17, 64));

// ---- The INVENTORY FILE UPDATE SCREEN: lines 1 to 24, every line written in full ----
enum UpdateField {
    kUpdReturn,
    kUpdCat,
    kUpdGrp,
    kUpdElement,
    kUpdVendor,
    kUpdDescription,
    kUpdCost,
    kUpdPrice,
    kUpdStockLimit,
    kUpdOnHand,
    kUpdMinLimit,
    kUpdSoldToDate,
    kUpdSoldThisYear,
    kUpdUnitMeasure,
    kUpdConsignment,
    kUpdateFields
};

constexpr screen::Item kUpdateScreen[] = {
    lit(1, 1, kBlankLine),
    lit(2, 1, "                        INVENTORY FILE UPDATE SCREEN                            "),
    lit(3, 1, kBlankLine),
    lit(4, 1, "   ["),
    alnum(4, 5, 1, kUpdReturn),
    lit(4, 6, "] ("),
    hi(4, 9, "R"),
    lit(4, 10, ")eturn to Main Menu?                                                   "),
    lit(5, 1, kBlankLine),
    lit(6, 1, "         Item   Number       Vendor           Item           Unit    Retail     "),
    lit(7, 1, "    ┌─────┬──────┬─────────┐  Code         Description       Cost     Price     "),
    lit(8, 1, "    │Cat  │ Grp  │ Element │                                                    "),
    lit(9, 1, "    │     │      │         │                                                    "),
    lit(10, 1, "    ["),
    alnum(10, 6, width_of(files::INV_CAT), kUpdCat),
    lit(10, 10, "] ["),
    alnum(10, 13, width_of(files::INV_GRP), kUpdGrp),
    lit(10, 17, "] ["),
    alnum(10, 20, width_of(files::INV_ELEMENT), kUpdElement),
    lit(10, 28, "] ["),
    alnum(10, 31, width_of(files::INV_VENDOR_CODE), kUpdVendor),
    lit(10, 39, "] ["),
    alnum(10, 42, kDescriptionShown, kUpdDescription),
    lit(10, 57, "] ["),
    edited(10, 60, 7, kUpdCost),
    lit(10, 67, "] ["),
    edited(10, 70, 7, kUpdPrice),
    lit(10, 77, "]   "),
    lit(11, 1, kBlankLine),
    lit(12, 1, "          Stock   On     Min     Sold     Sold   Unit of        Consignment     "),
    lit(13, 1, "          Limit  Hand   Limit     to      This   Measure           Item?        "),
    lit(14, 1, "                                 Date     Year                    "),
    hi(14, 67, "Y"),
    lit(14, 68, " or "),
    hi(14, 72, "N"),
    lit(14, 73, "        "),
    lit(15, 1, "                                                       1 = Each                 "),
    lit(16, 1, "         ["),
    numeric(16, 11, 4, kUpdStockLimit),
    lit(16, 15, "] ["),
    numeric(16, 18, 4, kUpdOnHand),
    lit(16, 22, "] ["),
    numeric(16, 25, 4, kUpdMinLimit),
    lit(16, 29, "]   ["),
    numeric(16, 34, 4, kUpdSoldToDate),
    lit(16, 38, "]   ["),
    numeric(16, 43, 4, kUpdSoldThisYear),
    lit(16, 47, "]   ["),
    numeric(16, 52, 1, kUpdUnitMeasure),
    lit(16, 53, "]  2 = Pair    ["),
    alnum(16, 69, 1, kUpdConsignment),
    lit(16, 70, "]          "),
    lit(17, 1, "                                                       3 = Set                  "),
    lit(18, 1, kBlankLine),
    lit(19, 1, kBlankLine),
    lit(20, 1, kBlankLine),
    lit(21, 1, kBlankLine),
    lit(22, 1, kBlankLine),
    lit(23, 1, kBlankLine),
    lit(24, 1, kBlankLine),
    screen::help("INVENTORY FILE UPDATE SCREEN\n"
                 "ENTER writes the whole item with what the fields hold.\n"
                 "R in the first field and ENTER: back to the UPDATE MENU\n"
                 "without writing. Cat, Grp and Element are not changed here.\n"
                 "Vendor Code: the number (1040 is vendor 00001040), or a\n"
                 "part of the vendor's name and ENTER: pick the vendor from\n"
                 "a list, and the screen comes back with its code.\n"
                 "Unit Cost and Retail Price: an amount such as 12.50.\n"),
};
static_assert(rows_fill(kUpdateScreen, 1, 24, 1, 80));

// ---- The item not on file box: a double frame 46 wide on lines 6 to 18 from column 18 ----
enum MissingField { kMissCat, kMissGrp, kMissElement, kMissingFields };

constexpr screen::Item kNotOnFileBox[] = {
    screen::frame(6, 18, 18, 63),
    alnum(8, 30, width_of(files::INV_CAT), kMissCat),
    lit(8, 34, "-"),
    alnum(8, 35, width_of(files::INV_GRP), kMissGrp),
    lit(8, 39, "-"),
    alnum(8, 40, width_of(files::INV_ELEMENT), kMissElement),
    lit(10, 25, "Requested Inventory Item Number"),
    lit(11, 32, "is not on file."),
    lit(13, 27, "Check your entry and resubmit."),
    lit(16, 25, "Press "),
    hi(16, 31, "ENTER"),
    lit(16, 36, " to continue."),
    lit(18, 64, ""),  // the ENTER wait takes its key after the bottom-right corner
};
static_assert(rows_fill(kNotOnFileBox, 6, 18, 18, 63));

// ---- An amount typed that the record cannot hold: a message box on lines 8 to 17 ----
constexpr screen::Item kBadAmountBox[] = {
    kMessageBoxFrame,
    alnum(10, kMessageBoxTextCol, kMessageBoxTextWidth, 0),
    lit(12, 16, "Type digits with at most one decimal point and"),
    lit(13, 16, "two decimals, from 0 to 99999.99."),
    lit(15, 16, "Press "),
    hi(15, 22, "ENTER"),
    lit(15, 27, " to correct the entry."),
    lit(17, 66, ""),  // the ENTER wait takes its key after the bottom-right corner
};
static_assert(rows_fill(kBadAmountBox, 8, 17, 14, 65));

// The item not on file box with the three parts of the number searched for; waits for ENTER.
void show_not_on_file(Program& program, const InventoryWork& work) {
    const std::string& key = work.INV_SEARCH_KEY;
    std::array<screen::Value, kMissingFields> parts;
    parts[kMissCat].text = part_of(key, files::INV_CAT);
    parts[kMissGrp].text = part_of(key, files::INV_GRP);
    parts[kMissElement].text = part_of(key, files::INV_ELEMENT);
    program.screen.display(kNotOnFileBox, parts);
    program.screen.enter_wait();
}

// The message for an amount field whose typed text the record cannot hold; waits for ENTER.
void show_bad_amount(Program& program, std::string_view field_name) {
    std::array<screen::Value, 1> text;
    text[0].text = box_line("The " + std::string(field_name) + " field does not hold an amount.");
    program.screen.display(kBadAmountBox, text);
    program.screen.enter_wait();
}

// The amount an edited field gives back: the stored digits when the user left it alone (a
// value too large for the screen survives that way), else the typed amount.
std::optional<std::string> amount_back(const screen::Value& value, std::string_view stored) {
    if (!value.typed) return std::string(stored);
    return amount_typed(value.text);
}

// Shows the item on the update screen until its amounts are valid. Returns false when the
// user leaves by R (nothing is to be rewritten); otherwise the fields are in `values` and
// `typed` tells which of them the user typed into.
bool accept_update_screen(Program& program, InventoryWork& work,
                          std::array<screen::Value, kUpdateFields>& values,
                          std::array<bool, kUpdateFields>& typed) {
    int start = -1;  // the field the entry starts in: the first, or back to the vendor code
    for (;;) {
        program.screen.show(kUpdateScreen, values, start);
        start = -1;
        for (std::size_t i = 0; i < values.size(); ++i) typed[i] = typed[i] || values[i].typed;
        work.INV_RETURN_FLAG = screen::flag_of(values[kUpdReturn]);
        if (is_return(work.INV_RETURN_FLAG)) {
            work.INV_RETURN_FLAG = 'N';
            return false;
        }
        screen::Value& vendor = values[kUpdVendor];
        vendor.text = key_field(vendor.text, typed[kUpdVendor]);
        if (typed[kUpdVendor] && holds_name(vendor.text)) {
            // The vendor picked goes into the field; nothing is written until the next ENTER.
            if (const std::optional<std::string> code =
                    pick_vendor(program, name_text(vendor.text))) {
                vendor.text = *code;
            }
            start = kUpdVendor;
        } else if (typed[kUpdCost] && !amount_typed(values[kUpdCost].text)) {
            show_bad_amount(program, "Unit Cost");
        } else if (typed[kUpdPrice] && !amount_typed(values[kUpdPrice].text)) {
            show_bad_amount(program, "Retail Price");
        } else {
            return true;
        }
        // The screen comes back with everything as the user left it, to correct the amount.
        for (std::size_t i = 0; i < values.size(); ++i) values[i].typed = typed[i];
    }
}

// Shows the item read (`as_read`) on the update screen and rewrites it whole with the reorder
// flag recomputed. Returns false when the user leaves by R on the update screen, and when
// another program replaced the inventory files meanwhile (back to the UPDATE MENU).
bool show_and_rewrite(Program& program, InventoryWork& work,
                      const files::InventoryRecord& as_read) {
    files::InventoryRecord& rec = work.record;

    std::array<screen::Value, kUpdateFields> values;
    values[kUpdReturn].text = std::string(1, work.INV_RETURN_FLAG);
    values[kUpdCat].text = work.INV_REQ_CAT;
    values[kUpdGrp].text = work.INV_REQ_GRP;
    values[kUpdElement].text = work.INV_REQ_ELEMENT;
    values[kUpdVendor].text = rec[files::INV_VENDOR_CODE];
    values[kUpdDescription].text = rec[files::INV_DESCRIPTION].substr(0, kDescriptionShown);
    values[kUpdCost].text = amount_shown(rec[files::INV_UNIT_COST]);
    values[kUpdPrice].text = amount_shown(rec[files::INV_RETAIL_PRICE]);
    values[kUpdStockLimit].text = rec[files::INV_STOCK_LIMIT];
    values[kUpdOnHand].text = rec[files::INV_ON_HAND];
    values[kUpdMinLimit].text = rec[files::INV_MIN_LIMIT];
    values[kUpdSoldToDate].text = rec[files::INV_SOLD_TO_DATE];
    values[kUpdSoldThisYear].text = rec[files::INV_SOLD_THIS_YEAR];
    values[kUpdUnitMeasure].text = rec[files::INV_UNIT_MEASURE];
    const char consignment = rec[files::INV_CONSIGNMENT][0];
    values[kUpdConsignment].text =
        std::string(1, consignment == ' ' || consignment == '0' ? 'N' : consignment);

    std::array<bool, kUpdateFields> typed{};
    if (!accept_update_screen(program, work, values, typed)) return false;

    // The item number, INV-RESERVED-1 and INV-RESERVED-2 keep what was read; what was typed
    // into the Cat, Grp and Element fields is not used.
    rec.set(files::INV_VENDOR_CODE, files::key_digits(values[kUpdVendor].text));
    rec.set(files::INV_STOCK_LIMIT, values[kUpdStockLimit].text);
    rec.set(files::INV_ON_HAND, values[kUpdOnHand].text);
    rec.set(files::INV_MIN_LIMIT, values[kUpdMinLimit].text);
    rec.set(files::INV_SOLD_TO_DATE, values[kUpdSoldToDate].text);
    rec.set(files::INV_SOLD_THIS_YEAR, values[kUpdSoldThisYear].text);
    rec.set(files::INV_UNIT_MEASURE, values[kUpdUnitMeasure].text);
    values[kUpdCost].typed = typed[kUpdCost];
    values[kUpdPrice].typed = typed[kUpdPrice];
    rec.set(files::INV_UNIT_COST, *amount_back(values[kUpdCost], rec[files::INV_UNIT_COST]));
    rec.set(files::INV_RETAIL_PRICE, *amount_back(values[kUpdPrice], rec[files::INV_RETAIL_PRICE]));
    // The field holds the first 15 characters; the 16th is carried through.
    std::string description = values[kUpdDescription].text;
    description.resize(kDescriptionShown, ' ');
    description += rec[files::INV_DESCRIPTION][kDescriptionShown];
    rec.set(files::INV_DESCRIPTION, description);
    rec.set(files::INV_CONSIGNMENT, values[kUpdConsignment].text);
    rec.bytes[files::INV_REORDER_FLAG.offset] = files::reorder_flag(rec.data());

    const Rewrite rewrite =
        rewrite_master(program, MasterFile::Inventory, work.INV_RECNO, as_read.data(), rec.data());

    // A change that was not written leaves the number typed, to look the item up again.
    if (rewrite == Rewrite::Done) {
        work.INV_REQ_CAT = std::string(files::INV_CAT.width, ' ');
        work.INV_REQ_GRP = std::string(files::INV_GRP.width, ' ');
        work.INV_REQ_ELEMENT = std::string(files::INV_ELEMENT.width, ' ');
    }
    work.INV_RETURN_FLAG = 'N';
    return rewrite != Rewrite::FilesReplaced;
}

// Looks the requested item up in INVKEY.DAT and, when found, reads, shows and rewrites it.
// Returns false when the user leaves for the UPDATE MENU from the update screen.
bool look_up_and_update(Program& program, InventoryWork& work) {
    work.INV_SEARCH_KEY = files::key_digits(work.INV_REQ_CAT) +
                          files::key_digits(work.INV_REQ_GRP) +
                          files::key_digits(work.INV_REQ_ELEMENT);
    files::InventoryRecord read;
    const Lookup lookup =
        look_up_master(program, MasterFile::Inventory, work.INV_SEARCH_KEY, work.current_key.data(),
                       work.IKEY, work.SEARCH_FOUND, work.INV_RECNO, read.data());
    if (lookup == Lookup::NotFound) show_not_on_file(program, work);
    if (lookup != Lookup::Read) return true;
    work.record = read;
    return show_and_rewrite(program, work, read);
}

// A request field's text at exactly its width, aligned when typed into (key_field).
std::string request_part(const screen::Value& value, const files::Field& part) {
    std::string text = value.text;
    text.resize(part.width, ' ');
    return key_field(text, value.typed);
}

// A description in the Element field: the pick list, and the item number picked in the three
// fields. False when nothing was picked (the fields keep what was typed).
bool pick_by_description(Program& program, InventoryWork& work) {
    const std::optional<std::string> number =
        pick_item(program, name_text(work.INV_REQ_ELEMENT), work.INV_REQ_CAT, work.INV_REQ_GRP);
    if (!number) return false;
    work.INV_REQ_CAT = part_of(*number, files::INV_CAT);
    work.INV_REQ_GRP = part_of(*number, files::INV_GRP);
    work.INV_REQ_ELEMENT = part_of(*number, files::INV_ELEMENT);
    return true;
}

}  // namespace

// Four digits, ".", two decimals; "****.**" for what does not fit.
std::string amount_shown(std::string_view stored) {
    if (stored.size() != 7) return "****.**";
    if (files::all_digits(stored) && stored[0] != '0') return "****.**";
    std::string shown(stored.substr(1, 4));
    shown += '.';
    shown += stored.substr(5, 2);
    return shown;
}

// The seven digits of a typed amount, or nothing for a text that is not one.
std::optional<std::string> amount_typed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string(7, '0');
    const std::size_t last = text.find_last_not_of(' ');
    std::string_view amount = text.substr(first, last - first + 1);
    if (amount.front() == '+') amount.remove_prefix(1);
    const std::size_t point = amount.find('.');
    std::string_view whole = amount.substr(0, point);
    std::string_view decimals =
        point == std::string_view::npos ? std::string_view{} : amount.substr(point + 1);
    if (whole.empty() && decimals.empty()) return std::nullopt;
    if (!files::all_digits(whole) || !files::all_digits(decimals) || decimals.size() > 2) {
        return std::nullopt;
    }
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    if (whole.size() > 5) return std::nullopt;
    std::string digits(5 - whole.size(), '0');
    digits += whole;
    digits += decimals;
    digits.resize(7, '0');
    return digits;
}

// Request, lookup (after the pick list for a description), update and rewrite, until R in
// the request box's return field.
void inventory_update(Program& program, InventoryWork& work) {
    int start = -1;  // the field the entry starts in: the first, or back to the description
    for (;;) {
        std::array<screen::Value, kRequestFields> values;
        values[kReqReturn].text = std::string(1, work.INV_RETURN_FLAG);
        values[kReqCat].text = work.INV_REQ_CAT;
        values[kReqGrp].text = work.INV_REQ_GRP;
        values[kReqElement].text = work.INV_REQ_ELEMENT;
        program.screen.show(kRequestBox, values, start);
        start = -1;
        work.INV_RETURN_FLAG = screen::flag_of(values[kReqReturn]);
        work.INV_REQ_CAT = request_part(values[kReqCat], files::INV_CAT);
        work.INV_REQ_GRP = request_part(values[kReqGrp], files::INV_GRP);
        work.INV_REQ_ELEMENT = request_part(values[kReqElement], files::INV_ELEMENT);

        const RequestChoice choice = request_choice(program, work.INV_RETURN_FLAG);
        if (choice == RequestChoice::Return) return;
        if (choice != RequestChoice::LookUp) continue;
        if (holds_name(work.INV_REQ_ELEMENT) && !pick_by_description(program, work)) {
            start = kReqElement;
            continue;
        }
        if (!look_up_and_update(program, work)) return;
    }
}

}  // namespace stupdt
