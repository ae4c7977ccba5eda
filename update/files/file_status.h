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
// A line-sequential record holding CR or LF, or starting with Ctrl-Z: it could not be read
// back as the same record, so it is refused and nothing is written.
constexpr FileStatus kRecordRefused("71");
}  // namespace status

}  // namespace files
