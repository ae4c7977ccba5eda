// The search of a master file by a text of its records (VEND-NAME, INV-DESCRIPTION) through
// its key file: every key record in use within the control record's bounds, whose master
// record holds the text without regard to case, in the order of that text, then of the key.
// It reads the two files with large positioned reads, two threads at a time where the machine
// has two cores, and never writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// The matches of a search, every one in order: the folded text (the CP437 bytes compared
// without regard to case) and then the key record's number, which in a key file sorted by
// code is the order of the code.
class NameMatches {
  public:
    // The longest text field searched (VEND-NAME).
    static constexpr std::size_t kTextWidth = 20;
    // The bytes of a match's order: its folded text, then its key record number (four bytes,
    // most significant first).
    static constexpr std::size_t kOrderBytes = kTextWidth + 4;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The key record number of match `i` (0 to size() - 1) in order.
    std::uint32_t key_record(std::size_t i) const { return entries_[i].key_record(); }

    // One match: its order bytes, the folded text blank-filled, as three numbers read most
    // significant first (the first eight bytes, the next eight, then the last four above the
    // key record number). Integers compare faster than bytes in the sort of a long list.
    struct Entry {
        std::uint64_t words[3];
        std::uint32_t key_record() const { return static_cast<std::uint32_t>(words[2]); }
        // Byte `p` (0 to kOrderBytes - 1) of the order.
        unsigned byte(std::size_t p) const {
            return static_cast<unsigned>(words[p / 8] >> (56 - 8 * (p % 8))) & 0xFF;
        }
    };

  private:
    friend NameMatches find_by_text(const NameQuery& query);
    std::unique_ptr<Entry[]> entries_;
    std::size_t size_ = 0;
};

// Searches as `query` says (both files open, the text not empty) and puts every match in
// order. Key records that are not read with success, whose record number is not one, or whose
// master record is not read with success, are left out.
NameMatches find_by_text(const NameQuery& query);

}  // namespace stupdt
