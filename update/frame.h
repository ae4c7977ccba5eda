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

}  // namespace stupdt
