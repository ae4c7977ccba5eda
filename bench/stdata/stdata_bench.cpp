// Benchmark of stdata check: builds a store of 999,998 vendors and 999,998 items (the most a
// control record can count) in a temporary directory, runs stdata check on it and prints the
// time and peak memory of the check beside the sizes of the files.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "update/files/record_file.h"
#include "update/files/records.h"

namespace {

constexpr std::uint32_t kRecords = 999'998;
// Master records are placed out of code order (a multiplier prime to kRecords), so the reads
// through the key file jump about the master file as in a store that grew over time.
constexpr std::uint64_t kScatter = 1009;

// n as `width` zero-filled digits.
std::string digits(std::uint64_t n, std::size_t width) {
    std::string s(width, '0');
    for (std::size_t i = width; i-- > 0 && n > 0; n /= 10) s[i] = static_cast<char>('0' + n % 10);
    return s;
}

// Writes a file of the store, or ends the benchmark.
void write(const std::string& dir, const files::FileSpec& file_spec,
           const std::vector<std::string>& records) {
    const files::FileStatus st =
        files::replace_file(dir + "/" + std::string(file_spec.file_name), file_spec.organization,
                            file_spec.record_length, records);
    if (!st.ok()) {
        std::fprintf(stderr, "cannot write %s: status %s\n",
                     std::string(file_spec.file_name).c_str(), st.str().c_str());
        std::exit(1);
    }
}

// Builds the master, key and control files of one arrangement; `code` gives the i-th code.
template <class Record, class Code>
void keyed(const std::string& dir, const files::FileSpec& master, const files::FileSpec& key,
           const files::FileSpec& control, Code code, Record blank) {
    std::vector<std::string> masters(kRecords), keys(kRecords);
    for (std::uint32_t i = 0; i < kRecords; ++i) {
        const std::uint32_t slot = static_cast<std::uint32_t>((i * kScatter) % kRecords) + 1;
        Record r = blank;
        const std::string c = code(i);
        std::copy(c.begin(), c.end(), r.bytes.begin());
        masters[slot - 1].assign(r.bytes.begin(), r.bytes.end());
        keys[i] = c + digits(slot, 6);
    }
    write(dir, master, masters);
    write(dir, key, keys);
    write(dir, control, {digits(1, 6) + digits(kRecords + 1, 6)});
}

// The size of a file in bytes.
long long size_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Writes the nine files of the benchmark store into `dir`.
void build_store(const std::string& dir) {
    files::VendorRecord vendor;
    vendor.set(files::VEND_NAME, "BENCH VENDOR");
    vendor.set_number(files::VEND_ZIP, 0);
    vendor.set_number(files::VEND_PHONE, 0);
    keyed(
        dir, files::VEND_DAT, files::VENKEY_DAT, files::VCTRL_DAT,
        [](std::uint32_t i) { return digits(std::uint64_t{i} * 10 + 10, 8); }, vendor);
    files::InventoryRecord item;
    for (const files::Field& f : files::kInventoryFields) {
        if (f.form == files::Form::Digits) item.set_number(f, 0);
    }
    item.set(files::INV_REORDER_FLAG, "1");  // on hand 0000 is not above minimum 0000
    item.set(files::INV_DESCRIPTION, "BENCH ITEM");
    keyed(
        dir, files::INVEN_DAT, files::INVKEY_DAT, files::ICTRL_DAT,
        [](std::uint32_t i) { return digits(std::uint64_t{i} * 37 + 1'000'000'000'000, 16); },
        item);
    files::StaffRecord staff;
    staff.set(files::STF_PERSONAL_ID, "001");
    write(dir, files::STAFF_DAT, {std::string(staff.bytes.begin(), staff.bytes.end())});
    std::vector<std::string> parameters;
    for (int type = 1; type <= 7; ++type) {
        const files::ParameterRecord p = files::default_parameter_record(type);
        parameters.emplace_back(p.bytes.begin(), p.bytes.end());
    }
    write(dir, files::POSPAR_DAT, parameters);
    files::AnalysisRecord analysis;
    for (const files::Field& f : files::kAnalysisFields) {
        if (f.form == files::Form::Digits) analysis.set_number(f, 0);
    }
    write(dir, files::ANALS_DAT, {std::string(analysis.bytes.begin(), analysis.bytes.end())});
}

}  // namespace

// Builds the store, runs the check once and prints the figures.
int main() {
    std::string dir = (std::filesystem::temp_directory_path() / "stdata-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 1;
    // The store is built in a child process, so that the check (forked from this small
    // process) starts without the memory the building took.
    const pid_t builder = ::fork();
    if (builder == 0) {
        build_store(dir);
        ::_exit(0);
    }
    int built = 0;
    ::waitpid(builder, &built, 0);
    if (!WIFEXITED(built) || WEXITSTATUS(built) != 0) return 1;

    std::printf("store: %s\n", dir.c_str());
    for (const files::FileSpec* file_spec : files::kStoreFiles) {
        std::printf("  %-11s %12lld bytes\n", std::string(file_spec->file_name).c_str(),
                    size_of(dir + "/" + std::string(file_spec->file_name)));
    }

    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execl(STDATA_PATH, "stdata", "check", dir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "stdata check: exit status %d, %.2f s wall, %.2f s user, %.2f s system, "
        "peak memory %ld KiB\n",
        WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds,
        static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6,
        static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6, usage.ru_maxrss);
    std::filesystem::remove_all(dir);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
