// Open-file-description locks with the three ways of waiting for them, and file identities.
#include "update/files/lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace files {

namespace {

// The lock description of a range; `type` F_RDLCK, F_WRLCK or F_UNLCK. l_pid must be 0 for
// OFD locks.
struct flock range_of(short type, off_t start, off_t length) {
    struct flock fl {};
    fl.l_type = type;
    // Offsets count from the start of the file, so the descriptor's current position plays no
    // part.
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0;
    return fl;
}

}  // namespace

int lock_range(int fd, bool exclusive, off_t start, off_t length, LockWait wait) {
    const short type = exclusive ? F_WRLCK : F_RDLCK;
    // Set once before the loop, so the limit covers all tries together; a steady clock ignores
    // changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + kLockRetryTime;
    for (;;) {
        struct flock fl = range_of(type, start, length);
        // Fail and Retry both use the call that returns at once; they part only at the deadline
        // test below.
        const int command = wait == LockWait::Wait ? F_OFD_SETLKW : F_OFD_SETLK;
        if (::fcntl(fd, command, &fl) == 0) return 0;
        const int err = errno;
        if (err == EINTR) continue;
        // A conflict may be reported as either errno; both leave here as EAGAIN, so callers test
        // one value.
        if (err != EAGAIN && err != EACCES) return err;
        if (wait != LockWait::Retry || std::chrono::steady_clock::now() >= deadline) return EAGAIN;
        std::this_thread::sleep_for(kLockRetryPause);
    }
}

void unlock_range(int fd, off_t start, off_t length) {
    struct flock fl = range_of(F_UNLCK, start, length);
    ::fcntl(fd, F_OFD_SETLK, &fl);
}

bool lock_conflicts(int fd, bool exclusive, off_t start, off_t length) {
    struct flock fl = range_of(exclusive ? F_WRLCK : F_RDLCK, start, length);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    // The call overwrites the lock type: F_UNLCK when nothing conflicts, otherwise the type of the
    // lock in the way.
    return fl.l_type != F_UNLCK;
}

FileIdentity identity_of(int fd) {
    struct stat st {};
    // Two empty identities compare equal, so a caller must also check `exists`, as
    // RecordFile::file_at_path does.
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    return FileIdentity{true, st.st_dev, st.st_ino};
}

FileIdentity identity_at(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return FileIdentity{true, st.st_dev, st.st_ino};
}

}  // namespace files
