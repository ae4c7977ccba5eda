// The binary search over a sorted key file between the bounds of its control record, with the
// small range left read at once and the top levels kept between lookups.
#include "update/key_search.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "update/files/digits.h"
#include "update/files/records.h"

namespace stupdt {
namespace {

// Longest key entry of the suite (INVKEY.DAT: 16 + 6), and its slot with the marker.
constexpr std::size_t kMaxEntry =
    std::max(files::VENKEY_DAT.record_length, files::INVKEY_DAT.record_length);
constexpr std::size_t kMaxSlot = kMaxEntry + 2;
// Nodes of the kept levels: 1 to 2^kLevels - 1.
constexpr std::uint32_t kCacheNodes = std::uint32_t{1} << KeyCache::kLevels;

// Nanoseconds of a time.
std::int64_t nanoseconds(const timespec& t) {
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// True when a file whose newest change or modification time is `newest_ns` cannot change
// again without its times changing: the clock the file system stamps changes with has moved
// on by more than one of its ticks since.
bool older_than_a_tick(std::int64_t newest_ns) {
    timespec tick{};
    timespec now{};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0 ||
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) {
        return false;
    }
    return nanoseconds(now) - newest_ns > nanoseconds(tick);
}

}  // namespace

// A kept slot; all zero bytes is none.
struct KeyCache::Slot {
    std::uint32_t number;  // the record number read, 0 for none
    std::uint8_t got;      // bytes of the slot that were in the file
    char bytes[kMaxSlot];
};

void KeyCache::Free::operator()(Slot* slots) const {
    std::free(slots);
}

KeyCache::KeyCache() = default;
KeyCache::~KeyCache() = default;

void KeyCache::clear() {
    slots_.reset();
}

bool KeyCache::begin_lookup(files::RecordFile& key_file, std::uint32_t low, std::uint32_t high) {
    files::FileStamp now;
    if (!key_file.stamp(now)) {
        clear();
        have_stamp_ = false;
        return false;
    }
    if (!have_stamp_ || now != stamp_ || low != low_ || high != high_) {
        clear();
        stamp_ = now;
        have_stamp_ = true;
        low_ = low;
        high_ = high;
    }
    return older_than_a_tick(std::max(now.modified_ns, now.changed_ns));
}

const char* KeyCache::find(std::uint32_t node, std::uint32_t number, std::size_t& got) const {
    if (!slots_ || node == 0 || node >= kCacheNodes) return nullptr;
    const Slot& slot = slots_[node];
    if (slot.number != number) return nullptr;
    got = slot.got;
    return slot.bytes;
}

void KeyCache::keep(std::uint32_t node, std::uint32_t number, const char* bytes, std::size_t length,
                    std::size_t got) {
    if (node == 0 || node >= kCacheNodes || length > kMaxSlot) return;
    if (!slots_) {
        // All of it at once, zeroed (and so in memory), so that it does not grow slot by slot.
        slots_.reset(static_cast<Slot*>(std::malloc(kCacheNodes * sizeof(Slot))));
        if (!slots_) return;  // no memory for it: the search goes on reading the file
        std::memset(static_cast<void*>(slots_.get()), 0, kCacheNodes * sizeof(Slot));
    }
    Slot& slot = slots_[node];
    slot.number = number;
    slot.got = static_cast<std::uint8_t>(std::min(got, length));
    std::memcpy(slot.bytes, bytes, length);
}

namespace {

// One search under way: the key file and its current entry, the key wanted, the slots of the
// small range once read, where the probe is in the search's tree and what the search found.
class Search {
  public:
    Search(files::RecordFile& key_file, std::span<char> current_entry, std::size_t key_width,
           std::string_view wanted, KeyCache* cache)
        : key_file_(key_file),
          entry_(current_entry),
          key_width_(key_width),
          entry_length_(key_width + kRecnoWidth),
          slot_length_(entry_length_ + 2),
          wanted_(wanted),
          cache_(cache) {}

