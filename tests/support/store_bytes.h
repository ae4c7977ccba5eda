// Store files as bytes for tests and benchmarks: relative files slot by slot (records and
// holes), line sequential lines, control records, and records of the store's layouts made field
// by field through update/files/records.h; the vendor and inventory files written into a
// folder, and files of many records written in large pieces. No test framework here: the
// benchmarks build their stores with it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "update/files/digits.h"
#include "update/files/records.h"

namespace testsupport {

// ---- Relative files ----

// A never-written slot among the records of relative_file.
inline const std::string kHole;

// A relative-file slot holding a record: its bytes, then CR LF.
inline std::string slot(std::string_view record) {
    return std::string(record) + "\r\n";
}
// An empty relative-file slot of record length `length`: NUL bytes, the marker's too.
inline std::string empty_slot(std::size_t length) {
    return std::string(length + 2, '\0');
}

// A relative file: slot n holds records[n-1]; kHole (an empty string) gives an empty slot.
// Every other record has the file's record length (a test that gets it wrong fails here).
inline std::string relative_file(std::size_t length, const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) {
        if (r.empty()) {
            out += empty_slot(length);
        } else if (r.size() != length) {
            throw std::invalid_argument("relative_file: a record of " + std::to_string(r.size()) +
                                        " bytes in a file of record length " +
                                        std::to_string(length) + ": " + r);
        } else {
            out += slot(r);
        }
    }
    return out;
}

// The record in slot n (from 1) of a relative file's bytes; "" when the file ends before it.
inline std::string slot_record(std::string_view file, std::size_t length, std::size_t n) {
    const std::size_t at = (n - 1) * (length + 2);
    return at + length <= file.size() ? std::string(file.substr(at, length)) : std::string();
}

// ---- Line sequential files and fields ----

// Line sequential records, each ended by CR LF.
inline std::string lines(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) out += r + "\r\n";
    return out;
}

// `text` cut or filled with blanks to `length` characters.
inline std::string padded(std::string_view text, std::size_t length) {
    std::string out(text.substr(0, std::min(text.size(), length)));
    out.resize(length, ' ');
    return out;
}

// `n` as `width` zero-filled digits (its low digits when it has more).
inline std::string digits(std::uint64_t n, std::size_t width) {
    std::string out(width, '0');
    files::put_digits(n, out);
    return out;
}

// ---- Records of the layouts ----

// A record's bytes as a string.
template <std::size_t L>
std::string bytes_of(const files::Record<L>& r) {
    return std::string(r.bytes.begin(), r.bytes.end());
}

// A record of layout R with the fields given (each cut or blank-filled to its width); every
// other byte is a blank.
template <typename R>
std::string record_of(
    std::initializer_list<std::pair<const files::Field*, std::string_view>> fields) {
    R r;
    for (const auto& [field, value] : fields) r.set(*field, value);
    return bytes_of(r);
}

// A vendor record of 100 characters from its fields.
inline std::string vendor_record(std::string_view code, std::string_view name,
                                 std::string_view address, std::string_view city,
                                 std::string_view state, std::string_view zip,
                                 std::string_view phone, std::string_view reserved = "RSV-01") {
    using namespace files;
    return record_of<VendorRecord>({{&VEND_CODE, code},
                                    {&VEND_NAME, name},
                                    {&VEND_ADDRESS, address},
                                    {&VEND_CITY, city},
                                    {&VEND_STATE, state},
                                    {&VEND_ZIP, zip},
                                    {&VEND_PHONE, phone},
                                    {&VEND_RESERVED, reserved}});
}

// The fields of an inventory record; those a test does not set have typical values.
struct Item {
    std::string number = "0001000200000003";  // category, group, element
    std::string vendor = "00004711";
    std::string stock_limit = "0100";
    std::string on_hand = "0050";
    std::string min_limit = "0010";
    std::string reorder = "0";
    std::string cost = "0001250";
    std::string price = "0002999";
    std::string description = "BLUE WIDGET 12MM";
    std::string sold_to_date = "0042";
    std::string sold_this_year = "0007";
    std::string unit = "1";
    std::string reserved_1 = "X";
    std::string consignment = "N";
    std::string reserved_2 = "carried through: 41 characters of filler!";
};

// The 119-character inventory record of an item.
inline std::string inventory_record(const Item& item) {
    using namespace files;
    const std::string_view number = item.number;
    return record_of<InventoryRecord>({{&INV_CAT, number.substr(0, 4)},
                                       {&INV_GRP, number.substr(4, 4)},
                                       {&INV_ELEMENT, number.substr(8, 8)},
                                       {&INV_VENDOR_CODE, item.vendor},
                                       {&INV_STOCK_LIMIT, item.stock_limit},
                                       {&INV_ON_HAND, item.on_hand},
                                       {&INV_MIN_LIMIT, item.min_limit},
                                       {&INV_REORDER_FLAG, item.reorder},
                                       {&INV_UNIT_COST, item.cost},
                                       {&INV_RETAIL_PRICE, item.price},
                                       {&INV_DESCRIPTION, item.description},
                                       {&INV_SOLD_TO_DATE, item.sold_to_date},
                                       {&INV_SOLD_THIS_YEAR, item.sold_this_year},
                                       {&INV_UNIT_MEASURE, item.unit},
                                       {&INV_RESERVED_1, item.reserved_1},
                                       {&INV_CONSIGNMENT, item.consignment},
                                       {&INV_RESERVED_2, item.reserved_2}});
}

// A key entry: the key (vendor code or item number), then the six-digit record number.
inline std::string key_entry(std::string_view key, std::string_view recno) {
    return std::string(key) + std::string(recno);
}

