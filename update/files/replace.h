// Crash-safe replacement of a whole file under its exclusive lock: the new contents go to a
// temporary file in the same directory, flushed and renamed over the old file, so the file
// is at every moment either the old one or the new one, and no other program of the suite
// changes it meanwhile.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/files/file_status.h"
#include "update/files/lock.h"
#include "update/files/organization.h"

namespace files {

// One replacement of a whole file, streamed:
//
//   Replacement r;
//   if (!r.begin(path, LockWait::Retry).ok()) ...   // 61: in use; 37: no permission ...
//   r.read_current(...);                            // the file as it is, for comparisons
//   r.append(...); r.write_at(offset, ...);         // the new contents
//   if (!r.commit().ok()) ...                       // the old file stays as it was
//
// begin() takes an exclusive lock on the whole file (kToEndOfFile) on a descriptor of its own
// (which it holds for nothing else), so it is refused while an update program has the file
// open (its "in use" lock, lock.h) and while another replacement is under way. After locking
// it checks that the name still points at the file it locked (another program may have put a
// new file there), and locks that one instead. Until commit() or abort() the old file stays
// as it is for every reader; nothing of the new one has a name. Memory stays bounded: the new
// contents go through a buffer of kBufferSize bytes, whatever their size.
//
// The destructor aborts a replacement that was begun and not committed.
class Replacement {
  public:
    // The write buffer: appends and positioned writes gather here and go to the file in
    // writes of up to this size.
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

    Replacement();
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Starts replacing the file at `path`. A file reached through a symbolic link is replaced
    // where the link points (the link stays); a dangling link is replaced by the new file.
    // Refused, before anything is opened for writing: a name (or a link to one) that is not a
    // regular file (37; error() EISDIR for a folder, kNotRegularFile for a FIFO, device or
    // socket). Then: 37 when the file may not be written, 61 when another program holds a lock
    // on it (after the wait asked for), 30 or 34 when the temporary file cannot be made.
    // Under the lock, temporary files of earlier replacements of this file (NAME.tmpPID.N)
    // whose process no longer runs are removed. The new file gets the old one's permission
    // bits (and, when run as root, its owner). 41 when a replacement is already under way.
    FileStatus begin(const std::string& path, LockWait wait = LockWait::Retry);

    // ---- The file as it is now (locked): for comparisons before the new one is written ----
    // True when there was a file at the name when begin() locked it.
    bool had_file() const;
    // Its size in bytes (0 when there was none).
    off_t current_size() const;
    // Reads up to out.size() bytes at `offset` of it; the count read (0 at its end), -1 on
    // failure (error() tells why).
    ssize_t read_current(std::span<char> out, off_t offset);
    // Its open descriptor (read and write, locked), -1 when there was no file. The caller
    // may read through it (RecordFile::open_descriptor) but must not close it or lock through
    // it.
    int current_descriptor() const;

    // ---- The new contents ----
    // Writes `bytes` after the last byte written so far.
    FileStatus append(std::span<const char> bytes);
    // Writes `bytes` at `offset` of the new file; bytes never written read as NUL bytes (a
    // relative file's empty slots). Pieces gather in the buffer in any order (forward, backward,
    // or about), and each byte of the new file is the one written there last.
    FileStatus write_at(off_t offset, std::span<const char> bytes);
    // How many writes went to the new file so far (a figure for the tests and benchmarks).
    std::size_t writes_made() const { return writes_; }
    // The size of the new file so far: one past the last byte written.
    off_t size() const { return end_; }
    // The new file as written so far, for reading it back before commit() (the data tool
    // checks the store as it would be with its new files in place): the buffer goes to the
    // file first. Its descriptor, which the caller must not close; -1 when no replacement is
    // under way or a write failed.
    int new_descriptor();

    // Finishes: the buffer written, the new file flushed (fsync), named and renamed over the
    // old one, the directory flushed, the lock given up. With `keep_fd` the new file stays
    // open (read and write) and its descriptor is handed over; the caller closes it. On a
    // failure nothing is left behind and the old file stays: 34 no room, 37 no permission,
    // 61 when the file was missing at begin() and another program has made it since, 30
    // otherwise. A failure of an earlier append or write_at is given again here.
    FileStatus commit(int* keep_fd = nullptr);
    // Gives the replacement up: the temporary file goes, the old file stays, the lock is given
    // up. Nothing happens when none is under way.
    void abort();

    // The status of the last operation, and the errno of the failure behind it (0 when none
    // is known; kNotRegularFile for a target that is not a regular file). status_text() in
    // file_status.h gives it in words.
    FileStatus status() const { return status_; }
    int error() const { return error_; }
    // The file being replaced: the path given, or where its symbolic link points (a set
    // replacement renames the new file there).
    const std::string& target() const { return target_; }

  private:
    FileStatus fail(FileStatus status, int err);
    FileStatus flush();
    FileStatus fill(off_t from, off_t to);
    void note_written(off_t from, off_t to);
    FileStatus reach(off_t offset, off_t last);
    FileStatus lock_target(LockWait wait);
    FileStatus make_temporary();
    void remove_leftovers() const;
    void close_all();

    std::string target_;
    bool begun_ = false;
    bool had_file_ = false;
    int current_fd_ = -1;    // the old file, locked
    int temp_fd_ = -1;       // the new file
    std::string temp_name_;  // its name, once it has one
    bool named_ = false;
    std::unique_ptr<char[]> buffer_;
    off_t window_ = 0;        // where the buffer's first byte goes in the new file
    off_t dirty_from_ = 0;    // the bytes of the new file that the buffer holds, not yet written
    off_t dirty_to_ = 0;      // (every byte between them: the gaps are filled by fill())
    off_t written_from_ = 0;  // the span of the new file that writes have reached so far
    off_t written_to_ = 0;
    off_t previous_ = 0;  // where the last piece began: which way the writes go
    std::size_t writes_ = 0;
    off_t end_ = 0;
    FileStatus status_;
    int error_ = 0;
};

// Writes one record of a file of that organisation into the new file of `replacement` in its
// on-disk form (slot.h): a relative file's in slot `number` with its CR LF marker, a
// line-sequential file's after the last with CR LF, a record-sequential file's after the last
// (`number` is not looked at for sequential files).
FileStatus put_record(Replacement& replacement, Organization organization, std::uint32_t number,
                      std::span<const char> record);

// Writes `records` as a new file of that organisation and replaces the file at `path` with it
// at once (a Replacement with the bounded retry). Every record is checked before anything is
// written: 44 for one of the wrong length, 71 for a line-sequential record that cannot be one.
FileStatus replace_file(const std::string& path, Organization organization,
                        std::size_t record_length, const std::vector<std::string>& records);

// A record of a relative file with its record number.
struct NumberedRecord {
    std::uint32_t number;
    std::string bytes;
};
// Relative files: as replace_file, each record in the slot of its record number (ascending,
// 1 to kMaxRecordNumber: 24 otherwise); the slots between them are written empty.
FileStatus replace_relative_file(const std::string& path, std::size_t record_length,
                                 const std::vector<NumberedRecord>& records);

}  // namespace files
