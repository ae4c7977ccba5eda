// The search of a master file by a text of its records (VEND-NAME, INV-DESCRIPTION) through
// its key file: every key record in use within the control record's bounds, whose master
// record holds the text without regard to case, in the order of that text, then of the key.
// It reads the two files with large positioned reads and never writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "update/files/record_file.h"
#include "update/files/records.h"

namespace stupdt {

// What is searched: the key file and its master file (both open), the key records in use
// (`low` to `high`, from the control record), the key's width, the text field of the master
// records and the CP437 text it must hold. `key_pattern`, when not empty, is as wide as the
// key: a key is taken only where it has the same digit at every position that is not "?"
// (an item's category and group).
struct NameQuery {
    files::RecordFile* key_file = nullptr;
    files::RecordFile* master = nullptr;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::size_t key_width = 0;
    const files::Field* text_field = nullptr;
    std::string_view text;
    std::string_view key_pattern;
};

// The matches of a search, in order: the folded text (the CP437 bytes compared without
// regard to case) and then the key record's number, which in a key file sorted by code is the
// order of the code. The order is made as far as it is asked for: the first page at once, the
// rest the first time a row past it is asked for.
class NameMatches {
  public:
    // The longest text field searched (VEND-NAME).
    static constexpr std::size_t kTextWidth = 20;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The key record number of match `i` (0 to size() - 1) in order.
    std::uint32_t key_record(std::size_t i);
    // Puts the first `count` matches in order (the rest not yet).
    void order_first(std::size_t count);

    // One match: its folded text, blank-filled, as three numbers whose order is the bytes'
    // order (first eight bytes, next eight, then the last four above the key record number,
    // each read most significant first). Integers compare faster than bytes in the sort of a
    // long list.
    struct Entry {
        std::uint64_t first;
        std::uint64_t middle;
        std::uint64_t last;  // the last four bytes above the key record number
        std::uint32_t key_record() const { return static_cast<std::uint32_t>(last); }
    };
    // Adds a match (the search does), within room for `count` made beforehand.
    void reserve(std::size_t count) { entries_.reserve(count); }
    void add(std::string_view folded_text, std::uint32_t key_record);

  private:
    std::vector<Entry> entries_;
    std::size_t ordered_ = 0;  // entries_[0 .. ordered_) are the first in order
};

// Searches as `query` says (both files open, the text not empty). Key records that are not
// read with success, whose record number is not one, or whose master record is not read with
// success, are left out. The first `first_page` matches are put in order.
NameMatches find_by_text(const NameQuery& query, std::size_t first_page);

}  // namespace stupdt
