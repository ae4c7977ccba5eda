// What the update program tells the user when something goes wrong (messages.h): the message
// boxes that wait for ENTER and the fatal file-error display.
#include "update/messages.h"

#include <array>

#include "update/files/digits.h"
#include "update/layout_check.h"
#include "update/program.h"

namespace stupdt {

namespace {

using screen::alnum;
using screen::hi;
using screen::lit;

// The frame followed by the box's own items.
template <std::size_t N>
constexpr std::array<screen::Item, 1 + N> boxed(const screen::Item (&inside)[N]) {
    std::array<screen::Item, 1 + N> out{};
    out[0] = kMessageBoxFrame;
    for (std::size_t i = 0; i < N; ++i) out[1 + i] = inside[i];
    return out;
}

// A text line of a message box at `row`, showing value `field`.
constexpr screen::Item box_text(int row, int field) {
    return alnum(row, kMessageBoxTextCol, kMessageBoxTextWidth, field);
}

constexpr auto kInvalidCharacterBox = boxed({
    lit(10, 16, "Invalid character in the Return to Menu field."),
    lit(12, 17, "Replace the invalid character with the"),
    lit(13, 21, "Highlighted Character, press "),
    hi(13, 50, "ENTER"),
    lit(13, 55, " to"),
    lit(14, 24, "Continue."),
});
static_assert(rows_fill(kInvalidCharacterBox, 8, 17, 14, 65));

constexpr auto kFileFailureBox = boxed({
    box_text(10, 0),  // "<OPERATION> ERROR ON <FILE-NAME> - STATUS = xx"
    box_text(12, 1),  // "File VEND.DAT, record number 000012."
    lit(15, 16, "Press "),
    hi(15, 22, "ENTER"),
    lit(15, 27, " to Continue."),
});
static_assert(rows_fill(kFileFailureBox, 8, 17, 14, 65));

// A message of the program's own about the shared store: a title and three lines.
constexpr auto kNoticeBox = boxed({
    box_text(10, 0),
    box_text(12, 1),
    box_text(13, 2),
    box_text(14, 3),
    lit(16, 16, "Press "),
    hi(16, 22, "ENTER"),
    lit(16, 27, " to Continue."),
});
static_assert(rows_fill(kNoticeBox, 8, 17, 14, 65));

// The fatal display: its message at row 2 from column 10.
constexpr int kFatalRow = 2;
constexpr int kFatalCol = 10;

// "VEND.DAT, record number 000012," or "POSPAR.DAT".
std::string file_and_record(const files::FileSpec& file, std::uint32_t record_number) {
    std::string text(file.file_name);
    if (record_number > 0) text += ", record number " + files::six_digits(record_number) + ",";
    return text;
}

}  // namespace

std::string box_line(std::string text) {
    text.resize(kMessageBoxTextWidth, ' ');
    return text;
}

std::string error_message(std::string_view operation, const files::FileSpec& file) {
    std::string text(operation);
    text += " ERROR ON ";
    text += file.name;
    text += " - STATUS = ";
    return text;
}

// The message and the status of the file at row 2, row 4 blank, then the end.
void fatal_file_error(Program& p, std::string_view operation, const files::FileSpec& file,
                      files::FileStatus status) {
    const std::string message = error_message(operation, file);
    p.screen.clear();
    p.screen.text(kFatalRow, kFatalCol, message);
    p.screen.bytes(kFatalRow, kFatalCol + screen::glyph_count(message), status.str());
    p.screen.text(4, 1, kBlankLine);
    throw ProgramEnd{};
}

// The invalid-character box on a cleared screen, waiting for ENTER.
void show_invalid_character_box(Program& p) {
    p.screen.display(kInvalidCharacterBox, {});
    p.screen.enter_wait();
}

// The failure box with what failed, where, and the status, waiting for ENTER.
void show_file_failure(Program& p, std::string_view operation, const files::FileSpec& file,
                       std::uint32_t record_number, files::FileStatus status) {
    std::string what = screen::to_cp437(error_message(operation, file));
    what += status.str();
    std::string where = "File ";
    where += file.file_name;
    if (record_number > 0) {
        where += ", record number ";
        where += files::six_digits(record_number);
    }
    where += '.';
    const screen::Value values[] = {{what}, {where}};
    p.screen.display(kFileFailureBox, values);
    p.screen.enter_wait();
}

void show_notice(Program& p, std::string title, std::string line1, std::string line2,
                 std::string line3) {
    const screen::Value values[] = {{box_line(std::move(title))},
                                    {box_line(std::move(line1))},
                                    {box_line(std::move(line2))},
                                    {box_line(std::move(line3))}};
    p.screen.display(kNoticeBox, values);
    p.screen.enter_wait();
}

// The notice that fits the status of another program, if it is one.
bool show_not_written(Program& p, const files::FileSpec& file, std::uint32_t record_number,
                      files::FileStatus status) {
    const std::string what = file_and_record(file, record_number);
    if (status == files::status::kRecordChanged) {
        if (record_number == 0) {
            show_notice(p, "FILE CHANGED AT ANOTHER TERMINAL", what + " was changed at another",
                        "terminal after this update read it. This", "change was not written.");
        } else {
            show_notice(p, "RECORD CHANGED AT ANOTHER TERMINAL", what + " was changed at",
                        "another terminal after it was read for this",
                        "screen. This change was not written.");
        }
    } else if (status == files::status::kFileReplaced) {
        show_notice(p, "FILE REPLACED BY ANOTHER PROGRAM",
                    std::string(file.file_name) + " was replaced by another program",
                    "after it was read. This change was not", "written.");
    } else if (status == files::status::kRecordLocked || status == files::status::kFileInUse) {
        show_notice(p, "FILE IN USE BY ANOTHER PROGRAM", what + " is in use by",
                    "another program. This change was not written;",
                    "try again when the other program has ended.");
    } else {
        return false;
    }
    return true;
}

// The file, the reason and the status of its open.
void show_unopened(Program& p, const files::FileSpec& file, files::FileStatus status, int error) {
    show_notice(p, std::string(file.file_name) + " CANNOT BE OPENED",
                std::string(file.file_name) + ": " + files::status_text(status, error) +
                    " (status " + status.str() + ").",
                "Nothing can be looked up in it until it opens;",
                "ask whoever keeps the store to put it right.");
}

// The not-written box, else the failure box, else nothing.
WriteReport report_write(Program& p, std::string_view operation, const files::FileSpec& file,
                         std::uint32_t record_number, files::FileStatus status) {
    if (show_not_written(p, file, record_number, status)) return WriteReport::NotWritten;
    if (status.ok()) return WriteReport::Written;
    show_file_failure(p, operation, file, record_number, status);
    return WriteReport::Failed;
}

}  // namespace stupdt
