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
constexpr FileStatus kRecordRefused(
    "34");  // line-sequential record holding CR, LF or a lead Ctrl-Z
constexpr FileStatus kFileMissing("35");
constexpr FileStatus kNoPermission("37");
constexpr FileStatus kAlreadyOpen("41");
constexpr FileStatus kNotOpen("42");
constexpr FileStatus kNoRecordRead("43");
constexpr FileStatus kReadAfterEnd("46");
constexpr FileStatus kReadNotAllowed("47");
constexpr FileStatus kWriteNotAllowed("48");
constexpr FileStatus kRewriteNotAllowed("49");
}  // namespace status

}  // namespace files
