// Lookup benchmark: the key-file search on VENKEY.DAT files of 999,998 and 1,000 entries in
// use, and the vendor lookup (search and master read in VEND.DAT), against two bare searches
// of the same files in the same run: one pread per probe, and a binary search over the files
// mapped into memory (mmap). Prints per lookup the time, the ratios to the bare searches, the
// read calls (the process's syscr count of /proc/self/io) and the key-file reads of the search.
//
// `lookup_bench --only VARIANT ENTRIES LOOKUPS` runs one variant alone (search, kept, pread,
// mmap, lookup, mmap-lookup), for counting its system calls (strace -c -f) or instructions
// (valgrind --tool=callgrind --instr-atstart=no: only the lookups are counted).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "tests/support/store_bytes.h"
#include "update/files/record_file.h"
#include "update/files/records.h"
#include "update/key_search.h"

namespace {

constexpr std::size_t kEntry = 14;         // VENKEY.DAT record length
constexpr std::size_t kSlot = kEntry + 2;  // record and CR LF
constexpr std::size_t kVendorSlot = 102;   // VEND.DAT record and CR LF
constexpr int kLookups = 50'000;
constexpr int kRounds = 5;

// The code of entry i (from 1): 10, 20, 30 ... as eight digits, so codes ending in 5 are absent.
void code_of(std::uint32_t i, char* out) {
    std::snprintf(out, 9, "%08u", i * 10);
}

// Writes a key file of n entries in slots 1..n, entry i pointing at vendor record i, and the
// vendor file of those n vendors.
void write_files(const std::string& keys, const std::string& vendors, std::uint32_t n) {
    std::string key_bytes;
    std::string vendor_bytes;
    key_bytes.reserve(static_cast<std::size_t>(n) * kSlot);
    vendor_bytes.reserve(static_cast<std::size_t>(n) * kVendorSlot);
    char code[9];
    for (std::uint32_t i = 1; i <= n; ++i) {
        code_of(i, code);
        key_bytes += testsupport::slot(testsupport::key_entry(code, files::six_digits(i)));
        vendor_bytes += testsupport::slot(std::string(code) + std::string(92, 'V'));
    }
    testsupport::write_file(keys, key_bytes);
    testsupport::write_file(vendors, vendor_bytes);
}

// The record number after the key in a slot (six digits).
std::uint32_t recno_of(const char* slot) {
    std::uint32_t n = 0;
    for (int i = 8; i < 14; ++i) n = n * 10 + static_cast<std::uint32_t>(slot[i] - '0');
    return n;
}

// The bare loop: the same binary search, one pread of the slot per probe into a stack buffer.
bool pread_search(int fd, const char* key, std::uint32_t low, std::uint32_t high, int& reads) {
    char slot[kSlot];
    while (low <= high) {
        const std::uint32_t probe = (low + high) / 2;
        ++reads;
        if (::pread(fd, slot, kSlot, static_cast<off_t>(probe - 1) * kSlot) != kSlot) return false;
        const int order = std::memcmp(key, slot, 8);
        if (order == 0) return true;
        if (order < 0) {
            if (probe == 0) return false;
            high = probe - 1;
        } else {
            low = probe + 1;
        }
    }
    return false;
}

// The bare search in memory: the key file mapped, the slot of each probe compared in place.
// The record number found, 0 when the key is not there.
std::uint32_t mmap_search(const char* keys, std::size_t size, const char* key, std::uint32_t low,
                          std::uint32_t high) {
    while (low <= high) {
        const std::uint32_t probe = (low + high) / 2;
        const std::size_t at = static_cast<std::size_t>(probe - 1) * kSlot;
        if (at + kSlot > size) return 0;
        const char* slot = keys + at;
        const int order = std::memcmp(key, slot, 8);
        if (order == 0) return recno_of(slot);
        if (order < 0) {
            if (probe == 1) return 0;
            high = probe - 1;
        } else {
            low = probe + 1;
        }
    }
    return 0;
}

// The read calls this process has made so far (syscr of /proc/self/io).
long read_calls() {
    std::ifstream in("/proc/self/io");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("syscr:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// One way of looking the keys up, and what it did in its first round.
struct Variant {
    const char* name;
    std::function<bool(const std::string& key)> look_up;  // true when found
    double best_ns = 1e30;
    long found = 0;
    long read_calls = 0;
    long file_reads = 0;  // key-file reads the search reported
};

// The files of one size, open and mapped, and the variants over them.
class Bench {
  public:
    Bench(const std::filesystem::path& dir, std::uint32_t n)
        : n_(n),
          keys_path_((dir / "VENKEY.DAT").string()),
          vendors_path_((dir / "VEND.DAT").string()),
          key_file_(keys_path_, files::Organization::Relative, kEntry),
          vendor_file_(vendors_path_, files::Organization::Relative, 100) {
        write_files(keys_path_, vendors_path_, n);
        key_file_.open(files::OpenMode::Input);
        vendor_file_.open(files::OpenMode::Input);
        fd_ = ::open(keys_path_.c_str(), O_RDONLY | O_CLOEXEC);
        vendor_fd_ = ::open(vendors_path_.c_str(), O_RDONLY | O_CLOEXEC);
        key_size_ = static_cast<std::size_t>(n) * kSlot;
        vendor_size_ = static_cast<std::size_t>(n) * kVendorSlot;
        key_map_ =
            static_cast<const char*>(::mmap(nullptr, key_size_, PROT_READ, MAP_SHARED, fd_, 0));
        vendor_map_ = static_cast<const char*>(
            ::mmap(nullptr, vendor_size_, PROT_READ, MAP_SHARED, vendor_fd_, 0));
        char high[8];
        std::snprintf(high, sizeof high, "%06u", n);
        startup_ = {"000001", high};
        // The keys looked up: present and absent codes alike, the same for every variant.
        std::mt19937 random(12345);
        std::uniform_int_distribution<std::uint32_t> pick(1, n);
        keys_.resize(kLookups);
        for (int k = 0; k < kLookups; ++k) {
            char code[16];
            code_of(pick(random), code);
            if (k % 4 == 3) code[7] = '5';  // every fourth lookup misses
            keys_[static_cast<std::size_t>(k)] = code;
        }
    }
    ~Bench() {
        ::munmap(const_cast<char*>(key_map_), key_size_);
        ::munmap(const_cast<char*>(vendor_map_), vendor_size_);
        ::close(fd_);
        ::close(vendor_fd_);
        std::filesystem::remove(keys_path_);
        std::filesystem::remove(vendors_path_);
    }

    std::vector<Variant> variants() {
        auto search = [this](stupdt::KeyCache* cache) {
            return [this, cache](const std::string& key) {
                const stupdt::SearchResult r = stupdt::key_file_search(
                    key_file_, current_.data(), 8, bounds_, startup_, key, cache);
                file_reads_ += r.file_reads;
                return r.found;
            };
        };
        return {
            {"search (range read at once)", search(nullptr)},
            {"search with kept levels", search(&cache_)},
            {"bare pread loop",
             [this](const std::string& key) {
                 int reads = 0;
                 return pread_search(fd_, key.data(), 1, n_, reads);
             }},
            {"bare mmap search",
             [this](const std::string& key) {
                 return mmap_search(key_map_, key_size_, key.data(), 1, n_) != 0;
             }},
            {"vendor lookup (kept levels + master read)",
             [this](const std::string& key) {
                 const stupdt::SearchResult r = stupdt::key_file_search(
                     key_file_, current_.data(), 8, bounds_, startup_, key, &lookup_cache_);
                 file_reads_ += r.file_reads;
                 if (!r.found) return false;
                 std::uint32_t number = 0;
                 files::parse_recno(r.recno, number);
                 return vendor_file_.read(number, vendor_.data()).ok();
             }},
            {"bare mmap lookup (search + record copy)",
             [this](const std::string& key) {
                 const std::uint32_t number = mmap_search(key_map_, key_size_, key.data(), 1, n_);
                 if (number == 0) return false;
                 std::memcpy(vendor_.bytes.data(),
                             vendor_map_ + static_cast<std::size_t>(number - 1) * kVendorSlot, 100);
                 return true;
             }},
        };
    }

    // Runs every variant kRounds times over the keys, in turns, and prints the figures.
    void run_all() {
        std::vector<Variant> all = variants();
        for (int round = 0; round < kRounds; ++round) {
            for (Variant& v : all) {
                file_reads_ = 0;
                const long calls = read_calls();
                long found = 0;
                const auto t0 = std::chrono::steady_clock::now();
                for (const std::string& key : keys_) found += v.look_up(key);
                const auto t1 = std::chrono::steady_clock::now();
                if (round == kRounds - 1) {  // what a long run does, with the caches filled
                    v.found = found;
                    v.read_calls = read_calls() - calls - 1;  // less the read of /proc/self/io
                    v.file_reads = file_reads_;
                }
                v.best_ns =
                    std::min(v.best_ns, std::chrono::duration<double, std::nano>(t1 - t0).count());
            }
        }
        const double pread_ns = all[2].best_ns;
        const double mmap_search_ns = all[3].best_ns;
        const double mmap_lookup_ns = all[5].best_ns;
        std::printf("entries %u (log2(n)+1 = %d probes at most), %d lookups, best of %d rounds\n",
                    n_, static_cast<int>(std::floor(std::log2(n_))) + 1, kLookups, kRounds);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Variant& v = all[i];
            const double per = v.best_ns / kLookups;
            const double peer = i >= 4 ? mmap_lookup_ns : mmap_search_ns;
            std::printf(
                "  %-42s %7.0f ns  x%5.2f mmap  x%5.2f pread loop  read calls %5.2f  found %ld",
                v.name, per, v.best_ns / peer, v.best_ns / pread_ns,
                static_cast<double>(v.read_calls) / kLookups, v.found);
            if (v.file_reads > 0) {
                std::printf("  key-file reads %4.2f", static_cast<double>(v.file_reads) / kLookups);
            }
            std::printf("\n");
        }
    }

    // Runs one variant for `lookups` lookups (the keys again and again), the instructions of
    // the lookups alone counted under callgrind.
    int run_one(const std::string& which, long lookups) {
        const char* names[] = {"search", "kept", "pread", "mmap", "lookup", "mmap-lookup"};
        std::vector<Variant> all = variants();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (which != names[i]) continue;
            // The first pass fills what the search keeps, as in a long run.
            for (const std::string& key : keys_) all[i].look_up(key);
            long found = 0;
            CALLGRIND_START_INSTRUMENTATION;
            for (long k = 0; k < lookups; ++k) {
                found += all[i].look_up(keys_[static_cast<std::size_t>(k) % keys_.size()]);
            }
            CALLGRIND_STOP_INSTRUMENTATION;
            std::printf("%s: %ld lookups of %u entries, %ld found\n", all[i].name, lookups, n_,
                        found);
            return 0;
        }
        std::fprintf(stderr, "lookup_bench: no variant %s\n", which.c_str());
        return 2;
    }

  private:
    std::uint32_t n_;
    std::string keys_path_;
    std::string vendors_path_;
    files::RecordFile key_file_;
    files::RecordFile vendor_file_;
    int fd_ = -1;
    int vendor_fd_ = -1;
    std::size_t key_size_ = 0;
    std::size_t vendor_size_ = 0;
    const char* key_map_ = nullptr;
    const char* vendor_map_ = nullptr;
    files::VendorKeyRecord current_;
    files::VendorRecord vendor_;
    stupdt::SearchBounds bounds_;
    stupdt::SearchBounds startup_;
    stupdt::KeyCache cache_;
    stupdt::KeyCache lookup_cache_;
    long file_reads_ = 0;
    std::vector<std::string> keys_;
};

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/zorva-lookup-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    int status = 0;
    if (argc == 5 && std::string(argv[1]) == "--only") {
        Bench bench(dir, static_cast<std::uint32_t>(std::atol(argv[3])));
        status = bench.run_one(argv[2], std::atol(argv[4]));
    } else {
        std::printf(
            "lookup benchmark: time per lookup, ratio to the bare searches of the same run\n");
        for (const std::uint32_t n : {999'998u, 1'000u}) Bench(dir, n).run_all();
    }
    std::filesystem::remove_all(dir);
    return status;
}
