// stdata backup: the store's files copied into a folder as one consistent set, each file under
// a short shared lock, flushed, listed in a manifest with its size and SHA-256, then verified
// against it and checked as a store. Also the manifest's verification and the finishing of
// interrupted set replacements.
#include "tools/stdata/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <future>
#include <ostream>
#include <sstream>
#include <thread>

#include "tools/stdata/messages.h"
#include "tools/stdata/set_options.h"
#include "tools/stdata/stdata.h"
#include "update/files/copy_file.h"
#include "update/files/lock.h"
#include "update/files/set_replace.h"
#include "update/files/sha256.h"

namespace stdata {

namespace {

constexpr std::string_view kManifestHead = "zorva backup 1";

// How often the set of locks is tried again while a replacement holds one of its files.
constexpr int kHoldAttempts = 10;

// A store file held open for the backup: its name and descriptor.
struct HeldFile {
    const files::FileSpec* file_spec;
    std::string path;
    int fd = -1;
};

// The store's files that are present, each open and under the shared lock of its "in use"
// byte, as an update program holds its files: no replacement (import, restore, parameter save)
// can begin while the backup copies, and record rewrites go on.
class StoreHold {
  public:
    ~StoreHold() { release(); }
    // Takes the set; "" or what stands in the way.
    std::string take(const std::string& store, bool wait) {
        for (int attempt = 0; attempt < kHoldAttempts || wait; ++attempt) {
            std::size_t busy = 0;
            const std::string problem = try_all(store, busy);
            if (problem.empty()) return "";
            if (problem != "busy") return problem;
            // Waits for that one alone (nothing else held), then tries the set again.
            const int fd = ::open(held_path(store, busy).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                files::lock_range(fd, false, files::kInUseLockOffset, 1,
                                  wait ? files::LockWait::Wait : files::LockWait::Retry);
                ::close(fd);
            }
        }
        return "the store's files are being replaced by another program (an import, a restore "
               "or a parameter save); nothing copied (--wait waits for it)";
    }
    std::vector<HeldFile>& files() { return files_; }
    void release() {
        for (HeldFile& f : files_) {
            if (f.fd >= 0) ::close(f.fd);
        }
        files_.clear();
    }

  private:
    static std::string held_path(const std::string& store, std::size_t i) {
        return store + "/" + std::string(files::kStoreFiles[i]->file_name);
    }
    // One try at the whole set; "busy" with the file in `busy` when a replacement holds one.
    std::string try_all(const std::string& store, std::size_t& busy) {
        release();
        for (std::size_t i = 0; i < files::kStoreFiles.size(); ++i) {
            const std::string path = held_path(store, i);
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue;  // not in this store
            struct stat st {};
            if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                const int err = fd < 0 ? errno : EISDIR;
                if (fd >= 0) ::close(fd);
                release();
                return path + ": cannot open: " + system_words(err) + "; nothing copied";
            }
            files_.push_back({files::kStoreFiles[i], path, fd});
            const int locked =
                files::lock_range(fd, false, files::kInUseLockOffset, 1, files::LockWait::Fail);
            // The name must still point at the file locked (a replacement may just have ended).
            if (locked != 0 || files::identity_at(path) != files::identity_of(fd)) {
                busy = i;
                release();
                return "busy";
            }
        }
        return "";
    }

    std::vector<HeldFile> files_;
};

// Copies one held file into `to` (made new) under a shared lock of the whole file, which a
// record rewrite waits for (at most its bounded retry), then flushes the copy. "" or the
// problem.
std::string copy_held(const HeldFile& file, const std::string& to) {
    // A descriptor of its own: giving this lock up must not give up the "in use" lock.
    const int from = ::open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) return file.path + ": cannot open: " + system_words(errno);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } close_from{from};
    if (files::identity_of(from) != files::identity_of(file.fd)) {
        return file.path + ": replaced while it was held";
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return to + ": cannot write: " + system_words(errno);
    Closer close_out{out};
    if (const int err =
            files::lock_range(from, false, 0, files::kToEndOfFile, files::LockWait::Wait)) {
        return file.path + ": cannot lock: " + system_words(err);
    }
    const int err = files::copy_whole_file(from, out);
    files::unlock_range(from, 0, files::kToEndOfFile);
    if (err != 0) return to + ": cannot copy: " + system_words(err);
    if (::fsync(out) != 0) return to + ": cannot flush: " + system_words(errno);
    return "";
}

// The local time now as "2026-12-31 23:05:09".
std::string time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The manifest's text.
std::string manifest_text(const Manifest& m) {
    std::string text =
        std::string(kManifestHead) + "\ntime " + m.time + "\nstore " + m.store + "\n";
    for (const ManifestFile& f : m.files) {
        text += "file " + f.name + " " + std::to_string(f.size) + " " + f.sha256 + "\n";
    }
    return text;
}

