// Whole-file replacement under an exclusive lock, through a temporary file that is written in
// bounded pieces, flushed and renamed over the old one.
#include "update/files/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "update/files/digits.h"
#include "update/files/posix_io.h"
#include "update/files/slot.h"

namespace files {

namespace {

// How often begin() locks again when the name has come to point at another file meanwhile.
constexpr int kLockAttempts = 20;

// The directory part of a path ("." for a bare file name).
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The last part of a path.
std::string base_name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Flushes a directory's entries (after a rename), so the new name survives a crash.
void sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The prefix of the temporary names of a file: "NAME.tmp"; a name is "NAME.tmp<pid>.<n>".
std::string temporary_prefix(const std::string& path) {
    return path + ".tmp";
}

// Gives a new temporary name beside `path` ("NAME.tmp<pid>.<n>"): a new empty file opened for
// reading and writing when `unnamed_fd` is -1, else a link to the unnamed file of that
// descriptor. Returns the descriptor (or `unnamed_fd`), -1 with errno on failure.
int open_temporary(const std::string& path, int unnamed_fd, std::string& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temporary_prefix(path) + std::to_string(::getpid()) + "." + std::to_string(attempt);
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

// The process id of a leftover temporary name after its prefix ("<pid>.<n>"), or 0 when the
// rest is not exactly that.
pid_t leftover_pid(std::string_view rest) {
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size()) return 0;
    if (!all_digits(rest.substr(0, dot)) || !all_digits(rest.substr(dot + 1))) return 0;
    if (dot > 9) return 0;  // beyond any process id
    const std::optional<std::uint64_t> pid = digits_value(rest.substr(0, dot));
    return pid ? static_cast<pid_t>(*pid) : 0;
}

// The status of a failed write, rename or link: no permission is 37, no room 34, else 30.
FileStatus write_or_name_failure(int err) {
    if (err == EACCES || err == EPERM) return status::kNoPermission;
    return write_failure(err);
}

}  // namespace

Replacement::Replacement() = default;

Replacement::~Replacement() {
    abort();
}

FileStatus Replacement::fail(FileStatus status, int err) {
    status_ = status;
    error_ = err;
    return status;
}

void Replacement::close_all() {
    if (temp_fd_ >= 0) ::close(temp_fd_);
    if (named_) ::unlink(temp_name_.c_str());
    if (current_fd_ >= 0) ::close(current_fd_);  // gives the lock up
    temp_fd_ = -1;
    current_fd_ = -1;
    named_ = false;
    buffer_.reset();
    begun_ = false;
}

void Replacement::abort() {
    if (begun_) close_all();
}

// Opens the target and takes its exclusive lock; the name must still point at the file
// locked. A target that vanished meanwhile is replaced as a missing file.
FileStatus Replacement::lock_target(LockWait wait) {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        // O_NONBLOCK: a FIFO put there since the check above must not block the open.
        const int fd = ::open(target_.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT) {
                had_file_ = false;
                return status::kOk;
            }
            if (err == ELOOP) return fail(status::kNoPermission, kNotRegularFile);
            return fail(open_failure(err, OpenMode::InputOutput), err);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return fail(status::kNoPermission, S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
        }
        if (const int err = lock_range(fd, true, 0, kToEndOfFile, wait); err != 0) {
            ::close(fd);
            return fail(err == EAGAIN ? status::kFileInUse : status::kPermanentError, err);
        }
        if (identity_at(target_) == identity_of(fd)) {
            current_fd_ = fd;
            had_file_ = true;
            return status::kOk;
        }
        ::close(fd);  // another file was put at the name meanwhile: lock that one
    }
    return fail(status::kFileInUse, EAGAIN);
}

