// The record file handler on POSIX file descriptors: relative, record sequential and line
// sequential files in the suite's shared on-disk formats (docs/files.md).
#include "update/files/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace files {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kLineBufferSize = 4096;

// The status of an open that failed with `err`.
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
            return status::kNoPermission;
        default:
            return status::kPermanentError;
    }
}

// The status of a write that failed with `err`: no room is 34, anything else 30.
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

// Writes all `len` bytes at `offset`: one pwrite normally; a short write is continued, and the
// errno of the part that cannot be written is returned (0 when everything was written).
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

// Reads up to `len` bytes at `offset`, continuing short reads; the count read, or -1.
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

// True when a line-sequential record could not be read back as itself (it holds CR or LF, or
// starts with Ctrl-Z, which reads as the end of the file).
bool refused_line(std::span<const char> record) {
    if (!record.empty() && record[0] == kCtrlZ) return true;
    return std::any_of(record.begin(), record.end(), [](char c) { return c == '\r' || c == '\n'; });
}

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

// Makes `bytes` the whole contents of `path` at once: a temporary file in the same directory
// is written, flushed and renamed over the old file, so the file is always either the old one
// or the new one. With `keep_fd` the new file stays open (read and write) and its descriptor is
// handed back.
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

// Where relative slot `n` (from 1) of records of length L starts: each slot is the record
// and its two marker bytes.
off_t slot_offset(std::uint32_t n, std::size_t L) {
    return static_cast<off_t>(n - 1) * static_cast<off_t>(L + 2);
}

// What a relative slot holds.
enum class Slot { Present, Empty, PastEnd, Damaged, Failed };

}  // namespace

// The state of an open file. The buffers are made at the first open and kept, so that reads
// and writes allocate nothing.
struct RecordFile::State {
    int fd = -1;
    OpenMode mode = OpenMode::Input;
    bool at_end = false;     // the last read_next gave end of file
    bool have_read = false;  // the last operation was a successful read
    off_t next = 0;          // sequential files: where the next record or line starts
    off_t end = 0;           // sequential files opened for output: where the next write goes
    // The record just read (sequential files): where it starts, and for a line its length
    // without the line end and the line end's length (2 CR LF, 1 LF, 0 none).
    off_t last_offset = 0;
    std::size_t last_line_length = 0;
    int last_line_end = 0;
    std::vector<char> slot;  // a slot or record as read from the file
    std::vector<char> out;   // a slot or line as it goes to the file
    // Read-ahead of a line-sequential file: the bytes from buffer_offset on.
    std::vector<char> buffer;
    off_t buffer_offset = 0;
    std::size_t buffer_length = 0;

    // Reads the slot of L record bytes at `at` into `slot` and tells what it holds.
    Slot read_slot(std::size_t L, off_t at) {
        const ssize_t got = pread_full(fd, slot.data(), L + 2, at);
        if (got < 0) return Slot::Failed;
        if (got == 0) return Slot::PastEnd;
        if (static_cast<std::size_t>(got) < L + 2) return Slot::Damaged;
        const char m0 = slot[L], m1 = slot[L + 1];
        if (m0 == '\0' && m1 == '\0') return Slot::Empty;
        if (m0 == '\r' && m1 == '\n') return Slot::Present;
        return Slot::Damaged;
    }
    // Puts a record followed by CR LF into `out`.
    void put_line(std::span<const char> record) {
        std::copy(record.begin(), record.end(), out.begin());
        out[record.size()] = '\r';
        out[record.size() + 1] = '\n';
    }

    // The byte at `pos` of a line-sequential file: 0..255, -1 past the end, -2 on an error.
    int byte_at(off_t pos) {
        if (pos < buffer_offset || pos >= buffer_offset + static_cast<off_t>(buffer_length)) {
            const ssize_t n = pread_full(fd, buffer.data(), buffer.size(), pos);
            if (n < 0) return -2;
            buffer_offset = pos;
            buffer_length = static_cast<std::size_t>(n);
            if (n == 0) return -1;
        }
        return static_cast<unsigned char>(buffer[static_cast<std::size_t>(pos - buffer_offset)]);
    }
    // Forgets the read-ahead (after the file changed under it).
    void drop_buffer() {
        buffer_offset = 0;
        buffer_length = 0;
    }
};

RecordFile::RecordFile(std::string path, Organization organization, std::size_t record_length)
    : path_(std::move(path)), organization_(organization), record_length_(record_length) {}

RecordFile::~RecordFile() {
    if (is_open()) ::close(state_->fd);
    delete state_;
}

