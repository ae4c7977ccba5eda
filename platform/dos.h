// The DOS services the programs use: the date, the details of a named file, starting a
// program from the current directory and waiting for it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace pc {

// Today's date as six digits YYMMDD (local time).
std::string system_date_yymmdd();

struct FileDetails {
    bool found = false;
    std::uint64_t size = 0;
    std::string date;  // YYMMDD of the last change
    std::string time;  // HHMMSS of the last change
};
// Size, date and time of the file of that name in the current directory.
FileDetails file_details(const std::string& name);

// Starts the program file `name` from the current directory (the PATH is not searched) with
// an argument list holding only its name and this process's environment, and waits for its
// end. Around the child the console is released and reclaimed; SIGINT and SIGQUIT are ignored
// while it runs (the child starts with their default actions). Returns 0 when the program
// ran (whatever its exit status) or the errno value that kept it from starting.
int start_program(const std::string& name, Console& console);

}  // namespace pc
