// The key-file search shared by the vendor and inventory updates: a binary search over the
// sorted key records in use of VENKEY.DAT (key width 8) or INVKEY.DAT (key width 16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "update/files/digits.h"
#include "update/files/record_file.h"

namespace stupdt {

// Width of the record number that follows the key in every key entry.
constexpr std::size_t kRecnoWidth = files::kRecordNumberWidth;

// The working bounds of a search: six-digit record numbers of the key file.
struct SearchBounds {
    std::string LOW = "000000";
    std::string HIGH = "000000";
};

// What one search gives.
struct SearchResult {
    bool found = false;  // SEARCH-FOUND = "Y"
    std::string recno;   // the six characters after the key in the entry found (when found)
    int reads = 0;       // key records read during the search
    // A key record read gave a status beginning with "2" (invalid key): the caller clears
    // the screen, as such a read does in the update program.
    bool invalid_key_read = false;
};

// One search of a key file whose entries are a key of `key_width` digits followed by a
// six-digit record number. `current_entry` is the file's current key entry (key_width + 6
// characters); it is replaced only by a key record read with success and otherwise keeps the
// entry read before, also from an earlier search. The bounds start from `startup` and are set
// back to it when the search ends, found or not. A key file that is not open gives not found
// without reads. A read status beginning with "2" is noted in the result (invalid_key_read);
// "23" ends the search as not found. The search never allocates per probe and reads at most
// log2(n) + 1 key records.
SearchResult key_file_search(files::RecordFile& key_file, std::span<char> current_entry,
                             std::size_t key_width, SearchBounds& bounds,
                             const SearchBounds& startup, std::string_view search_key);

}  // namespace stupdt
