// The search of a master file by a text of its records (name_search.h): one pass over the key
// records in use noting which master record each names, one pass over the master file testing
// the text of those records, then the matches ordered as far as they are shown.
#include "update/name_search.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "update/cp437_case.h"
#include "update/files/digits.h"

namespace stupdt {

namespace {

// Bytes read with one positioned read of a pass.
constexpr std::size_t kChunkBytes = std::size_t{512} << 10;

// Calls `each(number, record)` for every slot from `first` to `last` of a relative file that
// is read with success (status 00), reading kChunkBytes at a time; the others are left out.
template <typename Each>
void for_each_record(files::RecordFile& file, std::uint32_t first, std::uint32_t last, Each each) {
    const std::size_t slot = file.record_length() + 2;
    const std::uint32_t per_read =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, kChunkBytes / slot));
    std::vector<char> buffer(static_cast<std::size_t>(per_read) * slot);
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

// True when `key` has the pattern's digit wherever the pattern has no "?".
bool fits_pattern(std::string_view key, std::string_view pattern) {
    if (pattern.empty()) return true;
    for (std::size_t i = 0; i < key.size() && i < pattern.size(); ++i) {
        if (pattern[i] != '?' && pattern[i] != key[i]) return false;
    }
    return true;
}

// The order of the matches: folded text, then key record.
bool before(const NameMatches::Entry& a, const NameMatches::Entry& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.middle != b.middle) return a.middle < b.middle;
    return a.last < b.last;
}

// `count` bytes from `bytes` as a number, the first byte the most significant.
template <typename N>
N big_endian(const unsigned char* bytes, std::size_t count) {
    N value = 0;
    for (std::size_t i = 0; i < count; ++i) value = static_cast<N>((value << 8) | bytes[i]);
    return value;
}

}  // namespace

void NameMatches::add(std::string_view folded_text, std::uint32_t key_record) {
    unsigned char text[kTextWidth];
    std::memset(text, ' ', kTextWidth);
    std::memcpy(text, folded_text.data(), std::min(folded_text.size(), kTextWidth));
    entries_.push_back(Entry{big_endian<std::uint64_t>(text, 8),
                             big_endian<std::uint64_t>(text + 8, 8),
                             big_endian<std::uint64_t>(text + 16, 4) << 32 | key_record});
}

// The smallest `count` in order at the front; all of them once more are asked for.
void NameMatches::order_first(std::size_t count) {
    if (count <= ordered_) return;
    if (count >= entries_.size() / 2) {
        std::sort(entries_.begin(), entries_.end(), before);
        ordered_ = entries_.size();
        return;
    }
    std::partial_sort(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(count),
                      entries_.end(), before);
    ordered_ = count;
}

std::uint32_t NameMatches::key_record(std::size_t i) {
    if (i >= ordered_) order_first(entries_.size());
    return entries_[i].key_record();
}

// The key pass, then the master pass, then the first page in order.
NameMatches find_by_text(const NameQuery& q, std::size_t first_page) {
    NameMatches matches;
    if (!q.key_file || !q.master || !q.text_field || q.text.empty() || q.low == 0 ||
        q.high < q.low) {
        return matches;
    }
    // Which key record names each master record (0: none); a record named twice keeps the
    // first key record.
    std::vector<std::uint32_t> key_of(files::kMaxRecordNumber + 1, 0);
    std::uint32_t last_named = 0;
    std::size_t named = 0;
    for_each_record(*q.key_file, q.low, std::min(q.high, files::kMaxRecordNumber),
                    [&](std::uint32_t number, const char* entry) {
                        if (!fits_pattern(std::string_view(entry, q.key_width), q.key_pattern)) {
                            return;
                        }
                        std::uint32_t recno = 0;
                        const std::string_view six(entry + q.key_width, files::kRecordNumberWidth);
                        if (!files::parse_recno(six, recno) || recno == 0) return;
                        if (key_of[recno] != 0) return;
                        key_of[recno] = number;
                        ++named;
                        last_named = std::max(last_named, recno);
                    });
    if (last_named == 0) return matches;
    // Room for every record named, taken from the system as the matches fill it: the list never
    // moves, so that it never needs twice its size.
    matches.reserve(named);

    const std::string wanted = cp437_folded(q.text);
    const std::array<std::uint8_t, 256>& fold = cp437_fold_table();
    const std::size_t width = std::min(q.text_field->width, NameMatches::kTextWidth);
    for_each_record(*q.master, 1, last_named, [&](std::uint32_t recno, const char* record) {
        if (key_of[recno] == 0) return;
        char text[NameMatches::kTextWidth];
        const char* field = record + q.text_field->offset;
        for (std::size_t i = 0; i < width; ++i) {
            text[i] = static_cast<char>(fold[static_cast<std::uint8_t>(field[i])]);
        }
        const std::string_view folded(text, width);
        if (folded.find(wanted) == std::string_view::npos) return;
        matches.add(folded, key_of[recno]);
    });
    matches.order_first(first_page);
    return matches;
}

}  // namespace stupdt