// Reads a manifest; false when it is not one.
bool parse_manifest(const std::string& text, Manifest& m) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kManifestHead) return false;
    while (std::getline(in, line)) {
        if (line.rfind("time ", 0) == 0) {
            m.time = line.substr(5);
        } else if (line.rfind("store ", 0) == 0) {
            m.store = line.substr(6);
        } else if (line.rfind("file ", 0) == 0) {
            std::istringstream fields(line.substr(5));
            ManifestFile f;
            if (!(fields >> f.name >> f.size >> f.sha256) || !files::find_store_file(f.name)) {
                return false;
            }
            m.files.push_back(f);
        } else {
            return false;
        }
    }
    return true;
}

// The whole of a small file, or nothing.
bool read_text(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char piece[4096];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(piece, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// Writes the manifest into `dir`, flushed, and flushes the folder; "" or the problem.
std::string write_manifest(const std::string& dir, const Manifest& m) {
    const std::string path = dir + "/" + std::string(kManifestName);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return path + ": cannot write: " + system_words(errno);
    const std::string text = manifest_text(m);
    bool good = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    good = good && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!good) return path + ": cannot write: " + system_words(err);
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return "";
}

// The size and digest of a file; false when it cannot be read.
bool measure(const std::string& path, long long& size, std::string& sha256) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    size = st.st_size;
    if (regular) sha256 = files::sha256_of_descriptor(fd);
    ::close(fd);
    return regular && !sha256.empty();
}

// What measure() gives for one file.
struct Measured {
    bool read = false;
    int error = 0;
    long long size = 0;
    std::string sha256;
};

// The files of a backup are digested on up to this many threads at once.
constexpr std::size_t kDigestThreads = 3;

// measure() of each path, the files shared among a few threads (the largest first), since the
// digests of a large store take longer than its copies.
// measure() of one file, with the errno of a failure.
Measured measure_one(const std::string& path) {
    Measured m;
    m.read = measure(path, m.size, m.sha256);
    m.error = m.read ? 0 : errno;
    return m;
}

std::vector<Measured> measure_all(const std::vector<std::string>& paths) {
    std::vector<Measured> results(paths.size());
    std::vector<std::size_t> order(paths.size());
    std::vector<off_t> sizes(paths.size(), 0);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        order[i] = i;
        struct stat st {};
        if (::stat(paths[i].c_str(), &st) == 0) sizes[i] = st.st_size;
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < order.size(); k = next++) {
            results[order[k]] = measure_one(paths[order[k]]);
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < std::min(kDigestThreads, paths.size()); ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    return results;
}

// A folder for the backup: made when missing; refused when it holds a store file or a
// manifest. "" or the problem.
std::string backup_folder(const std::string& dest) {
    struct stat st {};
    if (::stat(dest.c_str(), &st) != 0) {
        if (errno != ENOENT) return dest + ": cannot open: " + system_words(errno);
        if (::mkdir(dest.c_str(), 0755) != 0) return dest + ": cannot make: " + system_words(errno);
        return "";
    }
    if (!S_ISDIR(st.st_mode)) return dest + ": not a folder";
    for (const files::FileSpec* f : files::kStoreFiles) {
        if (::access((dest + "/" + std::string(f->file_name)).c_str(), F_OK) == 0) {
            return dest + " holds store files (" + std::string(f->file_name) +
                   "); a backup goes into a folder without any";
        }
    }
    if (::access((dest + "/" + std::string(kManifestName)).c_str(), F_OK) == 0) {
        return dest + " holds a backup already (MANIFEST)";
    }
    return "";
}

// Takes the store's files and copies each into `dest`; the manifest's file lines (names and
// sizes) in `m`. "" or the problem.
std::string copy_store(const std::string& store, const std::string& dest, bool wait, Manifest& m,
                       std::vector<std::future<Measured>>& digests) {
    StoreHold hold;
    if (const std::string problem = hold.take(store, wait); !problem.empty()) return problem;
    m.time = time_now();
    for (const HeldFile& f : hold.files()) {
        const std::string to = dest + "/" + std::string(f.file_spec->file_name);
        if (const std::string problem = copy_held(f, to); !problem.empty()) return problem;
        m.files.push_back({std::string(f.file_spec->file_name), 0, ""});
        // The copy's digest for the manifest is taken while the next files are copied.
        digests.push_back(std::async(std::launch::async, measure_one, to));
    }
    return "";
}

}  // namespace

