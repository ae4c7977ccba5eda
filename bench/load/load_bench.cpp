// Load figures of the update program: a store of 999,998 vendors and 999,998 items is written,
// then stupdt runs in-process on the in-memory screen, once for 20,000 lookups (half of them
// of codes not on file) and once for 10,000 updates. Prints the time per lookup and per update
// (each from the UPDATE MENU back to it, screens drawn) and the resident memory around them.
// Then the rewrite of a vendor record alone, 100,000 times: as a plain rewrite, and as the
// update program makes it in a shared store (the three files of the trio checked at their
// names, the record locked, read again and compared, written, unlocked).
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/reliability/big_store.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_run.h"
#include "update/files/lock.h"
#include "update/files/record_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds since `start`.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs stupdt once with `count` steps of keys made by `keys(n)`; returns the seconds taken
// and fills the resident memory before and after.
template <typename Keys>
double run_steps(int count, Keys keys, long& rss_before, long& rss_after) {
    pc::TextDisplay display;
    int done = 0;
    testsupport::ScriptConsole console(display);
    console.feed([&](testsupport::ScriptConsole& c) {
        c.clear_sent();
        if (done == count) return false;
        c.type(keys(done++));
        return true;
    });
    rss_before = testsupport::resident_kb();
    const Clock::time_point start = Clock::now();
    testsupport::run_update(console);
    const double took = seconds_since(start);
    rss_after = testsupport::resident_kb();
    return took;
}

}  // namespace

int main() {
    testsupport::TempDir dir(true);
    Clock::time_point start = Clock::now();
    if (!reliability::write_big_store(dir.path())) {
        std::perror("load_bench: the big store");
        return 1;
    }
    std::printf("store of %u vendors and %u items written in %.2f s\n", reliability::kBigRecords,
                reliability::kBigRecords, seconds_since(start));

    std::mt19937 random(8);
    std::uniform_int_distribution<std::uint32_t> any(1, reliability::kBigRecords);
    constexpr int kLookups = 20'000;
    long before = 0, after = 0;
    double took = run_steps(
        kLookups,
        [&](int n) {
            const std::string code = reliability::big_code(any(random));
            const bool on_file = n % 2 == 0;
            const std::string asked = on_file ? code : code.substr(0, 7) + "5";
            const std::string back = on_file ? "R\r" : "\rR\r";
            return (n % 4 < 2 ? reliability::vendor_lookup_keys(asked)
                              : reliability::item_lookup_keys(asked)) +
                   back;
        },
        before, after);
    std::printf(
        "%d lookups (half not on file) in one run: %.1f us each; RSS %ld kB before, %ld kB after\n",
        kLookups, took * 1e6 / kLookups, before, after);

    constexpr int kUpdates = 10'000;
    took = run_steps(
        kUpdates,
        [&](int n) {
            const std::string code = reliability::big_code(any(random));
            const std::string text =
                "UPDATE " + testsupport::digits(static_cast<std::uint64_t>(n), 5);
            return n % 2 == 0 ? reliability::vendor_lookup_keys(code) + "\t\t" + text + "\rR\r"
                              : reliability::item_lookup_keys(code) + "\t\t\t\t\t" + text + "\rR\r";
        },
        before, after);
    std::printf("%d updates in one run: %.1f us each; RSS %ld kB before, %ld kB after\n", kUpdates,
                took * 1e6 / kUpdates, before, after);

    constexpr int kRewrites = 100'000;
    files::RecordFile vendors("VEND.DAT", files::Organization::Relative, 100);
    files::RecordFile keys("VENKEY.DAT", files::Organization::Relative, 14);
    vendors.open(files::OpenMode::InputOutput);
    keys.open(files::OpenMode::InputOutput);
    const files::FileIdentity control = files::identity_at("VCTRL.DAT");
    files::VendorRecord record;
    std::vector<std::uint32_t> numbers(kRewrites);
    for (std::uint32_t& n : numbers) n = any(random);
    double plain = 0;
    double guarded = 0;
    for (int round = 0; round < 3; ++round) {
        start = Clock::now();
        for (const std::uint32_t n : numbers) {
            vendors.read(n, record.data());
            vendors.rewrite(n, record.data());
        }
        plain = round == 0 ? seconds_since(start) : std::min(plain, seconds_since(start));
        start = Clock::now();
        for (const std::uint32_t n : numbers) {
            vendors.read(n, record.data());
            if (vendors.file_at_path() && keys.file_at_path() &&
                files::identity_at("VCTRL.DAT") == control) {
                vendors.rewrite_if_unchanged(n, record.data(), record.data());
            }
        }
        guarded = round == 0 ? seconds_since(start) : std::min(guarded, seconds_since(start));
    }
    std::printf(
        "a vendor read and rewritten, %d times: plain rewrite %.2f us, in a shared store %.2f us "
        "(+%.2f us)\n",
        kRewrites, plain * 1e6 / kRewrites, guarded * 1e6 / kRewrites,
        (guarded - plain) * 1e6 / kRewrites);
    return 0;
}
