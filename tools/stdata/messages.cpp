// Failures in words.
#include "tools/stdata/messages.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace stdata {

namespace {

// What a path that exists but may not be opened as a data file is: "is a folder", "is not a
// regular file"; "" for a regular file or when it cannot be told.
std::string kind_problem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    return "";
}

// The words of a status when no system error tells more.
std::string status_words(files::FileStatus status) {
    if (status == files::status::kFileMissing) return "no such file";
    if (status == files::status::kNoPermission) return "no permission";
    if (status == files::status::kDiskFull) return "no room left on the disk";
    if (status == files::status::kNoRecord) return "empty slot";
    if (status == files::status::kBadRecordNumber) return "record number outside 1 to 999999";
    if (status == files::status::kRecordRefused) {
        return "a line-sequential record cannot hold CR or LF or start with Ctrl-Z";
    }
    return "input/output error";
}

}  // namespace

std::string folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string system_words(int error_number) {
    switch (error_number) {
        case 0:
            return "unknown cause";
        case ENOENT:
            return "no such file";
        case ENOTDIR:
            return "a part of the path is not a folder";
        case EACCES:
        case EPERM:
            return "no permission";
        case EROFS:
            return "read-only file system";
        case EISDIR:
            return "is a folder";
        case ENOSPC:
            return "no room left on the disk";
        case EDQUOT:
            return "disk quota exceeded";
        case EFBIG:
            return "file too large";
        case EIO:
            return "input/output error";
        case EMFILE:
        case ENFILE:
            return "too many open files";
        case ENAMETOOLONG:
            return "name too long";
        case ELOOP:
            return "too many symbolic links";
        case ETXTBSY:
            return "file busy";
        case EAGAIN:
            return "in use by another program";
        case ENXIO:
        case ENODEV:
            return "no such device";
        case EPIPE:
            return "the reading end of the pipe is closed";
        case EBADF:
            return "not open";
        default:
            return std::strerror(error_number);
    }
}

std::string open_failure_words(files::FileStatus status, int error_number) {
    if (error_number != 0) return system_words(error_number);
    return status_words(status);
}

std::string open_failure_text(const std::string& path, files::FileStatus status, int error_number) {
    std::string words = kind_problem(path);
    if (words.empty()) words = open_failure_words(status, error_number);
    return "cannot open: " + words + " (status " + status.str() + ")";
}

std::string open_failure_message(const std::string& path, files::FileStatus status,
                                 int error_number) {
    return path + ": " + open_failure_text(path, status, error_number);
}

std::string read_failure_words(files::FileStatus status, int error_number,
                               files::Organization organization) {
    if (status == files::status::kDamagedSlot && error_number == 0) {
        return organization == files::Organization::Relative
                   ? "damaged slot"
                   : "record cut short by the end of the file";
    }
    return open_failure_words(status, error_number);
}

std::string write_failure_words(files::FileStatus status, int error_number) {
    return open_failure_words(status, error_number);
}

std::string folder_problem(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT) return dir + ": no such folder";
        return dir + ": cannot open: " + system_words(errno);
    }
    if (!S_ISDIR(st.st_mode)) return dir + ": not a folder";
    return "";
}

std::string missing_folder(const std::string& path) {
    return folder_problem(folder_of(path));
}

std::string past_last_record(const std::string& path, const files::FileSpec& file_spec) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";
    const auto end = static_cast<off_t>(files::kMaxRecordNumber) *
                     static_cast<off_t>(file_spec.record_length + 2);
    if (st.st_size <= end) return "";
    return "holds " + std::to_string(st.st_size - end) + " bytes past record " +
           std::to_string(files::kMaxRecordNumber) +
           ", the last record number that six digits can name";
}

}  // namespace stdata
