// The record file handler: relative, record sequential and line sequential files of fixed
// record length, with the on-disk formats the whole suite shares (docs/files.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "update/files/file_status.h"

namespace files {

enum class Organization { Relative, RecordSequential, LineSequential };
enum class OpenMode { Input, Output, InputOutput };

// Highest record number of a relative file (six digits).
constexpr std::uint32_t kMaxRecordNumber = 999'999;

class RecordFile {
  public:
    RecordFile(std::string path, Organization organization, std::size_t record_length);
    ~RecordFile();  // closes the file if it is open
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Input and input-output need the file to exist (35); output creates or empties it.
    FileStatus open(OpenMode mode);
    FileStatus close();
    bool is_open() const;

    // Reads the next record into `record` (record_length() bytes). Relative files: the next
    // present slot after the last one read (last_record_number() tells which).
    FileStatus read_next(std::span<char> record);
    // Relative files: reads the record with this number.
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

    FileStatus status() const { return status_; }
    std::uint32_t last_record_number() const { return last_record_number_; }
    const std::string& path() const { return path_; }
    std::size_t record_length() const { return record_length_; }
    Organization organization() const { return organization_; }

  private:
    struct State;
    std::string path_;
    Organization organization_;
    std::size_t record_length_;
    FileStatus status_;
    std::uint32_t last_record_number_ = 0;
    State* state_ = nullptr;  // open-file state, owned
};

// Writes `records` as a new file of that organisation and replaces the file at `path` with it
// at once (temporary file in the same directory, flushed, renamed over the old one), so the
// file is always either the old one or the new one. An existing file is first opened for
// writing without truncating it (a read-only file gives 37 and stays as it is); the new file
// gets the old one's permission bits.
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
