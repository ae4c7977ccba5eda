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

#include "update/files/digits.h"

namespace stupdt {
namespace {

// Longest key entry of the suite (INVKEY.DAT: 16 + 6), and its slot with the marker.
constexpr std::size_t kMaxEntry = 22;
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

SearchResult key_file_search(files::RecordFile& key_file, std::span<char> current_entry,
                             std::size_t key_width, SearchBounds& bounds,
                             const SearchBounds& startup, std::string_view search_key,
                             KeyCache* cache) {
    SearchResult result;  // SEARCH-FOUND := "N"
    bounds = startup;
    const std::size_t entry_length = key_width + kRecnoWidth;
    const std::size_t slot_length = entry_length + 2;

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

    // The current entry as this search found it: a search that went wrong through a stale
    // kept slot is made again from it.
    std::array<char, kMaxEntry> entry_before;
    std::copy_n(current_entry.begin(), entry_length, entry_before.begin());
    const bool use_cache = cache && cache->begin_lookup(key_file, low, high);

    std::array<char, kRangeSlots * kMaxSlot> range;  // the small range, read at once
    bool have_range = false;
    std::uint32_t range_first = 0;
    std::uint32_t range_count = 0;
    ssize_t range_got = -1;
    std::array<char, kMaxSlot> single;  // one slot read alone
    std::uint32_t node = 1;             // where the probe is in the search's tree
    std::uint32_t entry_probe = 0;      // where the current entry was read in this search
    bool entry_kept = false;            // ... and whether from the cache
    const std::string_view wanted = search_key;

    while (low <= high) {
        const std::uint32_t probe = (low + high) / 2;
        ++result.reads;
        // The probe's slot, as a read of that record number would give it.
        files::FileStatus status = files::status::kBadRecordNumber;
        const char* slot = nullptr;
        bool kept = false;
        if (probe >= 1 && probe <= files::kMaxRecordNumber) {
            ssize_t got = -1;
            std::size_t kept_got = 0;
            slot = use_cache ? cache->find(node, probe, kept_got) : nullptr;
            if (slot) {
                kept = true;
                got = static_cast<ssize_t>(kept_got);
            } else {
                if (!have_range && low >= 1 && high - low < kRangeSlots) {
                    range_first = low;
                    range_count = high - low + 1;
                    range_got = key_file.read_slots(range_first, range_count, range);
                    ++result.file_reads;
                    have_range = true;
                }
                if (have_range && probe >= range_first && probe - range_first < range_count) {
                    const std::size_t at = (probe - range_first) * slot_length;
                    slot = range.data() + at;
                    if (range_got >= 0) {
                        const std::size_t all = static_cast<std::size_t>(range_got);
                        got = static_cast<ssize_t>(all > at ? std::min(all - at, slot_length) : 0);
                    }
                } else {
                    slot = single.data();
                    got = key_file.read_slots(probe, 1, single);
                    ++result.file_reads;
                }
                if (use_cache && got >= 0) {
                    cache->keep(node, probe, slot, slot_length, static_cast<std::size_t>(got));
                }
            }
            status = got < 0 ? files::status::kPermanentError
                             : files::slot_read_status(std::span(slot, slot_length),
                                                       static_cast<std::size_t>(got));
        }
        if (status.first() == '0') {
            std::copy_n(slot, entry_length, current_entry.begin());
            entry_probe = probe;
            entry_kept = kept;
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
            node = 2 * node;
        } else if (order > 0) {
            // LOW := probe + 1; past 999999 nothing is left to search.
            const std::optional<std::uint32_t> above = files::add_one(probe);
            if (!above) return finish();
            low = *above;
            node = 2 * node + 1;
        } else {
            if (entry_kept) {
                // A kept slot is read once more from the file before it is used; when the
                // file no longer holds it, the search is made again from the file alone.
                const ssize_t got = key_file.read_slots(entry_probe, 1, single);
                ++result.file_reads;
                const bool same =
                    got == static_cast<ssize_t>(slot_length) &&
                    std::equal(single.begin(), single.begin() + entry_length,
                               current_entry.begin()) &&
                    files::slot_read_status(std::span(single.data(), slot_length), slot_length)
                        .ok();
                if (!same) {
                    cache->clear();
                    std::copy_n(entry_before.begin(), entry_length, current_entry.begin());
                    SearchResult again = key_file_search(key_file, current_entry, key_width, bounds,
                                                         startup, search_key, nullptr);
                    again.file_reads += result.file_reads;
                    return again;
                }
            }
            result.found = true;
            result.recno.assign(current_entry.data() + key_width, kRecnoWidth);
            return finish();
        }
    }
    return finish();
}

}  // namespace stupdt
