// The table of stdata's commands and the texts made from it: the usage lines, --help, each
// command's help and the man page's synopsis.
#include "tools/stdata/commands.h"

#include <algorithm>
#include <cctype>
#include <ostream>

namespace stdata {

namespace {

// Holds stdata's command table and turns it into text: usage lines, general help, help for one
// command and a roff synopsis. The rows are constant, so lookups hand out pointers and a span into
// them and the texts are built anew on each call. Row order is the order in all the listings.
// Unused slots of a row's eight options have an empty name, and the text builders stop at the
// first such slot, so a row's options must be packed from the front. Widths and line breaks are
// computed from the rows, while the --help and --version lines are written by hand beside them.
constexpr Command kCommands[] = {
    {"export",
     "FILE",
     "writes the records of FILE to standard output, as a table or as CSV",
     "Writes every record of FILE to standard output, one per line, in columns named after\n"
     "the record layout's fields: an aligned table, or with --csv comma-separated values\n"
     "under a header line. Text is UTF-8, each byte as the character the screens show for it\n"
     "(0x00 as U+2400). Relative files show RECORD-NUMBER and skip empty slots. POSPAR.DAT\n"
     "has the columns of all seven record types; a record fills those of its own type\n"
     "(PAR-OTHER holds the rest of a record of another type).\n",
     {{{"--csv", "", "the CSV form that import reads, instead of the table"},
       {"--bytes", "", "the raw code page 437 bytes instead of UTF-8 (not to a terminal)"}}},
     export_command},
    {"import",
     "FILE[=CSV]...",
     "writes store files from CSV, after checking every value",
     "Reads the CSV form of export (UTF-8, with or without a byte order mark, LF or CR LF)\n"
     "and writes FILE from it: from standard input, or from the file CSV for FILE=CSV.\n"
     "Several files of one store can be imported at once (VEND.DAT=v.csv VENKEY.DAT=k.csv).\n"
     "Every value is checked against its field, and the store as it would be with the new\n"
     "files in place is checked as check does; each problem is reported with its line and\n"
     "field, or its record, and nothing is written while there is one. The files are\n"
     "replaced as one set, and the files they replace are kept (undo puts them back).\n"
     "Numbers may be given without their leading zeros; text is filled with spaces; columns\n"
     "of carried-through text fields may be left out (spaces). With --keys, VEND.DAT=v.csv\n"
     "also writes VENKEY.DAT and VCTRL.DAT from the new VEND.DAT (keys sorted by code, a code\n"
     "given twice refused), and INVEN.DAT=i.csv INVKEY.DAT and ICTRL.DAT: adding or removing\n"
     "a vendor or an item is an edit of its CSV and one import.\n",
     {{{"--force", "", "write despite the store check's errors, and list them"},
       {"--allow-empty", "", "let a CSV without records empty a file that holds some"},
       {"--wait", "", "wait for a file that another program (an update program) holds"},
       {"--bytes", "", "read raw code page 437 bytes instead of UTF-8 (not from a terminal)"},
       {"--keys", "", "write VEND.DAT's (INVEN.DAT's) key file and control record from it too"},
       {"--separator", "CHAR", "CHAR between values instead of ',' (';', or tab for a tab)"}}},
     import_command},
    {"check",
     "[DIR]",
     "checks the store in DIR (default: the current folder); writes nothing",
     "Checks the store in DIR (default: the current folder): control records, key records in\n"
     "use sorted, unique and without holes, each pointing at a master record with the same\n"
     "code; master records no key reaches (a note, not an error); reorder flags; one\n"
     "parameter record of each type 1 to 7; digits in the analysis records; staff IDs used\n"
     "twice; digit fields that hold other characters (a note); data past record 999999. Each\n"
     "finding names the file, the record number and the field. Files of more than 100,000\n"
     "records get a progress line on standard error. Nothing is written.\n",
     {},
     check_command},
    {"new",
     "DIR",
     "makes an empty store of your own in DIR, checks it and says what next",
     "Makes an empty store in DIR (made when missing): VEND.DAT and INVEN.DAT without\n"
     "records, their key files without entries and control records that say so, the seven\n"
     "parameter records with the update program's defaults, staff 001 without a name and\n"
     "the analysis record of this year. Then checks it and says how to add vendors, items\n"
     "and staff. A DIR that holds any store file is left alone.\n",
     {},
     new_store_command},
    {"make-sample",
     "DIR",
     "makes the sample store in DIR",
     "Makes the sample store in DIR (made when missing): vendors, items, staff, parameters\n"
     "and analysis records for last year and this year, with key files and control records\n"
     "to match. A DIR that holds any store file is left alone.\n",
     {},
     make_sample_command},
    {"backup",
     "DEST",
     "copies the store into the folder DEST as one consistent set, and verifies it",
     "Copies the store's files into the folder DEST (made when missing; it must hold no store\n"
     "file) as one consistent set, also while update programs run: no replacement meanwhile,\n"
     "each file copied under a short lock that record rewrites wait for. Writes DEST/MANIFEST\n"
     "(each file's size and SHA-256, the time), verifies the copies against it and checks\n"
     "DEST as check does; its findings are printed. Exit status 0 only when every file was\n"
     "copied and verified.\n",
     {{{"--store", "DIR", "the store's folder (default: the current folder)"},
       {"--wait", "", "wait for a replacement under way (an import, a restore) to end"}}},
     backup_command},
    {"restore",
     "SRC",
     "puts the backup in SRC in place of the store's files, as one set",
     "Verifies the backup in SRC against its manifest (a missing, changed or extra store file\n"
     "is named, nothing written) and checks it as a store, then replaces the store's files\n"
     "with it as one set, under the locks an import takes. The files it replaces are kept.\n",
     {{{"--store", "DIR", "the store's folder (default: the current folder)"},
       {"--wait", "", "wait for a file that another program (an update program) holds"},
       {"--force", "", "restore a backup with store errors"}}},
     restore_command},
    {"undo",
     "",
     "puts back the files that the last replacement replaced",
     "Puts back, as one set, the files that the last import, restore, undo or parameter save\n"
     "replaced, under the locks and with the store check of an import. What it replaces is\n"
     "kept in turn, so an undo can itself be undone. The last ten sets are kept in the\n"
     "store's hidden folder .zorva.\n",
     {{{"--store", "DIR", "the store's folder (default: the current folder)"},
       {"--wait", "", "wait for a file that another program (an update program) holds"},
       {"--force", "", "put back a set with store errors"}}},
     undo_command},
    {"history",
     "",
     "lists the kept sets of replaced files: time, command, files, sizes",
     "Lists the sets of replaced files that the store keeps, newest first (the first is the\n"
     "one undo puts back): the time, the command that replaced them, each file and its size.\n",
     {{{"--store", "DIR", "the store's folder (default: the current folder)"}}},
     history_command},
    {"help",
     "[COMMAND]",
     "shows these lines, or what COMMAND does and its options",
     "Shows what stdata's commands are, or with COMMAND what that command does and its\n"
     "options (also \"stdata COMMAND --help\").\n",
     {},
     help_command},
};

// The options every command takes besides its own.
constexpr std::string_view kHelpOption = "--help";

// The name of the values of a command's operands, upper case ("FILE", "CSV").
bool is_value_word(char c) {
    // The cast matters because isupper is undefined for a negative char, which a byte above 0x7F
    // can be where char is signed.
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}

// One usage line of a command, broken before an option where it would pass 79 columns.
std::string usage_line(const Command& command, std::string_view lead) {
    // The result may hold several lines, and the lead is written only on the first; continuation
    // lines get blanks in its place.
    std::string line = std::string(lead) + "stdata " + std::string(command.name);
    if (!command.operands.empty()) line += " " + std::string(command.operands);
    // The column where the operands start: the lead, "stdata " (7), the name and one blank. For
    // "usage: " and "export" that is 7 + 8 + 6 = 21.
    const std::size_t indent = lead.size() + 8 + command.name.size();
    std::size_t line_start = 0;
    for (const Option& o : command.options) {
        // An empty name marks the first unused slot of the fixed-size array, so nothing after it
        // is looked at.
        if (o.name.empty()) break;
        std::string word = " [" + std::string(o.name);
        if (!o.value.empty()) word += " " + std::string(o.value);
        word += "]";
        // The width counts from the last break, not from the start of the string, and exactly 79
        // still fits. The import row reaches 69 columns after [--wait]; " [--bytes]" adds 10 and
        // stays at 79, then " [--keys]" would make 88 and goes to a new line.
        if (line.size() - line_start + word.size() > 79) {
            line += "\n";
            line_start = line.size();
            // One blank fewer than the indent, because each word brings its own leading blank; the
            // "[" then lands under the first operand.
            line += std::string(indent - 1, ' ');
        }
        line += word;
    }
    return line + "\n";
}

// The kind of a character of a synopsis: a value (upper case, in italics), a mark ("[", "]",
// ".", "|", a blank; in roman) or a literal (in bold).
enum class Kind { Value, Mark, Literal };
// What is neither upper case nor a listed mark falls through to literal, including digits, "-" and
// "=". In "FILE[=CSV]..." the "=" is therefore bold between two italic values.
Kind kind_of(char c) {
    if (is_value_word(c)) return Kind::Value;
    if (c == '[' || c == ']' || c == '.' || c == '|' || c == ' ') return Kind::Mark;
    return Kind::Literal;
}

// A synopsis text in roff: values in italics, literals in bold ("-" as "\-"), marks in roman.
std::string roff_words(std::string_view text) {
    // Splits the text into runs of one kind, so a font change is written once a run and not once a
    // character. "FILE[=CSV]..." becomes \fIFILE\fR[\fB=\fR\fICSV\fR]... in the output.
    std::string roff;
    for (std::size_t i = 0; i < text.size();) {
        const Kind kind = kind_of(text[i]);
        // The character at i always matches its own kind, so the scan moves at least one on and
        // the outer loop, which has no step of its own, ends.
        std::size_t end = i;
        while (end < text.size() && kind_of(text[end]) == kind) ++end;
        std::string run;
        for (char c : text.substr(i, end - i))
            run += c == '-' ? std::string("\\-") : std::string(1, c);
        if (kind == Kind::Mark) {
            roff += run;
        } else {
            // Each value or literal returns to roman at its end, which is why mark runs can be
            // copied without a font escape.
            roff += (kind == Kind::Value ? "\\fI" : "\\fB") + run + "\\fR";
        }
        i = end;
    }
    return roff;
}

}  // namespace

// Tells an option given with an empty value from one not given, which value() cannot, as it
// returns an empty view for both. The name must match in full, dashes included.
bool Invocation::has(std::string_view option) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto& given) { return given.first == option; });
}

