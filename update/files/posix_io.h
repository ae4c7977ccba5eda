// The POSIX calls beneath the record file handler and whole-file replacement: positioned reads
// and writes that go on after a short transfer, and the file status a failed call gives.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "update/files/file_status.h"
#include "update/files/organization.h"

namespace files {

// The status of an open in `mode` that failed with `err`.
FileStatus open_failure(int err, OpenMode mode);
// The status of a write that failed with `err`: no room is 34, anything else 30.
FileStatus write_failure(int err);
// Writes all `len` bytes at `offset`: one pwrite normally; a short write is continued, and the
// errno of the part that cannot be written is returned (0 when everything was written).
int pwrite_all(int fd, const char* data, std::size_t len, off_t offset);
// Reads up to `len` bytes at `offset`, continuing short reads; the count read, or -1.
ssize_t pread_full(int fd, char* data, std::size_t len, off_t offset);

}  // namespace files
