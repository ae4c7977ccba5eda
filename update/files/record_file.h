// The record file handler: relative, record sequential and line sequential files of fixed
// record length, with the on-disk formats the whole suite shares (docs/files.md; slot.h encodes
// them). Whole-file replacement (Replacement, replace_file, replace_relative_file) comes with it
// from replace.h, the locks between programs from lock.h.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "update/files/digits.h"
#include "update/files/file_status.h"
#include "update/files/lock.h"
#include "update/files/organization.h"
#include "update/files/replace.h"
#include "update/files/slot.h"

namespace files {

// What an open file is and how it last changed: a lookup cache that saw the same stamp may
// trust what it read (the key search, update/key_search.h).
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;  // st_mtim
    std::int64_t changed_ns = 0;   // st_ctim
    bool operator==(const FileStamp&) const = default;
};

class RecordFile {
  public:
    // Sequential reads (read_next) go through a read-ahead of this many bytes.
    static constexpr std::size_t kReadAheadSize = std::size_t{256} << 10;

    RecordFile(std::string path, Organization organization, std::size_t record_length);
    ~RecordFile();  // closes the file if it is open
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Input and input-output need the file to exist (35); output creates or empties it. A
    // name that is not a regular file (a directory, FIFO, device or socket) gives 37 and is
    // never opened in a way that could block or write it.
    FileStatus open(OpenMode mode);
    // Opens for input on the open file of `fd` (a descriptor of it of its own: the caller
    // keeps and closes `fd`). For reading a file that is locked through `fd`, such as the
    // current file of a Replacement.
    FileStatus open_descriptor(int fd);
    FileStatus close();
    bool is_open() const;

    // Reads the next record into `record` (record_length() bytes). Relative files: the next
    // present slot after the last one read (last_record_number() tells which). Reads ahead
    // (kReadAheadSize); what is written through this file is always what is read after it.
    FileStatus read_next(std::span<char> record);
    // Relative files: reads the record with this number, from the file itself.
    FileStatus read(std::uint32_t record_number, std::span<char> record);
    // Sequential files: writes a record at the end. Relative files: writes the slot after the
    // last one read or written.
    FileStatus write(std::span<const char> record);
    // Relative files: writes a new record into an empty slot (22 when it is occupied).
    FileStatus write(std::uint32_t record_number, std::span<const char> record);
    // Relative files: rewrites the record with this number (23 when the slot is empty).
    FileStatus rewrite(std::uint32_t record_number, std::span<const char> record);
    // Rewrites the record just read (43 when none was).
    FileStatus rewrite(std::span<const char> record);

    // The rewrites of a record that was shown to a user meanwhile: under a short exclusive
    // lock of the record's bytes (51 when another program holds it past the bounded retry),
    // the name is checked to still point at the open file (92 when another program replaced
    // it), the record is read again from the file itself and compared with `expected`, the
    // record as it was read (91 when it differs), and only then is `record` written. A slot
    // that became empty, or a record that is no longer in the file, gives the status the plain
    // rewrite gives (23, 30). Nothing is written but on 00.
    FileStatus rewrite_if_unchanged(std::uint32_t record_number, std::span<const char> expected,
                                    std::span<const char> record);
    FileStatus rewrite_if_unchanged(std::span<const char> expected, std::span<const char> record);

    // Takes the run-long shared "in use" lock of an update program (lock.h, kInUseLockOffset)
    // on the open file; it lasts until the file is closed. 61 when another program holds the
    // whole file (a replacement under way) past the wait asked for.
    FileStatus lock_in_use(LockWait wait);
    // Gives the "in use" lock up (the file stays open).
    void unlock_in_use();
    // The open file (device and inode); nothing when none is open.
    FileIdentity identity() const;
    // True when the name still points at the open file.
    bool file_at_path() const;
    // Line-sequential files: a rewrite that replaces the whole file keeps the file it replaces
    // as a set of the store's hidden folder (set_replace.h), named by `command`; "" (the
    // default) keeps nothing.
    void keep_replaced_as(std::string command) { keep_command_ = std::move(command); }

    // For lookups that read many slots at once (the key search): relative files, reads slots
    // `first` to `first` + `count` - 1 (within 1 to 999,999) with one positioned read into
    // `out` (at least count * (L + 2) bytes). The bytes read (fewer at the end of the file),
    // or -1. slot_read_status() gives each slot's status.
    ssize_t read_slots(std::uint32_t first, std::uint32_t count, std::span<char> out);
    // The stamp of the open file (one fstat); false when none is open or fstat fails.
    bool stamp(FileStamp& out) const;

    FileStatus status() const { return status_; }
    // The errno of the last failed open, write or replacement (kNotRegularFile for a name that
    // is not a regular file); 0 after a success. status_text() gives it in words.
    int error() const { return error_; }
    std::uint32_t last_record_number() const { return last_record_number_; }
    const std::string& path() const { return path_; }
    std::size_t record_length() const { return record_length_; }
    Organization organization() const { return organization_; }

  private:
    struct State;
    FileStatus opened(int fd, OpenMode mode);
    FileStatus replace_line(std::span<const char> expected);
    FileStatus done(FileStatus status, int err = 0);
    // The start of an operation on one relative slot: `refused` when it is not `allowed` (a file
    // not open, the wrong mode or organisation), else the record just read is forgotten and the
    // buffer's size and the record number are checked (44, 24). 00 gives the slot's offset in
    // `at`; any other status is already the file's status.
    FileStatus start_slot_operation(bool allowed, FileStatus refused, std::size_t size,
                                    std::uint32_t record_number, off_t& at);
    std::string path_;
    Organization organization_;
    std::size_t record_length_;
    FileStatus status_;
    int error_ = 0;
    std::uint32_t last_record_number_ = 0;
    std::string keep_command_;
    std::unique_ptr<State> state_;  // the open file, made at the first open and kept
};

}  // namespace files
