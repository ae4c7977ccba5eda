// stdata backup, restore, undo and history: a consistent copy of a live store with a manifest
// that verifies it, putting a backup or the last replaced set back as one set, and the list of
// the sets the store keeps. Also the finishing of interrupted set replacements that every run
// of stdata makes first.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stdata {

// The manifest of a backup folder, MANIFEST: a head line, the time, the store copied, then one
// line per file: "file NAME SIZE SHA256".
inline constexpr std::string_view kManifestName = "MANIFEST";

// One file of a manifest.
struct ManifestFile {
    std::string name;
    long long size = 0;
    std::string sha256;
};
struct Manifest {
    std::string time;
    std::string store;
    std::vector<ManifestFile> files;
};

// Checks the backup in `dir` against its manifest: each file listed is there with its size and
// digest, and no store file is there that it does not list. Each problem is one line in
// `problems`; the manifest read is in `manifest`. True when there is none.
bool verify_backup(const std::string& dir, Manifest& manifest, std::vector<std::string>& problems);

// Finishes the set replacements that a run killed part way left in the stores that the command
// line names (the current folder, the folders of the store files and folders given); says on
// `err` what it finished.
void finish_interrupted(std::span<const std::string_view> args, std::ostream& err);

}  // namespace stdata