    // The bounds step: the search's range of record numbers from the working bounds, or
    // nothing when there is nothing to search (a key or entry of the wrong width, a key file
    // that is not open, bounds that are not six digits, an empty key file).
    std::optional<std::pair<std::uint32_t, std::uint32_t>> range_of(const SearchBounds& bounds) {
        if (entry_length_ > kMaxEntry || entry_.size() != entry_length_ ||
            wanted_.size() != key_width_ || !key_file_.is_open()) {
            return std::nullopt;
        }
        // Bounds that are not six digits come only from a damaged control record; the frame
        // turns those into an empty range, and here they end the search.
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!files::parse_recno(bounds.LOW, low) || !files::parse_recno(bounds.HIGH, high)) {
            return std::nullopt;
        }
        if (high == 0) return std::nullopt;  // an empty key file (HIGH 000000)
        return std::pair{low, high};
    }

    // The binary search from `low` to `high`: probe, the status rules, then narrow the range
    // or, at the key wanted, the answer.
    SearchResult run(std::uint32_t low, std::uint32_t high) {
        std::copy_n(entry_.begin(), entry_length_, entry_before_.begin());
        use_cache_ = cache_ && cache_->begin_lookup(key_file_, low, high);
        while (low <= high) {
            const std::uint32_t probe = (low + high) / 2;
            ++result_.reads;
            const Probe read = probe_slot(probe, low, high);
            if (!take(read, probe)) return result_;
            const int order = wanted_.compare(std::string_view(entry_.data(), key_width_));
            if (order == 0) return found();
            if (!narrow(order, probe, low, high)) return result_;
        }
        return result_;
    }

    // The current entry as it was before this search.
    std::span<const char> entry_before() const { return {entry_before_.data(), entry_length_}; }
    // True when the search ended at a kept slot that the file no longer holds: it is to be
    // made again from the file alone.
    bool stale() const { return stale_; }

  private:
    // A probe's slot as a read of its record number gives it: the bytes and their status,
    // and whether they came from the kept top levels.
    struct Probe {
        files::FileStatus status = files::status::kBadRecordNumber;
        const char* slot = nullptr;
        bool kept = false;
    };

    // The probe step: the slot of record `probe` from the kept levels, the small range (read
    // whole the first time the range left is small) or a read of its own; kept when it was
    // read. A record number outside 1 to 999999 gives status 24 without a read.
    Probe probe_slot(std::uint32_t probe, std::uint32_t low, std::uint32_t high) {
        Probe read;
        if (probe < 1 || probe > files::kMaxRecordNumber) return read;
        ssize_t got = -1;
        std::size_t kept_got = 0;
        read.slot = use_cache_ ? cache_->find(node_, probe, kept_got) : nullptr;
        if (read.slot) {
            read.kept = true;
            got = static_cast<ssize_t>(kept_got);
        } else {
            got = read_slot(probe, low, high, read.slot);
            if (use_cache_ && got >= 0) {
                cache_->keep(node_, probe, read.slot, slot_length_, static_cast<std::size_t>(got));
            }
        }
        read.status = got < 0 ? files::status::kPermanentError
                              : files::slot_read_status(std::span(read.slot, slot_length_),
                                                        static_cast<std::size_t>(got));
        return read;
    }

    // The slot of record `probe` from the file: from the small range when it holds it, else
    // with a read of its own. Gives the bytes of the slot that were in the file, or -1.
    ssize_t read_slot(std::uint32_t probe, std::uint32_t low, std::uint32_t high,
                      const char*& slot) {
        if (!have_range_ && low >= 1 && high - low < kRangeSlots) {
            range_first_ = low;
            range_count_ = high - low + 1;
            range_got_ = key_file_.read_slots(range_first_, range_count_, range_);
            ++result_.file_reads;
            have_range_ = true;
        }
        if (have_range_ && probe >= range_first_ && probe - range_first_ < range_count_) {
            const std::size_t at = (probe - range_first_) * slot_length_;
            slot = range_.data() + at;
            if (range_got_ < 0) return -1;
            const std::size_t all = static_cast<std::size_t>(range_got_);
            return static_cast<ssize_t>(all > at ? std::min(all - at, slot_length_) : 0);
        }
        slot = single_.data();
        ++result_.file_reads;
        return key_file_.read_slots(probe, 1, single_);
    }

