// The rewrites of an update program while backups are taken: holds VEND.DAT of the store given
// in use as the update program does and rewrites the records of the largest slot numbers in
// turn (each a rewrite_if_unchanged, the update program's rewrite) until the stop file
// appears; then prints how many rewrites were made, how many were refused and the longest any
// one took. bench/backup/run starts it beside stdata backup.
//
// usage: backup_rewrite_probe STORE STOP-FILE
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "update/files/records.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: backup_rewrite_probe STORE STOP-FILE\n");
        return 2;
    }
    const std::string stop = argv[2];
    files::RecordFile vend =
        files::make_record_file(files::VEND_DAT, std::string(argv[1]) + "/VEND.DAT");
    if (!vend.open(files::OpenMode::InputOutput).ok() ||
        !vend.lock_in_use(files::LockWait::Retry).ok()) {
        std::fprintf(stderr, "backup_rewrite_probe: cannot hold VEND.DAT\n");
        return 1;
    }
    long rewrites = 0, refused = 0;
    double longest_ms = 0;
    std::string record(files::VEND_DAT.record_length, ' ');
    for (std::uint32_t slot = 999'998; ::access(stop.c_str(), F_OK) != 0; --slot) {
        if (slot < 999'000) slot = 999'998;
        if (!vend.read(slot, record).ok()) continue;
        const std::string as_read = record;
        record[files::VEND_PHONE.offset] = record[files::VEND_PHONE.offset] == '9' ? '8' : '9';
        const auto start = std::chrono::steady_clock::now();
        const files::FileStatus st = vend.rewrite_if_unchanged(slot, as_read, record);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        longest_ms = std::max(longest_ms, ms);
        ++rewrites;
        refused += !st.ok();
    }
    std::printf("%ld %ld %.1f\n", rewrites, refused, longest_ms);
    return 0;
}
