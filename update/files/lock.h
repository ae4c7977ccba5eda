// Locks between the programs that share the store's files: open-file-description locks
// (fcntl F_OFD_SETLK, F_OFD_GETLK) on the data files themselves, never a lock file beside
// them, and what a file at a name is (device and inode) to tell whether it was replaced.
//
// The locks in use (docs/files.md, "Programs that share the store"):
// - the update program holds a shared lock on one byte at kInUseLockOffset of each relative
//   file it keeps open for its whole run (VEND.DAT, VENKEY.DAT, INVEN.DAT, INVKEY.DAT);
// - a rewrite of one record holds an exclusive lock on that record's bytes for the moment
//   of the rewrite;
// - a whole-file replacement holds an exclusive lock on the whole file, [0, infinity), which
//   covers the in-use byte: a replacement is refused while an update program runs, and a
//   record rewrite is refused while a replacement holds the file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace files {

// Where the update program's run-long "in use" lock lies: one byte far past anything a
// record can occupy. OFD locks of two open files conflict even within one process, so a
// shared lock over the whole file would stop every other update program from ever taking
// the exclusive lock of a record rewrite; on this byte the shared locks of several update
// programs sit side by side, and only a whole-file lock meets them. Six-digit record numbers
// and the longest relative slot (INVEN.DAT, 121 bytes) end every relative file before
// 121 MB; 1 TiB is far past that.
inline constexpr off_t kInUseLockOffset = off_t{1} << 40;

// The length of a lock from its start to the end of any file there will ever be.
inline constexpr off_t kToEndOfFile = 0;

// How long a program waits for a lock held by another.
enum class LockWait {
    Fail,   // not at all: a lock held elsewhere fails at once
    Retry,  // a bounded retry (kLockRetryTime), then it fails
    Wait,   // until the lock is free
};

// The bounded retry: how long it goes on, and the pause between two tries.
inline constexpr std::chrono::milliseconds kLockRetryTime{1000};
inline constexpr std::chrono::milliseconds kLockRetryPause{10};

// Takes a lock on `length` bytes from `start` (kToEndOfFile: to the end of any file) of the
// open file of `fd`: exclusive, or shared. An exclusive lock needs `fd` open for writing.
// 0 when it is held; EAGAIN when another open file holds a conflicting lock (after the wait
// asked for); another errno when the call failed.
int lock_range(int fd, bool exclusive, off_t start, off_t length, LockWait wait);
// Gives up this open file's lock on those bytes.
void unlock_range(int fd, off_t start, off_t length);
// True when another open file holds a lock that a lock of this kind on those bytes would
// conflict with (F_OFD_GETLK).
bool lock_conflicts(int fd, bool exclusive, off_t start, off_t length);

// What a name or an open file is: its device and inode, or nothing.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The file of an open descriptor.
FileIdentity identity_of(int fd);
// The file a name points at now (a symbolic link followed); nothing when there is none.
FileIdentity identity_at(const std::string& path);

}  // namespace files
