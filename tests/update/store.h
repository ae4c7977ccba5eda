// A small store for the vendor and inventory tests: data files written as raw bytes in the
// suite's on-disk formats in a temporary current directory, and stupdt run on the in-memory
// console with a script of keys.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/memory_console.h"
#include "tests/support/temp_dir.h"
#include "update/frame.h"

namespace storetest {

// A never-written slot of a relative file.
inline const std::string kHole;

// A relative file: slot n holds records[n-1] and CR LF; kHole (an empty string) gives an
// empty slot of NUL bytes.
inline std::string relative_file(std::size_t length, const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) {
        if (r.empty()) {
            out += std::string(length + 2, '\0');
        } else {
            EXPECT_EQ(r.size(), length) << r;
            out += r + "\r\n";
        }
    }
    return out;
}

// A control record line: first key record in use, one past the last.
inline std::string control_file(std::string_view first, std::string_view end) {
    return std::string(first) + std::string(end) + "\r\n";
}

// A vendor record of 100 characters from its fields (each cut or blank-filled to its width).
inline std::string vendor_record(std::string_view code, std::string_view name,
                                 std::string_view address, std::string_view city,
                                 std::string_view state, std::string_view zip,
                                 std::string_view phone, std::string_view reserved = "RSV-01") {
    files::VendorRecord r;
    r.set(files::VEND_CODE, code);
    r.set(files::VEND_NAME, name);
    r.set(files::VEND_ADDRESS, address);
    r.set(files::VEND_CITY, city);
    r.set(files::VEND_STATE, state);
    r.set(files::VEND_ZIP, zip);
    r.set(files::VEND_PHONE, phone);
    r.set(files::VEND_RESERVED, reserved);
    return std::string(r.bytes.data(), r.bytes.size());
}

// A key entry: the key followed by the six-digit record number.
inline std::string key_entry(std::string_view key, std::string_view recno) {
    return std::string(key) + std::string(recno);
}

// The fields of an inventory record that the tests set; the rest have typical values.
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
    files::InventoryRecord r;
    r.set(files::INV_CAT, std::string_view(item.number).substr(0, 4));
    r.set(files::INV_GRP, std::string_view(item.number).substr(4, 4));
    r.set(files::INV_ELEMENT, std::string_view(item.number).substr(8, 8));
    r.set(files::INV_VENDOR_CODE, item.vendor);
    r.set(files::INV_STOCK_LIMIT, item.stock_limit);
    r.set(files::INV_ON_HAND, item.on_hand);
    r.set(files::INV_MIN_LIMIT, item.min_limit);
    r.set(files::INV_REORDER_FLAG, item.reorder);
    r.set(files::INV_UNIT_COST, item.cost);
    r.set(files::INV_RETAIL_PRICE, item.price);
    r.set(files::INV_DESCRIPTION, item.description);
    r.set(files::INV_SOLD_TO_DATE, item.sold_to_date);
    r.set(files::INV_SOLD_THIS_YEAR, item.sold_this_year);
    r.set(files::INV_UNIT_MEASURE, item.unit);
    r.set(files::INV_RESERVED_1, item.reserved_1);
    r.set(files::INV_CONSIGNMENT, item.consignment);
    r.set(files::INV_RESERVED_2, item.reserved_2);
    return std::string(r.bytes.data(), r.bytes.size());
}

// The record in slot n (from 1) of a relative file's bytes.
inline std::string slot(const std::string& file, std::size_t length, std::size_t n) {
    const std::size_t at = (n - 1) * (length + 2);
    return at + length <= file.size() ? file.substr(at, length) : std::string();
}