FileStatus RecordFile::open(OpenMode mode) {
    if (is_open()) return status_ = status::kAlreadyOpen;
    if (!state_) state_ = new State;
    State& s = *state_;
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Input:
            flags |= O_RDONLY;
            break;
        case OpenMode::InputOutput:
            flags |= O_RDWR;
            break;
        case OpenMode::Output:
            // A relative write looks at the slot first (22 when it is occupied).
            flags |=
                (organization_ == Organization::Relative ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            break;
    }
    const int fd = ::open(path_.c_str(), flags, 0666);
    if (fd < 0) return status_ = open_failure(errno, mode);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return status_ = status::kNoPermission;
    }
    s.fd = fd;
    s.mode = mode;
    s.at_end = false;
    s.have_read = false;
    s.next = 0;
    s.end = mode == OpenMode::Output ? 0 : st.st_size;
    s.slot.assign(record_length_ + 2, '\0');
    s.out.assign(record_length_ + 2, '\0');
    s.buffer.assign(organization_ == Organization::LineSequential ? kLineBufferSize : 0, '\0');
    s.drop_buffer();
    last_record_number_ = 0;
    return status_ = status::kOk;
}

FileStatus RecordFile::close() {
    if (!is_open()) return status_ = status::kNotOpen;
    const int rc = ::close(state_->fd);
    state_->fd = -1;
    return status_ = rc == 0 ? status::kOk : status::kPermanentError;
}

bool RecordFile::is_open() const {
    return state_ && state_->fd >= 0;
}

FileStatus RecordFile::read_next(std::span<char> record) {
    if (!is_open() || state_->mode == OpenMode::Output) return status_ = status::kReadNotAllowed;
    State& s = *state_;
    s.have_read = false;
    if (record.size() != record_length_) return status_ = status::kWrongLength;
    if (s.at_end) return status_ = status::kReadAfterEnd;
    const std::size_t L = record_length_;

    if (organization_ == Organization::Relative) {
        for (std::uint32_t n = last_record_number_ + 1; n <= kMaxRecordNumber; ++n) {
            const off_t at = slot_offset(n, L);
            const Slot slot = s.read_slot(L, at);
            if (slot == Slot::Failed) return status_ = status::kPermanentError;
            if (slot == Slot::PastEnd) break;
            if (slot == Slot::Empty) continue;
            last_record_number_ = n;
            // A damaged slot is reported; the next read goes on after it.
            if (slot == Slot::Damaged) return status_ = status::kDamagedSlot;
            std::copy_n(s.slot.begin(), L, record.begin());
            s.have_read = true;
            return status_ = status::kOk;
        }
        s.at_end = true;
        return status_ = status::kEndOfFile;
    }

    if (organization_ == Organization::RecordSequential) {
        const ssize_t got = pread_full(s.fd, s.slot.data(), L, s.next);
        if (got < 0) return status_ = status::kPermanentError;
        if (got == 0) {
            s.at_end = true;
            return status_ = status::kEndOfFile;
        }
        if (static_cast<std::size_t>(got) < L) {
            // A record cut short by the end of the file: not a record; the next read ends.
            s.next += got;
            return status_ = status::kPermanentError;
        }
        s.last_offset = s.next;
        s.next += static_cast<off_t>(L);
        std::copy_n(s.slot.begin(), L, record.begin());
        s.have_read = true;
        return status_ = status::kOk;
    }

    // Line sequential: the line up to LF (a CR before it is part of the line end), its first L
    // characters filled with spaces to L. Ctrl-Z at the start of a line ends the file.
    off_t p = s.next;
    int c = s.byte_at(p);
    if (c == -2) return status_ = status::kPermanentError;
    if (c == -1 || c == kCtrlZ) {
        s.at_end = true;
        return status_ = status::kEndOfFile;
    }
    std::size_t length = 0;
    int line_end = 0;
    bool after_cr = false;
    for (;; ++p) {
        c = s.byte_at(p);
        if (c == -2) return status_ = status::kPermanentError;
        if (c == -1) break;
        if (c == '\n') {
            line_end = 1;
            if (after_cr) {
                line_end = 2;
                --length;
            }
            break;
        }
        if (length < L) s.slot[length] = static_cast<char>(c);
        ++length;
        after_cr = c == '\r';
    }
    const std::size_t kept = std::min(length, L);
    std::copy_n(s.slot.begin(), kept, record.begin());
    std::fill(record.begin() + static_cast<std::ptrdiff_t>(kept), record.end(), ' ');
    s.last_offset = s.next;
    s.last_line_length = length;
    s.last_line_end = line_end;
    s.next = p + (line_end > 0 ? 1 : 0);
    s.have_read = true;
    return status_ = status::kOk;
}

