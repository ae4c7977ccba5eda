// Lookup benchmark: the key-file search on VENKEY.DAT files of 999,998 and 1,000 entries in
// use, against a plain binary search doing one pread per probe on the same file. Prints the
// key reads per lookup and the time per lookup of both, and their ratio.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "update/files/record_file.h"
#include "update/files/records.h"
#include "update/key_search.h"

namespace {

constexpr std::size_t kEntry = 14;         // VENKEY.DAT record length
constexpr std::size_t kSlot = kEntry + 2;  // record and CR LF
constexpr int kLookups = 50'000;
constexpr int kRounds = 5;

// The code of entry i (from 1): 10, 20, 30 ... as eight digits, so codes ending in 5 are absent.
void code_of(std::uint32_t i, char* out) {
    std::snprintf(out, 9, "%08u", i * 10);
}

// Writes a key file of n entries in slots 1..n.
void write_key_file(const std::string& path, std::uint32_t n) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(n) * kSlot);
    char line[32];
    for (std::uint32_t i = 1; i <= n; ++i) {
        code_of(i, line);
        std::snprintf(line + 8, sizeof line - 8, "%06u\r\n", i % 1'000'000);
        bytes.append(line, kSlot);
    }
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The plain loop: the same binary search, one pread of the slot per probe into a stack buffer.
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

// Runs both searches on a key file of n entries and prints the figures.
void bench(const std::filesystem::path& dir, std::uint32_t n) {
    const std::string path = (dir / "VENKEY.DAT").string();
    write_key_file(path, n);

    // The keys looked up: present and absent codes alike, the same for both searches.
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::uint32_t> pick(1, n);
    std::vector<std::string> keys(kLookups);
    for (int k = 0; k < kLookups; ++k) {
        char code[16];
        code_of(pick(random), code);
        if (k % 4 == 3) code[7] = '5';  // every fourth lookup misses
        keys[static_cast<std::size_t>(k)] = code;
    }

    files::RecordFile file(path, files::Organization::Relative, kEntry);
    file.open(files::OpenMode::Input);
    files::VendorKeyRecord current;
    stupdt::SearchBounds bounds;
    char high[8];
    std::snprintf(high, sizeof high, "%06u", n);
    const stupdt::SearchBounds startup{"000001", high};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);

    long total_reads = 0;
    int max_reads = 0;
    int found = 0;
    int plain_found = 0;
    long plain_reads = 0;
    double best_search = 1e30;
    double best_plain = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::string& key : keys) {
            const stupdt::SearchResult r =
                stupdt::key_file_search(file, current.data(), 8, bounds, startup, key);
            if (round == 0) {
                total_reads += r.reads;
                max_reads = std::max(max_reads, r.reads);
                found += r.found;
            }
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (const std::string& key : keys) {
            int reads = 0;
            const bool hit = pread_search(fd, key.data(), 1, n, reads);
            if (round == 0) {
                plain_found += hit;
                plain_reads += reads;
            }
        }
        const auto t2 = std::chrono::steady_clock::now();
        best_search =
            std::min(best_search, std::chrono::duration<double, std::nano>(t1 - t0).count());
        best_plain =
            std::min(best_plain, std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    ::close(fd);

    const int bound = static_cast<int>(std::floor(std::log2(n))) + 1;
    std::printf("entries %7u: key reads per lookup max %2d mean %5.2f (bound log2(n)+1 = %d)%s\n",
                n, max_reads, static_cast<double>(total_reads) / kLookups, bound,
                max_reads <= std::min(bound, 20) ? "" : "  OVER THE BOUND");
    std::printf("               found %d of %d; plain loop found %d, mean reads %5.2f\n", found,
                kLookups, plain_found, static_cast<double>(plain_reads) / kLookups);
    std::printf(
        "               time per lookup: search %.0f ns, plain pread loop %.0f ns, ratio %.2f\n",
        best_search / kLookups, best_plain / kLookups, best_search / best_plain);
    std::filesystem::remove(path);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/zorva-lookup-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    std::printf("lookup benchmark: %d lookups per round, best of %d rounds\n", kLookups, kRounds);
    bench(dir, 999'998);
    bench(dir, 1'000);
    std::filesystem::remove_all(dir);
    return 0;
}
