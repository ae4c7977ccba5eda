// stdata restore, undo and history: a backup or the last kept set put back in place of the
// store's files as one set, under the locks an import takes, keeping what it replaces; and the
// list of the kept sets.
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <ostream>

#include "tools/stdata/backup.h"
#include "tools/stdata/check.h"
#include "tools/stdata/commands.h"
#include "tools/stdata/messages.h"
#include "tools/stdata/set_options.h"
#include "tools/stdata/stdata.h"
#include "update/files/copy_file.h"
#include "update/files/set_replace.h"

namespace stdata {

namespace {

// One file of a set to put in place: its store name and where its new contents are ("" when
// the file is to go: there was none before).
struct Incoming {
    std::string name;
    std::string from;
};

// How a set is checked before it replaces the store's files.
enum class SetCheck {
    Done,     // checked before (a restore checks the backup as a store)
    InPlace,  // the store as it would be with the new files in place, as an import does
};

// "1 file", "2 files".
std::string files_count(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " file" : " files");
}

// Replaces the store's files with `incoming` as one set: takes them as an import does, copies
// each new file in, checks as asked (refused on errors unless --force), and commits, keeping
// what is replaced under `command`. The exit status; each failure reported on `err`.
int replace_with(const std::string& who, const SetOptions& options,
                 const std::vector<Incoming>& incoming, SetCheck check, const std::string& command,
                 std::ostream& out, std::ostream& err, bool live_progress) {
    std::vector<std::unique_ptr<files::Replacement>> owned;
    std::vector<files::Replacement*> replacements;
    std::vector<std::string> paths;
    for (const Incoming& f : incoming) {
        owned.push_back(std::make_unique<files::Replacement>());
        replacements.push_back(owned.back().get());
        paths.push_back(options.store + "/" + f.name);
    }
    const files::SetOutcome taken = files::begin_set(
        replacements, paths, options.wait ? files::LockWait::Wait : files::LockWait::Retry);
    if (!taken.ok()) {
        if (taken.status == files::status::kFileInUse) {
            err << who << ": " << paths[taken.file]
                << " is in use by another program; nothing written (--wait waits for it)\n";
        } else {
            err << who << ": " << paths[taken.file]
                << ": cannot write: " << write_failure_text(taken.status, taken.error)
                << "; nothing written\n";
        }
        return kExitFailure;
    }
    std::vector<files::SetFile> set;
    std::vector<NewFile> checked;
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        set.push_back({replacements[i], incoming[i].name, incoming[i].from.empty()});
        if (incoming[i].from.empty()) continue;
        const int from = ::open(incoming[i].from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int to = replacements[i]->new_descriptor();
        const int copy_error = from < 0 ? errno : to < 0 ? EIO : files::copy_whole_file(from, to);
        if (from >= 0) ::close(from);
        if (copy_error != 0) {
            err << who << ": " << incoming[i].from << ": cannot copy: " << system_words(copy_error)
                << "; nothing written\n";
            return kExitFailure;
        }
        checked.push_back({files::find_store_file(incoming[i].name), to});
    }
    if (check == SetCheck::InPlace) {
        const CheckCounts found = check_new_files(options.store, checked, err, err, live_progress);
        if (found.errors > 0 && !options.force) {
            err << who << ": nothing written: the files would bring " << found.errors
                << (found.errors == 1 ? " error" : " errors")
                << " into the store (--force puts them back anyway)\n";
            return kExitFailure;
        }
    }
    const files::SetOutcome done = files::commit_set(options.store, set, command);
    if (!done.ok()) {
        err << who << ": " << paths[done.file]
            << ": cannot replace: " << write_failure_text(done.status, done.error)
            << set_failure_consequence(done) << "\n";
        return kExitFailure;
    }
    out << who << ": " << files_count(incoming.size()) << " replaced:";
    for (const Incoming& f : incoming) out << ' ' << f.name << (f.from.empty() ? " (removed)" : "");
    out << "; the files replaced are kept (stdata undo puts them back)\n";
    return kExitOk;
}

}  // namespace

