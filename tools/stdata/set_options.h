// The options of the commands that copy or replace a whole store (backup, restore, undo,
// history): --store DIR, --wait, --force and at most one folder argument.
#pragma once

#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace stdata {

struct SetOptions {
    std::string store = ".";  // --store DIR: the store's folder
    bool wait = false;        // --wait: wait for files another program holds
    bool force = false;       // --force: replace despite the store check's errors
    std::string target;       // the folder argument (backup DEST, restore SRC)
};

// Reads the arguments of `command`: only the options `allowed`, and exactly `folders` folder
// arguments (0 or 1). False (the usage error written to `err`) when they are not that.
bool parse_set_options(std::string_view command, std::span<const std::string_view> rest,
                       std::initializer_list<std::string_view> allowed, int folders,
                       SetOptions& options, std::ostream& err);

}  // namespace stdata
