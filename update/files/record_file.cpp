// The record file handler on POSIX file descriptors: relative, record sequential and line
// sequential files in the suite's shared on-disk formats (docs/files.md), each record encoded
// and decoded through slot.h.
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
#include "update/files/set_replace.h"

namespace files {

namespace {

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

// The read-ahead of sequential reads: a buffer of kReadAheadSize bytes holding the file's bytes
// from `offset_` on, made at its first use and kept.
class ReadAhead {
  public:
    // Reads up to `len` bytes at `at` of `fd` through the buffer: the count there (fewer at the
    // end of the file), -1 on an error.
    ssize_t read(int fd, char* data, std::size_t len, off_t at) {
        if (!covers(at, len)) {
            const ssize_t n = pread_full(fd, buffer().data(), RecordFile::kReadAheadSize, at);
            if (n < 0) {
                drop();
                return -1;
            }
            offset_ = at;
            length_ = static_cast<std::size_t>(n);
        }
        const std::size_t from = static_cast<std::size_t>(at - offset_);
        const std::size_t n = std::min(len, length_ - std::min(from, length_));
        std::memcpy(data, bytes_.get() + from, n);
        return static_cast<ssize_t>(n);
    }
    // The byte at `pos` of `fd` through the buffer: 0..255, -1 past the end, -2 on an error.
    int byte_at(int fd, off_t pos) {
        if (pos >= offset_ && pos < offset_ + static_cast<off_t>(length_)) {
            return static_cast<unsigned char>(bytes_[static_cast<std::size_t>(pos - offset_)]);
        }
        char c = 0;
        const ssize_t n = read(fd, &c, 1, pos);
        if (n < 0) return -2;
        if (n == 0) return -1;
        return static_cast<unsigned char>(c);
    }
    // Forgets what the buffer holds (the file changed, or is about to).
    void drop() {
        offset_ = 0;
        length_ = 0;
    }
    // The buffer itself, for other bulk copies (what it held is forgotten).
    std::span<char> buffer() {
        if (!bytes_) bytes_.reset(new char[RecordFile::kReadAheadSize]);  // not cleared: read into
        drop();
        return std::span(bytes_.get(), RecordFile::kReadAheadSize);
    }

  private:
    // True when the buffer holds the `len` bytes at `at`.
    bool covers(off_t at, std::size_t len) const {
        return bytes_ && at >= offset_ &&
               at + static_cast<off_t>(len) <= offset_ + static_cast<off_t>(length_);
    }
    std::unique_ptr<char[]> bytes_;
    off_t offset_ = 0;
    std::size_t length_ = 0;
};

// What parse_line found at a line start.
enum class Line { Record, End, Failed };

// The shape of a line of a line-sequential file: its length without the line end, the line
// end's length (2 CR LF, 1 LF, 0 none) and where the next line starts.
struct LineShape {
    std::size_t length = 0;
    int line_end = 0;
    off_t after = 0;
};

// Reads the line that starts at `start` of a line-sequential file through the read-ahead: its
// first chars.size() characters into `chars`, its shape into `shape`. End when the file ends or
// a Ctrl-Z starts the line.
Line parse_line(ReadAhead& ahead, int fd, off_t start, std::span<char> chars, LineShape& shape) {
    off_t p = start;
    int c = ahead.byte_at(fd, p);
    if (c == -2) return Line::Failed;
    if (c == -1 || c == kCtrlZ) return Line::End;
    shape = LineShape{};
    bool after_cr = false;
    for (;; ++p) {
        c = ahead.byte_at(fd, p);
        if (c == -2) return Line::Failed;
        if (c == -1) break;
        if (c == '\n') {
            shape.line_end = line_end_length(after_cr);
            if (after_cr) --shape.length;
            break;
        }
        if (shape.length < chars.size()) chars[shape.length] = static_cast<char>(c);
        ++shape.length;
        after_cr = c == '\r';
    }
    shape.after = p + (shape.line_end > 0 ? 1 : 0);
    return Line::Record;
}

// The undo of a positioned write that fails part way, so that no half record stays in the
// file; the errno of the last failed write.
class WriteUndo {
  public:
    // Writes `data` at `at` over bytes of the file that `old` holds (read before): one positioned
    // write; if it fails part way, the old bytes are written back.
    FileStatus over(int fd, std::span<const char> data, std::span<const char> old, off_t at) {
        err_ = pwrite_all(fd, data.data(), data.size(), at);
        if (err_ == 0) return status::kOk;
        pwrite_all(fd, old.data(), data.size(), at);
        return write_failure(err_);
    }
    // Writes `data` at `at`, at or past the end of a file of `old_size` bytes; if the write fails
    // part way, the file is cut back to its old end.
    FileStatus past_end(int fd, std::span<const char> data, off_t at, off_t old_size) {
        err_ = pwrite_all(fd, data.data(), data.size(), at);
        if (err_ == 0) return status::kOk;
        [[maybe_unused]] int ignored = ::ftruncate(fd, old_size);
        return write_failure(err_);
    }
    void clear() { err_ = 0; }
    int error() const { return err_; }

