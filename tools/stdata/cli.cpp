// The command line of stdata: the commands, their arguments and the help text.
#include <sys/stat.h>

#include <ctime>
#include <ostream>

#include "tools/stdata/stdata.h"

namespace stdata {

namespace {

constexpr std::string_view kUsage =
    "usage: stdata export FILE [--csv]\n"
    "       stdata import FILE < data.csv\n"
    "       stdata check [DIR]\n"
    "       stdata make-sample DIR\n"
    "       stdata --help | --version\n";

constexpr std::string_view kHelp =
    "stdata - export, import and check the data files of a store\n"
    "\n"
    "usage: stdata export FILE [--csv]\n"
    "       stdata import FILE < data.csv\n"
    "       stdata check [DIR]\n"
    "       stdata make-sample DIR\n"
    "       stdata --help | --version\n"
    "\n"
    "FILE is one of the nine store files, by name or path: VEND.DAT VENKEY.DAT VCTRL.DAT\n"
    "INVEN.DAT INVKEY.DAT ICTRL.DAT STAFF.DAT POSPAR.DAT ANALS.DAT.\n"
    "\n"
    "export  Writes every record of FILE to standard output, one per line, in columns named\n"
    "        after the record layout's fields: an aligned table, or with --csv comma-separated\n"
    "        values under a header line. Relative files show RECORD-NUMBER and skip empty\n"
    "        slots. POSPAR.DAT has the columns of all seven record types; a record fills those\n"
    "        of its own type (PAR-OTHER holds the rest of a record of another type).\n"
    "import  Reads that CSV form from standard input and writes FILE from it. Every value is\n"
    "        checked against its field (width, digits where digits belong, no CR or LF in a\n"
    "        line-sequential file); each bad value is reported with its line and field, and\n"
    "        nothing is written unless every line is good. The new file replaces the old one\n"
    "        at once. Numbers may be given without their leading zeros; text is filled with\n"
    "        spaces; columns of carried-through fields may be left out (spaces).\n"
    "check   Checks the store in DIR (default: the current directory): control records,\n"
    "        key records in use sorted, unique and without holes, each pointing at a master\n"
    "        record with the same code; master records no key reaches (a note, not an\n"
    "        error); reorder flags; one parameter record of each type 1 to 7; digits in the\n"
    "        analysis records; staff IDs used twice. Each finding names the file, the record\n"
    "        number and the field. Files of more than 100,000 records get a progress line\n"
    "        on standard error. Nothing is written.\n"
    "make-sample\n"
    "        Makes the sample store in DIR (created when missing): vendors, items, staff,\n"
    "        parameters and analysis records for last year and this year, with key files and\n"
    "        control records to match. A DIR that holds any store file is left alone.\n"
    "\n"
    "Exit status: 0 success (check: no errors), 1 bad data, findings or a failure,\n"
    "2 usage error.\n";

// A usage error: the message and the usage lines.
int usage(std::ostream& err, std::string_view message) {
    err << "stdata: " << message << '\n' << kUsage;
    return kExitUsage;
}

}  // namespace

std::string_view help_text() {
    return kHelp;
}

int run(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
        std::ostream& err, bool err_is_terminal) {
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
    if (command == "export") {
        bool csv = false;
        std::string_view file;
        for (std::string_view a : rest) {
            if (a == "--csv") {
                csv = true;
            } else if (file.empty() && !a.starts_with("-")) {
                file = a;
            } else {
                return usage(err, "export: unexpected argument \"" + std::string(a) + "\"");
            }
        }
        if (file.empty()) return usage(err, "export: which file?");
        return export_file(std::string(file), csv, out, err);
    }
    if (command == "import") {
        if (rest.size() != 1 || rest[0].starts_with("-")) {
            return usage(err, "import: one file name is needed");
        }
        return import_file(std::string(rest[0]), in, err);
    }
    if (command == "check") {
        if (rest.size() > 1 || (rest.size() == 1 && rest[0].starts_with("-"))) {
            return usage(err, "check: at most one directory");
        }
        const std::string dir = rest.empty() ? "." : std::string(rest[0]);
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return usage(err, "check: " + dir + " is not a directory");
        }
        return check_store(dir, out, err, err_is_terminal);
    }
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
