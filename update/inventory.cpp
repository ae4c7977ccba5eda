// The inventory record update (I): the request box, the lookup through INVKEY.DAT, the
// INVENTORY FILE UPDATE SCREEN and the rewrite of the whole item record.
#include "update/inventory.h"

#include <array>

#include "update/files/digits.h"
#include "update/layout_check.h"
#include "update/program.h"

namespace stupdt {
namespace {

using screen::alnum;
using screen::edited;
using screen::hi;
using screen::lit;
using screen::numeric;

constexpr std::size_t kItemNumberWidth = 16;

// ---- The inventory request box: a double frame 48 wide on lines 8 to 19 from column 17 ----
enum RequestField { kReqReturn, kReqCat, kReqGrp, kReqElement, kRequestFields };

constexpr std::string_view kRequestTop = "╔══════════════════════════════════════════════╗";
constexpr std::string_view kRequestBlank = "║                                              ║";
constexpr std::string_view kRequestBottom = "╚══════════════════════════════════════════════╝";

constexpr screen::Item kRequestBox[] = {
    lit(8, 17, kRequestTop),
    lit(9, 17, kRequestBlank),
    lit(10, 17, "║    INVENTORY Update Request                  ║"),
    lit(11, 17, kRequestBlank),
    lit(12, 17, "║    ["),
    alnum(12, 23, 1, kReqReturn),
    lit(12, 24, "] ("),
    hi(12, 27, "R"),
    lit(12, 28, ")eturn to Menu?                     ║"),
    lit(13, 17, kRequestBlank),
    lit(14, 17, "║               Inventory Number               ║"),
    lit(15, 17, "║        ┌───────┬────────┬───────────┐        ║"),
    lit(16, 17, "║        │ Cat   │  Grp   │  Element  │        ║"),
    lit(17, 17, "║        │["),
    alnum(17, 28, 4, kReqCat),
    lit(17, 32, "] │ ["),
    alnum(17, 37, 4, kReqGrp),
    lit(17, 41, "] │ ["),
    alnum(17, 46, 8, kReqElement),
    lit(17, 54, "]│        ║"),
    lit(18, 17, kRequestBlank),
    lit(19, 17, kRequestBottom),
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

constexpr std::string_view kBlankLine =
    "                                                                                ";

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
    alnum(10, 6, 4, kUpdCat),
    lit(10, 10, "] ["),
    alnum(10, 13, 4, kUpdGrp),
    lit(10, 17, "] ["),
    alnum(10, 20, 8, kUpdElement),
    lit(10, 28, "] ["),
    alnum(10, 31, 8, kUpdVendor),
    lit(10, 39, "] ["),
    alnum(10, 42, 15, kUpdDescription),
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
};
static_assert(rows_fill(kUpdateScreen, 1, 24, 1, 80));

// ---- The item not on file box: a double frame 46 wide on lines 6 to 18 from column 18 ----
enum MissingField { kMissCat, kMissGrp, kMissElement, kMissingFields };

constexpr std::string_view kMissingTop = "╔════════════════════════════════════════════╗";
constexpr std::string_view kMissingBlank = "║                                            ║";
constexpr std::string_view kMissingBottom = "╚════════════════════════════════════════════╝";

constexpr screen::Item kNotOnFileBox[] = {
    lit(6, 18, kMissingTop),
    lit(7, 18, kMissingBlank),
    lit(8, 18, "║           "),
    alnum(8, 30, 4, kMissCat),
    lit(8, 34, "-"),
    alnum(8, 35, 4, kMissGrp),
    lit(8, 39, "-"),
    alnum(8, 40, 8, kMissElement),
    lit(8, 48, "               ║"),
    lit(9, 18, kMissingBlank),
    lit(10, 18, "║      Requested Inventory Item Number       ║"),
    lit(11, 18, "║             is not on file.                ║"),
    lit(12, 18, kMissingBlank),
    lit(13, 18, "║        Check your entry and resubmit.      ║"),
    lit(14, 18, kMissingBlank),
    lit(15, 18, kMissingBlank),
    lit(16, 18, "║      Press "),
    hi(16, 31, "ENTER"),
    lit(16, 36, " to continue.              ║"),
    lit(17, 18, kMissingBlank),
    lit(18, 18, kMissingBottom),
};
static_assert(rows_fill(kNotOnFileBox, 6, 18, 18, 63));

// ---- An amount typed that the record cannot hold: a double frame on lines 8 to 17 ----
constexpr std::string_view kAmountTop = "╔══════════════════════════════════════════════════╗";
constexpr std::string_view kAmountBlank = "║                                                  ║";
constexpr std::string_view kAmountBottom = "╚══════════════════════════════════════════════════╝";

constexpr screen::Item kBadAmountBox[] = {
    lit(8, 14, kAmountTop),
    lit(9, 14, kAmountBlank),
    lit(10, 14, "║ "),
    alnum(10, 16, 48, 0),
    lit(10, 64, " ║"),
    lit(11, 14, kAmountBlank),
    lit(12, 14, "║ Type digits with at most one decimal point and   ║"),
    lit(13, 14, "║ two decimals, from 0 to 99999.99.                ║"),
    lit(14, 14, kAmountBlank),
    lit(15, 14, "║ Press "),
    hi(15, 22, "ENTER"),
    lit(15, 27, " to correct the entry.                ║"),
    lit(16, 14, kAmountBlank),
    lit(17, 14, kAmountBottom),
};
static_assert(rows_fill(kBadAmountBox, 8, 17, 14, 65));

// The item not on file box with the three parts of the number searched for; waits for ENTER.
void show_not_on_file(Program& program) {
    const std::string& key = program.inventory.INV_SEARCH_KEY;
    std::array<screen::Value, kMissingFields> parts;
    parts[kMissCat].text = key.substr(0, 4);
    parts[kMissGrp].text = key.substr(4, 4);
    parts[kMissElement].text = key.substr(8, 8);
    program.screen.display(kNotOnFileBox, parts);
    program.screen.enter_wait();
}

// The message for an amount field whose typed text the record cannot hold; waits for ENTER.
void show_bad_amount(Program& program, std::string_view field_name) {
    std::array<screen::Value, 1> text;
    text[0].text = "The " + std::string(field_name) + " field does not hold an amount.";
    text[0].text.resize(48, ' ');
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
bool accept_update_screen(Program& program, std::array<screen::Value, kUpdateFields>& values,
                          std::array<bool, kUpdateFields>& typed) {
    InventoryWork& work = program.inventory;
    for (;;) {
        program.screen.show(kUpdateScreen, values);
        for (std::size_t i = 0; i < values.size(); ++i) typed[i] = typed[i] || values[i].typed;
        work.INV_RETURN_FLAG = screen::flag_of(values[kUpdReturn]);
        if (work.INV_RETURN_FLAG == 'R' || work.INV_RETURN_FLAG == 'r') {
            work.INV_RETURN_FLAG = 'N';
            return false;
        }
        if (typed[kUpdCost] && !amount_typed(values[kUpdCost].text)) {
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

// Reads the item found, shows it on the update screen and rewrites it whole with the reorder
// flag recomputed. Returns false when the user leaves by R on the update screen.
bool show_and_rewrite(Program& program) {
    InventoryWork& work = program.inventory;
    files::InventoryRecord read;
    const files::FileStatus read_status = program.INVEN_FILE.read(work.INV_RECNO, read.data());
    if (read_status.first() == '2') fatal_file_error(program, FatalError::InventoryRead);
    if (read_status.first() != '0') {
        // Nothing was read: the work record still holds another item, never rewritten here.
        show_file_failure(program, "READ", files::INVEN_DAT, work.INV_RECNO, read_status);
        return true;
    }
    work.record = read;
    files::InventoryRecord& rec = work.record;

    std::array<screen::Value, kUpdateFields> values;
    values[kUpdReturn].text = std::string(1, work.INV_RETURN_FLAG);
    values[kUpdCat].text = work.INV_REQ_CAT;
    values[kUpdGrp].text = work.INV_REQ_GRP;
    values[kUpdElement].text = work.INV_REQ_ELEMENT;
    values[kUpdVendor].text = rec[files::INV_VENDOR_CODE];
    values[kUpdDescription].text = rec[files::INV_DESCRIPTION].substr(0, 15);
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
    if (!accept_update_screen(program, values, typed)) return false;

    // The item number, INV-RESERVED-1 and INV-RESERVED-2 keep what was read; what was typed
    // into the Cat, Grp and Element fields is not used.
    rec.set(files::INV_VENDOR_CODE, key_digits(values[kUpdVendor].text));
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
    description.resize(15, ' ');
    description += rec[files::INV_DESCRIPTION][15];
    rec.set(files::INV_DESCRIPTION, description);
    rec.set(files::INV_CONSIGNMENT, values[kUpdConsignment].text);
    rec.bytes[files::INV_REORDER_FLAG.offset] = files::reorder_flag(rec.data());

    const files::FileStatus rewrite_status = program.INVEN_FILE.rewrite(work.INV_RECNO, rec.data());
    if (rewrite_status.first() == '2') fatal_file_error(program, FatalError::InventoryRewrite);
    if (rewrite_status.first() != '0') {
        show_file_failure(program, "REWRITE", files::INVEN_DAT, work.INV_RECNO, rewrite_status);
    }

    work.INV_REQ_CAT = std::string(4, ' ');
    work.INV_REQ_GRP = std::string(4, ' ');
    work.INV_REQ_ELEMENT = std::string(8, ' ');
    work.INV_RETURN_FLAG = 'N';
    return true;
}

// Looks the requested item up in INVKEY.DAT and, when found, shows and rewrites it.
// Returns false when the user leaves for the UPDATE MENU from the update screen.
bool look_up_and_update(Program& program) {
    InventoryWork& work = program.inventory;
    work.INV_SEARCH_KEY = key_digits(work.INV_REQ_CAT) + key_digits(work.INV_REQ_GRP) +
                          key_digits(work.INV_REQ_ELEMENT);
    const SearchBounds startup{program.inventory_keys.low, program.inventory_keys.high};
    const SearchResult result =
        key_file_search(program.INVKEY_FILE, work.current_key.data(), kItemNumberWidth, work.IKEY,
                        startup, work.INV_SEARCH_KEY, program.screen);
    work.SEARCH_FOUND = result.found ? 'Y' : 'N';
    if (!result.found) {
        show_not_on_file(program);
        return true;
    }
    if (!parse_recno(result.recno, work.INV_RECNO)) {
        // A key entry whose record number is not six digits names no item record.
        show_file_failure(program, "READ", files::INVEN_DAT, 0, files::status::kBadRecordNumber);
        return true;
    }
    return show_and_rewrite(program);
}

// A request field's text at exactly its width.
std::string at_width(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

}  // namespace

std::string amount_shown(std::string_view stored) {
    if (stored.size() != 7) return "****.**";
    if (files::all_digits(stored) && stored[0] != '0') return "****.**";
    std::string shown(stored.substr(1, 4));
    shown += '.';
    shown += stored.substr(5, 2);
    return shown;
}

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

void inventory_update(Program& program) {
    InventoryWork& work = program.inventory;
    for (;;) {
        std::array<screen::Value, kRequestFields> values;
        values[kReqReturn].text = std::string(1, work.INV_RETURN_FLAG);
        values[kReqCat].text = work.INV_REQ_CAT;
        values[kReqGrp].text = work.INV_REQ_GRP;
        values[kReqElement].text = work.INV_REQ_ELEMENT;
        program.screen.show(kRequestBox, values);
        work.INV_RETURN_FLAG = screen::flag_of(values[kReqReturn]);
        work.INV_REQ_CAT = at_width(values[kReqCat].text, 4);
        work.INV_REQ_GRP = at_width(values[kReqGrp].text, 4);
        work.INV_REQ_ELEMENT = at_width(values[kReqElement].text, 8);

        const char flag = work.INV_RETURN_FLAG;
        if (flag == 'R' || flag == 'r') {
            work.INV_RETURN_FLAG = 'N';
            return;
        }
        if (flag == 'N' || flag == 'n') {
            if (!look_up_and_update(program)) return;
            continue;
        }
        // Any other character, a blank too: the field keeps it until the user replaces it.
        show_invalid_character_box(program);
    }
}

}  // namespace stupdt