// Makes the new file in the target's directory: without a name (O_TMPFILE) where the file
// system allows it, so that a kill while it is written leaves nothing behind, else a named
// temporary file from the start. It takes the old file's permission bits and owner.
FileStatus Replacement::make_temporary() {
    if (::access("/proc/self/fd", F_OK) == 0) {
        temp_fd_ = ::open(directory_of(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    }
    if (temp_fd_ < 0) {
        temp_fd_ = open_temporary(target_, -1, temp_name_);
        named_ = temp_fd_ >= 0;
    }
    if (temp_fd_ < 0) {
        const int err = errno;
        if (err == ENOSPC || err == EDQUOT) return fail(status::kDiskFull, err);
        return fail(open_failure(err, OpenMode::Output), err);
    }
    struct stat old {};
    if (had_file_ && ::fstat(current_fd_, &old) == 0) {
        ::fchmod(temp_fd_, old.st_mode & 07777);
        // Only root can give the file back to its owner; for anyone else this changes nothing.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] int ignored = ::fchown(temp_fd_, old.st_uid, old.st_gid);
        }
    }
    return status::kOk;
}

// Removes what earlier replacements of the target left behind: names of exactly the form
// NAME.tmp<pid>.<n>, regular files, whose process no longer runs. A kill between naming a
// complete new file and renaming it leaves one; a live process may be writing its own.
void Replacement::remove_leftovers() const {
    const std::string dir = directory_of(target_);
    const std::string prefix = temporary_prefix(base_name_of(target_));
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
        const pid_t pid = leftover_pid(name.substr(prefix.size()));
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // it runs (or is not ours to ask)
        const std::string path = dir + "/" + std::string(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(d);
}

FileStatus Replacement::begin(const std::string& path, LockWait wait) {
    if (begun_) return fail(status::kAlreadyOpen, 0);
    status_ = status::kOk;
    error_ = 0;
    target_ = path;
    had_file_ = false;
    window_ = 0;
    dirty_from_ = 0;
    dirty_to_ = 0;
    written_from_ = 0;
    written_to_ = 0;
    previous_ = 0;
    writes_ = 0;
    end_ = 0;
    // What the name is, before anything is opened: a FIFO would block an open, a device must
    // not be written. A symbolic link is followed to a regular file only.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            struct stat to {};
            if (::stat(path.c_str(), &to) == 0) {
                if (!S_ISREG(to.st_mode)) {
                    return fail(status::kNoPermission,
                                S_ISDIR(to.st_mode) ? EISDIR : kNotRegularFile);
                }
                if (char* real = ::realpath(path.c_str(), nullptr)) {
                    target_ = real;
                    std::free(real);
                }
            } else if (errno != ENOENT) {
                // A loop of links (or a folder on the way that may not be read): its own cause.
                return fail(open_failure(errno, OpenMode::Output), errno);
            }
            // A dangling link is replaced by the new file.
        } else if (!S_ISREG(st.st_mode)) {
            return fail(status::kNoPermission, S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
        }
        if (const FileStatus locked = lock_target(wait); !locked.ok()) return locked;
    } else if (errno != ENOENT) {
        return fail(open_failure(errno, OpenMode::Output), errno);
    }
    begun_ = true;
    if (had_file_) remove_leftovers();
    if (const FileStatus made = make_temporary(); !made.ok()) {
        close_all();
        return made;
    }
    buffer_.reset(new char[kBufferSize]);
    return status::kOk;
}

bool Replacement::had_file() const {
    return had_file_;
}

off_t Replacement::current_size() const {
    struct stat st {};
    if (current_fd_ < 0 || ::fstat(current_fd_, &st) != 0) return 0;
    return st.st_size;
}

ssize_t Replacement::read_current(std::span<char> out, off_t offset) {
    if (current_fd_ < 0) return 0;
    const ssize_t n = pread_full(current_fd_, out.data(), out.size(), offset);
    if (n < 0) fail(status::kPermanentError, errno);
    return n;
}

int Replacement::current_descriptor() const {
    return current_fd_;
}

int Replacement::new_descriptor() {
    if (!begun_ || !status_.ok() || !flush().ok()) return -1;
    // The file is read now, most often with nothing more to write: the buffer's memory goes
    // until a write needs it again.
    buffer_.reset();
    return temp_fd_;
}

// Writes the buffer's bytes at their place in the new file.
FileStatus Replacement::flush() {
    if (dirty_from_ == dirty_to_) return status::kOk;
    const auto len = static_cast<std::size_t>(dirty_to_ - dirty_from_);
    const int err = pwrite_all(temp_fd_, buffer_.get() + (dirty_from_ - window_), len, dirty_from_);
    ++writes_;
#if defined(__linux__)
    // The disk starts writing these bytes now, while the rest is made: the flush at commit()
    // then has less left to wait for.
    if (err == 0) {
        ::sync_file_range(temp_fd_, dirty_from_, static_cast<off_t>(len), SYNC_FILE_RANGE_WRITE);
    }
#endif
    note_written(dirty_from_, dirty_to_);
    dirty_from_ = dirty_to_ = window_;
    if (err != 0) return fail(write_failure(err), err);
    return status::kOk;
}

// Widens the span of the new file that writes have reached by [from, to).
void Replacement::note_written(off_t from, off_t to) {
    if (written_from_ == written_to_) {
        written_from_ = from;
        written_to_ = to;
    } else {
        written_from_ = std::min(written_from_, from);
        written_to_ = std::max(written_to_, to);
    }
}

// Fills the buffer's bytes for [from, to) of the new file with what the file holds there: the
// bytes that earlier writes put there, read back only where writes have reached (the bytes
// between them read as NUL bytes), NUL bytes elsewhere.
FileStatus Replacement::fill(off_t from, off_t to) {
    char* at = buffer_.get() + (from - window_);
    std::memset(at, 0, static_cast<std::size_t>(to - from));
    const off_t read_from = std::max(from, written_from_);
    const off_t read_to = std::min(to, written_to_);
    if (read_from < read_to) {
        const auto len = static_cast<std::size_t>(read_to - read_from);
        if (pread_full(temp_fd_, at + (read_from - from), len, read_from) < 0) {
            return fail(status::kPermanentError, errno);
        }
    }
    return status::kOk;
}

// Moves the buffer so that it reaches [offset, last) as well as the bytes it holds, when both fit
// in it; else writes those bytes out and places the buffer at the new piece: from it onwards
// when the writes go forward, up to its end when they go backward (records written in
// descending order fill the buffer from its end).
FileStatus Replacement::reach(off_t offset, off_t last) {
    const auto size = static_cast<off_t>(kBufferSize);
    if (offset >= window_ && last <= window_ + size) return status::kOk;
    const bool backward = offset < previous_;
    if (dirty_from_ != dirty_to_ &&
        std::max(dirty_to_, last) - std::min(dirty_from_, offset) <= size) {
        const off_t from = std::min(dirty_from_, offset);
        const off_t to = std::max(dirty_to_, last);
        const off_t window = backward ? std::max<off_t>(0, to - size) : from;
        std::memmove(buffer_.get() + (dirty_from_ - window),
                     buffer_.get() + (dirty_from_ - window_),
                     static_cast<std::size_t>(dirty_to_ - dirty_from_));
        window_ = window;
        return status::kOk;
    }
    if (const FileStatus flushed = flush(); !flushed.ok()) return flushed;
    window_ = backward ? std::max<off_t>(0, last - size) : offset;
    dirty_from_ = dirty_to_ = window_;
    return status::kOk;
}

FileStatus Replacement::write_at(off_t offset, std::span<const char> bytes) {
    if (!begun_) return fail(status::kNotOpen, 0);
    if (!status_.ok()) return status_;
    if (offset < 0) return fail(status::kPermanentError, EINVAL);
    const off_t last = offset + static_cast<off_t>(bytes.size());
    if (bytes.size() >= kBufferSize) {
        // A piece larger than the buffer is written at once, after what the buffer holds.
        if (const FileStatus flushed = flush(); !flushed.ok()) return flushed;
        ++writes_;
        if (const int err = pwrite_all(temp_fd_, bytes.data(), bytes.size(), offset)) {
            return fail(write_failure(err), err);
        }
        note_written(offset, last);
        end_ = std::max(end_, last);
        previous_ = offset;
        return status::kOk;
    }
    if (!buffer_) buffer_.reset(new char[kBufferSize]);
    if (const FileStatus reached = reach(offset, last); !reached.ok()) return reached;
    if (dirty_from_ == dirty_to_) {
        dirty_from_ = offset;
        dirty_to_ = last;
    } else {
        // The bytes between the buffer's pieces and this one are the file's as they are.
        if (offset > dirty_to_) {
            if (const FileStatus filled = fill(dirty_to_, offset); !filled.ok()) return filled;
        }
        if (last < dirty_from_) {
            if (const FileStatus filled = fill(last, dirty_from_); !filled.ok()) return filled;
        }
        dirty_from_ = std::min(dirty_from_, offset);
        dirty_to_ = std::max(dirty_to_, last);
    }
    std::memcpy(buffer_.get() + (offset - window_), bytes.data(), bytes.size());
    end_ = std::max(end_, last);
    previous_ = offset;
    return status::kOk;
}

FileStatus Replacement::append(std::span<const char> bytes) {
    return write_at(end_, bytes);
}

FileStatus Replacement::commit(int* keep_fd) {
    if (!begun_) return fail(status::kNotOpen, 0);
    FileStatus done = status_.ok() ? flush() : status_;
    int err = done.ok() ? 0 : error_;
    // The file ends at the last byte written, also when that was a hole.
    if (done.ok() && ::ftruncate(temp_fd_, end_) != 0) err = errno;
    if (err == 0 && done.ok() && ::fsync(temp_fd_) != 0) err = errno;
    if (err == 0 && done.ok() && !named_) {
        if (open_temporary(target_, temp_fd_, temp_name_) < 0) err = errno;
        named_ = err == 0;
    }
    if (err == 0 && done.ok()) {
        // A file that was missing must still be missing: one made meanwhile is not overwritten.
        int rc = 0;
        if (!had_file_) {
            rc = ::renameat2(AT_FDCWD, temp_name_.c_str(), AT_FDCWD, target_.c_str(),
                             RENAME_NOREPLACE);
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
                rc = ::rename(temp_name_.c_str(), target_.c_str());
            }
        } else {
            rc = ::rename(temp_name_.c_str(), target_.c_str());
        }
        if (rc != 0) err = errno;
    }
    if (!done.ok() || err != 0) {
        if (done.ok()) {
            done = err == EEXIST ? status::kFileInUse : write_or_name_failure(err);
        }
        close_all();
        return fail(done, err != 0 ? err : error_);
    }
    named_ = false;  // the name is the target's now
    sync_directory(directory_of(target_));
    if (keep_fd) {
        *keep_fd = temp_fd_;
        temp_fd_ = -1;
    }
    close_all();
    status_ = status::kOk;
    error_ = 0;
    return status::kOk;
}

