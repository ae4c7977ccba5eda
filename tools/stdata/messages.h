// The words of the data tool's failures: each names the file, what was being done and the
// cause in words (files::status_text, the words all programs of the suite use), with the file
// status after it ("VEND.DAT: cannot open: no such file (status 35)"; "/nowhere: no such
// folder").
#pragma once

#include <string>
#include <string_view>

#include "update/files/records.h"
#include "update/files/set_replace.h"

namespace stdata {

// The cause of a failed system call in words ("no such file", "no permission").
std::string system_words(int error_number);
// "cannot open: no such file (status 35)": a failed open of a store file, by the errno it
// left (0 when none) or else by its status.
std::string open_failure_text(files::FileStatus status, int error_number);
// "PATH: cannot open: no such file (status 35)".
std::string open_failure_message(const std::string& path, files::FileStatus status,
                                 int error_number);
// The cause of a failed read of a record in words ("damaged slot", "record cut short by the end
// of the file", "input/output error"); `error_number` 0 when the call left none.
std::string read_failure_words(files::FileStatus status, int error_number,
                               files::Organization organization);
// "no permission (status 37)": the cause of a failed write or replacement and its status.
std::string write_failure_text(files::FileStatus status, int error_number);

// What a failed set replacement left: "; the files are as they were", or, when its record
// of renames was written, that the next run finishes it.
std::string set_failure_consequence(const files::SetOutcome& outcome);

// The folder part of a path ("." for a bare file name).
std::string folder_of(std::string_view path);
// "/nowhere: no such folder" when the folder `dir` does not exist ("plain: not a folder" when
// it is something else); "" when it is a folder.
std::string folder_problem(const std::string& dir);
// The same for the folder of the file at `path`.
std::string missing_folder(const std::string& path);

// For a relative file that holds bytes past slot 999,999, the last that six digits can number:
// "holds 102 bytes past record 999999, the last record number that six digits can name"; else
// "". `size` is the file's size in bytes.
std::string past_last_record(off_t size, const files::FileSpec& file_spec);

}  // namespace stdata
