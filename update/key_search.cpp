// The binary search over a sorted key file between the bounds of its control record.
#include "update/key_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "update/files/digits.h"

namespace stupdt {
namespace {

// Longest key entry of the suite (INVKEY.DAT: 16 + 6).
constexpr std::size_t kMaxEntry = 22;

}  // namespace

SearchResult key_file_search(files::RecordFile& key_file, std::span<char> current_entry,
                             std::size_t key_width, SearchBounds& bounds,
                             const SearchBounds& startup, std::string_view search_key) {
    SearchResult result;  // SEARCH-FOUND := "N"
    bounds = startup;
    const std::size_t entry_length = key_width + kRecnoWidth;
    std::array<char, kMaxEntry> read_buffer;

    // Ends the search: the bounds get back their start-up values.
    auto finish = [&]() {
        bounds = startup;
        return result;
    };

    if (entry_length > kMaxEntry || current_entry.size() != entry_length ||
        search_key.size() != key_width) {
        return finish();
    }
    if (!key_file.is_open()) return finish();
    // Bounds that are not six digits come only from a damaged control record; the frame turns
    // those into an empty range, and here they end the search.
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    if (!files::parse_recno(bounds.LOW, low) || !files::parse_recno(bounds.HIGH, high)) {
        return finish();
    }
    // An empty key file (HIGH 000000), tested once before the loop.
    if (high == 0) return finish();
    const std::string_view wanted = search_key;
    while (low <= high) {
        const std::uint32_t probe = (low + high) / 2;
        ++result.reads;
        const files::FileStatus status =
            key_file.read(probe, std::span<char>(read_buffer.data(), entry_length));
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
            const std::optional<std::uint32_t> below = files::subtract_one(probe);
            if (!below) return finish();
            high = *below;
        } else if (order > 0) {
            // LOW := probe + 1; past 999999 nothing is left to search.
            const std::optional<std::uint32_t> above = files::add_one(probe);
            if (!above) return finish();
            low = *above;
        } else {
            result.found = true;
            result.recno.assign(current_entry.data() + key_width, kRecnoWidth);
            return finish();
        }
    }
    return finish();
}

}  // namespace stupdt
