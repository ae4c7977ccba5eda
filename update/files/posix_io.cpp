// Complete positioned reads and writes on file descriptors, and the statuses of failed calls.
#include "update/files/posix_io.h"

#include <unistd.h>

#include <cerrno>

namespace files {

FileStatus open_failure(int err, OpenMode mode) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            // A missing file is "missing" only where the file must exist beforehand; for an
            // output open it means a missing directory.
            return mode == OpenMode::Output ? status::kPermanentError : status::kFileMissing;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        // A FIFO without a reader, a socket or a device without its driver: not a data file.
        case ENXIO:
        case ENODEV:
            return status::kNoPermission;
        default:
            return status::kPermanentError;
    }
}

FileStatus write_failure(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return status::kDiskFull;
        default:
            return status::kPermanentError;
    }
}

int pwrite_all(int fd, const char* data, std::size_t len, off_t offset) {
    std::size_t done = 0;
    while (done < len) {
        const ssize_t n = ::pwrite(fd, data + done, len - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

ssize_t pread_full(int fd, char* data, std::size_t len, off_t offset) {
    std::size_t done = 0;
    while (done < len) {
        const ssize_t n = ::pread(fd, data + done, len - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace files
