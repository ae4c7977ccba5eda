// Failures in words.
#include "tools/stdata/messages.h"

#include <sys/stat.h>

#include <cerrno>

namespace stdata {

// A failed system call has an errno but no file status, so the permanent-error status fills that
// place and the errno names the cause.
std::string system_words(int error_number) {
    return files::status_text(files::status::kPermanentError, error_number);
}

std::string open_failure_text(files::FileStatus status, int error_number) {
    return "cannot open: " + files::status_text(status, error_number) + " (status " + status.str() +
           ")";
}

std::string open_failure_message(const std::string& path, files::FileStatus status,
                                 int error_number) {
    return path + ": " + open_failure_text(status, error_number);
}

std::string read_failure_words(files::FileStatus status, int error_number,
                               files::Organization organization) {
    // With errno 0 no system call failed, so the record itself is at fault and the file's
    // organization decides the words. With an errno set, the same status falls through to
    // status_text, and a device error is not reported as damage.
    if (status == files::status::kDamagedSlot && error_number == 0) {
        return organization == files::Organization::Relative
                   ? "damaged slot"
                   : "record cut short by the end of the file";
    }
    return files::status_text(status, error_number);
}

std::string write_failure_text(files::FileStatus status, int error_number) {
    return files::status_text(status, error_number) + " (status " + status.str() + ")";
}

std::string set_failure_consequence(const files::SetOutcome& outcome) {
    if (!outcome.recorded) return "; the files are as they were";
    return "; the renames are recorded, and the next run of stdata or of the update program "
           "finishes them";
}

std::string folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // The two special cases come before substr: VEND.DAT has no slash and gives ".", and /VEND.DAT
    // would give an empty name. store/VEND.DAT gives store.
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string folder_problem(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT) return dir + ": no such folder";
        return dir + ": cannot open: " + system_words(errno);
    }
    if (!S_ISDIR(st.st_mode)) return dir + ": not a folder";
    return "";
}

std::string missing_folder(const std::string& path) {
    return folder_problem(folder_of(path));
}

std::string past_last_record(off_t size, const files::FileSpec& file_spec) {
    // Each record takes its length plus two bytes. With 100-byte records the last slot ends at
    // 999999 * 102 = 101999898, so a file of 102000000 bytes holds 102 too many. Both factors are
    // cast first so that the product is computed as off_t.
    const auto end = static_cast<off_t>(files::kMaxRecordNumber) *
                     static_cast<off_t>(file_spec.record_length + 2);
    if (size <= end) return "";
    return "holds " + std::to_string(size - end) + " bytes past record " +
           std::to_string(files::kMaxRecordNumber) +
           ", the last record number that six digits can name";
}

}  // namespace stdata
