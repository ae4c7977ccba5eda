// The on-disk form of one record, in one place: a relative slot (the record bytes, then CR LF
// for a present record or two NUL bytes for an empty slot, slot n at (n-1) * (L+2)), a record
// of a record-sequential file (the bytes alone), and a line of a line-sequential file as it is
// written (the record, then CR LF) and as its end is read (LF, or CR LF). Every writer and
// reader of the store files encodes and decodes records through these functions.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "update/files/file_status.h"
#include "update/files/organization.h"

namespace files {

// The two bytes after a present slot's record, and after a line as it is written: CR LF.
inline constexpr char kRecordEnd[2] = {'\r', '\n'};
// The length of a slot's marker (and of a written line's end).
inline constexpr std::size_t kMarkerLength = 2;

// The bytes of one relative slot of records of length L.
constexpr std::size_t slot_length(std::size_t L) {
    return L + kMarkerLength;
}

// Where relative slot `n` (counted from 1) of records of length L starts.
constexpr off_t slot_offset(std::uint32_t n, std::size_t L) {
    return static_cast<off_t>(n - 1) * static_cast<off_t>(slot_length(L));
}

// The bytes one record takes in a file of that organisation as the suite writes it: a slot or
// a full line (L + 2), or the record alone (record sequential).
constexpr std::size_t stored_length(Organization organization, std::size_t L) {
    return organization == Organization::RecordSequential ? L : slot_length(L);
}

// What a relative slot holds.
enum class Slot { Present, Empty, PastEnd, Damaged, Failed };

// True when the two bytes after the first L of `bytes` are CR LF (a present slot, a full line).
inline bool ends_with_record_end(std::span<const char> bytes, std::size_t L) {
    return bytes.size() >= L + kMarkerLength && bytes[L] == '\r' && bytes[L + 1] == '\n';
}

// What the bytes of a relative slot hold: `got` of its L + 2 bytes (slot.size()) were in the
// file (-1: the read failed). A slot cut short by the end of the file is damaged.
Slot slot_of(std::span<const char> slot, ssize_t got);

// The status a read of a slot gives: 00 for a record, 23 for an empty slot (also past the end
// of the file), 30 for a damaged slot or a failed read.
FileStatus slot_status(Slot slot);

// The status a read of a relative slot gives from its bytes: `slot` holds the L record bytes
// and the 2 marker bytes, of which the first `got` were in the file. 00 a record, 23 an empty
// slot or one past the end of the file (got 0), 30 a damaged slot or one cut short.
FileStatus slot_read_status(std::span<const char> slot, std::size_t got);

// Puts `record` followed by CR LF into `out` (at least record.size() + 2 bytes): a present
// slot, or a line as it is written.
void encode_record_line(std::span<const char> record, std::span<char> out);

// The length of the line end that a LF closes: 2 when a CR stands before it (CR LF), else 1.
constexpr int line_end_length(bool after_cr) {
    return after_cr ? 2 : 1;
}

// True when a line of that length and line end is written exactly as the suite writes a record
// of length L: L characters and CR LF (so that a record of length L can be rewritten in place).
constexpr bool is_full_line(std::size_t length, int line_end, std::size_t L) {
    return length == L && line_end == static_cast<int>(kMarkerLength);
}

}  // namespace files
