// The command line of stdata: the commands, their arguments and the help text.
#include <sys/stat.h>

#include <ctime>
#include <ostream>

#include "tools/stdata/backup.h"
#include "tools/stdata/messages.h"
#include "tools/stdata/stdata.h"

namespace stdata {

namespace {

constexpr std::string_view kUsage =
    "usage: stdata export FILE [--csv] [--bytes]\n"
    "       stdata import FILE[=CSV]... [--force] [--allow-empty] [--wait] [--bytes]\n"
    "       stdata check [DIR]\n"
    "       stdata make-sample DIR\n"
    "       stdata backup DEST [--store DIR] [--wait]\n"
    "       stdata restore SRC [--store DIR] [--wait] [--force]\n"
    "       stdata undo [--store DIR] [--wait] [--force]\n"
    "       stdata history [--store DIR]\n"
    "       stdata --help | --version\n";

constexpr std::string_view kHelp =
    "stdata - export, import and check the data files of a store\n"
    "\n"
    "usage: stdata export FILE [--csv] [--bytes]\n"
    "       stdata import FILE[=CSV]... [--force] [--allow-empty] [--wait] [--bytes]\n"
    "       stdata check [DIR]\n"
    "       stdata make-sample DIR\n"
    "       stdata backup DEST [--store DIR] [--wait]\n"
    "       stdata restore SRC [--store DIR] [--wait] [--force]\n"
    "       stdata undo [--store DIR] [--wait] [--force]\n"
    "       stdata history [--store DIR]\n"
    "       stdata --help | --version\n"
    "\n"
    "FILE is one of the nine store files, by name or path: VEND.DAT VENKEY.DAT VCTRL.DAT\n"
    "INVEN.DAT INVKEY.DAT ICTRL.DAT STAFF.DAT POSPAR.DAT ANALS.DAT.\n"
    "\n"
    "export  Writes every record of FILE to standard output, one per line, in columns named\n"
    "        after the record layout's fields: an aligned table, or with --csv comma-separated\n"
    "        values under a header line. Text is UTF-8, each byte as the character the screens\n"
    "        show for it (0x00 as U+2400); --bytes writes the raw code page 437 bytes instead\n"
    "        (not to a terminal). Relative files show RECORD-NUMBER and skip empty slots.\n"
    "        POSPAR.DAT has the columns of all seven record types; a record fills those of its\n"
    "        own type (PAR-OTHER holds the rest of a record of another type).\n"
    "import  Reads that CSV form (UTF-8, with or without a byte order mark, LF or CR LF; with\n"
    "        --bytes raw code page 437) and writes FILE from it: from standard input, or from\n"
    "        the file CSV for FILE=CSV. Several files of one store can be imported at once\n"
    "        (VEND.DAT=v.csv VENKEY.DAT=k.csv). Every value is checked against its field, and\n"
    "        the store as it would be with the new files in place is checked as check does;\n"
    "        each problem is reported with its line and field, or its record, and nothing is\n"
    "        written while there is one. --force writes despite the store check's errors and\n"
    "        lists them; --allow-empty lets a CSV without records empty a file that holds\n"
    "        some; --wait waits for a file that another program (an update program) holds.\n"
    "        The files are replaced as one set, and the files they replace are kept.\n"
    "        Numbers may be given without their leading zeros; text is filled with spaces;\n"
    "        columns of carried-through text fields may be left out (spaces).\n"
    "check   Checks the store in DIR (default: the current directory): control records,\n"
    "        key records in use sorted, unique and without holes, each pointing at a master\n"
    "        record with the same code; master records no key reaches (a note, not an\n"
    "        error); reorder flags; one parameter record of each type 1 to 7; digits in the\n"
    "        analysis records; staff IDs used twice; digit fields that hold other characters\n"
    "        (a note); data past record 999999. Each finding names the file, the record\n"
    "        number and the field. Files of more than 100,000 records get a progress line\n"
    "        on standard error. Nothing is written.\n"
    "make-sample\n"
    "        Makes the sample store in DIR (created when missing): vendors, items, staff,\n"
    "        parameters and analysis records for last year and this year, with key files and\n"
    "        control records to match. A DIR that holds any store file is left alone.\n"
    "backup  Copies the store's files (of --store DIR, default the current directory) into\n"
    "        the folder DEST as one consistent set while the store is in use, writes\n"
    "        DEST/MANIFEST (each file's size and SHA-256, the time), verifies the copies\n"
    "        against it and checks DEST as check does. DEST must hold no store file.\n"
    "restore Verifies SRC against its manifest and checks it as a store, then replaces the\n"
    "        store's files with it as one set (refused while an update program runs; --wait\n"
    "        waits; --force restores a backup with store errors).\n"
    "undo    Puts back the files that the last import, restore, undo or parameter save\n"
    "        replaced, as one set; an undo can itself be undone. The last ten sets are kept\n"
    "        in the store's hidden folder .zorva.\n"
    "history Lists the kept sets, newest first: time, command, files and sizes.\n"
    "\n"
    "Exit status: 0 success (check: no errors), 1 bad data, findings or a failure,\n"
    "2 usage error.\n";

// A usage error: the message and the usage lines.
int usage(std::ostream& err, std::string_view message) {
    err << "stdata: " << message << '\n' << kUsage;
    return kExitUsage;
}

// True when two folder names name one folder ("store" and "./store").
bool same_folder(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return a == b;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A FILE or FILE=CSV argument of import: split at the first "=" whose left side names a store
// file, so that a CSV path may hold "=" too.
bool import_argument(std::string_view arg, ImportFile& file) {
    for (std::size_t eq = arg.find('='); eq != std::string_view::npos; eq = arg.find('=', eq + 1)) {
        if (spec_of_path(arg.substr(0, eq))) {
            file = {std::string(arg.substr(0, eq)), std::string(arg.substr(eq + 1))};
            return !file.csv.empty();
        }
    }
    file = {std::string(arg), ""};
    return spec_of_path(arg) != nullptr;
}

int export_command(std::span<const std::string_view> rest, std::ostream& out, std::ostream& err,
                   Terminals terminals) {
    bool csv = false;
    Encoding encoding = Encoding::Utf8;
    std::string_view file;
    for (std::string_view a : rest) {
        if (a == "--csv") {
            csv = true;
        } else if (a == "--bytes") {
            encoding = Encoding::Bytes;
        } else if (file.empty() && !a.starts_with("-")) {
            file = a;
        } else {
            return usage(err, "export: unexpected argument \"" + std::string(a) + "\"");
        }
    }
    if (file.empty()) return usage(err, "export: which file?");
    if (encoding == Encoding::Bytes && terminals.out) {
        return usage(err,
                     "export: --bytes writes raw bytes, which a terminal would take as control "
                     "characters; send them to a file or a pipe");
    }
    return export_file(std::string(file), csv, out, err, encoding);
}

int import_command(std::span<const std::string_view> rest, std::istream& in, std::ostream& err,
                   Terminals terminals) {
    ImportOptions options;
    options.live_progress = terminals.err;
    std::vector<ImportFile> files;
    bool from_input = false;
    for (std::string_view a : rest) {
        if (a == "--force") {
            options.force = true;
        } else if (a == "--allow-empty") {
            options.allow_empty = true;
        } else if (a == "--wait") {
            options.wait = true;
        } else if (a == "--bytes") {
            options.encoding = Encoding::Bytes;
        } else if (a.starts_with("-")) {
            return usage(err, "import: unexpected argument \"" + std::string(a) + "\"");
        } else {
            ImportFile file;
            if (!import_argument(a, file)) {
                err << "stdata: " << a
                    << " is not one of the nine store files (FILE or FILE=CSV)\n";
                return kExitUsage;
            }
            if (file.csv.empty() && from_input) {
                return usage(err, "import: only one file can be read from standard input");
            }
            from_input = from_input || file.csv.empty();
            for (const ImportFile& f : files) {
                if (spec_of_path(f.path) == spec_of_path(file.path)) {
                    return usage(err, "import: " + std::string(spec_of_path(f.path)->file_name) +
                                          " is given twice");
                }
                if (!same_folder(folder_of(f.path), folder_of(file.path))) {
                    return usage(err, "import: the files of one import are in one store folder");
                }
            }
            files.push_back(std::move(file));
        }
    }
    if (files.empty()) return usage(err, "import: which files?");
    if (options.encoding == Encoding::Bytes && from_input && terminals.in) {
        return usage(err,
                     "import: --bytes reads raw code page 437 bytes, which a terminal does not "
                     "type; give a file or a pipe");
    }
    return import_files(files, options, in, err);
}

}  // namespace

std::string_view help_text() {
    return kHelp;
}

int run(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
        std::ostream& err, Terminals terminals) {
    if (args.empty()) return usage(err, "a command is needed");
    const std::string_view command = args[0];
    const std::span<const std::string_view> rest = args.subspan(1);
    if (command == "--help" || command == "-h" || command == "help") {
        out << kHelp;
        return kExitOk;
    }
    if (command == "--version") {
        out << "stdata (zorva) " << ZORVA_VERSION << '\n';
        return kExitOk;
    }
    finish_interrupted(args, err);
    if (command == "export") return export_command(rest, out, err, terminals);
    if (command == "import") return import_command(rest, in, err, terminals);
    if (command == "check") {
        if (rest.size() > 1 || (rest.size() == 1 && rest[0].starts_with("-"))) {
            return usage(err, "check: at most one directory");
        }
        const std::string dir = rest.empty() ? "." : std::string(rest[0]);
        if (const std::string problem = folder_problem(dir); !problem.empty()) {
            return usage(err, "check: " + problem);
        }
        return check_store(dir, out, err, terminals.err);
    }
    if (command == "backup") return backup_command(rest, out, err, terminals);
    if (command == "restore") return restore_command(rest, out, err, terminals);
    if (command == "undo") return undo_command(rest, out, err, terminals);
    if (command == "history") return history_command(rest, out, err);
    if (command == "make-sample") {
        if (rest.size() != 1 || rest[0].starts_with("-")) {
            return usage(err, "make-sample: one directory is needed");
        }
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        ::localtime_r(&now, &today);
        return make_sample(std::string(rest[0]), today, err);
    }
    return usage(err, "unknown command \"" + std::string(command) + "\"");
}

}  // namespace stdata
