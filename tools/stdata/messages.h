// The words of the data tool's failures: each names the file, what was being done and the
// cause in words, with the file status after it ("VEND.DAT: cannot open: no such file
// (status 35)"; "/nowhere: no such folder").
#pragma once

#include <string>
#include <string_view>

#include "update/files/records.h"

namespace stdata {

// The cause of a failed system call in words ("no such file", "no permission").
std::string system_words(int error_number);
// The cause of a failed open of a store file in words: by `error_number` when the call left one
// (0 when it did not), else by the status.
std::string open_failure_words(files::FileStatus status, int error_number);
// "cannot open: no such file (status 35)", for the file at `path`.
std::string open_failure_text(const std::string& path, files::FileStatus status, int error_number);
// "PATH: cannot open: no such file (status 35)".
std::string open_failure_message(const std::string& path, files::FileStatus status,
                                 int error_number);
// The cause of a failed read or write of a record in words ("damaged slot", "no room left on
// the disk"); `error_number` 0 when the call left none.
std::string read_failure_words(files::FileStatus status, int error_number,
                               files::Organization organization);
std::string write_failure_words(files::FileStatus status, int error_number);

// The folder part of a path ("." for a bare file name).
std::string folder_of(std::string_view path);

// "/nowhere: no such folder" when the folder of `path` does not exist ("plain: not a folder"
// when it is something else); "" when it is a folder.
std::string missing_folder(const std::string& path);
// The same for a folder itself.
std::string folder_problem(const std::string& dir);

// For a relative file that holds bytes past slot 999,999, the last that six digits can number:
// "holds 102 bytes past record 999999, the last record number six digits can name"; else "".
std::string past_last_record(const std::string& path, const files::FileSpec& file_spec);

}  // namespace stdata
