// The store data tool: export, import and check the nine store files, and make a new empty store
// or the sample store. Each command returns the program's exit status.
#pragma once

#include <ctime>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/stdata/parse.h"
#include "tools/stdata/text.h"
#include "update/files/record_file.h"
#include "update/files/records.h"

namespace stdata {

// Exit statuses: success, something wrong (bad data, findings, a failed write), usage error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The layout (FileSpec) of the store file that a path names by its last component
// ("store/VEND.DAT"), or nullptr.
const files::FileSpec* spec_of_path(std::string_view path);

// Writes every record of the file to `out`: an aligned table, or CSV with a header line; in
// UTF-8 (each byte as its glyph) or as raw bytes.
int export_file(const std::string& path, bool csv, std::ostream& out, std::ostream& err,
                Encoding encoding = Encoding::Utf8);

// The records of a CSV text in the import form of a file, each value checked.
struct ParsedFile {
    std::vector<files::NumberedRecord> records;  // numbered 1, 2, ... for sequential files
    std::vector<std::string> errors;             // one message per bad value or line
};
ParsedFile parse_import(const files::FileSpec& file_spec, std::string_view csv);

// How an import goes.
struct ImportOptions {
    Encoding encoding = Encoding::Utf8;
    bool force = false;          // replace the files even when the store check finds errors
    bool allow_empty = false;    // a CSV without records may empty a file that holds records
    bool wait = false;           // wait for a file that another program has locked
    bool live_progress = false;  // the store check's progress line rewritten in place
    char separator = ',';        // between the values of a CSV
    ParseThreads threads = machine_parse_threads();  // that parse each CSV
};
// One file of an import and the CSV it is made from.
struct ImportFile {
    std::string path;  // the store file
    std::string csv;   // the CSV file; empty for `in`
    // A key file or control record made from the new master file given before it (--keys)
    // instead of from a CSV.
    bool from_master = false;
};
// Reads the CSV of each file, checks every value and the store as it would be with all the new
// files in place, and replaces the files one after another; nothing is written unless every
// line is good and (without `force`) the store check finds no error.
int import_files(const std::vector<ImportFile>& import, const ImportOptions& options,
                 std::istream& in, std::ostream& err);
// One file from `in`.
int import_file(const std::string& path, std::istream& in, std::ostream& err,
                const ImportOptions& options = {});

// Checks the invariants of the store in `dir`; findings go to `out`. With `live_progress`
// the progress of a large file is one line on `err` rewritten in place (for a terminal).
int check_store(const std::string& dir, std::ostream& out, std::ostream& err, bool live_progress);

// Makes the sample store in `dir` (created when missing) with the year of `today` for the
// analysis records; refuses a directory that already holds a store file.
int make_sample(const std::string& dir, const std::tm& today, std::ostream& err);

// The text of stdata --help.
std::string help_text();

// Which of the standard streams are terminals.
struct Terminals {
    bool in = false;
    bool out = false;
    bool err = false;
};

// Runs the command line (arguments after the program name).
int run(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
        std::ostream& err, Terminals terminals);

}  // namespace stdata
