// The search of a master file by a text of its records (name_search.h): one pass over the key
// records in use noting which master record each names, one pass over the master file testing
// the text of those records and making the entry of each match, then every match put in order
// by a radix sort of the entries in place. Each pass, and the sort once its first split is
// made, is shared between two threads where the machine has two cores.
#include "update/name_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "update/cp437_case.h"
#include "update/files/digits.h"

namespace stupdt {

namespace {

using Entry = NameMatches::Entry;

// Bytes read with one positioned read of a pass.
constexpr std::size_t kChunkBytes = std::size_t{512} << 10;
// The most threads a search uses, and the fewest records or matches worth one of them.
constexpr unsigned kMaxThreads = 2;
constexpr std::size_t kRecordsPerThread = 4096;
// A run of matches this short or shorter is sorted by insertion.
constexpr std::size_t kInsertionRun = 32;

// How many parts a pass over `records` records, or a sort of so many matches, is cut into:
// one per thread, two where the machine has two cores and each part is worth a thread.
unsigned parts_for(std::size_t records) {
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t worth = std::max<std::size_t>(1, records / kRecordsPerThread);
    return static_cast<unsigned>(std::min<std::size_t>({kMaxThreads, cores, worth}));
}

// Runs work(0) to work(parts - 1) at once, each in a thread of its own while the calling
// thread waits (the system then puts each on a core of its own; a thread started beside a
// running caller was seen to share the caller's core), and returns when all are done. One part,
// or a part whose thread cannot be started, runs in the calling thread.
template <typename Work>
void run_parts(unsigned parts, const Work& work) {
    if (parts == 1) {
        work(0);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(parts);
    for (unsigned i = 0; i < parts; ++i) {
        try {
            threads.emplace_back(std::cref(work), i);
        } catch (const std::system_error&) {
            work(i);
        }
    }
    for (std::thread& t : threads) t.join();
}

// Part `i` of `parts` of the numbers `first` to `last`: its first and its last number (the
// last below the first for an empty part).
std::pair<std::uint32_t, std::uint32_t> part_of(std::uint32_t first, std::uint32_t last, unsigned i,
                                                unsigned parts) {
    const std::uint64_t count = std::uint64_t{last} - first + 1;
    return {static_cast<std::uint32_t>(first + count * i / parts),
            static_cast<std::uint32_t>(first + count * (i + 1) / parts - 1)};
}

// Calls `each(number, record)` for every slot from `first` to `last` of a relative file that
// is read with success (status 00), reading `buffer` full at a time; the others are left out.
template <typename Each>
void for_each_record(files::RecordFile& file, std::uint32_t first, std::uint32_t last,
                     std::span<char> buffer, const Each& each) {
    const std::size_t slot = file.record_length() + 2;
    const auto per_read = static_cast<std::uint32_t>(buffer.size() / slot);
    for (std::uint32_t from = first; from >= 1 && from <= last;) {
        const std::uint32_t count = std::min(per_read, last - from + 1);
        const ssize_t got = file.read_slots(from, count, buffer);
        if (got <= 0) return;  // the end of the file, or a read that failed: nothing more
        const auto all = static_cast<std::size_t>(got);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = i * slot;
            if (at >= all) return;
            const std::span<const char> bytes(buffer.data() + at, slot);
            if (files::slot_read_status(bytes, std::min(all - at, slot)).ok()) {
                each(from + i, bytes.data());
            }
        }
        if (count == last - from + 1) return;
        from += count;
    }
}

// One read buffer per part of a pass over `file`.
std::vector<std::vector<char>> read_buffers(const files::RecordFile& file, unsigned parts) {
    const std::size_t slot = file.record_length() + 2;
    return std::vector<std::vector<char>>(
        parts, std::vector<char>(std::max(slot, kChunkBytes / slot * slot)));
}

// True when `key` has the pattern's digit wherever the pattern has no "?".
bool fits_pattern(std::string_view key, std::string_view pattern) {
    if (pattern.empty()) return true;
    for (std::size_t i = 0; i < key.size() && i < pattern.size(); ++i) {
        if (pattern[i] != '?' && pattern[i] != key[i]) return false;
    }
    return true;
}

// Makes `number` the key record that names a master record (`slot`, shared by the threads of
// the key pass) unless a smaller one already does: a record named twice keeps the first key
// record. True when no key record named it before.
bool claim(std::uint32_t& slot, std::uint32_t number) {
    std::atomic_ref<std::uint32_t> named(slot);
    std::uint32_t seen = named.load(std::memory_order_relaxed);
    while (seen == 0 || number < seen) {
        if (named.compare_exchange_weak(seen, number, std::memory_order_relaxed)) {
            return seen == 0;
        }
    }
    return false;
}

// What the key pass found: which key record names each master record (0: none), how many
// master records are named and the highest of them.
struct Named {
    std::vector<std::uint32_t> key_of;
    std::size_t count = 0;
    std::uint32_t last = 0;
};

// The key pass over the key records in use, in parts.
Named key_pass(const NameQuery& q) {
    Named named;
    named.key_of.assign(files::kMaxRecordNumber + 1, 0);
    const std::uint32_t last_key = std::min(q.high, files::kMaxRecordNumber);
    const unsigned parts = parts_for(last_key - q.low + 1);
    std::vector<std::vector<char>> buffers = read_buffers(*q.key_file, parts);
    std::vector<Named> found(parts);
    run_parts(parts, [&](unsigned i) {
        const auto [from, to] = part_of(q.low, last_key, i, parts);
        Named mine;  // the part's own, not to share a cache line with another thread's
        for_each_record(
            *q.key_file, from, to, buffers[i], [&](std::uint32_t number, const char* entry) {
                if (!fits_pattern(std::string_view(entry, q.key_width), q.key_pattern)) {
                    return;
                }
                std::uint32_t recno = 0;
                files::parse_recno({entry + q.key_width, files::kRecordNumberWidth}, recno);
                if (recno == 0) return;
                if (claim(named.key_of[recno], number)) ++mine.count;
                mine.last = std::max(mine.last, recno);
            });
        found[i] = std::move(mine);
    });
    for (const Named& mine : found) {
        named.count += mine.count;
        named.last = std::max(named.last, mine.last);
    }
    return named;
}

// What one part of the master pass found: how many matches, and the order bytes in which
// they differ (each bit set where a match's differs from the first match's).
struct Found {
    std::size_t count = 0;
    Entry first{};
    std::uint64_t differ[3] = {0, 0, 0};
    // Notes one more match.
    void add(const Entry& e) {
        if (count++ == 0) first = e;
        for (int w = 0; w < 3; ++w) differ[w] |= e.words[w] ^ first.words[w];
    }
    // Notes the matches of another part.
    void add(const Found& other) {
        if (other.count == 0) return;
        if (count == 0) first = other.first;
        for (int w = 0; w < 3; ++w) {
            differ[w] |= other.differ[w] | (other.first.words[w] ^ first.words[w]);
        }
        count += other.count;
    }
};

// `N` bytes from `bytes` as a number, the first byte the most significant.
template <std::size_t N>
std::uint64_t big_endian(const unsigned char* bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < N; ++i) value = (value << 8) | bytes[i];
    return value;
}

// The entry of a match: its folded text (kTextWidth bytes, blank-filled) and key record.
Entry entry_of(const unsigned char* text, std::uint32_t key_record) {
    return Entry{{big_endian<8>(text), big_endian<8>(text + 8),
                  big_endian<4>(text + 16) << 32 | key_record}};
}

// True when the first `width` bytes of `text` hold `wanted` (not empty). A plain loop: the
// texts are too short for a library search to gain back its call.
bool holds(const unsigned char* text, std::size_t width, std::string_view wanted) {
    const std::size_t n = wanted.size();
    const auto first = static_cast<unsigned char>(wanted[0]);
    for (std::size_t i = 0; i + n <= width; ++i) {
        if (text[i] != first) continue;
        std::size_t k = 1;
        while (k < n && text[i + k] == static_cast<unsigned char>(wanted[k])) ++k;
        if (k == n) return true;
    }
    return false;
}

// The master pass over the records named, in parts, each writing its matches' entries from
// where the records named before its part would end; the entries are then closed up.
Found master_pass(const NameQuery& q, const Named& named, Entry* out) {
    const unsigned parts = parts_for(named.last);
    std::vector<std::vector<char>> buffers = read_buffers(*q.master, parts);
    std::vector<std::size_t> start(parts, 0);
    for (unsigned i = 1; i < parts; ++i) {
        const auto [from, to] = part_of(1, named.last, i - 1, parts);
        const auto first = named.key_of.begin() + from;
        start[i] = start[i - 1] +
                   static_cast<std::size_t>(std::count_if(first, first + (to - from + 1),
                                                          [](std::uint32_t k) { return k != 0; }));
    }
    const std::string wanted = cp437_folded(q.text);
    const std::array<std::uint8_t, 256>& fold = cp437_fold_table();
    const std::size_t width = std::min(q.text_field->width, NameMatches::kTextWidth);
    std::vector<Found> found(parts);
    run_parts(parts, [&](unsigned i) {
        const auto [from, to] = part_of(1, named.last, i, parts);
        Found mine;  // the part's own, not to share a cache line with another thread's
        Entry* const mine_out = out + start[i];
        for_each_record(
            *q.master, from, to, buffers[i], [&](std::uint32_t recno, const char* record) {
                const std::uint32_t key_record = named.key_of[recno];
                if (key_record == 0) return;
                // Locals, so that the stores of the bytes cannot be taken to change them.
                const std::uint8_t* const table = fold.data();
                const auto* const field =
                    reinterpret_cast<const unsigned char*>(record + q.text_field->offset);
                unsigned char text[NameMatches::kTextWidth];  // the folded text, blank-filled
                for (std::size_t k = 0; k < width; ++k) text[k] = table[field[k]];
                for (std::size_t k = width; k < NameMatches::kTextWidth; ++k) text[k] = ' ';
                if (!holds(text, width, wanted)) return;
                mine_out[mine.count] = entry_of(text, key_record);
                mine.add(mine_out[mine.count]);
            });
        found[i] = mine;
    });
    Found all;
    for (unsigned i = 0; i < parts; ++i) {
        std::memmove(out + all.count, out + start[i], found[i].count * sizeof(Entry));
        all.add(found[i]);
    }
    return all;
}

// The order bytes in which some matches differ, first to last: the only ones the sort reads.
struct Positions {
    std::array<std::uint8_t, NameMatches::kOrderBytes> at{};
    std::size_t count = 0;
};

// The positions of the bytes set in `differ`.
Positions differing(const std::uint64_t (&differ)[3]) {
    Entry mask{};
    std::copy(std::begin(differ), std::end(differ), std::begin(mask.words));
    Positions positions;
    for (std::size_t p = 0; p < NameMatches::kOrderBytes; ++p) {
        if (mask.byte(p) != 0) positions.at[positions.count++] = static_cast<std::uint8_t>(p);
    }
    return positions;
}

// The order of the matches: folded text, then key record.
bool before(const Entry& a, const Entry& b) {
    if (a.words[0] != b.words[0]) return a.words[0] < b.words[0];
    if (a.words[1] != b.words[1]) return a.words[1] < b.words[1];
    return a.words[2] < b.words[2];
}

// Entries that are the same up to the position `from` (an index of Positions) of the order.
struct Run {
    Entry* first;
    Entry* last;
    std::size_t from;
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
};

// Puts the entries of `run` in order of their byte at the first of its positions where they
// differ (American flag sort: a count, then each entry swapped into its bucket), and calls
// `each(sub_run)` for every bucket of two entries or more, which is left to be put in order.
template <typename Each>
void split(const Run& run, const Positions& positions, const Each& each) {
    for (std::size_t k = run.from; k < positions.count; ++k) {
        const std::size_t p = positions.at[k];
        // The count of each byte, and the lowest and highest byte, so that the loops over the
        // buckets (many runs are short) take only the bytes there are.
        std::array<std::uint32_t, 256> count{};
        unsigned low = 255;
        unsigned high = 0;
        for (const Entry* e = run.first; e != run.last; ++e) {
            const unsigned b = e->byte(p);
            ++count[b];
            low = std::min(low, b);
            high = std::max(high, b);
        }
        if (low == high) continue;  // all the same here: the next byte
        // Where each bucket starts, and where its next entry goes (only low to high are set).
        std::array<std::size_t, 257> start;
        std::array<std::size_t, 256> next;
        start[low] = 0;
        for (unsigned b = low; b <= high; ++b) {
            start[b + 1] = start[b] + count[b];
            next[b] = start[b];
        }
        for (unsigned b = low; b <= high; ++b) {
            while (next[b] < start[b + 1]) {
                Entry e = run.first[next[b]];
                for (unsigned c = e.byte(p); c != b; c = e.byte(p)) {
                    std::swap(e, run.first[next[c]++]);
                }
                run.first[next[b]++] = e;
            }
        }
        for (unsigned b = low; b <= high; ++b) {
            if (count[b] > 1) each(Run{run.first + start[b], run.first + start[b + 1], k + 1});
        }
        return;
    }
}

// Puts a run in order: a short one by insertion, a longer one split and each bucket in turn.
void sort_run(const Run& run, const Positions& positions) {
    if (run.size() <= kInsertionRun) {
        for (Entry* i = run.first + 1; i < run.last; ++i) {
            const Entry e = *i;
            Entry* j = i;
            for (; j > run.first && before(e, j[-1]); --j) *j = j[-1];
            *j = e;
        }
        return;
    }
    split(run, positions, [&](const Run& sub) { sort_run(sub, positions); });
}

// Puts `count` entries in order. With two threads, the runs are split in the calling thread
// until none holds more than half of the entries, then shared between the threads by size.
void sort_entries(Entry* entries, std::size_t count, const Positions& positions) {
    const Run all{entries, entries + count, 0};
    const unsigned parts = parts_for(count);
    if (parts < 2) {
        sort_run(all, positions);
        return;
    }
    std::vector<Run> runs{all};
    for (;;) {
        const auto largest =
            std::max_element(runs.begin(), runs.end(),
                             [](const Run& a, const Run& b) { return a.size() < b.size(); });
        if (largest == runs.end() || largest->size() * 2 <= count ||
            largest->size() <= kInsertionRun) {
            break;
        }
        const Run big = *largest;
        runs.erase(largest);
        split(big, positions, [&](const Run& sub) { runs.push_back(sub); });
    }
    // The largest runs first, each to the part with the fewest entries so far.
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.size() > b.size(); });
    std::vector<std::vector<Run>> shares(parts);
    std::vector<std::size_t> load(parts, 0);
    for (const Run& run : runs) {
        const auto least =
            static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        shares[least].push_back(run);
        load[least] += run.size();
    }
    run_parts(parts, [&](unsigned i) {
        for (const Run& run : shares[i]) sort_run(run, positions);
    });
}

}  // namespace

// The key pass, the master pass, then every match in order.
NameMatches find_by_text(const NameQuery& q) {
    NameMatches matches;
    if (!q.key_file || !q.master || !q.text_field || q.text.empty() || q.low == 0 ||
        q.high < q.low || q.low > files::kMaxRecordNumber) {
        return matches;
    }
    const Named named = key_pass(q);
    if (named.count == 0) return matches;
    // Room for every record named, taken from the system as the matches fill it.
    matches.entries_ = std::make_unique_for_overwrite<Entry[]>(named.count);
    const Found found = master_pass(q, named, matches.entries_.get());
    matches.size_ = found.count;
    sort_entries(matches.entries_.get(), matches.size_, differing(found.differ));
    return matches;
}

}  // namespace stupdt
