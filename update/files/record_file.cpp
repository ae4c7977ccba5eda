// Placeholder until the record file handler lands.
#include "update/files/record_file.h"

namespace files {
struct RecordFile::State {};
RecordFile::RecordFile(std::string path, Organization organization, std::size_t record_length)
    : path_(std::move(path)), organization_(organization), record_length_(record_length) {}
RecordFile::~RecordFile() {
    delete state_;
}
FileStatus RecordFile::open(OpenMode) {
    return status_ = status::kFileMissing;
}
FileStatus RecordFile::close() {
    return status_ = status::kNotOpen;
}
bool RecordFile::is_open() const {
    return false;
}
FileStatus RecordFile::read_next(std::span<char>) {
    return status_ = status::kNotOpen;
}
FileStatus RecordFile::read(std::uint32_t, std::span<char>) {
    return status_ = status::kNotOpen;
}
FileStatus RecordFile::write(std::span<const char>) {
    return status_ = status::kNotOpen;
}
FileStatus RecordFile::write(std::uint32_t, std::span<const char>) {
    return status_ = status::kNotOpen;
}
FileStatus RecordFile::rewrite(std::uint32_t, std::span<const char>) {
    return status_ = status::kNotOpen;
}
FileStatus RecordFile::rewrite(std::span<const char>) {
    return status_ = status::kNotOpen;
}
FileStatus replace_file(const std::string&, Organization, std::size_t,
                        const std::vector<std::string>&) {
    return status::kPermanentError;
}
}  // namespace files
