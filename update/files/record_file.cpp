// The record file handler on POSIX file descriptors: relative, record sequential and line
// sequential files in the suite's shared on-disk formats (docs/files.md).
#include "update/files/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "update/files/posix_io.h"

namespace files {

namespace {

// Where relative slot `n` (from 1) of records of length L starts: each slot is the record
// and its two marker bytes.
off_t slot_offset(std::uint32_t n, std::size_t L) {
    return static_cast<off_t>(n - 1) * static_cast<off_t>(L + 2);
}

// What a relative slot holds.
enum class Slot { Present, Empty, PastEnd, Damaged, Failed };

// What the bytes of a relative slot read from the file hold: `got` of its L + 2 bytes were
// there (-1: the read failed).
Slot slot_of(std::span<const char> slot, ssize_t got) {
    const std::size_t L = slot.size() - 2;
    if (got < 0) return Slot::Failed;
    if (got == 0) return Slot::PastEnd;
    if (static_cast<std::size_t>(got) < L + 2) return Slot::Damaged;
    const char m0 = slot[L], m1 = slot[L + 1];
    if (m0 == '\0' && m1 == '\0') return Slot::Empty;
    if (m0 == '\r' && m1 == '\n') return Slot::Present;
    return Slot::Damaged;
}

// The status of a read or rewrite of a relative slot: 00 for a record, 23 for an empty slot
// (also past the end of the file), 30 for a damaged slot or a failed read.
FileStatus slot_status(Slot slot) {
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
FileStatus locate_slot(std::size_t size, std::size_t L, std::uint32_t number, off_t& at) {
    if (size != L) return status::kWrongLength;
    if (number < 1 || number > kMaxRecordNumber) return status::kBadRecordNumber;
    at = slot_offset(number, L);
    return status::kOk;
}

// True when the first bytes of `stored` are those of `expected`.
bool same_bytes(const std::vector<char>& stored, std::span<const char> expected) {
    return std::equal(expected.begin(), expected.end(), stored.begin());
}

// What parse_line found at a line start.
enum class Line { Record, End, Failed };

}  // namespace

FileStatus slot_read_status(std::span<const char> slot, std::size_t got) {
    return slot_status(slot_of(slot, static_cast<ssize_t>(got)));
}

// The state of an open file. The record buffers are made at the first open and kept, so that
// reads and writes allocate nothing; the read-ahead is made at the first sequential read.
struct RecordFile::State {
    int fd = -1;
    OpenMode mode = OpenMode::Input;
    bool at_end = false;     // the last read_next gave end of file
    bool have_read = false;  // the last operation was a successful read
    bool in_use = false;     // the update program's "in use" lock is held on fd
    off_t next = 0;          // sequential files: where the next record or line starts
    off_t end = 0;           // sequential files opened for output: where the next write goes
    // The record just read (sequential files): where it starts, and for a line its length
    // without the line end and the line end's length (2 CR LF, 1 LF, 0 none).
    off_t last_offset = 0;
    std::size_t last_line_length = 0;
    int last_line_end = 0;
    int err = 0;             // the errno of the last failed write
    std::vector<char> slot;  // a slot or record as read from the file
    std::vector<char> out;   // a slot or line as it goes to the file
    // Read-ahead of sequential reads: the bytes of the file from ahead_offset on.
    std::unique_ptr<char[]> ahead;
    off_t ahead_offset = 0;
    std::size_t ahead_length = 0;

    // Reads the slot of L record bytes at `at` into `slot` from the file itself.
    Slot read_slot(std::size_t L, off_t at) {
        return slot_of(std::span(slot.data(), L + 2), pread_full(fd, slot.data(), L + 2, at));
    }
    // The same through the read-ahead.
    Slot read_slot_ahead(std::size_t L, off_t at) {
        return slot_of(std::span(slot.data(), L + 2), read_ahead(slot.data(), L + 2, at));
    }
    // Puts a record followed by CR LF into `out`.
    void put_line(std::span<const char> record) {
        std::copy(record.begin(), record.end(), out.begin());
        out[record.size()] = '\r';
        out[record.size() + 1] = '\n';
    }

