// The three organisations of the store files, the modes a file is opened in, and the one
// record a line-sequential file cannot hold.
#pragma once

#include <algorithm>
#include <span>

namespace files {

enum class Organization { Relative, RecordSequential, LineSequential };
enum class OpenMode { Input, Output, InputOutput };

// Ctrl-Z at the start of a line ends a line-sequential file.
inline constexpr char kCtrlZ = 0x1A;

// True when a line-sequential record could not be read back as itself: it holds CR or LF, or
// starts with Ctrl-Z, which reads as the end of the file.
inline bool line_record_refused(std::span<const char> record) {
    if (!record.empty() && record[0] == kCtrlZ) return true;
    return std::any_of(record.begin(), record.end(), [](char c) { return c == '\r' || c == '\n'; });
}

}  // namespace files
