// A set of whole-file replacements made as one, through a flushed record of the renames in the
// store's hidden folder, and the sets of files those replacements kept.
#include "update/files/set_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <set>
#include <sstream>

#include "update/files/copy_file.h"
#include "update/files/posix_io.h"

namespace files {

namespace {

constexpr std::string_view kJournal = "JOURNAL";
constexpr std::string_view kSetFile = "SET";
constexpr std::string_view kJournalHead = "zorva set 1";
constexpr std::string_view kJournalEnd = "end";

// The directory part of a path ("." for a bare name).
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The path made absolute against the current directory, so a record of renames names the
// same files whatever folder the program that finishes it runs in.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// Flushes a folder's entries, so renames and new names in it survive a crash.
void sync_folder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Gives a folder made now the permission bits of `like` (the store's folder) and, when run as
// root, its owner: every user who may change the store may change its hidden folder.
void take_on_permissions(const std::string& dir, const std::string& like) {
    struct stat st {};
    if (::stat(like.c_str(), &st) != 0) return;
    ::chmod(dir.c_str(), st.st_mode & 07777);
    if (::geteuid() == 0) [[maybe_unused]]
        int ignored = ::chown(dir.c_str(), st.st_uid, st.st_gid);
}

// Makes a folder with the permissions of `like`; true when it is there (made now or before).
bool make_folder(const std::string& dir, const std::string& like) {
    if (::mkdir(dir.c_str(), 0700) == 0) {
        take_on_permissions(dir, like);
        return true;
    }
    return errno == EEXIST;
}

// The store folder of a hidden folder ("store/.zorva" is in "store").
std::string store_of_hidden(const std::string& hidden) {
    return directory_of(hidden);
}

// The names in a folder, without "." and "..", sorted.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a folder with what it holds (files and folders of files, never following a link).
void remove_tree(const std::string& dir) {
    for (const std::string& n : names_in(dir)) {
        const std::string path = dir + "/" + n;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            remove_tree(path);
        } else {
            ::unlink(path.c_str());
        }
    }
    ::rmdir(dir.c_str());
}

// Gives a second name to the file of an open descriptor (O_TMPFILE or named); 0 or errno.
int link_descriptor(int fd, const std::string& to) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

// A copy of the file of `fd` at `to`, flushed; 0 or errno. Where a second name cannot be given.
int copy_descriptor(int fd, const std::string& to) {
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return errno;
    int err = copy_whole_file(fd, out);
    if (err == 0 && ::fsync(out) != 0) err = errno;
    ::close(out);
    return err;
}

// The status of a failed system call of the set: no room 34, no permission 37, else 30.
FileStatus failure_status(int err) {
    if (err == EACCES || err == EPERM || err == EROFS) return status::kNoPermission;
    return write_failure(err);
}

// "20261231T230509.123456789-4242": sorts in time order; the process keeps two apart.
std::string new_set_id() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    ::gmtime_r(&now.tv_sec, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%09ld-%ld", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, now.tv_nsec,
                  static_cast<long>(::getpid()));
    return text;
}

// Writes `text` as the new file `path`, flushed; 0 or errno.
int write_flushed(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int err = pwrite_all(fd, text.data(), text.size(), 0);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    ::close(fd);
    return err;
}

// The whole contents of a small file ("" when it cannot be read).
std::string read_small(int fd) {
    std::string text;
    char piece[4096];
    for (off_t at = 0;;) {
        const ssize_t n = pread_full(fd, piece, sizeof piece, at);
        if (n <= 0) break;
        text.append(piece, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

// One rename or removal of a record of renames.
struct JournalEntry {
    bool remove = false;
    std::string name;    // in the work folder
    std::string target;  // the store file
};
// A record of renames as written, and read back.
struct Journal {
    std::string set_id;
    std::string command;
    std::vector<JournalEntry> entries;
    bool complete = false;
};

// The record's text: a head line, the set, then one line per file, then "end".
std::string journal_text(const Journal& j) {
    std::string text =
        std::string(kJournalHead) + "\nset " + j.set_id + "\ncommand " + j.command + "\n";
    for (const JournalEntry& e : j.entries) {
        text += (e.remove ? "gone " : "put ") + e.name + "\t" + e.target + "\n";
    }
    return text + std::string(kJournalEnd) + "\n";
}

// Reads a record back; `complete` only when it ends with its "end" line.
Journal parse_journal(const std::string& text) {
    Journal j;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kJournalHead) return j;
    while (std::getline(in, line)) {
        if (line == kJournalEnd) {
            j.complete = in.peek() == std::char_traits<char>::eof();
            return j;
        }
        if (line.rfind("set ", 0) == 0) {
            j.set_id = line.substr(4);
        } else if (line.rfind("command ", 0) == 0) {
            j.command = line.substr(8);
        } else if (line.rfind("put ", 0) == 0 || line.rfind("gone ", 0) == 0) {
            const bool gone = line[0] == 'g';
            const std::string rest = line.substr(gone ? 5 : 4);
            const std::size_t tab = rest.find('\t');
            if (tab == std::string::npos) return j;
            j.entries.push_back({gone, rest.substr(0, tab), rest.substr(tab + 1)});
        } else {
            return j;
        }
    }
    return j;
}

// Carries out the renames of a record: each new file still in the work folder goes over its
// store file, each file to go is removed if it is still the one kept; then the store folders
// are flushed and the kept set moves to kept/. The first errno that stops a rename, or 0.
int carry_out(const std::string& work, const std::string& hidden, const Journal& j) {
    int first_error = 0;
    std::set<std::string> folders;
    for (const JournalEntry& e : j.entries) {
        const std::string from = work + "/" + e.name;
        folders.insert(directory_of(e.target));
        if (e.remove) {
            const std::string kept = work + "/kept/" + e.name;
            if (identity_at(kept).exists && identity_at(kept) == identity_at(e.target)) {
                if (::unlink(e.target.c_str()) != 0 && first_error == 0) first_error = errno;
            }
            continue;
        }
        if (::access(from.c_str(), F_OK) != 0) continue;  // renamed before
        if (::rename(from.c_str(), e.target.c_str()) != 0 && first_error == 0) {
            first_error = errno;
        }
    }
    for (const std::string& f : folders) sync_folder(f);
    if (first_error != 0) return first_error;
    const std::string kept = work + "/kept";
    if (::access(kept.c_str(), F_OK) == 0) {
        make_folder(hidden + "/kept", store_of_hidden(hidden));
        if (::rename(kept.c_str(), (hidden + "/kept/" + j.set_id).c_str()) != 0) return errno;
        sync_folder(hidden + "/kept");
    }
    return 0;
}

// Removes the oldest kept sets past kKeptSets.
void prune_kept(const std::string& hidden) {
    const std::string kept = hidden + "/kept";
    std::vector<std::string> sets = names_in(kept);
    while (sets.size() > kKeptSets) {
        remove_tree(kept + "/" + sets.front());
        sets.erase(sets.begin());
    }
}

// The process id in a work folder's name ("work-4242-0"), 0 when it is no such name.
pid_t work_owner(std::string_view name) {
    if (name.rfind("work-", 0) != 0) return 0;
    name.remove_prefix(5);
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 9) return 0;
    pid_t pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// The set's SET text: its time, what replaced it, and each file with its size or as missing.
std::string set_text(std::string_view command, std::span<SetFile> files) {
    std::string text = "time " + local_time_now() + "\ncommand " + std::string(command) + "\n";
    for (const SetFile& f : files) {
        if (f.replacement->had_file()) {
            text += "file " + f.name + " " + std::to_string(f.replacement->current_size()) + "\n";
        } else {
            text += "missing " + f.name + "\n";
        }
    }
    return text;
}

// Gives every Replacement of the set up (locks and any new file no longer needed).
void finish_all(std::span<SetFile> files) {
    for (SetFile& f : files) f.replacement->abort();
}

}  // namespace

std::string local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string store_folder_of(const std::string& store_dir) {
    return (store_dir.empty() ? std::string(".") : store_dir) + "/" + std::string(kStoreFolder);
}

std::string folder_of_file(const std::string& path) {
    return directory_of(path);
}

SetOutcome begin_set(std::span<Replacement* const> replacements, std::span<const std::string> paths,
                     LockWait wait) {
    const auto give_up = [&] {
        for (Replacement* r : replacements) r->abort();
    };
    for (;;) {
        std::size_t busy = replacements.size();
        for (std::size_t i = 0; i < replacements.size(); ++i) {
            const FileStatus st = replacements[i]->begin(paths[i], LockWait::Fail);
            if (st == status::kFileInUse) {
                busy = i;
                break;
            }
            if (!st.ok()) {
                const int err = replacements[i]->error();
                give_up();
                return {st, err, i};
            }
        }
        if (busy == replacements.size()) return {status::kOk, 0, 0};
        give_up();
        // That one alone, then all of them again.
        const FileStatus st = replacements[busy]->begin(paths[busy], wait);
        const int err = replacements[busy]->error();
        replacements[busy]->abort();
        if (!st.ok()) return {st, err, busy};
    }
}

SetOutcome commit_set(const std::string& store_dir, std::span<SetFile> files,
                      std::string_view command) {
    const std::string hidden = store_folder_of(store_dir);
    const auto fail = [&](FileStatus st, int err, std::size_t i, const std::string& work) {
        if (!work.empty()) remove_tree(work);
        // A hidden folder made for this set goes too: the store is as it was (rmdir leaves a
        // folder that holds anything).
        ::rmdir((hidden + "/kept").c_str());
        ::rmdir(hidden.c_str());
        finish_all(files);
        return SetOutcome{st, err, i};
    };
    const std::string store = store_dir.empty() ? "." : store_dir;
    if (!make_folder(hidden, store) || !make_folder(hidden + "/kept", store)) {
        return fail(failure_status(errno), errno, 0, "");
    }
    // The work folder, and its record of renames held locked while this process uses it.
    std::string work;
    for (int n = 0; work.empty(); ++n) {
        const std::string name =
            hidden + "/work-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        if (::mkdir(name.c_str(), 0700) == 0) {
            take_on_permissions(name, store);
            work = name;
        } else if (errno != EEXIST || n > 1000) {
            return fail(failure_status(errno), errno, 0, "");
        }
    }
    const std::string journal_path = work + "/" + std::string(kJournal);
    const int journal = ::open(journal_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (journal < 0 || lock_range(journal, true, 0, kToEndOfFile, LockWait::Fail) != 0) {
        const int err = errno;
        if (journal >= 0) ::close(journal);
        return fail(failure_status(err), err, 0, work);
    }
    struct JournalCloser {
        int fd;
        ~JournalCloser() { ::close(fd); }
    } closer{journal};
    if (!make_folder(work + "/kept", store)) return fail(failure_status(errno), errno, 0, work);

    Journal record;
    record.set_id = new_set_id();
    record.command = std::string(command);
    for (char& c : record.command) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        Replacement& r = *files[i].replacement;
        const std::string target = absolute(r.target());
        if (target.find('\n') != std::string::npos) {
            return fail(status::kPermanentError, EINVAL, i, work);
        }
        // The new file, complete and flushed, named in the work folder.
        if (!files[i].remove) {
            const int fd = r.new_descriptor();
            if (fd < 0) return fail(r.status(), r.error(), i, work);
            if (::fsync(fd) != 0) return fail(failure_status(errno), errno, i, work);
            if (const int err = link_descriptor(fd, work + "/" + files[i].name)) {
                return fail(failure_status(err), err, i, work);
            }
            // A file that was missing must still be missing: one made meanwhile stays.
            if (!r.had_file() && identity_at(target).exists) {
                return fail(status::kFileInUse, EEXIST, i, work);
            }
        }
        // The file it replaces, kept.
        if (r.had_file()) {
            const std::string kept = work + "/kept/" + files[i].name;
            int err = link_descriptor(r.current_descriptor(), kept);
            if (err != 0) err = copy_descriptor(r.current_descriptor(), kept);
            if (err != 0) return fail(failure_status(err), err, i, work);
        }
        record.entries.push_back({files[i].remove, files[i].name, target});
    }
    if (const int err =
            write_flushed(work + "/kept/" + std::string(kSetFile), set_text(command, files))) {
        return fail(failure_status(err), err, 0, work);
    }
    sync_folder(work + "/kept");
    sync_folder(work);

    // The record of the renames, flushed: from here on the set is replaced, now or by the
    // next program that finds the record.
    const std::string text = journal_text(record);
    if (const int err = pwrite_all(journal, text.data(), text.size(), 0)) {
        return fail(failure_status(err), err, 0, work);
    }
    if (::fsync(journal) != 0) return fail(failure_status(errno), errno, 0, work);

    if (const int err = carry_out(work, hidden, record)) {
        // The record stays for the next program to finish; the locks are given up.
        finish_all(files);
        return {failure_status(err), err, 0, true};
    }
    ::unlink(journal_path.c_str());
    ::rmdir(work.c_str());
    sync_folder(hidden);
    for (SetFile& f : files) {
        if (f.keep_fd && !f.remove)
            *f.keep_fd = ::fcntl(f.replacement->new_descriptor(), F_DUPFD_CLOEXEC, 0);
    }
    finish_all(files);
    prune_kept(hidden);
    return {status::kOk, 0, 0};
}

std::vector<std::string> finish_interrupted_sets(const std::string& store_dir) {
    std::vector<std::string> finished;
    const std::string hidden = store_folder_of(store_dir);
    for (const std::string& name : names_in(hidden)) {
        const pid_t owner = work_owner(name);
        if (owner <= 0) continue;
        const std::string work = hidden + "/" + name;
        const std::string journal_path = work + "/" + std::string(kJournal);
        // Read and write to lock it as its process does; read only (and a shared lock, which
        // the process's lock keeps out as well) for a record of another user.
        bool writable = true;
        int fd = ::open(journal_path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) {
            writable = false;
            fd = ::open(journal_path.c_str(), O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0) {
            // No record yet: the process died before it could rename anything, or still runs.
            if (owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH) remove_tree(work);
            continue;
        }
        // A record held locked belongs to a process at work (or finishing it): wait a moment.
        if (lock_range(fd, writable, 0, kToEndOfFile, LockWait::Retry) != 0) {
            ::close(fd);
            continue;
        }
        const Journal record = parse_journal(read_small(fd));
        if (record.complete) {
            if (carry_out(work, hidden, record) != 0) {
                ::close(fd);
                continue;  // left for a later run
            }
            std::string line;
            for (const JournalEntry& e : record.entries) line += (line.empty() ? "" : " ") + e.name;
            finished.push_back(line + " of " + record.command);
        }
        remove_tree(work);
        sync_folder(hidden);
        ::close(fd);
        if (record.complete) prune_kept(hidden);
    }
    return finished;
}

std::vector<KeptSet> kept_sets(const std::string& store_dir) {
    std::vector<KeptSet> sets;
    const std::string kept = store_folder_of(store_dir) + "/kept";
    for (const std::string& id : names_in(kept)) {
        KeptSet set;
        set.id = id;
        set.folder = kept + "/" + id;
        const int fd =
            ::open((set.folder + "/" + std::string(kSetFile)).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        std::istringstream in(read_small(fd));
        ::close(fd);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("time ", 0) == 0) {
                set.time = line.substr(5);
            } else if (line.rfind("command ", 0) == 0) {
                set.command = line.substr(8);
            } else if (line.rfind("missing ", 0) == 0) {
                set.files.push_back({line.substr(8), false, 0});
            } else if (line.rfind("file ", 0) == 0) {
                const std::string rest = line.substr(5);
                const std::size_t space = rest.rfind(' ');
                if (space == std::string::npos) continue;
                set.files.push_back(
                    {rest.substr(0, space), true, std::atoll(rest.c_str() + space + 1)});
            }
        }
        sets.push_back(std::move(set));
    }
    return sets;
}

}  // namespace files