    // Reads the `len` bytes at `at` into `slot`, to be put back if a write over them fails;
    // false unless all of them are there.
    bool keep_old(std::size_t len, off_t at) {
        return pread_full(fd, slot.data(), len, at) == static_cast<ssize_t>(len);
    }
    // Writes `len` bytes at `at` over the `len` bytes that `slot` holds: one positioned write;
    // if it fails part way, the old bytes are written back.
    FileStatus write_over(const char* data, std::size_t len, off_t at) {
        drop_buffer();
        err = pwrite_all(fd, data, len, at);
        if (err == 0) return status::kOk;
        pwrite_all(fd, slot.data(), len, at);
        return write_failure(err);
    }
    // Writes `len` bytes at `at`, at or past the end of a file of `old_size` bytes; if the
    // write fails part way, the file is cut back to its old end, so no half record stays.
    FileStatus write_past_end(const char* data, std::size_t len, off_t at, off_t old_size) {
        drop_buffer();
        err = pwrite_all(fd, data, len, at);
        if (err == 0) return status::kOk;
        [[maybe_unused]] int ignored = ::ftruncate(fd, old_size);
        return write_failure(err);
    }
    // Runs `write` under an exclusive lock of the `len` bytes at `at`: 51 when another program
    // holds them past the bounded retry. Where the file system has no locks, it runs unlocked.
    template <typename Write>
    FileStatus locked(off_t at, std::size_t len, Write write) {
        err = 0;
        const int lock = lock_range(fd, true, at, static_cast<off_t>(len), LockWait::Retry);
        if (lock == EAGAIN) return status::kRecordLocked;
        const FileStatus written = write();
        if (lock == 0) unlock_range(fd, at, static_cast<off_t>(len));
        return written;
    }

    // Reads up to `len` bytes at `at` through the read-ahead: the count there (fewer at the
    // end of the file), -1 on an error.
    ssize_t read_ahead(char* data, std::size_t len, off_t at) {
        const off_t ahead_end = ahead_offset + static_cast<off_t>(ahead_length);
        if (!ahead || at < ahead_offset || at + static_cast<off_t>(len) > ahead_end) {
            if (!ahead) ahead.reset(new char[kReadAheadSize]);
            const ssize_t n = pread_full(fd, ahead.get(), kReadAheadSize, at);
            if (n < 0) {
                drop_buffer();
                return -1;
            }
            ahead_offset = at;
            ahead_length = static_cast<std::size_t>(n);
        }
        const std::size_t from = static_cast<std::size_t>(at - ahead_offset);
        const std::size_t n = std::min(len, ahead_length - std::min(from, ahead_length));
        std::memcpy(data, ahead.get() + from, n);
        return static_cast<ssize_t>(n);
    }
    // The byte at `pos` of the file through the read-ahead: 0..255, -1 past the end, -2 on an
    // error.
    int byte_at(off_t pos) {
        if (pos >= ahead_offset && pos < ahead_offset + static_cast<off_t>(ahead_length)) {
            return static_cast<unsigned char>(ahead[static_cast<std::size_t>(pos - ahead_offset)]);
        }
        char c = 0;
        const ssize_t n = read_ahead(&c, 1, pos);
        if (n < 0) return -2;
        if (n == 0) return -1;
        return static_cast<unsigned char>(c);
    }
    // Forgets the read-ahead (the file changed, or is about to).
    void drop_buffer() {
        ahead_offset = 0;
        ahead_length = 0;
    }

