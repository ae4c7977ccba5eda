// Search benchmark: finding vendors by name and items by description on the largest store
// (999,998 vendors and items), warm cache. Prints, for a text every record holds and for one
// that a thousand hold: the time from ENTER in the request box to the pick list's first page
// on the screen (stupdt in-process), the whole search with every match put in order, and
// beside it, in the same run, `grep -c -i TEXT` on the master file, with their ratio; the
// resident memory the search takes above what the process held before it (the peak, VmHWM
// reset through /proc/self/clear_refs); and lookups by number (time and key-file reads per
// lookup) before and after the searches. Each time is the median of five rounds.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/reliability/big_store.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_run.h"
#include "update/files/digits.h"
#include "update/files/record_file.h"
#include "update/key_search.h"
#include "update/name_search.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;
constexpr int kLookups = 20'000;

// Milliseconds from `from` to now.
double ms_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The median of some times.
double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The console of the first-page run: notes when the program takes the last key of the script
// (the ENTER of the request box) and when it next asks for a key (the list is on the screen).
class TimedConsole : public pc::MemoryConsole {
  public:
    using pc::MemoryConsole::MemoryConsole;
    int read_key() override {
        if (keys_left() == 0 && !shown_) {
            shown_ = true;
            shown = Clock::now();
        }
        if (keys_left() == 1) entered = Clock::now();
        return pc::MemoryConsole::read_key();
    }
    Clock::time_point entered;
    Clock::time_point shown;

  private:
    bool shown_ = false;
};

// One search of the benchmark: the request box's keys, the master file, its text field.
struct Case {
    const char* what;
    const char* keys;  // from the UPDATE MENU up to the ENTER
    const char* text;
    bool vendors;
};

// The ms from ENTER to the first page of the list, stupdt run in-process in the store.
double first_page_ms(const Case& c) {
    pc::TextDisplay display;
    TimedConsole console(display);
    console.type(c.keys);
    testsupport::run_update(console);
    if (console.screen_text().find("whose") == std::string::npos) {
        std::fprintf(stderr, "search_bench: no list for %s\n", c.what);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(console.shown - console.entered).count();
}

// The files of a search opened for input, and the query on them.
struct Files {
    explicit Files(bool vendors)
        : key(files::make_record_file(vendors ? files::VENKEY_DAT : files::INVKEY_DAT)),
          master(files::make_record_file(vendors ? files::VEND_DAT : files::INVEN_DAT)) {
        key.open(files::OpenMode::Input);
        master.open(files::OpenMode::Input);
    }
    files::RecordFile key;
    files::RecordFile master;
};

// The whole search: every record read, every match found and put in order (as on ENTER,
// before the first page is drawn). The number of matches.
std::size_t whole_search(Files& f, const Case& c) {
    stupdt::NameQuery q;
    q.key_file = &f.key;
    q.master = &f.master;
    q.low = 1;
    q.high = reliability::kBigRecords;
    q.key_width = c.vendors ? 8 : 16;
    q.text_field = c.vendors ? &files::VEND_NAME : &files::INV_DESCRIPTION;
    q.text = c.text;
    return stupdt::find_by_text(q).size();
}

// `grep -c -i TEXT FILE` as a whole process: its time in ms and the count it printed.
double grep_ms(const Case& c, long& count) {
    const std::string command =
        std::string("grep -c -i '") + c.text + "' " + (c.vendors ? "VEND.DAT" : "INVEN.DAT");
    const auto start = Clock::now();
    FILE* out = ::popen(command.c_str(), "r");
    if (!out || std::fscanf(out, "%ld", &count) != 1) count = -1;
    if (out) ::pclose(out);
    return ms_since(start);
}

// Resets the peak resident memory (VmHWM) to what is resident now; false where not allowed.
bool reset_peak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

// The MiB of resident memory one whole search (every match in order) takes at its peak above
// what the process held before it, measured in a forked child; `matches` as it found them.
double search_memory_mib(Files& f, const Case& c, std::size_t& matches, bool& reset) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const long before = testsupport::resident_kb();
        const long figures[3] = {reset_peak() ? 1L : 0L, static_cast<long>(whole_search(f, c)), 0};
        const long more[3] = {figures[0], figures[1], testsupport::status_kb("VmHWM") - before};
        const ssize_t wrote = ::write(out[1], more, sizeof more);
        ::_exit(wrote == sizeof more ? 0 : 1);
    }
    ::close(out[1]);
    long got[3] = {0, 0, 0};
    const ssize_t read = ::read(out[0], got, sizeof got);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (read != sizeof got) return -1;
    reset = got[0] == 1;
    matches = static_cast<std::size_t>(got[1]);
    return static_cast<double>(got[2]) / 1024.0;
}