  private:
    int err_ = 0;
};

}  // namespace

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
    // The record just read (sequential files): where it starts, and for a line its shape.
    off_t last_offset = 0;
    LineShape last_line;
    std::vector<char> slot;  // a slot or record as read from the file (the old bytes of a write)
    std::vector<char> out;   // a slot or line as it goes to the file
    ReadAhead ahead;
    WriteUndo undo;

    // Reads the slot of L record bytes at `at` into `slot` from the file itself.
    Slot read_slot(std::size_t L, off_t at) {
        return slot_of(std::span(slot.data(), slot_length(L)),
                       pread_full(fd, slot.data(), slot_length(L), at));
    }
    // The same through the read-ahead.
    Slot read_slot_ahead(std::size_t L, off_t at) {
        return slot_of(std::span(slot.data(), slot_length(L)),
                       ahead.read(fd, slot.data(), slot_length(L), at));
    }
    // Reads the `len` bytes at `at` into `slot`, to be put back if a write over them fails;
    // false unless all of them are there.
    bool keep_old(std::size_t len, off_t at) {
        return pread_full(fd, slot.data(), len, at) == static_cast<ssize_t>(len);
    }
    // The first `len` bytes of `out` written at `at` over the bytes that `slot` holds.
    FileStatus write_over(std::size_t len, off_t at) {
        ahead.drop();
        return undo.over(fd, std::span(out.data(), len), slot, at);
    }
    // The first `len` bytes of `out` written at `at`, at or past the end of a file of `old_size`.
    FileStatus write_past_end(std::size_t len, off_t at, off_t old_size) {
        ahead.drop();
        return undo.past_end(fd, std::span(out.data(), len), at, old_size);
    }
    // Runs `write` under an exclusive lock of the `len` bytes at `at`: 51 when another program
    // holds them past the bounded retry. Where the file system has no locks, it runs unlocked.
    template <typename Write>
    FileStatus locked(off_t at, std::size_t len, Write write) {
        undo.clear();
        const int lock = lock_range(fd, true, at, static_cast<off_t>(len), LockWait::Retry);
        if (lock == EAGAIN) return status::kRecordLocked;
        const FileStatus written = write();
        if (lock == 0) unlock_range(fd, at, static_cast<off_t>(len));
        return written;
    }
    // Reads the line at `start` (its first L characters into `slot`).
    Line parse_line_at(off_t start, std::size_t L, LineShape& shape) {
        return parse_line(ahead, fd, start, std::span(slot.data(), L), shape);
    }
};

RecordFile::RecordFile(std::string path, Organization organization, std::size_t record_length)
    : path_(std::move(path)), organization_(organization), record_length_(record_length) {}