    // Reads the line that starts at `start` of a line-sequential file: its first L characters
    // into `slot`, its length without the line end, the line end's length (2 CR LF, 1 LF, 0
    // none) and where the next line starts. End when the file ends or a Ctrl-Z starts it.
    Line parse_line(off_t start, std::size_t L, std::size_t& length, int& line_end, off_t& after) {
        off_t p = start;
        int c = byte_at(p);
        if (c == -2) return Line::Failed;
        if (c == -1 || c == kCtrlZ) return Line::End;
        length = 0;
        line_end = 0;
        bool after_cr = false;
        for (;; ++p) {
            c = byte_at(p);
            if (c == -2) return Line::Failed;
            if (c == -1) break;
            if (c == '\n') {
                line_end = 1;
                if (after_cr) {
                    line_end = 2;
                    --length;
                }
                break;
            }
            if (length < L) slot[length] = static_cast<char>(c);
            ++length;
            after_cr = c == '\r';
        }
        after = p + (line_end > 0 ? 1 : 0);
        return Line::Record;
    }
};

RecordFile::RecordFile(std::string path, Organization organization, std::size_t record_length)
    : path_(std::move(path)), organization_(organization), record_length_(record_length) {}

RecordFile::~RecordFile() {
    if (is_open()) ::close(state_->fd);
    delete state_;
}

// The status of an operation, kept, with the errno behind a failure.
FileStatus RecordFile::done(FileStatus status, int err) {
    error_ = status.ok() ? 0 : err;
    return status_ = status;
}

// Takes `fd` over as the open file in `mode`, when it is a regular file.
FileStatus RecordFile::opened(int fd, OpenMode mode) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
        ::close(fd);
        return done(status::kNoPermission, err);
    }
    // Regular files never block; the flag only kept the open from waiting on a FIFO.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!state_) state_ = new State;
    State& s = *state_;
    s.fd = fd;
    s.mode = mode;
    s.at_end = false;
    s.have_read = false;
    s.in_use = false;
    s.next = 0;
    s.end = mode == OpenMode::Output ? 0 : st.st_size;
    s.slot.assign(record_length_ + 2, '\0');
    s.out.assign(record_length_ + 2, '\0');
    s.drop_buffer();
    last_record_number_ = 0;
    return done(status::kOk);
}

FileStatus RecordFile::open(OpenMode mode) {
    if (is_open()) return done(status::kAlreadyOpen);
    // A name that is not a regular file is refused before it is opened at all: the open of a
    // FIFO would wait for a writer, that of a device may act on it, emptying is writing.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return done(status::kNoPermission, S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
    }
    // O_NONBLOCK: one put there since is still not waited for; opened() refuses it.
    int flags = O_CLOEXEC | O_NONBLOCK;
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
    if (fd < 0) return done(open_failure(errno, mode), errno);
    return opened(fd, mode);
}

FileStatus RecordFile::open_descriptor(int fd) {
    if (is_open()) return done(status::kAlreadyOpen);
    const int own = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return done(status::kPermanentError, fd < 0 ? EBADF : errno);
    return opened(own, OpenMode::Input);
}

FileStatus RecordFile::close() {
    if (!is_open()) return done(status::kNotOpen);
    const int rc = ::close(state_->fd);
    state_->fd = -1;
    return done(rc == 0 ? status::kOk : status::kPermanentError, errno);
}

bool RecordFile::is_open() const {
    return state_ && state_->fd >= 0;
}

FileStatus RecordFile::read_next(std::span<char> record) {
    if (!is_open() || state_->mode == OpenMode::Output) return done(status::kReadNotAllowed);
    State& s = *state_;
    s.have_read = false;
    if (record.size() != record_length_) return done(status::kWrongLength);
    if (s.at_end) return done(status::kReadAfterEnd);
    const std::size_t L = record_length_;

    if (organization_ == Organization::Relative) {
        for (std::uint32_t n = last_record_number_ + 1; n <= kMaxRecordNumber; ++n) {
            const Slot slot = s.read_slot_ahead(L, slot_offset(n, L));
            if (slot == Slot::Failed) return done(status::kPermanentError, errno);
            if (slot == Slot::PastEnd) break;
            if (slot == Slot::Empty) continue;
            last_record_number_ = n;
            // A damaged slot is reported; the next read goes on after it.
            if (slot == Slot::Damaged) return done(status::kDamagedSlot);
            std::copy_n(s.slot.begin(), L, record.begin());
            s.have_read = true;
            return done(status::kOk);
        }
        s.at_end = true;
        return done(status::kEndOfFile);
    }

    if (organization_ == Organization::RecordSequential) {
        const ssize_t got = s.read_ahead(s.slot.data(), L, s.next);
        if (got < 0) return done(status::kPermanentError, errno);
        if (got == 0) {
            s.at_end = true;
            return done(status::kEndOfFile);
        }
        if (static_cast<std::size_t>(got) < L) {
            // A record cut short by the end of the file: not a record; the next read ends.
            s.next += got;
            return done(status::kPermanentError);
        }
        s.last_offset = s.next;
        s.next += static_cast<off_t>(L);
        std::copy_n(s.slot.begin(), L, record.begin());
        s.have_read = true;
        return done(status::kOk);
    }

    // Line sequential: the line up to LF (a CR before it is part of the line end), its first L
    // characters filled with spaces to L. Ctrl-Z at the start of a line ends the file.
    std::size_t length = 0;
    int line_end = 0;
    off_t after = 0;
    const Line line = s.parse_line(s.next, L, length, line_end, after);
    if (line == Line::Failed) return done(status::kPermanentError, errno);
    if (line == Line::End) {
        s.at_end = true;
        return done(status::kEndOfFile);
    }
    const std::size_t kept = std::min(length, L);
    std::copy_n(s.slot.begin(), kept, record.begin());
    std::fill(record.begin() + static_cast<std::ptrdiff_t>(kept), record.end(), ' ');
    s.last_offset = s.next;
    s.last_line_length = length;
    s.last_line_end = line_end;
    s.next = after;
    s.have_read = true;
    return done(status::kOk);
}