// 25 lines of 80 characters, trailing blanks dropped, joined by newlines: how the expected
// pictures are written.
inline std::string trimmed(const std::string& screen) {
    std::string out;
    std::size_t start = 0;
    while (start < screen.size()) {
        std::size_t end = screen.find('\n', start);
        if (end == std::string::npos) end = screen.size();
        std::string line = screen.substr(start, end - start);
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

// `count` cells of the screen from a row and column (both from 1), as UTF-8.
inline std::string cells(const pc::MemoryConsole& con, int row, int col, int count) {
    std::string out;
    for (int c = col; c < col + count; ++c) {
        out += pc::cp437_to_utf8(pc::cell_char(con.display().at(row - 1, c - 1)));
    }
    return out;
}

// An expected picture written as a raw string: the first newline dropped, the lines after
// the last one written blank, 25 in all.
inline std::string expected(const char* raw) {
    std::string text = trimmed(std::string(raw + 1));
    while (text.size() >= 2 && text.substr(text.size() - 2) == "\n\n") text.pop_back();
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    for (; lines < 25; ++lines) text += '\n';
    return text;
}

// The attribute row expected: normal (07) everywhere except the highlighted columns given as
// (first column from 1, count).
inline std::string attrs(std::initializer_list<std::pair<int, int>> highlighted) {
    std::string out;
    for (int col = 1; col <= 80; ++col) {
        bool hi = false;
        for (auto [first, count] : highlighted) hi = hi || (col >= first && col < first + count);
        out += hi ? "0F" : "07";
    }
    return out;
}

// Cells shown highlighted: a row and first column (both from 1) and the number of cells.
struct Highlight {
    int row;
    int col;
    int count;
};

// Checks every row of the screen: normal (07) except the highlighted cells (0F); and that the
// cursor stands on (row, col), both from 1, where the entry or the ENTER wait takes the key.
inline void expect_attributes_and_cursor(const pc::MemoryConsole& con,
                                         const std::vector<Highlight>& highlighted, int row,
                                         int col) {
    for (int r = 1; r <= 25; ++r) {
        std::string want;
        for (int c = 1; c <= 80; ++c) {
            bool hi = false;
            for (const Highlight& h : highlighted) {
                hi = hi || (h.row == r && c >= h.col && c < h.col + h.count);
            }
            want += hi ? "0F" : "07";
        }
        EXPECT_EQ(con.row_attrs(r - 1), want) << "row " << r;
    }
    EXPECT_EQ(con.display().cursor_row() + 1, row);
    EXPECT_EQ(con.display().cursor_col() + 1, col);
}

// A store in a temporary current directory and an in-memory console to run stupdt on.
class StoreTest : public ::testing::Test {
  protected:
    // Runs stupdt until the script of keys has been used up (the run then ends cleanly).
    int run() { return stupdt::run(console, {"261222"}); }
    // The screen as the expected pictures are written.
    std::string picture() const { return trimmed(console.screen_text()); }
    std::string row(int n) const { return console.row_text(n - 1); }
    // `count` cells of the screen from a row and column (both from 1).
    std::string at(int row, int col, int count) const { return cells(console, row, col, count); }

    // Writes the three vendor files: the records of VEND.DAT, the key entries of VENKEY.DAT
    // and the control record.
    void vendor_files(const std::vector<std::string>& vendors, const std::vector<std::string>& keys,
                      std::string_view first, std::string_view end) {
        dir.write("VEND.DAT", relative_file(100, vendors));
        dir.write("VENKEY.DAT", relative_file(14, keys));
        dir.write("VCTRL.DAT", control_file(first, end));
    }
    // Writes the three inventory files the same way.
    void inventory_files(const std::vector<std::string>& items,
                         const std::vector<std::string>& keys, std::string_view first,
                         std::string_view end) {
        dir.write("INVEN.DAT", relative_file(119, items));
        dir.write("INVKEY.DAT", relative_file(22, keys));
        dir.write("ICTRL.DAT", control_file(first, end));
    }

    testsupport::TempDir dir{true};
    pc::TextDisplay display;
    pc::MemoryConsole console{display};
};

}  // namespace storetest
