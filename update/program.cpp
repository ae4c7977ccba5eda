// The services of the frame that the update functions share (program.h): the files of the run
// (opened at start-up with their in-use locks, checked and reopened when another program
// replaced them, closed at the end), the return-field choice and the keyed lookup, read and
// rewrite of the two master files. What they tell the user is drawn by messages.cpp.
#include "update/program.h"

#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>

#include "update/files/digits.h"
#include "update/layout_check.h"

namespace stupdt {

namespace {

// ---- The master files of the keyed updates: the file, its key file, its control file with
// the start-up key range read from it, what the lookups keep of the key file, and its two
// fatal errors ----
struct Master {
    const files::FileSpec* file_spec;
    const files::FileSpec* key_spec;
    files::RecordFile Program::*file;
    files::RecordFile Program::*key_file;
    files::RecordFile Program::*control_file;
    const files::Field* first_rec;
    const files::Field* end_rec;
    KeyRange Program::*keys;
    files::FileIdentity Program::*control;
    KeyCache Program::*cache;
    // The trio's files, as the message of a replaced trio names them.
    std::string_view trio_names;
};
constexpr Master kMasters[] = {
    {&files::VEND_DAT, &files::VENKEY_DAT, &Program::VENDOR_FILE, &Program::VENKEY_FILE,
     &Program::VCTRL_FILE, &files::VCTL_FIRST_REC, &files::VCTL_END_REC, &Program::vendor_keys,
     &Program::vendor_control, &Program::vendor_key_cache, "VEND.DAT, VENKEY.DAT or VCTRL.DAT"},
    {&files::INVEN_DAT, &files::INVKEY_DAT, &Program::INVEN_FILE, &Program::INVKEY_FILE,
     &Program::ICTRL_FILE, &files::ICTL_FIRST_REC, &files::ICTL_END_REC, &Program::inventory_keys,
     &Program::inventory_control, &Program::inventory_key_cache,
     "INVEN.DAT, INVKEY.DAT or ICTRL.DAT"},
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

// True when the file is there but could not be opened: its permission bits, a read-only file
// system, a folder or FIFO in its place, a damaged disk. Only a missing file (ENOENT) is the
// case of no record on file.
bool refused(const files::RecordFile& file) {
    return file.error() != 0 && file.error() != ENOENT;
}

// Each of the two files checked; a file that is not open still has the status and errno of
// its open.
bool report_unopened(Program& p, MasterFile master) {
    const Master& m = master_of(master);
    const std::pair<files::RecordFile*, const files::FileSpec*> files[] = {
        {&(p.*m.key_file), m.key_spec}, {&(p.*m.file), m.file_spec}};
    for (const auto& [file, file_spec] : files) {
        if (file->is_open() || !refused(*file)) continue;
        show_unopened(p, *file_spec, file->status(), file->error());
        return true;
    }
    return false;
}

NameQuery name_query(Program& p, MasterFile master, const files::Field& text_field,
                     std::string_view text, std::string_view key_pattern) {
    const Master& m = master_of(master);
    const KeyRange& keys = p.*m.keys;
    NameQuery query;
    query.key_file = &(p.*m.key_file);
    query.master = &(p.*m.file);
    files::parse_recno(keys.low, query.low);
    files::parse_recno(keys.high, query.high);
    query.key_width = m.key_spec->record_length - files::kRecordNumberWidth;
    query.text_field = &text_field;
    query.text = text;
    query.key_pattern = key_pattern;
    return query;
}

// The key-file search of the master file's key file (the screen cleared after a 2x read), then
// the master record found: fatal on 2x, the failure box on any other failure.
Lookup look_up_master(Program& p, MasterFile master, std::string_view key,
                      std::span<char> current_entry, SearchBounds& bounds, char& search_found,
                      std::uint32_t& number, std::span<char> record) {
    const Master& m = master_of(master);
    if (report_unopened(p, master)) return Lookup::NotRead;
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
    if (status.first() == '2') fatal_file_error(p, "READ", *m.file_spec, status);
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
    if (status.first() == '2') fatal_file_error(p, "REWRITE", *m.file_spec, status);
    if (report_write(p, "REWRITE", *m.file_spec, number, status) == WriteReport::NotWritten) {
        return Rewrite::NotWritten;
    }
    return Rewrite::Done;
}

}  // namespace stupdt