// Refused, or the slot located with the record just read forgotten.
FileStatus RecordFile::start_slot_operation(bool allowed, FileStatus refused, std::size_t size,
                                            std::uint32_t record_number, off_t& at) {
    if (!allowed) return done(refused);
    state_->have_read = false;
    if (const FileStatus bad = locate_slot(size, record_length_, record_number, at); !bad.ok()) {
        return done(bad);
    }
    return status::kOk;
}

FileStatus RecordFile::read(std::uint32_t record_number, std::span<char> record) {
    off_t at = 0;
    const bool allowed =
        is_open() && state_->mode != OpenMode::Output && organization_ == Organization::Relative;
    if (const FileStatus bad = start_slot_operation(allowed, status::kReadNotAllowed, record.size(),
                                                    record_number, at);
        !bad.ok()) {
        return bad;
    }
    State& s = *state_;
    const std::size_t L = record_length_;
    if (const FileStatus bad = slot_status(s.read_slot(L, at)); !bad.ok()) return done(bad);
    std::copy_n(s.slot.begin(), L, record.begin());
    last_record_number_ = record_number;
    s.at_end = false;
    s.have_read = true;
    return done(status::kOk);
}

FileStatus RecordFile::write(std::span<const char> record) {
    if (!is_open() || state_->mode == OpenMode::Input) return done(status::kWriteNotAllowed);
    if (organization_ == Organization::Relative) {
        if (last_record_number_ >= kMaxRecordNumber) {
            state_->have_read = false;
            return done(status::kBadRecordNumber);
        }
        return write(last_record_number_ + 1, record);
    }
    State& s = *state_;
    s.have_read = false;
    // Sequential files are written at the end, after an open for output only.
    if (s.mode != OpenMode::Output) return done(status::kWriteNotAllowed);
    if (record.size() != record_length_) return done(status::kWrongLength);
    const std::size_t L = record_length_;
    std::size_t len = L;
    if (organization_ == Organization::LineSequential) {
        if (line_record_refused(record)) return done(status::kRecordRefused);
        len = L + 2;
    }
    s.put_line(record);
    if (const FileStatus failed = s.write_past_end(s.out.data(), len, s.end, s.end); !failed.ok()) {
        return done(failed, s.err);
    }
    s.end += static_cast<off_t>(len);
    return done(status::kOk);
}

FileStatus RecordFile::write(std::uint32_t record_number, std::span<const char> record) {
    off_t at = 0;
    const bool allowed =
        is_open() && state_->mode != OpenMode::Input && organization_ == Organization::Relative;
    if (const FileStatus bad = start_slot_operation(allowed, status::kWriteNotAllowed,
                                                    record.size(), record_number, at);
        !bad.ok()) {
        return bad;
    }
    State& s = *state_;
    const std::size_t L = record_length_;
    const FileStatus written = s.locked(at, L + 2, [&]() -> FileStatus {
        const Slot slot = s.read_slot(L, at);
        if (slot == Slot::Present) return status::kSlotOccupied;
        if (slot == Slot::Damaged) return status::kDamagedSlot;
        if (slot == Slot::Failed) return status::kPermanentError;
        const bool whole = slot == Slot::Empty;
        struct stat st {};
        if (!whole && ::fstat(s.fd, &st) != 0) return status::kPermanentError;
        s.put_line(record);
        // A failed write puts the empty slot back as it was (or the file back to its old end).
        return whole ? s.write_over(s.out.data(), L + 2, at)
                     : s.write_past_end(s.out.data(), L + 2, at, st.st_size);
    });
    if (!written.ok()) return done(written, s.err);
    last_record_number_ = record_number;
    return done(status::kOk);
}

