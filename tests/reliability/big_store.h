// A store with the largest files in use that the suite's six-digit record numbers allow:
// 999,998 vendors and 999,998 items, every key record in use, codes 10, 20, 30 ... so that
// the codes ending in 5 are between two that are on file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/reliability/support.h"
#include "tests/support/store_bytes.h"

namespace reliability {

constexpr std::uint32_t kBigRecords = 999'998;

// The code of vendor i (from 1), and the element of item i: i * 10 as eight digits.
inline std::string big_code(std::uint32_t i) {
    return testsupport::digits(static_cast<std::uint64_t>(i) * 10, 8);
}
// The name of vendor i and the description of item i as the big store holds them.
inline std::string big_vendor_name(std::uint32_t i) {
    return "VENDOR " + testsupport::digits(i, 7);
}
inline std::string big_item_description(std::uint32_t i) {
    return "ITEM " + testsupport::digits(i, 7);
}

// Writes the six vendor and inventory files of the big store into `dir`; false when a file
// could not be written.
inline bool write_big_store(const std::filesystem::path& dir) {
    using files::Field;
    // Sets a field of a record's bytes (the value cut or blank-filled to its width).
    const auto put = [](std::string& record, const Field& f, const std::string& value) {
        record.replace(f.offset, f.width, testsupport::padded(value, f.width));
    };
    std::string vendor = reliability::vendor("00000000", "");
    std::string item = reliability::item("0001000200000000", "");
    // Record k of a file (from 0) is that of vendor or item k + 1.
    const auto vendor_record = [&](std::uint64_t k) {
        const auto i = static_cast<std::uint32_t>(k + 1);
        put(vendor, files::VEND_CODE, big_code(i));
        put(vendor, files::VEND_NAME, big_vendor_name(i));
        return vendor;
    };
    const auto vendor_key = [](std::uint64_t k) {
        return testsupport::key_entry(big_code(static_cast<std::uint32_t>(k + 1)),
                                      files::six_digits(static_cast<std::uint32_t>(k + 1)));
    };
    const auto item_record = [&](std::uint64_t k) {
        const auto i = static_cast<std::uint32_t>(k + 1);
        put(item, files::INV_ELEMENT, big_code(i));
        put(item, files::INV_DESCRIPTION, big_item_description(i));
        return item;
    };
    const auto item_key = [](std::uint64_t k) {
        return testsupport::key_entry("00010002" + big_code(static_cast<std::uint32_t>(k + 1)),
                                      files::six_digits(static_cast<std::uint32_t>(k + 1)));
    };
    const bool written =
        testsupport::write_records(dir / "VEND.DAT", kBigRecords, "\r\n", vendor_record) &&
        testsupport::write_records(dir / "VENKEY.DAT", kBigRecords, "\r\n", vendor_key) &&
        testsupport::write_records(dir / "INVEN.DAT", kBigRecords, "\r\n", item_record) &&
        testsupport::write_records(dir / "INVKEY.DAT", kBigRecords, "\r\n", item_key);
    testsupport::write_file(dir / "VCTRL.DAT", testsupport::control_file("000001", "999999"));
    testsupport::write_file(dir / "ICTRL.DAT", testsupport::control_file("000001", "999999"));
    return written;
}

// The keys that look vendor `code` up from the UPDATE MENU and go back to it: R on the update
// screen when found, ENTER on the box and R on the request box when not.
inline std::string vendor_lookup_keys(const std::string& code) {
    return "V\r\t" + code + "\r";
}
// The keys that look item 0001-0002-`element` up from the UPDATE MENU.
inline std::string item_lookup_keys(const std::string& element) {
    return "I\r\t0001\t0002\t" + element + "\r";
}

}  // namespace reliability
