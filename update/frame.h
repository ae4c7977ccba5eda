// The frame of stupdt: a run of the program (start-up, the UPDATE MENU and its dispatch to
// the five update functions, the end), for the entry point and for tests that run it
// in-process, some with stand-ins for the update functions.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "update/program.h"

namespace stupdt {

// What the UPDATE MENU's choices run. Tests of the frame put stand-ins here; a choice left
// empty runs the real update function with its work record.
struct UpdateFunctions {
    std::function<void(Program&)> parameter;
    std::function<void(Program&)> vendor;
    std::function<void(Program&)> inventory;
    std::function<void(Program&)> staff;
    std::function<void(Program&)> analysis;
};

// Options for running the program in-process (tests); the program itself takes none.
struct RunOptions {
    std::string today;               // YYMMDD to use instead of the system date, when not empty
    UpdateFunctions functions = {};  // what the menu's choices run
};

// Runs stupdt on the console in the current directory: start-up, the UPDATE MENU loop, the
// end. Returns the exit status (UPD-RETURN-CODE).
int run(pc::Console& console, const RunOptions& options = {});

// The key range of a control record's FIRST-REC and END-REC: FIRST-REC to END-REC - 1.
// A damaged record (not six digits each, FIRST-REC 000000, END-REC before FIRST-REC) gives
// the empty range of KeyRange's defaults; END-REC equal to FIRST-REC is an empty key file.
KeyRange control_key_range(std::string_view first_rec, std::string_view end_rec);

}  // namespace stupdt