FileStatus RecordFile::rewrite(std::uint32_t record_number, std::span<const char> record) {
    return rewrite_if_unchanged(record_number, {}, record);
}

FileStatus RecordFile::rewrite_if_unchanged(std::uint32_t record_number,
                                            std::span<const char> expected,
                                            std::span<const char> record) {
    off_t at = 0;
    const bool allowed = is_open() && state_->mode == OpenMode::InputOutput &&
                         organization_ == Organization::Relative;
    if (const FileStatus bad = start_slot_operation(allowed, status::kRewriteNotAllowed,
                                                    record.size(), record_number, at);
        !bad.ok()) {
        return bad;
    }
    State& s = *state_;
    if (!expected.empty() && expected.size() != record_length_) return done(status::kWrongLength);
    const std::size_t L = record_length_;
    const FileStatus written = s.locked(at, L + 2, [&]() -> FileStatus {
        if (!expected.empty() && !file_at_path()) return status::kFileReplaced;
        if (const FileStatus bad = slot_status(s.read_slot(L, at)); !bad.ok()) return bad;
        if (!expected.empty() && !same_bytes(s.slot, expected)) return status::kRecordChanged;
        s.put_line(record);
        // The whole slot in one positioned write; if it fails part way, the old slot goes back.
        return s.write_over(s.out.data(), L + 2, at);
    });
    return done(written, s.err);
}

FileStatus RecordFile::rewrite(std::span<const char> record) {
    return rewrite_if_unchanged({}, record);
}

FileStatus RecordFile::rewrite_if_unchanged(std::span<const char> expected,
                                            std::span<const char> record) {
    if (!is_open() || state_->mode != OpenMode::InputOutput) {
        return done(status::kRewriteNotAllowed);
    }
    State& s = *state_;
    if (!s.have_read) return done(status::kNoRecordRead);
    // A record refused before anything is written leaves the record just read to rewrite.
    if (record.size() != record_length_) return done(status::kWrongLength);
    if (!expected.empty() && expected.size() != record_length_) return done(status::kWrongLength);
    if (organization_ == Organization::Relative) {
        return rewrite_if_unchanged(last_record_number_, expected, record);
    }
    if (organization_ == Organization::LineSequential && line_record_refused(record)) {
        return done(status::kRecordRefused);
    }
    s.have_read = false;
    const std::size_t L = record_length_;
    s.put_line(record);
    const bool line = organization_ == Organization::LineSequential;
    if (line && (s.last_line_length != L || s.last_line_end != 2)) {
        // Any other line (shorter, longer, LF only, no line end): the new line would not fit in
        // its place, so the whole file is written anew with that line changed.
        return replace_line(expected);
    }
    // A record, or a line that is exactly as long as the record with CR LF: one positioned
    // write in place, of the record (and its line end).
    const std::size_t len = line ? L + 2 : L;
    const FileStatus written = s.locked(s.last_offset, len, [&]() -> FileStatus {
        if (!expected.empty() && !file_at_path()) return status::kFileReplaced;
        if (!s.keep_old(len, s.last_offset)) return status::kPermanentError;
        if (!expected.empty()) {
            // The line must still be the record read, at full length with CR LF.
            if (!same_bytes(s.slot, expected)) return status::kRecordChanged;
            if (line && (s.slot[L] != '\r' || s.slot[L + 1] != '\n')) {
                return status::kRecordChanged;
            }
        }
        return s.write_over(s.out.data(), len, s.last_offset);
    });
    return done(written, s.err);
}