std::string_view Invocation::value(std::string_view option) const {
    std::string_view found;
    for (const auto& [name, value] : options) {
        // No early return on a match: a later pair overwrites an earlier one, so "--store a
        // --store b" yields b.
        if (name == option) found = value;
    }
    return found;
}

// Prints the usage lines of all commands, not just this one's. It returns the status instead of
// exiting, so a command has to return that value itself to end with it.
int Invocation::usage(std::string_view message) const {
    err << "stdata: " << command.name << ": " << message << '\n' << usage_text();
    return kExitUsage;
}

// The span views the static table, so it stays valid for the whole run and needs no copy.
std::span<const Command> commands() {
    return kCommands;
}

// A linear search for the exact, case-sensitive name; abbreviations are not matched. The pointer
// refers to the table row itself, so callers do not own it.
const Command* find_command(std::string_view name) {
    for (const Command& c : kCommands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

const Option* find_option(const Command& command, std::string_view name) {
    for (const Option& o : command.options) {
        // The check for an empty name keeps a lookup of "" from returning an unused slot. "--help"
        // is in no row, so it gives nullptr here and a caller has to handle it apart.
        if (!o.name.empty() && o.name == name) return &o;
    }
    return nullptr;
}

std::string usage_text() {
    std::string text;
    // The text is empty only before the first row, so "usage: " appears once; the other lead is
    // seven blanks, which keeps every "stdata" in the same column.
    for (const Command& c : kCommands) text += usage_line(c, text.empty() ? "usage: " : "       ");
    return text + "       stdata --help | --version\n";
}

std::string general_help() {
    std::string text =
        "stdata - export, import and check the data files of a store\n"
        "\n" +
        usage_text() +
        "\n"
        "FILE is one of the nine store files, by name or path: VEND.DAT VENKEY.DAT VCTRL.DAT\n"
        "INVEN.DAT INVKEY.DAT ICTRL.DAT STAFF.DAT POSPAR.DAT ANALS.DAT.\n"
        "\n"
        "Commands:\n";
    std::size_t width = 0;
    // A first pass finds the longest name, so that the summaries can line up in the second.
    for (const Command& c : kCommands) width = std::max(width, c.name.size());
    for (const Command& c : kCommands) {
        // The width is at least each name's size, so the unsigned subtraction cannot wrap. With
        // "make-sample" (11) the longest, "new" gets 11 + 2 - 3 = 10 blanks and its summary starts
        // at column 15, counted from 0.
        text += "  " + std::string(c.name) + std::string(width + 2 - c.name.size(), ' ') +
                std::string(c.summary) + "\n";
    }
    return text +
           "\n"
           "\"stdata help COMMAND\" or \"stdata COMMAND --help\" shows what a command does and "
           "its\n"
           "options; \"man stdata\" is the full reference. Options may stand anywhere after the\n"
           "command; \"--\" ends them, so that a file or folder named \"-x\" can follow it.\n"
           "\n"
           "Exit status: 0 success (check: no errors), 1 bad data, findings or a failure,\n"
           "2 usage error.\n";
}

std::string command_help(const Command& command) {
    std::string text = usage_line(command, "usage: ") + "\n" + std::string(command.help);
    // Starts from "--help", which is listed for every command, so its own padding cannot wrap even
    // when the command has no options.
    std::size_t width = kHelpOption.size();
    for (const Option& o : command.options) {
        if (o.name.empty()) break;
        // The added 1 is the blank between name and value: "--separator CHAR" counts 11 + 1 + 4 =
        // 16. This must stay equal to the length of the text built in the next loop, or the
        // padding there would be wrong or wrap around.
        width = std::max(width, o.name.size() + (o.value.empty() ? 0 : o.value.size() + 1));
    }
    // The heading needs no condition, since the --help line always follows it.
    text += "\nOptions:\n";
    for (const Option& o : command.options) {
        if (o.name.empty()) break;
        std::string name(o.name);
        if (!o.value.empty()) name += " " + std::string(o.value);
        text +=
            "  " + name + std::string(width + 2 - name.size(), ' ') + std::string(o.help) + "\n";
    }
    text += "  " + std::string(kHelpOption) + std::string(width + 2 - kHelpOption.size(), ' ') +
            "these lines\n";
    return text + "\n\"man stdata\" is the full reference.\n";
}

std::string synopsis_roff() {
    // One .SY block a command: its name in bold, the rest hanging under its operands.
    std::string roff;
    for (const Command& c : kCommands) {
        // Empty for a command without operands, such as undo; the first option is then put without
        // a leading blank.
        std::string line = roff_words(c.operands);
        for (const Option& o : c.options) {
            if (o.name.empty()) break;
            // The brackets are added outside roff_words and so stay roman. For history the line is
            // [\fB\-\-store\fR \fIDIR\fR].
            line += std::string(line.empty() ? "" : " ") + "[" + roff_words(o.name);
            if (!o.value.empty()) line += " " + roff_words(o.value);
            line += "]";
        }
        std::string name;
        // Only the hyphen needs escaping here, as in "make\-sample": roff may set a bare "-" as a
        // hyphen instead of a minus sign, which does not match when a reader searches for or
        // copies the command.
        for (char ch : c.name) name += ch == '-' ? std::string("\\-") : std::string(1, ch);
        // The quotes make "stdata" and the name one macro argument despite the blank. An empty
        // line is dropped, as a blank line in roff would add vertical space.
        roff += ".SY \"stdata " + name + "\"\n" + (line.empty() ? "" : line + "\n") + ".YS\n";
    }
    // Written by hand, like the last line of usage_text(); a change to these program-wide options
    // has to be made in both places.
    return roff + ".SY stdata\n\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n.YS\n";
}

}  // namespace stdata
