// Finding a vendor or an item by name (find_by_name.h): the search through the key file, the
// rows of the pick list read from the files as they are shown, the no-match message.
#include "update/find_by_name.h"

#include <array>

#include "update/files/digits.h"
#include "update/inventory.h"
#include "update/key_entry.h"
#include "update/name_search.h"
#include "update/pick_list.h"
#include "update/program.h"

namespace stupdt {

namespace {

// What differs between the vendor and the item lists.
struct Kind {
    MasterFile master;
    files::RecordFile Program::*key_file;
    files::RecordFile Program::*file;
    const files::Field* text_field;
    std::string_view plural;  // "Vendors"
    std::string_view holds;   // "name"
    std::string_view heads;   // the column heads
    std::string_view none;    // "No vendor's name holds"
    // The row of a match from its key (code) and its master record.
    std::string (*row)(std::string_view code, std::string_view record);
};

// A field of a record's bytes.
std::string_view field_of(std::string_view record, const files::Field& field) {
    return record.substr(field.offset, field.width);
}

// A text followed by two blanks.
std::string column(std::string_view text) {
    return std::string(text) + "  ";
}

// "00004711  NORTHWIND TRADERS     SPRINGFIELD      IL"
std::string vendor_row(std::string_view code, std::string_view record) {
    return column(code) + column(field_of(record, files::VEND_NAME)) +
           column(field_of(record, files::VEND_CITY)) +
           std::string(field_of(record, files::VEND_STATE));
}

// "0001-0002-00000030  HEX BOLT 10MM     0012  0001.25"
std::string item_row(std::string_view code, std::string_view record) {
    const std::string number = std::string(code.substr(0, 4)) + "-" +
                               std::string(code.substr(4, 4)) + "-" +
                               std::string(code.substr(8, 8));
    return column(number) + column(field_of(record, files::INV_DESCRIPTION)) +
           column(field_of(record, files::INV_ON_HAND)) +
           amount_shown(field_of(record, files::INV_RETAIL_PRICE));
}

constexpr Kind kVendors{MasterFile::Vendor,
                        &Program::VENKEY_FILE,
                        &Program::VENDOR_FILE,
                        &files::VEND_NAME,
                        "Vendors",
                        "name",
                        "Code      Name                  City             St",
                        "No vendor's name holds",
                        vendor_row};
constexpr Kind kItems{MasterFile::Inventory,
                      &Program::INVKEY_FILE,
                      &Program::INVEN_FILE,
                      &files::INV_DESCRIPTION,
                      "Items",
                      "description",
                      "Item number         Description       OnHd  Price",
                      "No item's description holds",
                      item_row};

// The key entry and the master record of key record `number`, read with success; false
// (nothing to show) when either read does not give a record.
bool read_match(Program& p, const Kind& kind, std::uint32_t number, std::string& key,
                std::string& record) {
    files::RecordFile& key_file = p.*kind.key_file;
    files::RecordFile& file = p.*kind.file;
    std::string slot(key_file.record_length() + 2, ' ');
    ssize_t got = key_file.read_slots(number, 1, slot);
    if (got < 0 || !files::slot_read_status(slot, static_cast<std::size_t>(got)).ok()) {
        return false;
    }
    const std::size_t width = key_file.record_length() - files::kRecordNumberWidth;
    key = slot.substr(0, width);
    std::uint32_t recno = 0;
    if (!files::parse_recno(std::string_view(slot).substr(width, files::kRecordNumberWidth),
                            recno)) {
        return false;
    }
    record.assign(file.record_length() + 2, ' ');
    got = file.read_slots(recno, 1, record);
    if (got < 0 || !files::slot_read_status(record, static_cast<std::size_t>(got)).ok()) {
        return false;
    }
    record.resize(file.record_length());
    return true;
}

// The message when nothing matches; waits for ENTER.
void show_no_match(Program& p, const Kind& kind, std::string_view text) {
    show_notice(p, "NOTHING FOUND", std::string(kind.none) + " \"" + std::string(text) + "\".",
                "Type another part of it, or the number;", "F1 shows the help of each screen.");
}

// The search, the list and the key picked.
std::optional<std::string> pick(Program& p, const Kind& kind, std::string_view text,
                                std::string_view key_pattern) {
    if (report_unopened(p, kind.master)) return std::nullopt;
    const NameMatches matches =
        find_by_text(name_query(p, kind.master, *kind.text_field, text, key_pattern));
    if (matches.empty()) {
        show_no_match(p, kind, text);
        return std::nullopt;
    }
    PickRows rows;
    rows.title = std::string(kind.plural) + " whose " + std::string(kind.holds) + " holds \"" +
                 std::string(text) + "\": " + std::to_string(matches.size());
    rows.heads = std::string(kind.heads);
    rows.count = matches.size();
    rows.row = [&](std::size_t i) {
        std::string key;
        std::string record;
        if (!read_match(p, kind, matches.key_record(i), key, record)) {
            return std::string("(this record can no longer be read)");
        }
        return kind.row(key, record);
    };
    const std::optional<std::size_t> picked = pick_from_list(p.screen, rows);
    if (!picked) return std::nullopt;
    std::string key;
    std::string record;
    if (!read_match(p, kind, matches.key_record(*picked), key, record)) return std::nullopt;
    return key;
}

// The digits of a part of an item number that narrows the list, or "?"s for any.
std::string narrowing(std::string_view part) {
    if (holds_name(part) || name_text(part).empty()) return std::string(part.size(), '?');
    return files::key_digits(aligned_key(part));
}

}  // namespace

std::optional<std::string> pick_vendor(Program& p, std::string_view text) {
    return pick(p, kVendors, text, {});
}

std::optional<std::string> pick_item(Program& p, std::string_view text, std::string_view cat,
                                     std::string_view grp) {
    const std::string pattern =
        narrowing(cat) + narrowing(grp) + std::string(files::INV_ELEMENT.width, '?');
    return pick(p, kItems, text, pattern);
}

}  // namespace stupdt