// The rewrite of a line that cannot be rewritten in place: the file is written anew, streamed
// through the read-ahead buffer into a Replacement (so memory stays bounded whatever the file's
// size): the bytes before the line, the new line (s.out) at full length with CR LF, the bytes
// after it; every other byte as it was. With `expected`, the line is first read again from the
// locked file and must still be that record, with the same length and line end.
FileStatus RecordFile::replace_line(std::span<const char> expected) {
    State& s = *state_;
    const std::size_t L = record_length_;
    Replacement replacement;
    FileStatus begun = replacement.begin(path_, LockWait::Retry);
    if (begun == status::kFileInUse) begun = status::kRecordLocked;
    if (!begun.ok()) return done(begun, replacement.error());
    // The name must point at the file that was read.
    if (!replacement.had_file() || identity_of(replacement.current_descriptor()) != identity()) {
        return done(status::kFileReplaced);
    }
    const off_t start = s.last_offset;
    const off_t old_end = start + static_cast<off_t>(s.last_line_length) + s.last_line_end;
    s.drop_buffer();
    if (!expected.empty()) {
        std::size_t length = 0;
        int line_end = 0;
        off_t after = 0;
        const Line line = s.parse_line(start, L, length, line_end, after);
        if (line == Line::Failed) return done(status::kPermanentError, errno);
        const std::size_t kept = std::min(length, L);
        if (line != Line::Record || length != s.last_line_length || line_end != s.last_line_end ||
            !std::equal(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(kept),
                        s.slot.begin()) ||
            std::any_of(expected.begin() + static_cast<std::ptrdiff_t>(kept), expected.end(),
                        [](char c) { return c != ' '; })) {
            return done(status::kRecordChanged);
        }
    }
    // Copies the old file's bytes from `from` up to `to` (-1: to its end) into the new file.
    auto copy = [&](off_t from, off_t to) -> bool {
        if (!s.ahead) s.ahead.reset(new char[kReadAheadSize]);
        for (off_t at = from; to < 0 || at < to;) {
            std::size_t want = kReadAheadSize;
            if (to >= 0) want = std::min<std::size_t>(want, static_cast<std::size_t>(to - at));
            const ssize_t n = replacement.read_current(std::span(s.ahead.get(), want), at);
            if (n < 0) return false;
            if (n == 0) return true;
            if (!replacement
                     .append(std::span<const char>(s.ahead.get(), static_cast<std::size_t>(n)))
                     .ok()) {
                return false;
            }
            at += n;
        }
        return true;
    };
    const bool copied = copy(0, start) &&
                        replacement.append(std::span<const char>(s.out.data(), L + 2)).ok() &&
                        copy(old_end, -1);
    s.drop_buffer();
    if (!copied) {
        const FileStatus failed =
            replacement.status().ok() ? status::kPermanentError : replacement.status();
        return done(failed, replacement.error());
    }
    const bool in_use = s.in_use;
    int fd = -1;
    if (const FileStatus committed = replacement.commit(&fd); !committed.ok()) {
        return done(committed, replacement.error());
    }
    ::close(s.fd);
    s.fd = fd;
    s.in_use = false;
    if (in_use) lock_in_use(LockWait::Fail);
    s.next = start + static_cast<off_t>(L + 2);
    return done(status::kOk);
}

FileStatus RecordFile::lock_in_use(LockWait wait) {
    if (!is_open()) return done(status::kNotOpen);
    const int err = lock_range(state_->fd, false, kInUseLockOffset, 1, wait);
    if (err == EAGAIN) return done(status::kFileInUse, err);
    // Where the file system has no locks the program goes on without.
    state_->in_use = err == 0;
    return done(status::kOk);
}

void RecordFile::unlock_in_use() {
    if (!is_open() || !state_->in_use) return;
    unlock_range(state_->fd, kInUseLockOffset, 1);
    state_->in_use = false;
}

FileIdentity RecordFile::identity() const {
    return is_open() ? identity_of(state_->fd) : FileIdentity{};
}

bool RecordFile::file_at_path() const {
    const FileIdentity open = identity();
    return open.exists && identity_at(path_) == open;
}

ssize_t RecordFile::read_slots(std::uint32_t first, std::uint32_t count, std::span<char> out) {
    const std::size_t slot = record_length_ + 2;
    if (!is_open() || state_->mode == OpenMode::Output || organization_ != Organization::Relative ||
        first < 1 || count == 0 || count > kMaxRecordNumber - first + 1 ||
        out.size() / slot < count) {
        return -1;
    }
    return pread_full(state_->fd, out.data(), count * slot, slot_offset(first, record_length_));
}

bool RecordFile::stamp(FileStamp& out) const {
    struct stat st {};
    if (!is_open() || ::fstat(state_->fd, &st) != 0) return false;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    out.modified_ns = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    out.changed_ns = std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
    return true;
}

}  // namespace files
