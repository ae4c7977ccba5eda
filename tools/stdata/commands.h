// The commands of stdata as one table: each command's name, operands, options, words of help
// and the function that runs it. `stdata --help`, each command's own help, the usage lines of a
// usage error and the man page's synopsis are all made from this table, so adding a command or
// an option is one row here.
#pragma once

#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/stdata/stdata.h"

namespace stdata {

// An option of a command: "--csv", or "--separator CHAR" when `value` names what follows it.
struct Option {
    std::string_view name;   // "--csv"
    std::string_view value;  // "" for an option that stands alone, else the name of its value
    std::string_view help;   // one line of --help
};

struct Invocation;

// A command: its row of the table.
struct Command {
    std::string_view name;      // "export"
    std::string_view operands;  // "FILE", "FILE[=CSV]...", "[DIR]": upper case words are values
    std::string_view summary;   // one line in the list of commands
    std::string_view help;      // its paragraph in its own help, lines ended by "\n"
    std::array<Option, 8> options;
    int (*run)(const Invocation&);
};

// One run of a command: its operands and options as given, and the program's streams.
struct Invocation {
    const Command& command;
    std::vector<std::string_view> operands;
    std::vector<std::pair<std::string_view, std::string_view>> options;  // name, value
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    Terminals terminals;

    // True when the option was given.
    bool has(std::string_view option) const;
    // The value given to the option (the last one when given twice), "" when not given.
    std::string_view value(std::string_view option) const;
    // A usage error of this command: "stdata: COMMAND: message", the usage lines, status 2.
    int usage(std::string_view message) const;
};

// Every command, in the order --help lists them.
std::span<const Command> commands();
// The command of that name, or nullptr.
const Command* find_command(std::string_view name);
// The option of that name among the command's, or nullptr.
const Option* find_option(const Command& command, std::string_view name);

// The usage lines ("usage: stdata export FILE [--csv] [--bytes]\n       stdata import ...").
std::string usage_text();
// The text of `stdata --help`: what stdata is, the usage lines, each command in one line.
std::string general_help();
// The text of `stdata help COMMAND`: its usage line, what it does and its options.
std::string command_help(const Command& command);
// The man page's synopsis in roff, one command a line.
std::string synopsis_roff();

// The commands' functions (each in the file of its command).
int export_command(const Invocation& call);
int import_command(const Invocation& call);
int check_command(const Invocation& call);
int make_sample_command(const Invocation& call);
int new_store_command(const Invocation& call);
int help_command(const Invocation& call);
int backup_command(const Invocation& call);
int restore_command(const Invocation& call);
int undo_command(const Invocation& call);
int history_command(const Invocation& call);

}  // namespace stdata
