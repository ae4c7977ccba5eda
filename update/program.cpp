// The services of the frame that the update functions share (program.h): the files of the run
// (opened at start-up with their in-use locks, checked and reopened when another program
// replaced them, closed at the end), the fatal file-error display, the message boxes, the
// return-field choice and the keyed lookup, read and rewrite of the two master files.
#include "update/program.h"

#include <array>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

#include "update/files/digits.h"
#include "update/layout_check.h"

namespace stupdt {

namespace {

using screen::alnum;
using screen::hi;
using screen::lit;

// ---- Message boxes: a frame from row 8 to 17, columns 14 to 65 ----
// The frame followed by the box's own items.
template <std::size_t N>
constexpr std::array<screen::Item, 1 + N> boxed(const screen::Item (&inside)[N]) {
    std::array<screen::Item, 1 + N> out{};
    out[0] = kMessageBoxFrame;
    for (std::size_t i = 0; i < N; ++i) out[1 + i] = inside[i];
    return out;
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

// Inside width of the failure box's text lines (columns 16 to 63).
constexpr int kFailureWidth = 48;
constexpr auto kFileFailureBox = boxed({
    alnum(10, 16, kFailureWidth, 0),  // "<OPERATION> ERROR ON <FILE-NAME> - STATUS = xx"
    alnum(12, 16, kFailureWidth, 1),  // "File VEND.DAT, record number 000012."
    lit(15, 16, "Press "),
    hi(15, 22, "ENTER"),
    lit(15, 27, " to Continue."),
});
static_assert(rows_fill(kFileFailureBox, 8, 17, 14, 65));

// A message of the program's own about the shared store: a title and three lines.
constexpr auto kNoticeBox = boxed({
    alnum(10, 16, kFailureWidth, 0),
    alnum(12, 16, kFailureWidth, 1),
    alnum(13, 16, kFailureWidth, 2),
    alnum(14, 16, kFailureWidth, 3),
    lit(16, 16, "Press "),
    hi(16, 22, "ENTER"),
    lit(16, 27, " to Continue."),
});
static_assert(rows_fill(kNoticeBox, 8, 17, 14, 65));

// ---- The fatal file-error display: the message at row 2, column 10, the status after it ----
struct FatalMessage {
    std::string_view text;
    int status_col;
    files::RecordFile Program::*file;
};
constexpr FatalMessage kFatalMessages[] = {
    {"READ ERROR ON VENDOR-FILE - STATUS = ", 47, &Program::VENDOR_FILE},
    {"REWRITE ERROR ON VENDOR-FILE - STATUS = ", 50, &Program::VENDOR_FILE},
    {"READ ERROR ON INVEN-FILE - STATUS = ", 46, &Program::INVEN_FILE},
    {"REWRITE ERROR ON INVEN-FILE - STATUS = ", 49, &Program::INVEN_FILE},
};
// The status follows its message directly.
constexpr bool fatal_columns_follow() {
    for (const FatalMessage& m : kFatalMessages) {
        if (10 + static_cast<int>(m.text.size()) != m.status_col) return false;
    }
    return true;
}
static_assert(fatal_columns_follow());

// A line of text at the inside width of the message boxes.
std::string box_line(std::string text) {
    text.resize(kFailureWidth, ' ');
    return text;
}

// ---- The master files of the keyed updates: the file, its key file, its control file with
// the start-up key range read from it, what the lookups keep of the key file, and its two
// fatal errors ----
struct Master {
    const files::FileSpec* file_spec;
    files::RecordFile Program::*file;
    files::RecordFile Program::*key_file;
    files::RecordFile Program::*control_file;
    const files::Field* first_rec;
    const files::Field* end_rec;
    KeyRange Program::*keys;
    files::FileIdentity Program::*control;
    KeyCache Program::*cache;
    FatalError read_error;
    FatalError rewrite_error;
    // The trio's files, as the message of a replaced trio names them.
    std::string_view trio_names;
};
constexpr Master kMasters[] = {
    {&files::VEND_DAT, &Program::VENDOR_FILE, &Program::VENKEY_FILE, &Program::VCTRL_FILE,
     &files::VCTL_FIRST_REC, &files::VCTL_END_REC, &Program::vendor_keys, &Program::vendor_control,
     &Program::vendor_key_cache, FatalError::VendorRead, FatalError::VendorRewrite,
     "VEND.DAT, VENKEY.DAT or VCTRL.DAT"},
    {&files::INVEN_DAT, &Program::INVEN_FILE, &Program::INVKEY_FILE, &Program::ICTRL_FILE,
     &files::ICTL_FIRST_REC, &files::ICTL_END_REC, &Program::inventory_keys,
     &Program::inventory_control, &Program::inventory_key_cache, FatalError::InventoryRead,
     FatalError::InventoryRewrite, "INVEN.DAT, INVKEY.DAT or ICTRL.DAT"},
};

// The row of a master file in kMasters.
const Master& master_of(MasterFile master) {
    return kMasters[static_cast<int>(master)];
}

// Reads the first record of a master file's control file (opened for input) into its key range
// and closes the file; the control file's identity is kept for the checks before a rewrite. A
// read that fails leaves the range empty.
void read_control(Program& p, const Master& m) {
    static_assert(files::VCTRL_DAT.record_length == files::ICTRL_DAT.record_length);
    files::RecordFile& file = p.*m.control_file;
    files::VendorControlRecord record;
    KeyRange range;
    // What is at the name, also when it did not open (a missing file, a folder).
    p.*m.control = file.is_open() ? file.identity() : files::identity_at(file.path());
    if (file.read_next(record.data()).ok()) {
        range = control_key_range(record[*m.first_rec], record[*m.end_rec]);
    }
    file.close();
    p.*m.keys = range;
}

// Takes the update program's "in use" locks of the files held open for the run, so that no
// other program of the suite replaces them meanwhile. They are taken as a set, none waited
// for while another is held: when one is refused (a replacement is under way), those taken
// are given up and the set is tried again after a pause, for about a second. A file that the
// name no longer points at once it is locked (the replacement has put a new one there) is
// opened again. After that the program goes on with the locks it could take: the check before
// each rewrite still sees a file replaced under it.
void hold_in_use(std::initializer_list<files::RecordFile*> held) {
    const auto deadline = std::chrono::steady_clock::now() + files::kLockRetryTime;
    for (;;) {
        bool all = true;
        for (files::RecordFile* file : held) {
            if (!file->is_open()) continue;
            if (!file->lock_in_use(files::LockWait::Fail).ok()) {
                all = false;
                break;
            }
            if (!file->file_at_path()) {
                file->close();
                file->open(files::OpenMode::InputOutput);
                all = false;
                break;
            }
        }
        if (all) return;
        for (files::RecordFile* file : held) file->unlock_in_use();
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(files::kLockRetryPause);
    }
    for (files::RecordFile* file : held) {
        if (file->is_open()) file->lock_in_use(files::LockWait::Fail);
    }
}

// True when the master file, its key file and its control file are still the files at their
// names: none was replaced since they were opened.
bool trio_in_place(Program& p, const Master& m) {
    return (p.*m.file).file_at_path() && (p.*m.key_file).file_at_path() &&
           files::identity_at((p.*m.control_file).path()) == p.*m.control;
}

// Opens the master file, its key file and its control file again at their names, as at
// start-up: the first two for input-output with their in-use locks, the control record read
// again for the key range.
void reopen_trio(Program& p, const Master& m) {
    files::RecordFile& key_file = p.*m.key_file;
    files::RecordFile& file = p.*m.file;
    key_file.close();
    file.close();
    key_file.open(files::OpenMode::InputOutput);
    file.open(files::OpenMode::InputOutput);
    hold_in_use({&key_file, &file});
    (p.*m.cache).clear();
    (p.*m.control_file).open(files::OpenMode::Input);
    read_control(p, m);
}

}  // namespace

// The screen on the console and the nine files, none of them open yet.
Program::Program(pc::Console& console_)
    : console(console_),
      screen(console_),
      VENDOR_FILE(files::make_record_file(files::VEND_DAT)),
      VENKEY_FILE(files::make_record_file(files::VENKEY_DAT)),
      VCTRL_FILE(files::make_record_file(files::VCTRL_DAT)),
      INVEN_FILE(files::make_record_file(files::INVEN_DAT)),
      INVKEY_FILE(files::make_record_file(files::INVKEY_DAT)),
      ICTRL_FILE(files::make_record_file(files::ICTRL_DAT)),
      STAFF_FILE(files::make_record_file(files::STAFF_DAT)),
      POSPAR_FILE(files::make_record_file(files::POSPAR_DAT)),
      ANALS_FILE(files::make_record_file(files::ANALS_DAT)) {}

// FIRST-REC to END-REC - 1, or the empty range for a damaged control record.
KeyRange control_key_range(std::string_view first_rec, std::string_view end_rec) {
    const files::ControlRange range = files::control_range(first_rec, end_rec);
    if (!range.good()) return KeyRange{};
    // END-REC is at least FIRST-REC, which is at least 1: this never goes below 0.
    return KeyRange{std::string(first_rec), files::six_digits(*files::subtract_one(range.end))};
}

// The files held for the whole run opened (failed opens are not reported: the lookups then
// find nothing), their in-use locks taken, the two control records read for the key ranges.
void open_run_files(Program& p) {
    p.INVKEY_FILE.open(files::OpenMode::InputOutput);
    p.VENKEY_FILE.open(files::OpenMode::InputOutput);
    p.INVEN_FILE.open(files::OpenMode::InputOutput);
    p.VENDOR_FILE.open(files::OpenMode::InputOutput);
    hold_in_use({&p.INVKEY_FILE, &p.VENKEY_FILE, &p.INVEN_FILE, &p.VENDOR_FILE});
    p.VCTRL_FILE.open(files::OpenMode::Input);
    p.ICTRL_FILE.open(files::OpenMode::Input);
    read_control(p, master_of(MasterFile::Vendor));
    read_control(p, master_of(MasterFile::Inventory));
}

// Every file of the run that is still open is closed.
void close_run_files(Program& p) {
    for (files::RecordFile* file :
         {&p.VENDOR_FILE, &p.VENKEY_FILE, &p.VCTRL_FILE, &p.INVEN_FILE, &p.INVKEY_FILE,
          &p.ICTRL_FILE, &p.STAFF_FILE, &p.POSPAR_FILE, &p.ANALS_FILE}) {
        if (file->is_open()) file->close();
    }
}

// The message and the status of the file at row 2, row 4 blank, then the end.
void fatal_file_error(Program& p, FatalError error) {
    const FatalMessage& message = kFatalMessages[static_cast<int>(error)];
    p.screen.clear();
    p.screen.text(2, 10, message.text);
    p.screen.bytes(2, message.status_col, (p.*message.file).status().str());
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
    std::string what = screen::to_cp437(operation);
    what += " ERROR ON ";
    what += file.name;
    what += " - STATUS = ";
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

// The message box of the program's own on the shared store: a title and three lines of
// text, waiting for ENTER.
void show_notice(Program& p, std::string title, std::string line1, std::string line2,
                 std::string line3) {
    const screen::Value values[] = {{box_line(std::move(title))},
                                    {box_line(std::move(line1))},
                                    {box_line(std::move(line2))},
                                    {box_line(std::move(line3))}};
    p.screen.display(kNoticeBox, values);
    p.screen.enter_wait();
}

// "VEND.DAT, record number 000012," or "POSPAR.DAT".
std::string file_and_record(const files::FileSpec& file, std::uint32_t record_number) {
    std::string text(file.file_name);
    if (record_number > 0) text += ", record number " + files::six_digits(record_number) + ",";
    return text;
}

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

// R or r returns (the field back to N), N or n looks up, anything else is refused.
RequestChoice request_choice(Program& p, char& flag) {
    if (is_return(flag)) {
        flag = 'N';
        return RequestChoice::Return;
    }
    if (flag == 'N' || flag == 'n') return RequestChoice::LookUp;
    show_invalid_character_box(p);
    return RequestChoice::Again;
}

// The key-file search of the master file's key file (the screen cleared after a 2x read), then
// the master record found: fatal on 2x, the failure box on any other failure.
Lookup look_up_master(Program& p, MasterFile master, std::string_view key,
                      std::span<char> current_entry, SearchBounds& bounds, char& search_found,
                      std::uint32_t& number, std::span<char> record) {
    const Master& m = master_of(master);
    const KeyRange& keys = p.*m.keys;
    const SearchResult result =
        key_file_search(p.*m.key_file, current_entry, key.size(), bounds,
                        SearchBounds{keys.low, keys.high}, key, &(p.*m.cache));
    if (result.invalid_key_read) p.screen.clear();
    search_found = result.found ? 'Y' : 'N';
    if (!result.found) return Lookup::NotFound;
    if (!files::parse_recno(result.recno, number)) {
        // A key entry whose record number is not six digits names no master record.
        show_file_failure(p, "READ", *m.file_spec, 0, files::status::kBadRecordNumber);
        return Lookup::NotRead;
    }
    const files::FileStatus status = (p.*m.file).read(number, record);
    if (status.first() == '2') fatal_file_error(p, m.read_error);
    if (status.first() != '0') {
        // Nothing was read: the caller's work record holds another record, never rewritten.
        show_file_failure(p, "READ", *m.file_spec, number, status);
        return Lookup::NotRead;
    }
    return Lookup::Read;
}

// The whole master record written back if the trio is in place and the record is as read:
// fatal on 2x, a message of the program's own when another program came between, the failure
// box on another failure.
Rewrite rewrite_master(Program& p, MasterFile master, std::uint32_t number,
                       std::span<const char> as_read, std::span<const char> record) {
    const Master& m = master_of(master);
    files::FileStatus status = files::status::kFileReplaced;
    if (trio_in_place(p, m)) status = (p.*m.file).rewrite_if_unchanged(number, as_read, record);
    if (status == files::status::kFileReplaced) {
        show_notice(p, "FILES REPLACED BY ANOTHER PROGRAM", std::string(m.trio_names),
                    "was replaced by another program. This change",
                    "was not written; the files are read again.");
        reopen_trio(p, m);
        return Rewrite::FilesReplaced;
    }
    if (status.first() == '2') fatal_file_error(p, m.rewrite_error);
    if (show_not_written(p, *m.file_spec, number, status)) return Rewrite::NotWritten;
    if (status.first() != '0') show_file_failure(p, "REWRITE", *m.file_spec, number, status);
    return Rewrite::Done;
}

}  // namespace stupdt
