// The command line of stdata: the words of a run read against the table of commands, and the
// commands that read and write store files from it.
#include <sys/stat.h>

#include <ostream>

#include "tools/stdata/backup.h"
#include "tools/stdata/commands.h"
#include "tools/stdata/keys.h"
#include "tools/stdata/messages.h"
#include "tools/stdata/new_store.h"
#include "tools/stdata/stdata.h"

namespace stdata {

namespace {

// True when two folder names name one folder ("store" and "./store").
bool same_folder(const std::string& a, const std::string& b) {
    // The answer comes from the file system, not from the spelling, so two paths that meet through
    // a symbolic link also count as one folder.
    struct stat sa {
    }, sb{};
    // When either folder cannot be looked up there is no identity to compare, and only names
    // spelled alike count as the same.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return a == b;
    // An inode number is unique only within its device, so both have to match.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A FILE or FILE=CSV argument of import: split at the first "=" whose left side names a store
// file, so that a CSV path may hold "=" too.
bool import_argument(std::string_view arg, ImportFile& file) {
    // For "a=b/STAFF.DAT=x.csv" the first "=" leaves "a", which names no store file, so the search
    // goes on to the second and gives the path "a=b/STAFF.DAT" and the CSV "x.csv".
    for (std::size_t eq = arg.find('='); eq != std::string_view::npos; eq = arg.find('=', eq + 1)) {
        if (spec_of_path(arg.substr(0, eq))) {
            file = {std::string(arg.substr(0, eq)), std::string(arg.substr(eq + 1))};
            // "STAFF.DAT=" with nothing after it is refused here; an empty csv would otherwise be
            // taken as a request to read standard input.
            return !file.csv.empty();
        }
    }
    // With no usable "=" the whole argument is the path, and the empty csv stands for standard
    // input. True is returned only for a path that spec_of_path knows, which import_command and
    // with_key_files rely on when they dereference its result.
    file = {std::string(arg), ""};
    return spec_of_path(arg) != nullptr;
}

// A usage error before a command is known: the message and the usage lines.
int usage(std::ostream& err, std::string_view message) {
    err << "stdata: " << message << '\n' << usage_text();
    return kExitUsage;
}

// The words after the command, read as its options and operands; false (and the usage error
// written) when one is not an option of the command. "--" ends the options.
bool read_words(std::span<const std::string_view> words, Invocation& call, bool& help) {
    bool options_end = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // A lone "-" is an operand, and after "--" so is every word, even one that starts with
        // "-".
        if (options_end || !word.starts_with("-") || word == "-") {
            call.operands.push_back(word);
        } else if (word == "--") {
            options_end = true;
        } else if (word == "--help" || word == "-h") {
            // Reading goes on after a help word, so a bad option later in the line is still a
            // usage error.
            help = true;
        } else {
            // Without "=" eq is npos and the name is the whole word; for "--separator=;" it is
            // "--separator".
            const std::size_t eq = word.find('=');
            const std::string_view name = word.substr(0, eq);
            const Option* option = find_option(call.command, name);
            // An option that takes no value may not be given one: "--force=yes" is refused, not
            // read as "--force".
            if (option == nullptr || (option->value.empty() && eq != std::string_view::npos)) {
                call.usage("unexpected argument \"" + std::string(word) + "\"");
                return false;
            }
            std::string_view value;
            if (!option->value.empty()) {
                if (eq != std::string_view::npos) {
                    value = word.substr(eq + 1);
                } else if (i + 1 < words.size()) {
                    // The next word is taken as the value whatever it looks like, even with a
                    // leading "-", and the step of i keeps it from being read again as an operand
                    // or option.
                    value = words[++i];
                } else {
                    call.usage(std::string(name) + " needs its " + std::string(option->value));
                    return false;
                }
            }
            call.options.emplace_back(option->name, value);
        }
    }
    return true;
}

}  // namespace

int export_command(const Invocation& call) {
    if (call.operands.empty()) return call.usage("which file?");
    if (call.operands.size() > 1) {
        return call.usage("unexpected argument \"" + std::string(call.operands[1]) + "\"");
    }
    const Encoding encoding = call.has("--bytes") ? Encoding::Bytes : Encoding::Utf8;
    // Checked before export_file is called, so nothing has reached the terminal when the run is
    // refused.
    if (encoding == Encoding::Bytes && call.terminals.out) {
        return call.usage(
            "--bytes writes raw bytes, which a terminal would take as control characters; send "
            "them to a file or a pipe");
    }
    return export_file(std::string(call.operands[0]), call.has("--csv"), call.out, call.err,
                       encoding);
}

// The character that --separator names: one character, or "tab"; 0 when it cannot separate
// values (a quote, CR, LF, more than one character).
char separator_of(std::string_view given) {
    // The names come before the length test, which would refuse them. The second one is a
    // backslash and a "t" as typed, two characters.
    if (given == "tab" || given == "\\t") return '\t';
    // The length is in bytes, so a character that takes several bytes in UTF-8 is refused as well.
    if (given.size() != 1 || given == "\"" || given == "\r" || given == "\n") return 0;
    return given[0];
}

// With --keys, the key file and control record of each master file among `files`, put right
// after it; "" or the usage error in words.
std::string with_key_files(std::vector<ImportFile>& files) {
    std::vector<ImportFile> with_keys;
    for (const ImportFile& f : files) {
        with_keys.push_back(f);
        const KeyedFiles* keyed = keyed_files_of(*spec_of_path(f.path));
        if (keyed == nullptr) continue;
        // Cuts the master's name off the end of the path: "store/VEND.DAT" leaves "store/", and a
        // bare "VEND.DAT" leaves "", so the added files land beside their master.
        const std::string folder = f.path.substr(0, f.path.size() - keyed->master.file_name.size());
        for (const files::FileSpec* made : {&keyed->key, &keyed->control}) {
            // Searches the list as given, not the one being built, so a clash is found whether the
            // key file stands before or after its master.
            for (const ImportFile& given : files) {
                if (spec_of_path(given.path) == made) {
                    return "--keys writes " + std::string(made->file_name) + " from " +
                           std::string(keyed->master.file_name) + "; leave it out";
                }
            }
            // The empty csv does not mean standard input here; the true sets these entries apart
            // from the ones import_argument makes.
            with_keys.push_back({folder + std::string(made->file_name), "", true});
        }
    }
    // Each master adds two entries, so an unchanged count means that none was given.
    if (with_keys.size() == files.size()) {
        return "--keys writes the key files of VEND.DAT or INVEN.DAT; give one of them";
    }
    // The caller's list is replaced only on success; on an error it stays as it was.
    files = std::move(with_keys);
    return "";
}

int import_command(const Invocation& call) {
    ImportOptions options;
    options.live_progress = call.terminals.err;
    options.force = call.has("--force");
    options.allow_empty = call.has("--allow-empty");
    options.wait = call.has("--wait");
    if (call.has("--bytes")) options.encoding = Encoding::Bytes;
    if (call.has("--separator")) {
        options.separator = separator_of(call.value("--separator"));
        // 0 is how separator_of reports a refusal, so it must not get through as a separator.
        if (options.separator == 0) {
            return call.usage("--separator takes one character (such as ';', or tab), not \"" +
                              std::string(call.value("--separator")) + "\"");
        }
    }
    std::vector<ImportFile> files;
    bool from_input = false;
    for (std::string_view a : call.operands) {
        ImportFile file;
        if (!import_argument(a, file)) {
            call.err << "stdata: " << a
                     << " is not one of the nine store files (FILE or FILE=CSV)\n";
            return kExitUsage;
        }
        // Standard input can be read through only once, so a second file without a CSV is refused.
        if (file.csv.empty() && from_input) {
            return call.usage("only one file can be read from standard input");
        }
        from_input = from_input || file.csv.empty();
        // Each file is compared with all those before it. The name is tested first, so STAFF.DAT
        // from two different folders is reported as given twice.
        for (const ImportFile& f : files) {
            if (spec_of_path(f.path) == spec_of_path(file.path)) {
                return call.usage(std::string(spec_of_path(f.path)->file_name) + " is given twice");
            }
            if (!same_folder(folder_of(f.path), folder_of(file.path))) {
                return call.usage("the files of one import are in one store folder");
            }
        }
        files.push_back(std::move(file));
    }
    if (files.empty()) return call.usage("which files?");
    // Done after the loop, because the added entries have an empty csv and would fail its test for
    // standard input.
    if (call.has("--keys")) {
        if (const std::string problem = with_key_files(files); !problem.empty()) {
            return call.usage(problem);
        }
    }
    // Waits until all operands are read, since only then is it known whether one needs standard
    // input. The entries added for --keys do not count.
    if (options.encoding == Encoding::Bytes && from_input && call.terminals.in) {
        return call.usage(
            "--bytes reads raw code page 437 bytes, which a terminal does not type; give a file "
            "or a pipe");
    }
    return import_files(files, options, call.in, call.err);
}

int check_command(const Invocation& call) {
    if (call.operands.size() > 1) return call.usage("at most one directory");
    const std::string dir = call.operands.empty() ? "." : std::string(call.operands[0]);
    if (const std::string problem = folder_problem(dir); !problem.empty()) {
        return call.usage(problem);
    }
    return check_store(dir, call.out, call.err, call.terminals.err);
}

int make_sample_command(const Invocation& call) {
    if (call.operands.size() != 1) return call.usage("one directory is needed");
    return make_sample(std::string(call.operands[0]), local_today(), call.err);
}

int help_command(const Invocation& call) {
    if (call.operands.empty()) {
        call.out << general_help();
        return kExitOk;
    }
    if (call.operands.size() > 1) {
        return call.usage("unexpected argument \"" + std::string(call.operands[1]) + "\"");
    }
    const Command* command = find_command(call.operands[0]);
    if (command == nullptr) {
        return call.usage("there is no command \"" + std::string(call.operands[0]) + "\"");
    }
    call.out << command_help(*command);
    return kExitOk;
}

std::string help_text() {
    return general_help();
}

int run(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
        std::ostream& err, Terminals terminals) {
    if (args.empty()) return usage(err, "a command is needed");
    const std::string_view name = args[0];
    if (name == "--help" || name == "-h") {
        out << general_help();
        return kExitOk;
    }
    if (name == "--version") {
        out << "stdata (zorva) " << ZORVA_VERSION << '\n';
        return kExitOk;
    }
    const Command* command = find_command(name);
    if (command == nullptr) return usage(err, "unknown command \"" + std::string(name) + "\"");
    // The call refers to the command's table entry and the caller's streams; read_words then fills
    // its operands and options.
    Invocation call{*command, {}, {}, in, out, err, terminals};
    bool help = false;
    // read_words has already written the usage error, so only the exit code is left to return.
    if (!read_words(args.subspan(1), call, help)) return kExitUsage;
    if (help) {
        out << command_help(*command);
        return kExitOk;
    }
    // Reached only once the command and its options are accepted, so a request for help or an
    // unknown option returns before it. It comes before the command runs; errors in the operands
    // are found later, by the command itself.
    finish_interrupted(args, err);
    return command->run(call);
}

}  // namespace stdata
