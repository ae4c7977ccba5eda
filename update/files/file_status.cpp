// File statuses and system errors in words, one table for every program of the suite.
#include "update/files/file_status.h"

#include <cerrno>
#include <cstring>

namespace files {

namespace {

// The words of the errno values a store file meets; nullptr for one not in the table.
const char* errno_text(int err) {
    switch (err) {
        // This value is -1, not an errno; it can share the switch because errno values are
        // positive.
        case kNotRegularFile:
            return "not a regular file (a FIFO, device or socket)";
        case ENOENT:
            return "no such file";
        case ENOTDIR:
            return "no such folder";
        case EACCES:
        case EPERM:
            return "no permission";
        case EROFS:
            return "read-only file system";
        case EISDIR:
            return "is a folder";
        case ETXTBSY:
            return "file busy";
        // This error, EDQUOT and EFBIG all become status 34 in write_failure; only the errno still
        // tells them apart, so each has its own words.
        case ENOSPC:
            return "no room left on the disk";
        case EDQUOT:
            return "disk quota exceeded";
        case EFBIG:
            return "file too large (file size limit)";
        case EIO:
            return "input/output error";
        case EMFILE:
        case ENFILE:
            return "too many open files";
        case ENOMEM:
            return "out of memory";
        case ELOOP:
            return "too many symbolic links";
        case ENAMETOOLONG:
            return "name too long";
        case EAGAIN:
            return "in use by another program";
        case ENXIO:
        case ENODEV:
            return "no such device";
        // The null sends status_text on to the system's own wording.
        default:
            return nullptr;
    }
}

// The text points at a string literal, which lasts for the whole run, so nothing has to be freed.
struct StatusWords {
    FileStatus status;
    const char* text;
};
// kDamagedSlot and kPermanentError are both "30", so one row serves both and its words name both
// causes.
constexpr StatusWords kStatusWords[] = {
    {status::kOk, "done"},
    {status::kEndOfFile, "end of file"},
    {status::kSlotOccupied, "a record is already there"},
    {status::kNoRecord, "no record there"},
    {status::kBadRecordNumber, "record number outside 1 to 999999"},
    {status::kPermanentError, "damaged record or system error"},
    {status::kDiskFull, "no room left on the disk"},
    {status::kFileMissing, "no such file"},
    {status::kNoPermission, "no permission, a folder or not a regular file"},
    {status::kAlreadyOpen, "file already open"},
    {status::kNotOpen, "file not open"},
    {status::kNoRecordRead, "no record read to rewrite"},
    {status::kWrongLength, "record of the wrong length"},
    {status::kReadAfterEnd, "read after the end of the file"},
    {status::kReadNotAllowed, "file not open for reading"},
    {status::kWriteNotAllowed, "file not open for writing"},
    {status::kRecordRefused, "record holds a line end or starts with Ctrl-Z"},
    {status::kRewriteNotAllowed, "file not open for rewriting"},
    {status::kRecordLocked, "locked by another program"},
    {status::kFileInUse, "in use by another program"},
    {status::kRecordChanged, "changed by another program since it was read"},
    {status::kFileReplaced, "replaced by another program since it was opened"},
};

}  // namespace

// The errno is tried first, then the status. kPermanentError with EIO gives "input/output error";
// with 0 it gives "damaged record or system error".
std::string status_text(FileStatus status, int err) {
    // The lock statuses say more than the errno of the failed lock.
    if (status == status::kRecordLocked || status == status::kFileInUse ||
        status == status::kRecordChanged || status == status::kFileReplaced) {
        // Clearing the errno forces the table lookup; otherwise kRecordLocked with EAGAIN would
        // read "in use by another program" instead of "locked by another program".
        err = 0;
    }
    // The test is for non-zero, not positive, so that kNotRegularFile gets its words too.
    if (err != 0) {
        if (const char* text = errno_text(err)) return text;
        // strerror may reuse its buffer on a later call; the returned string is a copy, so it
        // stays valid.
        return std::strerror(err);
    }
    for (const StatusWords& w : kStatusWords) {
        if (w.status == status) return w.text;
    }
    // A status without a row ends here, which keeps the result from ever being empty.
    return "file error";
}

}  // namespace files
