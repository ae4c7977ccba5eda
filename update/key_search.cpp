// The binary search over a sorted key file between the bounds of its control record.
#include "update/key_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "update/files/digits.h"

namespace stupdt {
namespace {

// Longest key entry of the suite (INVKEY.DAT: 16 + 6).
constexpr std::size_t kMaxEntry = 22;

// Six digits as a number, or false when they are not six digits.
bool six_digits(std::string_view text, std::uint32_t& value) {
    if (text.size() != kRecnoWidth || !files::all_digits(text)) return false;
    value = 0;
    for (char c : text) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return true;
}

// Writes a number below 1,000,000 as six digits into `out` (already six characters long,
// so no allocation happens).
void put_six_digits(std::uint32_t value, std::string& out) {
    for (std::size_t i = kRecnoWidth; i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

std::string key_digits(std::string_view field) {
    std::string out(field.size(), '0');
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] >= '0' && field[i] <= '9') out[i] = field[i];
    }
    return out;
}

bool parse_recno(std::string_view six, std::uint32_t& number) {
    return six_digits(six, number);
}

SearchResult key_file_search(files::RecordFile& key_file, std::span<char> current_entry,
                             std::size_t key_width, SearchBounds& bounds,
                             const SearchBounds& startup, std::string_view search_key) {
    SearchResult result;  // SEARCH-FOUND := "N"
    bounds = startup;
    const std::size_t entry_length = key_width + kRecnoWidth;
    std::array<char, kMaxEntry> read_buffer;
    std::string probe(kRecnoWidth, '0');

    // Ends the search: the bounds get back their start-up values.
    auto finish = [&]() {
        bounds = startup;
        return result;
    };

    if (entry_length > kMaxEntry || current_entry.size() != entry_length ||
        search_key.size() != key_width) {
        return finish();
    }
    // An empty key file, tested once before the loop.
    if (bounds.HIGH == "000000") return finish();
    if (!key_file.is_open()) return finish();

    const std::string_view wanted = search_key;
    while (!(bounds.HIGH < bounds.LOW)) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        // Bounds that are not six digits come only from a damaged control record; the frame
        // turns those into an empty range, and here they end the search.
        if (!six_digits(bounds.LOW, low) || !six_digits(bounds.HIGH, high)) return finish();
        const std::uint32_t probe_number = (low + high) / 2;
        put_six_digits(probe_number, probe);

        ++result.reads;
        const files::FileStatus status =
            key_file.read(probe_number, std::span<char>(read_buffer.data(), entry_length));
        if (status.first() == '0') {
            std::copy_n(read_buffer.begin(), entry_length, current_entry.begin());
        } else if (status.first() == '2') {
            result.invalid_key_read = true;
            if (status == files::status::kNoRecord) return finish();
        }

        const std::string_view key(current_entry.data(), key_width);
        const int order = wanted.compare(key);
        if (order < 0) {
            // HIGH := probe - 1; below record 0 nothing is left to search.
            if (!files::subtract_one(probe)) return finish();
            bounds.HIGH = probe;
        } else if (order > 0) {
            // LOW := probe + 1 on the six digits; past 999999 nothing is left to search.
            if (!files::add_one(probe)) return finish();
            bounds.LOW = probe;
        } else {
            result.found = true;
            result.recno.assign(current_entry.data() + key_width, kRecnoWidth);
            return finish();
        }
    }
    return finish();
}

}  // namespace stupdt
