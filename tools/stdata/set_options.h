// The options of the commands that copy or replace a whole store (backup, restore, undo,
// history) as the command table reads them: --store DIR, --wait, --force and the folder
// operand.
#pragma once

#include <string>

#include "tools/stdata/commands.h"

namespace stdata {

struct SetOptions {
    std::string store = ".";  // --store DIR: the store's folder
    bool wait = false;        // --wait: wait for files another program holds
    bool force = false;       // --force: replace despite the store check's errors
    std::string target;       // the folder operand (backup DEST, restore SRC)
};

// Reads the options of `call`, which takes exactly `folders` operands (0 or 1); -1 when they
// are good, else the exit status of the usage error written.
int read_set_options(const Invocation& call, std::size_t folders, SetOptions& options);

}  // namespace stdata
