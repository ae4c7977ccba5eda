// The key-file search shared by the vendor and inventory updates: a binary search over the
// sorted key records in use of VENKEY.DAT (key width 8) or INVKEY.DAT (key width 16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    int reads = 0;       // key records read during the search (probes)
    int file_reads = 0;  // positioned reads of the key file they took
    // A key record read gave a status beginning with "2" (invalid key): the caller clears
    // the screen, as such a read does in the update program.
    bool invalid_key_read = false;
};

// What lookups keep of a key file between them: the slots that the first probes of every
// search read (the top levels of the search, the same for every search of one range). They are
// used only while the key file's device, inode, size and change and modification times (one
// fstat per lookup) are those seen when they were read, and nothing is kept from a file that
// changed within the last clock tick (a change within the same tick would leave its times as
// they are). An entry that a search finds through them is read once more from the file before
// it is used, so a stale slot can cost a read but never give a wrong record.
class KeyCache {
  public:
    // Levels of the search kept: 2^13 - 1 slots, 256 KiB, taken at the first slot kept (so
    // that the memory of a long run stays flat). Below them the range left of the largest key
    // file is about a hundred slots, read at once.
    static constexpr int kLevels = 13;

    KeyCache();
    ~KeyCache();
    // Forgets every slot.
    void clear();

    // For the search: whether the slots may be used and kept in this lookup of `key_file`
    // between `low` and `high` (one fstat; the slots are forgotten when anything changed).
    bool begin_lookup(files::RecordFile& key_file, std::uint32_t low, std::uint32_t high);
    // The slot at `node` of the search's tree (1 the first probe, 2n and 2n + 1 below n) if it
    // is kept for record `number`: its bytes and how many were in the file.
    const char* find(std::uint32_t node, std::uint32_t number, std::size_t& got) const;
    // Keeps the slot read at `node` for record `number`.
    void keep(std::uint32_t node, std::uint32_t number, const char* slot, std::size_t length,
              std::size_t got);

  private:
    struct Slot;
    struct Free {
        void operator()(Slot* slots) const;
    };
    std::unique_ptr<Slot[], Free> slots_;
    files::FileStamp stamp_;
    bool have_stamp_ = false;
    std::uint32_t low_ = 0;
    std::uint32_t high_ = 0;
};

// One search of a key file whose entries are a key of `key_width` digits followed by a
// six-digit record number. `current_entry` is the file's current key entry (key_width + 6
// characters); it is replaced only by a key record read with success and otherwise keeps the
// entry read before, also from an earlier search. The bounds start from `startup` and are set
// back to it when the search ends, found or not. A key file that is not open gives not found
// without reads. A read status beginning with "2" is noted in the result (invalid_key_read);
// "23" ends the search as not found. The search never allocates per probe and reads at most
// log2(n) + 1 key records: a slot that `cache` (when given) keeps costs no read; once the
// range left is small (kRangeSlots), the first probe not kept reads all of it with one
// positioned read and the rest are probed in memory; above that, each probe is one read. The
// probes, statuses and answers are those of reading each probe's record by number.
SearchResult key_file_search(files::RecordFile& key_file, std::span<char> current_entry,
                             std::size_t key_width, SearchBounds& bounds,
                             const SearchBounds& startup, std::string_view search_key,
                             KeyCache* cache = nullptr);

// The range of key records read with one positioned read.
constexpr std::uint32_t kRangeSlots = 256;

}  // namespace stupdt
