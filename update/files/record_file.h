// The record file handler: relative, record sequential and line sequential files of fixed
// record length, with the on-disk formats the whole suite shares (docs/files.md). Whole-file
// replacement (replace_file, replace_relative_file) comes with it from replace.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "update/files/digits.h"
#include "update/files/file_status.h"
#include "update/files/organization.h"
#include "update/files/replace.h"

namespace files {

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

}  // namespace files