// The status of a read or rewrite of a relative slot: 00 for a record, 23 for an empty slot
// (also past the end of the file), 30 for a damaged slot or a failed read.
static FileStatus slot_status(Slot slot) {
    switch (slot) {
        case Slot::Present:
            return status::kOk;
        case Slot::Empty:
        case Slot::PastEnd:
            return status::kNoRecord;
        case Slot::Damaged:
            return status::kDamagedSlot;
        case Slot::Failed:
            break;
    }
    return status::kPermanentError;
}

// Checks a record buffer and a record number for an operation on one relative slot: 44 for a
// buffer that is not the record length, 24 for a number outside 1 to 999,999; else 00, and
// `at` is where the slot starts.
static FileStatus locate_slot(std::size_t size, std::size_t L, std::uint32_t number, off_t& at) {
    if (size != L) return status::kWrongLength;
    if (number < 1 || number > kMaxRecordNumber) return status::kBadRecordNumber;
    at = slot_offset(number, L);
    return status::kOk;
}

FileStatus RecordFile::read(std::uint32_t record_number, std::span<char> record) {
    if (!is_open() || state_->mode == OpenMode::Output || organization_ != Organization::Relative) {
        return status_ = status::kReadNotAllowed;
    }
    State& s = *state_;
    s.have_read = false;
    off_t at = 0;
    if (const FileStatus bad = locate_slot(record.size(), record_length_, record_number, at);
        !bad.ok()) {
        return status_ = bad;
    }
    const std::size_t L = record_length_;
    if (const FileStatus bad = slot_status(s.read_slot(L, at)); !bad.ok()) return status_ = bad;
    std::copy_n(s.slot.begin(), L, record.begin());
    last_record_number_ = record_number;
    s.at_end = false;
    s.have_read = true;
    return status_ = status::kOk;
}

FileStatus RecordFile::write(std::span<const char> record) {
    if (!is_open() || state_->mode == OpenMode::Input) return status_ = status::kWriteNotAllowed;
    if (organization_ == Organization::Relative) {
        if (last_record_number_ >= kMaxRecordNumber) {
            state_->have_read = false;
            return status_ = status::kBadRecordNumber;
        }
        return write(last_record_number_ + 1, record);
    }
    State& s = *state_;
    s.have_read = false;
    // Sequential files are written at the end, after an open for output only.
    if (s.mode != OpenMode::Output) return status_ = status::kWriteNotAllowed;
    if (record.size() != record_length_) return status_ = status::kWrongLength;
    const std::size_t L = record_length_;
    std::size_t len = L;
    if (organization_ == Organization::LineSequential) {
        if (refused_line(record)) return status_ = status::kRecordRefused;
        len = L + 2;
    }
    s.put_line(record);
    const int err = pwrite_all(s.fd, s.out.data(), len, s.end);
    if (err != 0) {
        // No half record stays at the end of the file.
        [[maybe_unused]] int ignored = ::ftruncate(s.fd, s.end);
        return status_ = write_failure(err);
    }
    s.end += static_cast<off_t>(len);
    return status_ = status::kOk;
}

FileStatus RecordFile::write(std::uint32_t record_number, std::span<const char> record) {
    if (!is_open() || state_->mode == OpenMode::Input || organization_ != Organization::Relative) {
        return status_ = status::kWriteNotAllowed;
    }
    State& s = *state_;
    s.have_read = false;
    off_t at = 0;
    if (const FileStatus bad = locate_slot(record.size(), record_length_, record_number, at);
        !bad.ok()) {
        return status_ = bad;
    }
    const std::size_t L = record_length_;
    const Slot slot = s.read_slot(L, at);
    if (slot == Slot::Present) return status_ = status::kSlotOccupied;
    if (slot == Slot::Damaged) return status_ = status::kDamagedSlot;
    if (slot == Slot::Failed) return status_ = status::kPermanentError;
    const bool whole = slot == Slot::Empty;
    struct stat st {};
    if (!whole && ::fstat(s.fd, &st) != 0) return status_ = status::kPermanentError;
    s.put_line(record);
    const int err = pwrite_all(s.fd, s.out.data(), L + 2, at);
    if (err != 0) {
        // Put the empty slot back as it was (or the file back to its old end).
        if (whole) {
            pwrite_all(s.fd, s.slot.data(), L + 2, at);
        } else {
            [[maybe_unused]] int ignored = ::ftruncate(s.fd, st.st_size);
        }
        return status_ = write_failure(err);
    }
    last_record_number_ = record_number;
    return status_ = status::kOk;
}

