// A store with the largest files in use that the suite's six-digit record numbers allow:
// 999,998 vendors and 999,998 items, every key record in use, codes 10, 20, 30 ... so that
// the codes ending in 5 are between two that are on file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/reliability/support.h"

namespace reliability {

constexpr std::uint32_t kBigRecords = 999'998;

// `width` digits of `n`, zero-filled.
inline std::string digits(std::uint64_t n, int width) {
    std::string out(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0 && n > 0; --i, n /= 10)
        out[static_cast<std::size_t>(i)] = static_cast<char>('0' + n % 10);
    return out;
}

// The code of vendor i (from 1), and the element of item i: i * 10 as eight digits.
inline std::string big_code(std::uint32_t i) {
    return digits(static_cast<std::uint64_t>(i) * 10, 8);
}
// The name of vendor i and the description of item i as the big store holds them.
inline std::string big_vendor_name(std::uint32_t i) {
    return "VENDOR " + digits(i, 7);
}
inline std::string big_item_description(std::uint32_t i) {
    return "ITEM " + digits(i, 7);
}

// Writes `count` records made by `record(i)` (i from 1) as a relative file, in large writes.
template <typename Make>
void write_relative(const std::string& path, std::uint32_t count, Make record) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::string chunk;
    for (std::uint32_t i = 1; i <= count; ++i) {
        chunk += record(i);
        chunk += "\r\n";
        if (chunk.size() > (1u << 20) || i == count) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            chunk.clear();
        }
    }
    std::fclose(out);
}

// Writes the six vendor and inventory files of the big store into `dir`.
inline void write_big_store(const std::string& dir) {
    const std::string vendor_template = vendor("00000000", "");
    write_relative(dir + "/VEND.DAT", kBigRecords, [&](std::uint32_t i) {
        std::string r = vendor_template;
        r.replace(0, 8, big_code(i));
        r.replace(8, 14, big_vendor_name(i));
        return r;
    });
    write_relative(dir + "/VENKEY.DAT", kBigRecords,
                   [](std::uint32_t i) { return big_code(i) + digits(i, 6); });
    write_file(dir + "/VCTRL.DAT", "000001999999\r\n");
    const std::string item_template = item("0001000200000000", "");
    write_relative(dir + "/INVEN.DAT", kBigRecords, [&](std::uint32_t i) {
        std::string r = item_template;
        r.replace(8, 8, big_code(i));
        r.replace(51, 12, big_item_description(i));
        return r;
    });
    write_relative(dir + "/INVKEY.DAT", kBigRecords,
                   [](std::uint32_t i) { return "00010002" + big_code(i) + digits(i, 6); });
    write_file(dir + "/ICTRL.DAT", "000001999999\r\n");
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
