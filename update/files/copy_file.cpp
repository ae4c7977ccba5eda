// Whole-file copies: FICLONE, then copy_file_range, then read and write.
#include "update/files/copy_file.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "update/files/posix_io.h"

namespace files {

namespace {

// Copies [at, size) with reads and writes through a buffer of 1 MiB.
int copy_by_reading(int from, int to, off_t at, off_t size) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    while (at < size) {
        const ssize_t n = pread_full(from, buffer.get(), kPiece, at);
        if (n < 0) return errno;
        if (n == 0) break;
        if (const int err = pwrite_all(to, buffer.get(), static_cast<std::size_t>(n), at)) {
            return err;
        }
        at += n;
    }
    return 0;
}

}  // namespace

int copy_whole_file(int from, int to) {
    struct stat st {};
    if (::fstat(from, &st) != 0) return errno;
    if (st.st_size == 0) return 0;
    if (::ioctl(to, FICLONE, from) == 0) return 0;
    // No clone here (another file system, or one without copy-on-write): a copy in the kernel.
    off_t in = 0, out = 0;
    while (in < st.st_size) {
        const ssize_t n =
            ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(st.st_size - in), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
                return copy_by_reading(from, to, in, st.st_size);
            }
            return errno;
        }
        if (n == 0) break;  // the file ended early (cut meanwhile): what is there is copied
    }
    return 0;
}

}  // namespace files
