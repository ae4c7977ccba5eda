// Replacing several store files as one set, and keeping the files each replacement replaced.
//
// Everything lives in one hidden folder of the store, kStoreFolder (".zorva"), so the suite's
// other programs never see a new file beside the data files:
//   .zorva/work-PID-N/          a set being replaced: its new files (by their store names),
//                               kept/ (the files they replace) and JOURNAL (the record of
//                               the renames, held locked by its process)
//   .zorva/kept/ID/             the last kKeptSets sets replaced, oldest first by ID: the
//                               files as they were and SET (time, command, files, sizes)
//
// commit_set() flushes every new file and names it in the work folder, keeps the old files
// (hard links, a copy where a link cannot be made), writes and flushes JOURNAL, renames the
// new files over the old ones, and only then moves the kept set into kept/. A process that
// dies between two renames leaves JOURNAL complete; finish_interrupted_sets(), which stdata
// and the update program run before anything else, finishes the renames from it, so the
// store is always the old set or the new one.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/files/file_status.h"
#include "update/files/lock.h"
#include "update/files/replace.h"

namespace files {

// The hidden folder of the store, and how many replaced sets it keeps.
inline constexpr std::string_view kStoreFolder = ".zorva";
inline constexpr std::size_t kKeptSets = 10;

// One file of a set.
struct SetFile {
    // Begun (holding the file's lock) with its new contents written; its new_descriptor() is
    // the new file. For `remove`, only begun: the file is removed instead of replaced.
    Replacement* replacement = nullptr;
    std::string name;  // the store file's name ("VEND.DAT")
    bool remove = false;
    // When given, the new file stays open (read and write) after the commit and its
    // descriptor is handed over here; the caller closes it.
    int* keep_fd = nullptr;
};

// The outcome of taking or committing a set: the status, the errno behind a failure and the
// file it concerns (an index into the set).
struct SetOutcome {
    FileStatus status;
    int error = 0;
    std::size_t file = 0;
    // The record of the renames was written but a rename failed: the set is replaced as far as
    // it went, and the next finish_interrupted_sets() completes it.
    bool recorded = false;
    bool ok() const { return status.ok(); }
};

// Begins the replacement of every path as a set, each with its own Replacement. A file that
// another program holds is waited for (`wait`) only while no other file of the set is held,
// so two programs never wait for each other; then all of them are tried again. On a failure
// every one begun is given up.
SetOutcome begin_set(std::span<Replacement* const> replacements, std::span<const std::string> paths,
                     LockWait wait);

// Replaces the files of the store in `store_dir` as one set (above) and keeps what they
// replaced as a set named by `command` ("stdata import VEND.DAT=v.csv"); the oldest sets
// past kKeptSets are removed. The Replacements are finished (their locks given up) either
// way. On a failure before the first rename nothing is changed and the status says why.
SetOutcome commit_set(const std::string& store_dir, std::span<SetFile> files,
                      std::string_view command);

// Finishes the set replacements of the store that a process left part way (its JOURNAL
// complete), and clears away those it left before its JOURNAL was complete. Returns one line
// for each set finished ("VEND.DAT VENKEY.DAT of stdata import ...").
std::vector<std::string> finish_interrupted_sets(const std::string& store_dir);

// A kept set.
struct KeptFile {
    std::string name;
    bool present = false;  // false: there was no such file before the replacement
    off_t size = 0;
};
struct KeptSet {
    std::string id;       // sorts in the order the sets were kept
    std::string folder;   // where its files are
    std::string time;     // local time, "2026-12-31 23:05:09"
    std::string command;  // what replaced it
    std::vector<KeptFile> files;
};
// The kept sets of the store, oldest first.
std::vector<KeptSet> kept_sets(const std::string& store_dir);

// The hidden folder of the store in `store_dir`.
std::string store_folder_of(const std::string& store_dir);
// The store folder of a store file's path ("." for a bare name).
std::string folder_of_file(const std::string& path);
// The local time now as "2026-12-31 23:05:09": the time of a kept set and of a backup.
std::string local_time_now();

}  // namespace files