    // The status rules: a record read with success becomes the current entry; any other
    // leaves the entry read before. A status beginning with "2" is noted; 23 ends the search
    // (false).
    bool take(const Probe& read, std::uint32_t probe) {
        if (read.status.first() == '0') {
            std::copy_n(read.slot, entry_length_, entry_.begin());
            entry_probe_ = probe;
            entry_kept_ = read.kept;
        } else if (read.status.first() == '2') {
            result_.invalid_key_read = true;
            if (read.status == files::status::kNoRecord) return false;
        }
        return true;
    }

    // Narrows the range below or above the probe; false when nothing is left on that side
    // (below record 0, past 999999).
    bool narrow(int order, std::uint32_t probe, std::uint32_t& low, std::uint32_t& high) {
        if (order < 0) {
            const std::optional<std::uint32_t> below = files::subtract_one(probe);
            if (!below) return false;
            high = *below;
            node_ = 2 * node_;
        } else {
            const std::optional<std::uint32_t> above = files::add_one(probe);
            if (!above) return false;
            low = *above;
            node_ = 2 * node_ + 1;
        }
        return true;
    }

    // The key wanted is the current entry's: found, with its record number, unless the entry
    // came from the kept levels and the file no longer holds it (stale).
    SearchResult found() {
        if (entry_kept_ && !kept_entry_holds()) {
            stale_ = true;
            return result_;
        }
        result_.found = true;
        result_.recno.assign(entry_.data() + key_width_, kRecnoWidth);
        return result_;
    }

    // The kept levels: a kept slot is read once more from the file before it is used; true
    // when the file still holds the current entry there, with success.
    bool kept_entry_holds() {
        const ssize_t got = key_file_.read_slots(entry_probe_, 1, single_);
        ++result_.file_reads;
        return got == static_cast<ssize_t>(slot_length_) &&
               std::equal(single_.begin(), single_.begin() + entry_length_, entry_.begin()) &&
               files::slot_read_status(std::span(single_.data(), slot_length_), slot_length_).ok();
    }

    files::RecordFile& key_file_;
    std::span<char> entry_;
    const std::size_t key_width_;
    const std::size_t entry_length_;
    const std::size_t slot_length_;
    const std::string_view wanted_;
    KeyCache* cache_;
    bool use_cache_ = false;
    SearchResult result_;  // SEARCH-FOUND := "N"

    std::array<char, kMaxEntry> entry_before_{};
    std::array<char, kRangeSlots * kMaxSlot> range_;  // the small range, read at once
    bool have_range_ = false;
    std::uint32_t range_first_ = 0;
    std::uint32_t range_count_ = 0;
    ssize_t range_got_ = -1;
    std::array<char, kMaxSlot> single_;  // one slot read alone
    std::uint32_t node_ = 1;             // where the probe is in the search's tree
    std::uint32_t entry_probe_ = 0;      // where the current entry was read in this search
    bool entry_kept_ = false;            // ... and whether from the kept levels
    bool stale_ = false;
};

}  // namespace

// The bounds, the search, and (after a stale kept slot) the search again from the file alone;
// the bounds back to their start-up values at the end.
SearchResult key_file_search(files::RecordFile& key_file, std::span<char> current_entry,
                             std::size_t key_width, SearchBounds& bounds,
                             const SearchBounds& startup, std::string_view search_key,
                             KeyCache* cache) {
    bounds = startup;
    Search search(key_file, current_entry, key_width, search_key, cache);
    const auto range = search.range_of(bounds);
    if (!range) return SearchResult{};
    SearchResult result = search.run(range->first, range->second);
    if (search.stale()) {
        cache->clear();
        const std::span<const char> before = search.entry_before();
        std::copy(before.begin(), before.end(), current_entry.begin());
        SearchResult again = key_file_search(key_file, current_entry, key_width, bounds, startup,
                                             search_key, nullptr);
        again.file_reads += result.file_reads;
        return again;
    }
    bounds = startup;
    return result;
}

}  // namespace stupdt
