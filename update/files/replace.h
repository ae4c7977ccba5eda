// Crash-safe replacement of a whole file: the new contents go to a temporary file in the same
// directory, flushed and renamed over the old file, so the file is at every moment either the
// old one or the new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "update/files/file_status.h"
#include "update/files/organization.h"

namespace files {

// Makes `bytes` the whole contents of the file at `path` at once. An existing file is first
// opened for writing without truncating it (a read-only file gives 37 and stays as it is); the
// new file gets the old one's permission bits (and, as root, its owner). A file reached through
// a symbolic link is replaced where the link points. With `keep_fd` the new file stays open
// (read and write) and its descriptor is handed back.
FileStatus replace_contents(const std::string& path, std::string_view bytes,
                            int* keep_fd = nullptr);

// Writes `records` as a new file of that organisation and replaces the file at `path` with it
// at once (replace_contents).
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
