// The new file of an import (for now kept in memory until the store files' streaming
// replacement is there).
#include "tools/stdata/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "update/files/posix_io.h"

namespace stdata {

struct NewStoreFile::State {
    std::vector<files::NumberedRecord> records;
    std::string check_path;  // a copy of the new file for the store check
};

NewStoreFile::NewStoreFile(const files::FileSpec& file_spec, std::string path)
    : spec_(file_spec), path_(std::move(path)) {}

NewStoreFile::~NewStoreFile() {
    abort();
}

files::FileStatus NewStoreFile::begin(bool) {
    state_ = std::make_unique<State>();
    const int probe = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        return files::status::kOk;
    }
    errno_ = errno;
    if (errno_ == ENOENT) {
        errno_ = 0;
        return files::status::kOk;
    }
    return files::open_failure(errno_, files::OpenMode::Output);
}

bool NewStoreFile::old_holds_records() const {
    files::RecordFile file = files::make_record_file(spec_, path_);
    if (!file.open(files::OpenMode::Input).ok()) return false;
    std::string record(spec_.record_length, ' ');
    return file.read_next(record).first() != '1';
}

files::FileStatus NewStoreFile::put(std::uint32_t number, std::span<const char> record) {
    state_->records.push_back({number, std::string(record.begin(), record.end())});
    return files::status::kOk;
}

files::FileStatus NewStoreFile::finish() {
    std::vector<files::NumberedRecord>& r = state_->records;
    if (spec_.organization == files::Organization::Relative) {
        std::sort(r.begin(), r.end(),
                  [](const auto& a, const auto& b) { return a.number < b.number; });
    }
    state_->check_path = path_ + ".stdata-new";
    return files::replace_file(spec_, state_->check_path, r);
}

std::string NewStoreFile::read_path() const {
    return state_->check_path;
}

files::FileStatus NewStoreFile::commit() {
    const files::FileStatus st = files::replace_file(spec_, path_, state_->records);
    errno_ = st.ok() ? 0 : errno;
    return st;
}

void NewStoreFile::abort() {
    if (state_ && !state_->check_path.empty()) ::unlink(state_->check_path.c_str());
    state_.reset();
}

}  // namespace stdata
