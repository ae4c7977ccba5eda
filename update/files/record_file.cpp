// The record file handler on POSIX file descriptors: relative, record sequential and line
// sequential files in the suite's shared on-disk formats (docs/files.md).
#include "update/files/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "update/files/posix_io.h"

namespace files {

namespace {

constexpr std::size_t kLineBufferSize = 4096;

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

    // Reads the `len` bytes at `at` into `slot`, to be put back if a write over them fails;
    // false unless all of them are there.
    bool keep_old(std::size_t len, off_t at) {
        return pread_full(fd, slot.data(), len, at) == static_cast<ssize_t>(len);
    }
    // Writes `len` bytes at `at` over the `len` bytes that `slot` holds: one positioned write;
    // if it fails part way, the old bytes are written back.
    FileStatus write_over(const char* data, std::size_t len, off_t at) {
        const int err = pwrite_all(fd, data, len, at);
        if (err == 0) return status::kOk;
        pwrite_all(fd, slot.data(), len, at);
        return write_failure(err);
    }
    // Writes `len` bytes at `at`, at or past the end of a file of `old_size` bytes; if the
    // write fails part way, the file is cut back to its old end, so no half record stays.
    FileStatus write_past_end(const char* data, std::size_t len, off_t at, off_t old_size) {
        const int err = pwrite_all(fd, data, len, at);
        if (err == 0) return status::kOk;
        [[maybe_unused]] int ignored = ::ftruncate(fd, old_size);
        return write_failure(err);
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
        if (line_record_refused(record)) return status_ = status::kRecordRefused;
        len = L + 2;
    }
    s.put_line(record);
    if (const FileStatus failed = s.write_past_end(s.out.data(), len, s.end, s.end); !failed.ok()) {
        return status_ = failed;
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
    // A failed write puts the empty slot back as it was (or the file back to its old end).
    const FileStatus written = whole ? s.write_over(s.out.data(), L + 2, at)
                                     : s.write_past_end(s.out.data(), L + 2, at, st.st_size);
    if (!written.ok()) return status_ = written;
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
    return status_ = s.write_over(s.out.data(), L + 2, at);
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
    if (organization_ == Organization::LineSequential && line_record_refused(record)) {
        return status_ = status::kRecordRefused;
    }
    s.have_read = false;
    const std::size_t L = record_length_;

    if (organization_ == Organization::RecordSequential) {
        if (!s.keep_old(L, s.last_offset)) return status_ = status::kPermanentError;
        return status_ = s.write_over(record.data(), L, s.last_offset);
    }

    // Line sequential.
    s.put_line(record);
    s.drop_buffer();
    if (s.last_line_length == L && s.last_line_end == 2) {
        // The stored line is exactly as long: one positioned write in place.
        if (!s.keep_old(L + 2, s.last_offset)) return status_ = status::kPermanentError;
        return status_ = s.write_over(s.out.data(), L + 2, s.last_offset);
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

}  // namespace files
