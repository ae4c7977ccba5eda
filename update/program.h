// The update program's state for one run: the console and screen, the data files held open,
// the date and key ranges taken at start-up, and the work items of every update function.
// Everything here lives for the whole run, as the work items of the program do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/dos.h"
#include "update/analysis.h"
#include "update/files/record_file.h"
#include "update/files/records.h"
#include "update/inventory.h"
#include "update/parameter.h"
#include "update/screen/screen.h"
#include "update/staff.h"
#include "update/vendor.h"

namespace stupdt {

// The first and last key record in use, as six digits. "000000" as the last means an empty
// key file, which is also what a missing or damaged control record gives.
struct KeyRange {
    std::string low = "000000";
    std::string high = "000000";
};

// The five update functions that the UPDATE MENU dispatches to. Tests of the frame put
// stand-ins here; the program uses the real ones.
struct UpdateFunctions {
    std::function<void(Program&)> parameter = parameter_update;
    std::function<void(Program&)> vendor = vendor_update;
    std::function<void(Program&)> inventory = inventory_update;
    std::function<void(Program&)> staff = staff_update;
    std::function<void(Program&)> analysis = analysis_update;
};

struct Program {
    explicit Program(pc::Console& console);

    pc::Console& console;
    screen::Screen screen;

    std::string TODAY_DATE;  // YYMMDD, taken once at start-up
    int UPD_RETURN_CODE = 0;
    char MENU_SELECTION = ' ';

    // The presence test of STAFF.DAT and ANALS.DAT (choices S and A).
    std::string PRESENCE_FILE_NAME = std::string(11, ' ');  // the name, blank-filled to 11
    pc::FileDetails PRESENCE_DETAILS;
    char PRESENCE_FLAG = 'N';  // 'Y': found with a size above 0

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

    VendorWork vendor;
    InventoryWork inventory;
    ParameterWork parameter;
    StaffWork staff;
    AnalysisWork analysis;

    // What the menu's choices run.
    UpdateFunctions functions;
};

// The key range of a control record's FIRST-REC and END-REC: FIRST-REC to END-REC - 1.
// A damaged record (not six digits each, FIRST-REC 000000, END-REC before FIRST-REC) gives
// the empty range of KeyRange's defaults; END-REC equal to FIRST-REC is an empty key file.
KeyRange control_key_range(std::string_view first_rec, std::string_view end_rec);

// Options for running the program in-process (tests); the program itself takes none.
struct RunOptions {
    std::string today;               // YYMMDD to use instead of the system date, when not empty
    UpdateFunctions functions = {};  // what the menu's choices run
};

// Runs stupdt on the console in the current directory: start-up, the UPDATE MENU loop, the
// end. Returns the exit status (UPD-RETURN-CODE).
int run(pc::Console& console, const RunOptions& options = {});

// The four fatal file errors of VEND.DAT and INVEN.DAT.
enum class FatalError { VendorRead, VendorRewrite, InventoryRead, InventoryRewrite };

// The fatal file-error display: clears the screen, shows the message and the file's status at
// row 2, blanks row 4, and ends the program (does not return: it throws ProgramEnd, which
// run() catches to close the files and return UPD-RETURN-CODE).
[[noreturn]] void fatal_file_error(Program& program, FatalError error);

// Thrown to end the run from inside an update function.
struct ProgramEnd {};

// A file operation that the user's change depends on has failed without being fatal: a
// message box naming the operation ("REWRITE", "READ", "SAVE"), the file, the record number
// (0 for none) and the status, waiting for ENTER. The caller then goes on.
void show_file_failure(Program& program, std::string_view operation, const files::FileSpec& file,
                       std::uint32_t record_number, files::FileStatus status);

// The presence test of a file ("STAFF.DAT" or "ANALS.DAT"): PRESENCE-FILE-NAME gets the name
// blank-filled to 11, the file of the name itself (Linux keeps trailing blanks in names) is
// looked up; UPD-RETURN-CODE becomes 0 when it is found, 1 when not. Found with a size above
// 0: PRESENCE-FLAG 'Y'. Otherwise the not-present screen, waiting for ENTER; the flag stays.
void presence_test(Program& program, std::string_view file_name);

// The frame of the message boxes that wait for ENTER: rows 8 to 17, columns 14 to 65.
constexpr screen::Item kMessageBoxFrame = screen::frame(8, 14, 17, 65);

// The shared message box of the vendor and inventory request screens: the return field holds
// neither R, r, N nor n. Waits for ENTER.
void show_invalid_character_box(Program& program);

}  // namespace stupdt
