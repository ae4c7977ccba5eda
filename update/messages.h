// What the update program tells the user when something goes wrong: the message boxes that
// wait for ENTER (an invalid return field, a failed file operation, a change another program
// kept from being written) and the fatal file-error display that ends the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "update/files/file_status.h"
#include "update/files/records.h"
#include "update/screen/screen.h"

namespace stupdt {

struct Program;

// A line of 80 blanks, as the end, the fatal display and the full-line layouts write it.
inline constexpr std::string_view kBlankLine =
    "                                                                                ";
static_assert(kBlankLine.size() == 80);

// ---- Message boxes ----

// The frame of the message boxes that wait for ENTER: rows 8 to 17, columns 14 to 65.
constexpr screen::Item kMessageBoxFrame = screen::frame(8, 14, 17, 65);
// The text lines inside it: from two columns after the left border to two before the right
// (columns 16 to 63).
constexpr int kMessageBoxTextCol = kMessageBoxFrame.col + 2;
constexpr int kMessageBoxTextWidth = kMessageBoxFrame.right - kMessageBoxFrame.col - 3;
static_assert(kMessageBoxTextWidth == 48);

// A text at the width of a message box's text line (cut, or filled with blanks).
std::string box_line(std::string text);

// The shared message box of the vendor and inventory request screens: the return field holds
// neither R, r, N nor n. Waits for ENTER.
void show_invalid_character_box(Program& program);

// A file operation that the user's change depends on has failed without being fatal: a
// message box naming the operation ("REWRITE", "READ", "SAVE"), the file, the record number
// (0 for none) and the status, waiting for ENTER. The caller then goes on.
void show_file_failure(Program& program, std::string_view operation, const files::FileSpec& file,
                       std::uint32_t record_number, files::FileStatus status);

// A change that was not written because of another program sharing the store, as the rewrite's
// status tells: 91 the record (or, for record number 0, the file) was changed at another
// terminal since it was read; 92 the file was replaced by another program; 51 or 61 another
// program has it locked. A message box of the program's own says which and that this change
// was not written, waiting for ENTER; true when it was shown (false for any other status).
bool show_not_written(Program& program, const files::FileSpec& file, std::uint32_t record_number,
                      files::FileStatus status);

// A message box of the program's own: a title and three lines of text, waiting for ENTER.
void show_notice(Program& program, std::string title, std::string line1, std::string line2,
                 std::string line3);

// A file held for the run whose open was refused to the user (its permission bits, a read-only
// file system): a message box of the program's own names the file, the reason in words and
// the status of the open, and says that nothing can be looked up in it; waits for ENTER.
void show_unopened(Program& program, const files::FileSpec& file, files::FileStatus status,
                   int error);

// What a write that the user's change depends on came to, as report_write() told the user.
enum class WriteReport {
    Written,     // success: nothing shown
    NotWritten,  // another program came between: the not-written box was shown
    Failed,      // another failure: the failure box was shown
};

// After a write (or the start of one): the not-written box for a status that another program
// sharing the store gives, else the failure box for any other failure; says which.
WriteReport report_write(Program& program, std::string_view operation, const files::FileSpec& file,
                         std::uint32_t record_number, files::FileStatus status);

// ---- The fatal file-error display ----

// Thrown to end the run from inside an update function.
struct ProgramEnd {};

// "READ ERROR ON VENDOR-FILE - STATUS = ": an operation on a file, as the fatal display and
// the failure box begin their message; the status follows it.
std::string error_message(std::string_view operation, const files::FileSpec& file);

// The fatal file-error display: clears the screen, shows the message of the operation on the
// file at row 2, column 10, the status directly after it, blanks row 4, and ends the program
// (does not return: it throws ProgramEnd, which run() of frame.h catches to close the files and
// return UPD-RETURN-CODE).
[[noreturn]] void fatal_file_error(Program& program, std::string_view operation,
                                   const files::FileSpec& file, files::FileStatus status);

}  // namespace stupdt