RecordFile::~RecordFile() {
    if (is_open()) ::close(state_->fd);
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
    if (!state_) state_ = std::make_unique<State>();
    State& s = *state_;
    s.fd = fd;
    s.mode = mode;
    s.at_end = false;
    s.have_read = false;
    s.in_use = false;
    s.next = 0;
    s.end = mode == OpenMode::Output ? 0 : st.st_size;
    s.slot.assign(slot_length(record_length_), '\0');
    s.out.assign(slot_length(record_length_), '\0');
    s.ahead.drop();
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
        const ssize_t got = s.ahead.read(s.fd, s.slot.data(), L, s.next);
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
    LineShape shape;
    const Line line = s.parse_line_at(s.next, L, shape);
    if (line == Line::Failed) return done(status::kPermanentError, errno);
    if (line == Line::End) {
        s.at_end = true;
        return done(status::kEndOfFile);
    }
    const std::size_t kept = std::min(shape.length, L);
    std::copy_n(s.slot.begin(), kept, record.begin());
    std::fill(record.begin() + static_cast<std::ptrdiff_t>(kept), record.end(), ' ');
    s.last_offset = s.next;
    s.last_line = shape;
    s.next = shape.after;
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
    if (organization_ == Organization::LineSequential && line_record_refused(record)) {
        return done(status::kRecordRefused);
    }
    const std::size_t len = stored_length(organization_, L);
    encode_record_line(record, s.out);
    if (const FileStatus failed = s.write_past_end(len, s.end, s.end); !failed.ok()) {
        return done(failed, s.undo.error());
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
    const FileStatus written = s.locked(at, slot_length(L), [&]() -> FileStatus {
        const Slot slot = s.read_slot(L, at);
        if (slot == Slot::Present) return status::kSlotOccupied;
        if (slot == Slot::Damaged) return status::kDamagedSlot;
        if (slot == Slot::Failed) return status::kPermanentError;
        const bool whole = slot == Slot::Empty;
        struct stat st {};
        if (!whole && ::fstat(s.fd, &st) != 0) return status::kPermanentError;
        encode_record_line(record, s.out);
        // A failed write puts the empty slot back as it was (or the file back to its old end).
        return whole ? s.write_over(slot_length(L), at)
                     : s.write_past_end(slot_length(L), at, st.st_size);
    });
    if (!written.ok()) return done(written, s.undo.error());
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
    const FileStatus written = s.locked(at, slot_length(L), [&]() -> FileStatus {
        if (!expected.empty() && !file_at_path()) return status::kFileReplaced;
        if (const FileStatus bad = slot_status(s.read_slot(L, at)); !bad.ok()) return bad;
        if (!expected.empty() && !same_bytes(s.slot, expected)) return status::kRecordChanged;
        encode_record_line(record, s.out);
        // The whole slot in one positioned write; if it fails part way, the old slot goes back.
        return s.write_over(slot_length(L), at);
    });
    return done(written, s.undo.error());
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
    encode_record_line(record, s.out);
    const bool line = organization_ == Organization::LineSequential;
    if (line && !is_full_line(s.last_line.length, s.last_line.line_end, L)) {
        // Any other line (shorter, longer, LF only, no line end): the new line would not fit in
        // its place, so the whole file is written anew with that line changed.
        return replace_line(expected);
    }
    // A record, or a line that is exactly as long as the record with CR LF: one positioned
    // write in place, of the record (and its line end).
    const std::size_t len = stored_length(organization_, L);
    const FileStatus written = s.locked(s.last_offset, len, [&]() -> FileStatus {
        if (!expected.empty() && !file_at_path()) return status::kFileReplaced;
        if (!s.keep_old(len, s.last_offset)) return status::kPermanentError;
        if (!expected.empty()) {
            // The line must still be the record read, at full length with CR LF.
            if (!same_bytes(s.slot, expected)) return status::kRecordChanged;
            if (line && !ends_with_record_end(s.slot, L)) return status::kRecordChanged;
        }
        return s.write_over(len, s.last_offset);
    });
    return done(written, s.undo.error());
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
    const off_t old_end = start + static_cast<off_t>(s.last_line.length) + s.last_line.line_end;
    s.ahead.drop();
    if (!expected.empty()) {
        LineShape shape;
        const Line line = s.parse_line_at(start, L, shape);
        if (line == Line::Failed) return done(status::kPermanentError, errno);
        const std::size_t kept = std::min(shape.length, L);
        if (line != Line::Record || shape.length != s.last_line.length ||
            shape.line_end != s.last_line.line_end ||
            !std::equal(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(kept),
                        s.slot.begin()) ||
            std::any_of(expected.begin() + static_cast<std::ptrdiff_t>(kept), expected.end(),
                        [](char c) { return c != ' '; })) {
            return done(status::kRecordChanged);
        }
    }
    // Copies the old file's bytes from `from` up to `to` (-1: to its end) into the new file.
    const std::span<char> buffer = s.ahead.buffer();
    auto copy = [&](off_t from, off_t to) -> bool {
        for (off_t at = from; to < 0 || at < to;) {
            std::size_t want = buffer.size();
            if (to >= 0) want = std::min<std::size_t>(want, static_cast<std::size_t>(to - at));
            const ssize_t n = replacement.read_current(buffer.first(want), at);
            if (n < 0) return false;
            if (n == 0) return true;
            if (!replacement.append(buffer.first(static_cast<std::size_t>(n))).ok()) return false;
            at += n;
        }
        return true;
    };
    const bool copied =
        copy(0, start) &&
        replacement.append(std::span<const char>(s.out.data(), slot_length(L))).ok() &&
        copy(old_end, -1);
    s.ahead.drop();
    if (!copied) {
        const FileStatus failed =
            replacement.status().ok() ? status::kPermanentError : replacement.status();
        return done(failed, replacement.error());
    }
    const bool in_use = s.in_use;
    int fd = -1;
    if (keep_command_.empty()) {
        if (const FileStatus committed = replacement.commit(&fd); !committed.ok()) {
            return done(committed, replacement.error());
        }
    } else {
        // The file it replaces is kept in the store's hidden folder (stdata undo puts it back).
        const std::size_t slash = path_.rfind('/');
        SetFile set[] = {{&replacement,
                          slash == std::string::npos ? path_ : path_.substr(slash + 1), false,
                          &fd}};
        const SetOutcome committed = commit_set(folder_of_file(path_), set, keep_command_);
        if (!committed.ok()) return done(committed.status, committed.error);
    }
    ::close(s.fd);
    s.fd = fd;
    s.in_use = false;
    if (in_use) lock_in_use(LockWait::Fail);
    s.next = start + static_cast<off_t>(slot_length(L));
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
    const std::size_t slot = slot_length(record_length_);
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