// A control file (VCTRL.DAT, ICTRL.DAT, both of one layout): its one record, the first key
// record in use and the one past the last, ended by CR LF.
inline std::string control_file(std::string_view first, std::string_view end) {
    using namespace files;
    return lines(
        {record_of<VendorControlRecord>({{&VCTL_FIRST_REC, first}, {&VCTL_END_REC, end}})});
}

// A staff record of 140 characters: personal ID, names, the twelve figures (108 characters)
// and the filler.
inline std::string staff_record(std::string_view id, std::string_view first, std::string_view last,
                                std::string_view figures, std::string_view filler = "  ") {
    using namespace files;
    return record_of<StaffRecord>({{&STF_PERSONAL_ID, id},
                                   {&STF_FIRST_NAME, first},
                                   {&STF_LAST_NAME, last},
                                   {&STF_FIGURES, figures},
                                   {&STF_FILLER, filler}});
}

// The fields of an analysis record.
struct Analysis {
    std::string prefix = "01";
    std::string year = "00";
    std::string boy_value = "000000000";  // beginning of year
    std::string figure_2 = "000000000";
    std::string figure_3 = "000000000";
    std::string figure_4 = "000";
    std::string figure_5 = "0000";
    std::string filler = "";  // blanks
};

// The 80-character analysis record.
inline std::string analysis_record(const Analysis& a) {
    using namespace files;
    return record_of<AnalysisRecord>({{&ANL_PREFIX, a.prefix},
                                      {&ANL_YEAR, a.year},
                                      {&ANL_BOY_VALUE, a.boy_value},
                                      {&ANL_FIGURE_2, a.figure_2},
                                      {&ANL_FIGURE_3, a.figure_3},
                                      {&ANL_FIGURE_4, a.figure_4},
                                      {&ANL_FIGURE_5, a.figure_5},
                                      {&ANL_FILLER, a.filler}});
}

// The held copy of a parameter record type (1..7) at program start, as POSPAR.DAT holds it.
inline std::string parameter_record(int type) {
    return bytes_of(files::default_parameter_record(type));
}

// ---- The vendor and inventory files ----

// Writes the three files of a keyed master into `dir`: the master records and the key entries
// as relative files (kHole for an empty slot), and the control file.
inline void write_keyed_files(const std::filesystem::path& dir, const files::FileSpec& master,
                              const files::FileSpec& keys, const files::FileSpec& control,
                              const std::vector<std::string>& records,
                              const std::vector<std::string>& key_entries, std::string_view first,
                              std::string_view end) {
    write_file(dir / master.file_name, relative_file(master.record_length, records));
    write_file(dir / keys.file_name, relative_file(keys.record_length, key_entries));
    write_file(dir / control.file_name, control_file(first, end));
}
// VEND.DAT, VENKEY.DAT and VCTRL.DAT.
inline void write_vendor_files(const std::filesystem::path& dir,
                               const std::vector<std::string>& vendors,
                               const std::vector<std::string>& keys, std::string_view first,
                               std::string_view end) {
    write_keyed_files(dir, files::VEND_DAT, files::VENKEY_DAT, files::VCTRL_DAT, vendors, keys,
                      first, end);
}
// INVEN.DAT, INVKEY.DAT and ICTRL.DAT.
inline void write_inventory_files(const std::filesystem::path& dir,
                                  const std::vector<std::string>& items,
                                  const std::vector<std::string>& keys, std::string_view first,
                                  std::string_view end) {
    write_keyed_files(dir, files::INVEN_DAT, files::INVKEY_DAT, files::ICTRL_DAT, items, keys,
                      first, end);
}

// The key entries of master records in key order: entry i holds the key of record i (its
// first `key_width` characters) and points at it.
inline std::vector<std::string> keys_in_order(const std::vector<std::string>& records,
                                              std::size_t key_width) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < records.size(); ++i) {
        keys.push_back(key_entry(records[i].substr(0, key_width),
                                 files::six_digits(static_cast<std::uint32_t>(i + 1))));
    }
    return keys;
}
// The three vendor files of `vendors`, given in code order: key records 1 to n in use, key n
// pointing at vendor record n.
inline void write_vendor_store(const std::filesystem::path& dir,
                               const std::vector<std::string>& vendors) {
    write_vendor_files(dir, vendors, keys_in_order(vendors, files::VKEY_CODE.width), "000001",
                       files::six_digits(static_cast<std::uint32_t>(vendors.size() + 1)));
}
// The same for the three inventory files.
inline void write_inventory_store(const std::filesystem::path& dir,
                                  const std::vector<std::string>& items) {
    write_inventory_files(dir, items, keys_in_order(items, files::IKEY_ITEM_NUMBER.width), "000001",
                          files::six_digits(static_cast<std::uint32_t>(items.size() + 1)));
}

// ---- Files of many records ----

// Writes `count` records made by `record(k)` (k from 0), each followed by `end`, in pieces of
// about a megabyte, so that a file of a million records takes little memory. False when the
// file could not be written (errno says why).
template <typename Make>
bool write_records(const std::filesystem::path& path, std::uint64_t count, std::string_view end,
                   Make record) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = true;
    std::string chunk;
    for (std::uint64_t k = 0; k < count && ok; ++k) {
        chunk += record(k);
        chunk += end;
        if (chunk.size() > (1u << 20) || k + 1 == count) {
            ok = std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
            chunk.clear();
        }
    }
    return std::fclose(out) == 0 && ok;
}

}  // namespace testsupport
