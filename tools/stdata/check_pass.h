// The machinery of the store check's passes over the relative files: the files read in large
// blocks and their slots used where they lie (slot.h decodes them), with a look ahead that
// prefetches what a later slot will need; the tables a master file's pass keeps of its record
// numbers; and the vendor codes that the item check looks up. check_keyed.cpp uses them.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "tools/stdata/check_report.h"
#include "update/files/digits.h"
#include "update/files/record_file.h"
#include "update/files/slot.h"

namespace stdata {

// Where a pass over a relative file stopped because a read failed without moving on.
struct Stop {
    std::uint32_t record;
    files::FileStatus status;
    int error_number;
};

// The bytes a pass over a relative file reads at once: the slots are used where they lie in
// this buffer, never copied again.
constexpr std::size_t kBlockBytes = std::size_t{128} << 10;

// Asks for the cache line of `p` to be brought in. GCC 12 drops a __builtin_prefetch that it
// finds in a loop of these passes, so on x86-64 the instruction is written out.
inline void prefetch_line(const void* p) {
#if defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// How many slots ahead of the one in hand a pass shows to its `ahead` (a key pass prefetches
// the master table's entry of the record a key record names, so that its look is in cache).
constexpr std::size_t kLookAhead = 16;

// The part of a relative file that a pass reads, slots `from` to `to` (not included), and the
// bytes it reads at once: the whole file in blocks of kBlockBytes by default (the two halves of
// a split pass read half as much at once, so that the two take the memory of one).
struct PassPart {
    std::uint32_t from = 1;
    std::uint32_t to = files::kMaxRecordNumber + 1;
    std::size_t block_bytes = kBlockBytes;
};

// A master file of at least this many records is read in parts at once.
constexpr std::uint64_t kSplitPassRecords = 65536;

// Reads a relative file of records of length L from its start to its end (or the slots of
// `part`) in blocks of slots, calling `each(n, status, record)` for each slot that holds a
// record (00) or is damaged (30), with `record` pointing at its bytes in the block, and
// `ahead(record)` with the bytes of the slot kLookAhead after it in the block. Returns where it
// stopped when a read failed. `progress` (a Progress, or what counts for one) is told the count
// of each slot handed on.
template <class Each, class Ahead, class Steps = Progress>
std::optional<Stop> each_slot(files::RecordFile& file, std::size_t L, Steps& progress, Each each,
                              Ahead ahead, PassPart part = {}) {
    const std::size_t slot = files::slot_length(L);
    std::vector<char> block(std::max(part.block_bytes, slot));
    const auto per_block = static_cast<std::uint32_t>(block.size() / slot);
    const std::uint32_t to = std::min(part.to, files::kMaxRecordNumber + 1);
    std::uint64_t done = 0;
    for (std::uint32_t first = part.from; first < to; first += per_block) {
        const std::uint32_t count = std::min(per_block, to - first);
        const ssize_t got = file.read_slots(first, count, block);
        if (got < 0) return Stop{first, files::status::kPermanentError, errno};
        const auto have = static_cast<std::size_t>(got);
        const std::size_t whole = have / slot;  // the slots read whole
        for (std::size_t i = 0; i < kLookAhead && i < whole; ++i) ahead(block.data() + i * slot);
        for (std::size_t i = 0, at = 0; i < count && at < have; ++i, at += slot) {
            const char* bytes = block.data() + at;
            if (i + kLookAhead < whole) ahead(bytes + kLookAhead * slot);
            // A present slot, the common case, is told by its marker without a call.
            const files::Slot kind =
                at + slot <= have && files::ends_with_record_end(std::span(bytes, slot), L)
                    ? files::Slot::Present
                    : files::slot_of(std::span(bytes, slot),
                                     static_cast<ssize_t>(std::min(slot, have - at)));
            if (kind == files::Slot::Empty) continue;
            progress.step(++done);
            each(first + static_cast<std::uint32_t>(i), files::slot_status(kind), bytes);
        }
        if (have < count * slot) break;  // the end of the file
    }
    return std::nullopt;
}
// The progress of a pass read in parts at once, shown by the first part's thread as one count:
// each other part adds its count to a shared one every kCountStep slots and at its end; the
// first shows the sum as it goes, and while it waits for the others after its own end.
class SplitProgress {
  public:
    SplitProgress(Progress& shown, std::size_t others) : shown_(shown), others_left_(others) {}

    // What the first part's pass is told.
    struct First {
        SplitProgress& split;
        void step(std::uint64_t done) {
            split.mine_ = done;
            if (done % kCountStep == 0) split.show();
        }
    };
    // What another part's pass is told; end() after its last slot.
    struct Other {
        SplitProgress& split;
        std::uint64_t done = 0;
        std::uint64_t counted = 0;
        void step(std::uint64_t n) {
            done = n;
            if (n % kCountStep == 0) count();
        }
        void end() {
            count();
            split.others_left_.fetch_sub(1, std::memory_order_release);
        }
        void count() {
            split.others_.fetch_add(done - counted, std::memory_order_relaxed);
            counted = done;
        }
    };
    // After the first part's end: shows the count until the other parts have ended.
    void wait_for_others() {
        while (others_left_.load(std::memory_order_acquire) != 0) {
            show();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        show();
    }

  private:
    static constexpr std::uint64_t kCountStep = 1024;
    void show() { shown_.reached(mine_ + others_.load(std::memory_order_relaxed)); }

    Progress& shown_;
    std::uint64_t mine_ = 0;  // the first part's count (its thread's alone)
    std::atomic<std::uint64_t> others_{0};
    std::atomic<std::size_t> others_left_;  // the other parts not ended yet
};

// The same with nothing looked at ahead.
template <class Each>
std::optional<Stop> each_slot(files::RecordFile& file, std::size_t L, Progress& progress,
                              Each each) {
    return each_slot(file, L, progress, each, [](const char*) {});
}

// What a master file's pass keeps of each record number, in one word of `Word`, so that a key
// entry costs one look at the table: in the low `kBits` bits the code as a number or what stands
// there instead, in the bits above what the findings after the key pass need. The vendor codes
// (eight digits) fit 28 bits, the item numbers (sixteen) 56: the two tables of a check take 4 MB
// and 8 MB at the most.
template <class Word, int kBits>
struct MasterTable {
    using Entry = Word;
    static constexpr Word kCodeBits = (Word{1} << kBits) - 1;
    static constexpr Word kEmpty = kCodeBits;  // no record (or not read)
    static constexpr Word kDamaged = kCodeBits - 1;
    static constexpr Word kNotDigits = kCodeBits - 2;            // a code not all digits
    static constexpr Word kReached = Word{1} << kBits;           // a key entry leads here
    static constexpr Word kWrongFlag = Word{1} << (kBits + 1);   // INV-REORDER-FLAG
    static constexpr Word kDigitNotes = Word{1} << (kBits + 2);  // a digit field holds
                                                                 // something else
    static constexpr Word kNoVendor = Word{1} << (kBits + 3);    // INV-VENDOR-CODE names none
    std::vector<Word> entries;                                   // by record number
    std::uint32_t last = 0;                                      // the highest record number read
    std::optional<Stop> stop;                                    // where reading failed, if it did

    // Room for record numbers up to `n`.
    void make_room(std::uint64_t n) {
        if (n < entries.size()) return;
        // Room for every record number at once: the pages not written are never touched, and
        // the table is never copied into a larger one (the copy and the old table would be in
        // memory together).
        if (entries.capacity() == 0) entries.reserve(files::kMaxRecordNumber + 1);
        entries.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(n, files::kMaxRecordNumber) + 1),
            kEmpty);
    }
    std::uint64_t code(std::uint32_t n) const {
        return n < entries.size() ? entries[n] & kCodeBits : kEmpty;
    }
    Word flags(std::uint32_t n) const { return entries[n] & ~kCodeBits; }
    // Brings the entry of record `n` into the cache before it is looked at.
    void prefetch(std::uint32_t n) const {
        // (Without a branch: GCC drops a prefetch under a condition.)
        if (!entries.empty())
            __builtin_prefetch(entries.data() + std::min<std::size_t>(n, entries.size() - 1));
    }
    void mark(std::uint32_t n, Word flag) { entries[n] |= flag; }
    // The code as it goes into the table: a code that does not fit is not digits.
    static Word code_entry(std::uint64_t code) {
        return code < kNotDigits ? static_cast<Word>(code) : kNotDigits;
    }
};
using VendorTable = MasterTable<std::uint32_t, 28>;
using ItemTable = MasterTable<std::uint64_t, 56>;
static_assert(VendorTable::kNotDigits > 99'999'999 && VendorTable::kNoVendor != 0);
static_assert(ItemTable::kNotDigits > 9'999'999'999'999'999);

// The vendor codes that a key record in use of VENKEY.DAT holds: the vendors that the update
// program finds by their code. One bit per code of eight digits; the pages of codes no vendor
// has are never touched (calloc leaves them unmapped).
class VendorCodes {
  public:
    static constexpr std::uint64_t kCodes = 100'000'000;
    VendorCodes() : bits_(static_cast<std::uint64_t*>(std::calloc(kCodes / 64 + 1, 8))) {}
    bool ready() const { return bits_ != nullptr && known_; }
    void add(std::uint64_t code) {
        if (!bits_) return;
        bits_[code / 64] |= std::uint64_t{1} << (code % 64);
        known_ = true;
    }
    void known() { known_ = bits_ != nullptr; }
    // Brings the bit of `code` into the cache before it is looked at.
    void prefetch(std::uint64_t code) const {
        if (code < kCodes) prefetch_line(bits_.get() + code / 64);
    }
    bool has(std::uint64_t code) const {
        return code < kCodes && (bits_[code / 64] >> (code % 64) & 1) != 0;
    }

  private:
    struct Free {
        void operator()(std::uint64_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint64_t[], Free> bits_;
    bool known_ = false;
};

}  // namespace stdata
