// The two-character file status that every record file operation gives.
#pragma once

#include <string>
#include <string_view>

namespace files {

struct FileStatus {
    char code[2] = {'0', '0'};

    constexpr FileStatus() = default;
    constexpr FileStatus(const char (&two)[3]) : code{two[0], two[1]} {}

    constexpr char first() const { return code[0]; }
    constexpr bool ok() const { return code[0] == '0'; }
    std::string str() const { return std::string(code, 2); }
    constexpr bool operator==(const FileStatus& o) const {
        return code[0] == o.code[0] && code[1] == o.code[1];
    }
};

// The statuses the handler gives (docs/files.md says which condition gives which).
namespace status {
constexpr FileStatus kOk("00");
constexpr FileStatus kEndOfFile("10");
constexpr FileStatus kSlotOccupied("22");
constexpr FileStatus kNoRecord("23");
constexpr FileStatus kBadRecordNumber("24");
constexpr FileStatus kPermanentError("30");
// A relative slot whose marker is neither CR LF nor two NULs (or a slot cut short at the end
// of the file): never taken or rewritten as a record.
constexpr FileStatus kDamagedSlot("30");
// A write that found no room: disk full, quota or file size limit.
constexpr FileStatus kDiskFull("34");
constexpr FileStatus kFileMissing("35");
constexpr FileStatus kNoPermission("37");
constexpr FileStatus kAlreadyOpen("41");
constexpr FileStatus kNotOpen("42");
constexpr FileStatus kNoRecordRead("43");
// A record buffer whose size is not the file's record length.
constexpr FileStatus kWrongLength("44");
constexpr FileStatus kReadAfterEnd("46");
constexpr FileStatus kReadNotAllowed("47");
constexpr FileStatus kWriteNotAllowed("48");
constexpr FileStatus kRewriteNotAllowed("49");
// The record, or the whole file, is locked by another program (an update program's rewrite,
// a whole-file replacement) past the bounded retry: nothing written.
constexpr FileStatus kRecordLocked("51");
// A whole-file replacement could not have the file's exclusive lock: another program has the
// file in use (an update program holds it open, another replacement is under way). Nothing
// written.
constexpr FileStatus kFileInUse("61");
// A line-sequential record holding CR or LF, or starting with Ctrl-Z: it could not be read
// back as the same record, so it is refused and nothing is written.
constexpr FileStatus kRecordRefused("71");
// A rewrite that was to replace the record read finds another record there now: another
// program changed it since it was read. Nothing written.
constexpr FileStatus kRecordChanged("91");
// A rewrite finds that the file at the name is no longer the file that is open (another
// program replaced it). Nothing written.
constexpr FileStatus kFileReplaced("92");
}  // namespace status

// Beside the errno values of a failed call: the name is not a regular file (a FIFO, a device,
// a socket), so it is refused without being opened for reading or writing.
inline constexpr int kNotRegularFile = -1;

// The cause of a failure in words, for messages that both programs and the data tool show:
// from `err` (an errno value, kNotRegularFile, or 0 when none is known) when it says more,
// else from the status ("no such file", "no room left on the disk", "in use by another
// program"). Never empty; no status number in it.
std::string status_text(FileStatus status, int err = 0);

}  // namespace files