bool verify_backup(const std::string& dir, Manifest& manifest, std::vector<std::string>& problems) {
    std::string text;
    const std::string path = dir + "/" + std::string(kManifestName);
    if (!read_text(path, text)) {
        problems.push_back(path + ": cannot open: " + system_words(errno) + " (not a backup)");
        return false;
    }
    if (!parse_manifest(text, manifest)) {
        problems.push_back(path + ": not a backup manifest");
        return false;
    }
    std::vector<std::string> paths;
    for (const ManifestFile& f : manifest.files) paths.push_back(dir + "/" + f.name);
    const std::vector<Measured> found = measure_all(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const ManifestFile& f = manifest.files[i];
        const Measured& m = found[i];
        if (!m.read && m.error == ENOENT) {
            problems.push_back(paths[i] + ": missing (the manifest lists it)");
        } else if (!m.read) {
            problems.push_back(paths[i] + ": cannot read: " + system_words(m.error));
        } else if (m.size != f.size || m.sha256 != f.sha256) {
            problems.push_back(paths[i] + ": changed since the backup (size " +
                               std::to_string(m.size) + ", the manifest says " +
                               std::to_string(f.size) + ")");
        }
    }
    for (const files::FileSpec* file_spec : files::kStoreFiles) {
        bool listed = false;
        for (const ManifestFile& f : manifest.files)
            listed = listed || f.name == file_spec->file_name;
        const std::string file = dir + "/" + std::string(file_spec->file_name);
        if (!listed && ::access(file.c_str(), F_OK) == 0) {
            problems.push_back(file + ": not in the manifest");
        }
    }
    return problems.empty();
}

namespace {

// Gives each file of `manifest` the size and digest of its copy in `dest` (flushed to the disk
// before; `digests` in the order of the files), writes the manifest there and verifies the
// copies against it, read back. The problems found (none: done).
std::vector<std::string> manifest_and_verify(const std::string& dest, Manifest& manifest,
                                             std::vector<std::future<Measured>>& digests) {
    for (std::size_t i = 0; i < digests.size(); ++i) {
        const Measured measured = digests[i].get();
        if (!measured.read) {
            return {dest + "/" + manifest.files[i].name +
                    ": cannot read the copy: " + system_words(measured.error)};
        }
        manifest.files[i].size = measured.size;
        manifest.files[i].sha256 = measured.sha256;
    }
    if (const std::string problem = write_manifest(dest, manifest); !problem.empty()) {
        return {problem};
    }
    Manifest read_back;
    std::vector<std::string> problems;
    verify_backup(dest, read_back, problems);
    return problems;
}

}  // namespace

int backup_command(const Invocation& call) {
    SetOptions options;
    if (const int status = read_set_options(call, 1, options); status >= 0) return status;
    std::ostream& out = call.out;
    std::ostream& err = call.err;
    const std::string& dest = options.target;
    if (const std::string problem = folder_problem(options.store); !problem.empty()) {
        err << "stdata backup: " << problem << "; nothing copied\n";
        return kExitFailure;
    }
    if (const std::string problem = backup_folder(dest); !problem.empty()) {
        err << "stdata backup: " << problem << "; nothing copied\n";
        return kExitFailure;
    }
    Manifest manifest;
    manifest.store = options.store;
    std::vector<std::future<Measured>> digests;
    if (const std::string problem =
            copy_store(options.store, dest, options.wait, manifest, digests);
        !problem.empty()) {
        err << "stdata backup: " << problem << "\n";
        return kExitFailure;
    }
    // The manifest made from the copies and written, and the copies read back and compared
    // with it, while the backup is checked as a store (a store with findings is saved as it
    // was all the same).
    std::vector<std::string> problems;
    std::thread manifesting([&] { problems = manifest_and_verify(dest, manifest, digests); });
    check_store(dest, out, err, call.terminals.err);
    manifesting.join();
    for (const std::string& p : problems) err << "stdata backup: " << p << "\n";
    if (!problems.empty()) {
        err << "stdata backup: " << dest << ": the backup is not complete and verified\n";
        return kExitFailure;
    }
    out << "stdata backup: " << manifest.files.size() << " files copied into " << dest
        << " and verified (" << kManifestName << ")\n";
    return kExitOk;
}

void finish_interrupted(std::span<const std::string_view> args, std::ostream& err) {
    std::vector<std::string> folders{"."};
    for (std::string_view a : args.empty() ? args : args.subspan(1)) {
        if (a.starts_with("-")) continue;
        const std::string_view file = a.substr(0, a.find('='));
        struct stat st {};
        if (spec_of_path(file)) {
            folders.push_back(folder_of(file));
        } else if (::stat(std::string(a).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            folders.emplace_back(a);
        }
    }
    std::vector<files::FileIdentity> seen;
    for (const std::string& folder : folders) {
        const files::FileIdentity id = files::identity_at(folder);
        bool done = false;
        for (const files::FileIdentity& s : seen) done = done || s == id;
        if (done || !id.exists) continue;
        seen.push_back(id);
        for (const std::string& line : files::finish_interrupted_sets(folder)) {
            err << "stdata: finished the interrupted replacement of " << line << " in " << folder
                << "\n";
        }
    }
}

}  // namespace stdata
