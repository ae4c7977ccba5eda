// The records a store file holds before an import.
#include "tools/stdata/held_records.h"

namespace stdata {

HeldFile::HeldFile(const files::FileSpec& file_spec, int fd)
    : spec_(file_spec),
      fd_(fd),
      file_(files::make_record_file(file_spec, "")),
      record_(file_spec.record_length, ' ') {}

bool HeldFile::reopen() {
    if (file_.is_open()) file_.close();
    read_ = 0;
    held_ = false;
    return fd_ >= 0 && file_.open_descriptor(fd_).ok();
}

std::span<const char> HeldFile::record(std::uint32_t number) {
    if (number == 0 || fd_ < 0) return {};
    if (number == read_) return held_ ? std::span<const char>(record_) : std::span<const char>();
    if (spec_.organization == files::Organization::Relative) {
        if (!file_.is_open() && !reopen()) return {};
        held_ = file_.read(number, record_).ok();
        read_ = number;
    } else {
        // Sequential: the records before it are read past; a damaged one ends what is held.
        if ((number < read_ || !file_.is_open()) && !reopen()) return {};
        while (read_ < number) {
            held_ = file_.read_next(record_).ok();
            ++read_;
            if (!held_) {
                read_ = number;
                break;
            }
        }
    }
    return held_ ? std::span<const char>(record_) : std::span<const char>();
}

}  // namespace stdata
