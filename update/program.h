// The state of one run of stupdt that the update functions share (the console and screen, the
// data files, the date and the key ranges taken at start-up), and the frame's services that
// they call: the files of the run, the return-field test and the keyed read and rewrite of the
// two master files.
// program.cpp implements them; what they tell the user (the message boxes, the fatal display)
// is in messages.h, included here for every update function; the menu, its dispatch and the
// run itself are in frame.h. Each update function keeps its own work record (vendor.h,
// inventory.h, ...), which the frame holds for the whole run.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "update/files/record_file.h"
#include "update/files/records.h"
#include "update/key_search.h"
#include "update/messages.h"
#include "update/name_search.h"
#include "update/screen/screen.h"

namespace stupdt {

// The first and last key record in use, as six digits. "000000" as the last means an empty
// key file, which is also what a missing or damaged control record gives.
struct KeyRange {
    std::string low = "000000";
    std::string high = "000000";
};

// What every update function works on; it lives for the whole run.
struct Program {
    explicit Program(pc::Console& console);

    pc::Console& console;
    screen::Screen screen;

    std::string TODAY_DATE;  // YYMMDD, taken once at start-up

    files::RecordFile VENDOR_FILE;
    files::RecordFile VENKEY_FILE;
    files::RecordFile VCTRL_FILE;
    files::RecordFile INVEN_FILE;
    files::RecordFile INVKEY_FILE;
    files::RecordFile ICTRL_FILE;
    files::RecordFile STAFF_FILE;
    files::RecordFile POSPAR_FILE;
    files::RecordFile ANALS_FILE;

    // Start-up copies of the key ranges, from VCTRL.DAT and ICTRL.DAT.
    KeyRange vendor_keys;
    KeyRange inventory_keys;
    // The control files as they were read for those ranges: before a rewrite the program
    // checks that VCTRL.DAT and ICTRL.DAT are still those files (with the master and key
    // files it holds open).
    files::FileIdentity vendor_control;
    files::FileIdentity inventory_control;
    // What the lookups keep of VENKEY.DAT and INVKEY.DAT between them.
    KeyCache vendor_key_cache;
    KeyCache inventory_key_cache;
};

// A record field's width as the width of the screen field that shows it.
constexpr int width_of(const files::Field& field) {
    return static_cast<int>(field.width);
}

// True when a one-character return field holds R or r: back to the UPDATE MENU.
constexpr bool is_return(char flag) {
    return flag == 'R' || flag == 'r';
}

// ---- The files of the run ----

// The key range of a control record's FIRST-REC and END-REC: FIRST-REC to END-REC - 1.
// A damaged record (not six digits each, FIRST-REC 000000, END-REC before FIRST-REC) gives
// the empty range of KeyRange's defaults; END-REC equal to FIRST-REC is an empty key file.
KeyRange control_key_range(std::string_view first_rec, std::string_view end_rec);

// Opens the files held for the whole run with their in-use locks and reads the two control
// records for the key ranges (start-up); failed opens are not reported.
void open_run_files(Program& program);
// Closes every file of the run that is still open (the end, however it comes).
void close_run_files(Program& program);

// ---- The keyed update flow of the vendor and inventory updates ----

// What the return field of the vendor or inventory request box asks for.
enum class RequestChoice { Return, LookUp, Again };

// Acts on the request box's return field: R or r sets it back to N and gives Return (back to
// the UPDATE MENU); N or n gives LookUp; any other character, a blank too, shows the
// invalid-character box and gives Again (the field keeps the character until the user
// replaces it).
RequestChoice request_choice(Program& program, char& flag);

// The two master files that are found through a key file and read and rewritten by record
// number: VEND.DAT (through VENKEY.DAT) and INVEN.DAT (through INVKEY.DAT).
enum class MasterFile { Vendor, Inventory };

// True when the master file's key file or the master file itself did not open at start-up (or
// at the last reopen) because it was refused to the user (its permission bits, a read-only
// file system): the message box naming the file and the reason (show_unopened) has been
// shown, and nothing can be looked up. A missing file is not on file, as before.
bool report_unopened(Program& program, MasterFile master);

// The search by text of a master file's records through its key file (name_search.h), within
// the start-up key range: `text_field` holding `text`, the keys fitting `key_pattern`.
NameQuery name_query(Program& program, MasterFile master, const files::Field& text_field,
                     std::string_view text, std::string_view key_pattern = {});

// What a lookup of a master record gave.
enum class Lookup {
    NotFound,  // the key is not on file: the caller shows its not-on-file box
    NotRead,   // found, but the record could not be read: the failure box was shown
    Read,      // found and read into the record
};

// Looks `key` up in the master file's key file from the start-up key range (the key-file search
// of key_search.h, `current_entry` and `bounds` being the update's own; the screen cleared when
// a key record read gave a status beginning with "2"), sets `search_found` to Y or N, and reads
// the master record found into `record`, `number` becoming its record number. A read status
// beginning with "2" is fatal (the program ends); a record number in the key entry that is not
// six digits (status 24) or another failed read shows the failure box, `record` then holding
// nothing to rewrite. A key or master file that did not open, not for its
// absence but a refusal is named in its message box (report_unopened) before any search:
// NotRead.
Lookup look_up_master(Program& program, MasterFile master, std::string_view key,
                      std::span<char> current_entry, SearchBounds& bounds, char& search_found,
                      std::uint32_t& number, std::span<char> record);

// What became of a rewrite of a master record.
enum class Rewrite {
    Done,           // written (or failed with the failure box, as after a rewrite)
    NotWritten,     // changed at another terminal, or locked: the message box was shown
    FilesReplaced,  // a file of the trio was replaced: message shown, the trio opened again
};

// Rewrites master record `number` from `record`, all of it, if it still holds `as_read`, the
// record read for the update screen. Before that, the master file, its key file and its
// control file must still be the files at their names: if any was replaced by another
// program, nothing is written, a message box says so, the three are opened again at their
// names and the control record read again for the key range (FilesReplaced: the caller goes
// back to the UPDATE MENU). A record changed at another terminal, or locked by another
// program, is not written and a message box says so (NotWritten). A status beginning with "2"
// is fatal; another failure shows the failure box, after which the update goes on (Done).
Rewrite rewrite_master(Program& program, MasterFile master, std::uint32_t number,
                       std::span<const char> as_read, std::span<const char> record);

}  // namespace stupdt