// The mean time (microseconds) and key-file reads of lookups of random vendor codes.
void lookups(const char* when) {
    files::RecordFile key = files::make_record_file(files::VENKEY_DAT);
    key.open(files::OpenMode::Input);
    stupdt::KeyCache cache;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> pick(1, reliability::kBigRecords);
    files::VendorKeyRecord entry;
    const stupdt::SearchBounds startup{"000001", files::six_digits(reliability::kBigRecords)};
    stupdt::SearchBounds bounds;
    long reads = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kLookups; ++i) {
        const std::string code = reliability::big_code(pick(random));
        const stupdt::SearchResult r =
            stupdt::key_file_search(key, entry.data(), 8, bounds, startup, code, &cache);
        if (!r.found) std::fprintf(stderr, "search_bench: %s not found\n", code.c_str());
        reads += r.file_reads;
    }
    const double us = ms_since(start) * 1000.0 / kLookups;
    std::printf("lookups by number %-26s %8.2f us each, %5.2f key-file reads each\n", when, us,
                static_cast<double>(reads) / kLookups);
}

}  // namespace

int main() {
    testsupport::TempDir dir(true);
    std::printf("writing the store of %u vendors and items ...\n", reliability::kBigRecords);
    if (!reliability::write_big_store(dir.path())) {
        std::perror("search_bench: writing the store");
        return 1;
    }
    testsupport::write_file(dir / "STAFF.DAT", "");
    const Case cases[] = {
        {"vendors, every name holds it", "V\r\tvendor\r", "vendor", true},
        {"vendors, 1,000 names hold it", "V\r\tR 0999\r", "R 0999", true},
        {"items, every description", "I\r\t\t\titem\r", "item", false},
        {"items, 1,000 descriptions", "I\r\t\t\tM 0999\r", "M 0999", false},
    };
    lookups("before the searches");

    // Warm cache: every file read once.
    for (const Case& c : cases) {
        long count = 0;
        grep_ms(c, count);
    }
    std::printf("\n%-30s %8s %8s %8s %8s %6s %9s\n", "search", "matches", "1st page", "ordered",
                "grep -c", "ratio", "RSS +MiB");
    // Memory first: the peak above what was resident before one whole search, each in a child
    // of its own, forked before this process has searched (its heap not grown by a search).
    std::array<double, std::size(cases)> more;
    std::array<std::size_t, std::size(cases)> found;
    bool reset = true;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Files f(cases[i].vendors);
        more[i] = search_memory_mib(f, cases[i], found[i], reset);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Files f(c.vendors);
        const std::size_t matches = found[i];
        const double more_mib = more[i];
        std::vector<double> page;
        std::vector<double> ordered;
        std::vector<double> grep;
        long grep_count = 0;
        for (int round = 0; round < kRounds; ++round) {
            page.push_back(first_page_ms(c));
            const auto start = Clock::now();
            whole_search(f, c);
            ordered.push_back(ms_since(start));
            grep.push_back(grep_ms(c, grep_count));
        }
        std::printf("%-30s %8zu %6.1fms %6.1fms %6.1fms %6.2f %8.1f%s\n", c.what, matches,
                    median(page), median(ordered), median(grep), median(ordered) / median(grep),
                    more_mib, reset ? "" : " (peak not reset)");
        if (grep_count != static_cast<long>(matches)) {
            std::printf("  (grep counted %ld lines)\n", grep_count);
        }
    }
    std::printf("\n");
    lookups("after the searches");
    return 0;
}
