// Whole-file replacement through a temporary file that is flushed and renamed over the old one.
#include "update/files/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "update/files/digits.h"
#include "update/files/posix_io.h"

namespace files {

namespace {

// The directory part of a path ("." for a bare file name).
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Flushes a directory's entries (after a rename), so the new name survives a crash.
void sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Gives a new temporary name beside `path` ("NAME.tmp<pid>.<n>"): a new empty file opened for
// reading and writing when `unnamed_fd` is -1, else a link to the unnamed file of that
// descriptor. Returns the descriptor (or `unnamed_fd`), -1 with errno on failure.
int open_temporary(const std::string& path, int unnamed_fd, std::string& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(attempt);
        if (unnamed_fd < 0) {
            const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST) return fd;
        } else {
            const std::string proc = "/proc/self/fd/" + std::to_string(unnamed_fd);
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                return unnamed_fd;
            }
            if (errno != EEXIST) return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// The file that a replace changes: a data file reached through a symbolic link is replaced
// where the link points, so that the link (a store sharing its files) stays as it is.
std::string replace_target(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;  // a dangling link is replaced by the new file
    std::string target(real);
    std::free(real);
    return target;
}

}  // namespace

FileStatus replace_contents(const std::string& link_or_path, std::string_view bytes, int* keep_fd) {
    const std::string path = replace_target(link_or_path);
    struct stat old {};
    bool existed = false;
    // Opening for writing without O_TRUNC checks the permission and leaves the file as it is.
    const int probe = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe >= 0) {
        existed = ::fstat(probe, &old) == 0;
        ::close(probe);
    } else if (errno != ENOENT) {
        return open_failure(errno, OpenMode::Output);
    }

    // Where the file system allows it the new file is made without a name (O_TMPFILE) and
    // named only once it is complete, so a kill while it is written leaves nothing behind;
    // elsewhere it is a named temporary file from the start.
    std::string temp;
    bool named = false;
    int fd = -1;
    if (::access("/proc/self/fd", F_OK) == 0) {
        fd = ::open(directory_of(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        fd = open_temporary(path, -1, temp);
        named = fd >= 0;
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENOSPC || err == EDQUOT) return status::kDiskFull;
        return open_failure(err, OpenMode::Output);
    }
    if (existed) {
        ::fchmod(fd, old.st_mode & 07777);
        // Only root can give the file back to its owner; for anyone else this changes nothing.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
        }
    }
    int err = pwrite_all(fd, bytes.data(), bytes.size(), 0);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (err == 0 && !named) {
        if (open_temporary(path, fd, temp) < 0) err = errno;
        named = err == 0;
    }
    if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::close(fd);
        if (named) ::unlink(temp.c_str());
        if (err == EACCES || err == EPERM) return status::kNoPermission;
        return write_failure(err);
    }
    sync_directory(directory_of(path));
    if (keep_fd) {
        *keep_fd = fd;
    } else {
        ::close(fd);
    }
    return status::kOk;
}

FileStatus replace_file(const std::string& path, Organization organization,
                        std::size_t record_length, const std::vector<std::string>& records) {
    std::string bytes;
    const bool marked = organization != Organization::RecordSequential;
    bytes.reserve(records.size() * (record_length + (marked ? 2 : 0)));
    for (const std::string& r : records) {
        if (r.size() != record_length) return status::kWrongLength;
        if (organization == Organization::LineSequential && line_record_refused(r)) {
            return status::kRecordRefused;
        }
        bytes += r;
        if (marked) bytes += "\r\n";
    }
    return replace_contents(path, bytes);
}

FileStatus replace_relative_file(const std::string& path, std::size_t record_length,
                                 const std::vector<NumberedRecord>& records) {
    const std::size_t slot = record_length + 2;
    std::string bytes;
    if (!records.empty() && records.back().number <= kMaxRecordNumber) {
        bytes.reserve(records.back().number * slot);
    }
    std::uint32_t last = 0;
    for (const NumberedRecord& r : records) {
        if (r.bytes.size() != record_length) return status::kWrongLength;
        if (r.number <= last || r.number > kMaxRecordNumber) return status::kBadRecordNumber;
        bytes.append(static_cast<std::size_t>(r.number - last - 1) * slot, '\0');  // empty slots
        bytes += r.bytes;
        bytes += "\r\n";
        last = r.number;
    }
    return replace_contents(path, bytes);
}

}  // namespace files
