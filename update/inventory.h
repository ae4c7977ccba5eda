// The inventory record update (I): its work items, kept for the whole run, and its entry point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/files/records.h"
#include "update/key_search.h"

namespace stupdt {

struct Program;

struct InventoryWork {
    // The R field of the request box and of the update screen.
    char INV_RETURN_FLAG = 'N';
    // The three parts of the item number as typed in the request box.
    std::string INV_REQ_CAT = std::string(files::INV_CAT.width, ' ');
    std::string INV_REQ_GRP = std::string(files::INV_GRP.width, ' ');
    std::string INV_REQ_ELEMENT = std::string(files::INV_ELEMENT.width, ' ');
    // The item number searched for: category, group and element read as 16 digits.
    std::string INV_SEARCH_KEY = std::string(files::IKEY_ITEM_NUMBER.width, '0');
    // Working bounds of the search in INVKEY.DAT.
    SearchBounds IKEY;
    // The key entry read last with success; it survives from one search to the next.
    files::InventoryKeyRecord current_key;
    char SEARCH_FOUND = 'N';
    // Record number in INVEN.DAT of the item found.
    std::uint32_t INV_RECNO = 0;
    // The item record as read last with success; the rewrite writes it back whole.
    files::InventoryRecord record;
};

// Runs the inventory record update (I) on its work record; returns to the UPDATE MENU.
void inventory_update(Program& program, InventoryWork& work);

// The seven stored digits of an amount with two implied decimals in the screen's form of
// four digits, ".", two digits (0001250 shows as "0012.50"). A value of 10000.00 or more does
// not fit the four integer positions and shows as "****.**".
std::string amount_shown(std::string_view stored);
// The seven stored digits of an amount typed into an edited field: an optional "+", digits
// and at most one decimal point with at most two decimals, blanks around it, 99999.99 at
// most; an empty field is 0. Nothing for any other text.
std::optional<std::string> amount_typed(std::string_view text);

}  // namespace stupdt