FileStatus put_record(Replacement& replacement, Organization organization, std::uint32_t number,
                      std::span<const char> record) {
    if (organization == Organization::Relative) {
        const off_t at = slot_offset(number, record.size());
        const FileStatus st = replacement.write_at(at, record);
        if (!st.ok()) return st;
        return replacement.write_at(at + static_cast<off_t>(record.size()), kRecordEnd);
    }
    const FileStatus st = replacement.append(record);
    if (!st.ok() || organization == Organization::RecordSequential) return st;
    return replacement.append(kRecordEnd);
}

FileStatus replace_file(const std::string& path, Organization organization,
                        std::size_t record_length, const std::vector<std::string>& records) {
    for (const std::string& r : records) {
        if (r.size() != record_length) return status::kWrongLength;
        if (organization == Organization::LineSequential && line_record_refused(r)) {
            return status::kRecordRefused;
        }
    }
    Replacement replacement;
    if (const FileStatus st = replacement.begin(path); !st.ok()) return st;
    // A relative file's records go into slots 1, 2, ... in their order.
    std::uint32_t number = 0;
    for (const std::string& r : records) put_record(replacement, organization, ++number, r);
    return replacement.commit();
}

FileStatus replace_relative_file(const std::string& path, std::size_t record_length,
                                 const std::vector<NumberedRecord>& records) {
    std::uint32_t last = 0;
    for (const NumberedRecord& r : records) {
        if (r.bytes.size() != record_length) return status::kWrongLength;
        if (r.number <= last || r.number > kMaxRecordNumber) return status::kBadRecordNumber;
        last = r.number;
    }
    Replacement replacement;
    if (const FileStatus st = replacement.begin(path); !st.ok()) return st;
    // The slots between two records are never written: they read as empty slots.
    for (const NumberedRecord& r : records) {
        put_record(replacement, Organization::Relative, r.number, r.bytes);
    }
    return replacement.commit();
}

}  // namespace files