FileStatus RecordFile::rewrite(std::uint32_t record_number, std::span<const char> record) {
    if (!is_open() || state_->mode != OpenMode::InputOutput ||
        organization_ != Organization::Relative) {
        return status_ = status::kRewriteNotAllowed;
    }
    State& s = *state_;
    s.have_read = false;
    off_t at = 0;
    if (const FileStatus bad = locate_slot(record.size(), record_length_, record_number, at);
        !bad.ok()) {
        return status_ = bad;
    }
    const std::size_t L = record_length_;
    if (const FileStatus bad = slot_status(s.read_slot(L, at)); !bad.ok()) return status_ = bad;
    s.put_line(record);
    // The whole slot in one positioned write; if it fails part way, the old slot goes back.
    const int err = pwrite_all(s.fd, s.out.data(), L + 2, at);
    if (err != 0) {
        pwrite_all(s.fd, s.slot.data(), L + 2, at);
        return status_ = write_failure(err);
    }
    return status_ = status::kOk;
}

FileStatus RecordFile::rewrite(std::span<const char> record) {
    if (!is_open() || state_->mode != OpenMode::InputOutput) {
        return status_ = status::kRewriteNotAllowed;
    }
    State& s = *state_;
    if (!s.have_read) return status_ = status::kNoRecordRead;
    // A record refused before anything is written leaves the record just read to rewrite.
    if (record.size() != record_length_) return status_ = status::kWrongLength;
    if (organization_ == Organization::Relative) return rewrite(last_record_number_, record);
    if (organization_ == Organization::LineSequential && refused_line(record)) {
        return status_ = status::kRecordRefused;
    }
    s.have_read = false;
    const std::size_t L = record_length_;

    if (organization_ == Organization::RecordSequential) {
        if (pread_full(s.fd, s.slot.data(), L, s.last_offset) != static_cast<ssize_t>(L)) {
            return status_ = status::kPermanentError;
        }
        const int err = pwrite_all(s.fd, record.data(), L, s.last_offset);
        if (err != 0) {
            pwrite_all(s.fd, s.slot.data(), L, s.last_offset);
            return status_ = write_failure(err);
        }
        return status_ = status::kOk;
    }

    // Line sequential.
    s.put_line(record);
    s.drop_buffer();
    if (s.last_line_length == L && s.last_line_end == 2) {
        // The stored line is exactly as long: one positioned write in place.
        if (pread_full(s.fd, s.slot.data(), L + 2, s.last_offset) != static_cast<ssize_t>(L + 2)) {
            return status_ = status::kPermanentError;
        }
        const int err = pwrite_all(s.fd, s.out.data(), L + 2, s.last_offset);
        if (err != 0) {
            pwrite_all(s.fd, s.slot.data(), L + 2, s.last_offset);
            return status_ = write_failure(err);
        }
        return status_ = status::kOk;
    }
    // Any other line (shorter, longer, LF only, no line end): the new line would not fit in its
    // place, so the whole file is written anew with that line changed and replaced at once.
    struct stat st {};
    if (::fstat(s.fd, &st) != 0) return status_ = status::kPermanentError;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    if (pread_full(s.fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        return status_ = status::kPermanentError;
    }
    const std::size_t start = static_cast<std::size_t>(s.last_offset);
    const std::size_t old_end =
        start + s.last_line_length + static_cast<std::size_t>(s.last_line_end);
    std::string updated;
    updated.reserve(bytes.size() + L + 2);
    updated.append(bytes, 0, start);
    updated.append(s.out.data(), L + 2);
    updated.append(bytes, std::min(old_end, bytes.size()));
    int fd = -1;
    const FileStatus st_replace = replace_contents(path_, updated, &fd);
    if (!st_replace.ok()) return status_ = st_replace;
    ::close(s.fd);
    s.fd = fd;
    s.next = static_cast<off_t>(start + L + 2);
    return status_ = status::kOk;
}

FileStatus replace_file(const std::string& path, Organization organization,
                        std::size_t record_length, const std::vector<std::string>& records) {
    std::string bytes;
    const bool marked = organization != Organization::RecordSequential;
    bytes.reserve(records.size() * (record_length + (marked ? 2 : 0)));
    for (const std::string& r : records) {
        if (r.size() != record_length) return status::kWrongLength;
        if (organization == Organization::LineSequential && refused_line(r)) {
            return status::kRecordRefused;
        }
        bytes += r;
        if (marked) bytes += "\r\n";
    }
    return replace_contents(path, bytes, nullptr);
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
    return replace_contents(path, bytes, nullptr);
}

}  // namespace files