int restore_command(const Invocation& call) {
    SetOptions options;
    if (const int status = read_set_options(call, 1, options); status >= 0) return status;
    std::ostream& out = call.out;
    std::ostream& err = call.err;
    if (const std::string problem = folder_problem(options.store); !problem.empty()) {
        err << "stdata restore: " << problem << "; nothing written\n";
        return kExitFailure;
    }
    Manifest manifest;
    std::vector<std::string> problems;
    if (!verify_backup(options.target, manifest, problems)) {
        for (const std::string& p : problems) err << "stdata restore: " << p << "\n";
        err << "stdata restore: " << options.target
            << " does not match its manifest; nothing written\n";
        return kExitFailure;
    }
    if (check_store(options.target, out, err, call.terminals.err) != kExitOk && !options.force) {
        err << "stdata restore: nothing written: the backup has errors as a store (--force "
               "restores it anyway)\n";
        return kExitFailure;
    }
    // The store becomes the backup: its files, and no file the backup did not have.
    std::vector<Incoming> incoming;
    for (const files::FileSpec* file_spec : files::kStoreFiles) {
        const std::string name(file_spec->file_name);
        bool listed = false;
        for (const ManifestFile& f : manifest.files) listed = listed || f.name == name;
        if (listed) {
            incoming.push_back({name, options.target + "/" + name});
        } else if (::access((options.store + "/" + name).c_str(), F_OK) == 0) {
            incoming.push_back({name, ""});
        }
    }
    return replace_with("stdata restore", options, incoming, SetCheck::Done,
                        "stdata restore " + options.target, out, err, call.terminals.err);
}

int undo_command(const Invocation& call) {
    SetOptions options;
    if (const int status = read_set_options(call, 0, options); status >= 0) return status;
    std::ostream& out = call.out;
    std::ostream& err = call.err;
    if (const std::string problem = folder_problem(options.store); !problem.empty()) {
        err << "stdata undo: " << problem << "; nothing written\n";
        return kExitFailure;
    }
    const std::vector<files::KeptSet> sets = files::kept_sets(options.store);
    if (sets.empty()) {
        err << "stdata undo: " << options.store
            << ": no replaced files are kept; nothing to undo\n";
        return kExitFailure;
    }
    const files::KeptSet& last = sets.back();
    std::vector<Incoming> incoming;
    for (const files::KeptFile& f : last.files) {
        incoming.push_back({f.name, f.present ? last.folder + "/" + f.name : ""});
    }
    out << "stdata undo: putting back the files as they were before " << last.command << " ("
        << last.time << ")\n";
    return replace_with("stdata undo", options, incoming, SetCheck::InPlace,
                        "stdata undo of " + last.command, out, err, call.terminals.err);
}

int history_command(const Invocation& call) {
    SetOptions options;
    if (const int status = read_set_options(call, 0, options); status >= 0) return status;
    std::ostream& out = call.out;
    std::ostream& err = call.err;
    if (const std::string problem = folder_problem(options.store); !problem.empty()) {
        err << "stdata history: " << problem << "\n";
        return kExitFailure;
    }
    const std::vector<files::KeptSet> sets = files::kept_sets(options.store);
    if (sets.empty()) {
        out << "stdata history: " << options.store << ": no replaced files are kept\n";
        return kExitOk;
    }
    out << "stdata history: " << sets.size() << (sets.size() == 1 ? " set" : " sets")
        << " of replaced files kept in " << files::store_folder_of(options.store)
        << ", newest first (stdata undo puts back the first)\n";
    for (std::size_t i = sets.size(); i-- > 0;) {
        const files::KeptSet& s = sets[i];
        out << sets.size() - i << "  " << s.time << "  replaced by " << s.command << "\n";
        for (const files::KeptFile& f : s.files) {
            out << "     " << f.name
                << std::string(12 - std::min<std::size_t>(f.name.size(), 11), ' ');
            if (f.present) {
                out << f.size << (f.size == 1 ? " byte\n" : " bytes\n");
            } else {
                out << "none (the replacement made it)\n";
            }
        }
    }
    return kExitOk;
}

}  // namespace stdata
