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
#include <functional>
#include <future>
#include <latch>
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

// What measure() gives for one file.
struct Measured {
    bool read = false;
    int error = 0;
    long long size = 0;
    std::string sha256;
};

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

// measure() of one file, with the errno of a failure.
Measured measure_one(const std::string& path) {
    Measured m;
    m.read = measure(path, m.size, m.sha256);
    m.error = m.read ? 0 : errno;
    return m;
}

// Copies one held file into `to` (made new) under a shared lock of the whole file, which a
// record rewrite waits for (at most its bounded retry). A second thread copies and flushes the
// copy while this one digests the bytes held for the manifest, so the lock lasts the longer of
// the two alone. Once the copy is flushed the copying thread calls `flushed` (true: flushed)
// and then reads the copy back into `read_back` (the lock is not needed for it). "" or the problem;
// the size and digest of the bytes copied in `copied`.
std::string copy_held(const HeldFile& file, const std::string& to, Measured& copied,
                      Measured& read_back, const std::function<void(bool)>& flushed) {
    // A descriptor of its own: giving this lock up must not give up the "in use" lock.
    const int from = ::open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int from_error = errno;
    const int out =
        from < 0 ? -1 : ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const int out_error = errno;
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } close_from{from}, close_out{out};
    std::string problem;
    if (from < 0) {
        problem = file.path + ": cannot open: " + system_words(from_error);
    } else if (files::identity_of(from) != files::identity_of(file.fd)) {
        problem = file.path + ": replaced while it was held";
    } else if (out < 0) {
        problem = to + ": cannot write: " + system_words(out_error);
    } else if (const int err =
                   files::lock_range(from, false, 0, files::kToEndOfFile, files::LockWait::Wait)) {
        problem = file.path + ": cannot lock: " + system_words(err);
    }
    if (!problem.empty()) {
        flushed(false);
        return problem;
    }
    std::promise<std::string> copy_result;
    std::future<std::string> copy_done = copy_result.get_future();
    // Positioned reads on both sides: the two threads share the descriptor safely.
    std::thread copying([&] {
        std::string failure;
        if (const int err = files::copy_whole_file(from, out)) {
            failure = to + ": cannot copy: " + system_words(err);
        } else if (::fsync(out) != 0) {
            failure = to + ": cannot flush: " + system_words(errno);
        }
        copy_result.set_value(failure);
        flushed(failure.empty());
        if (failure.empty()) read_back = measure_one(to);
    });
    struct stat st {};
    if (::fstat(from, &st) != 0) {
        problem = file.path + ": cannot read: " + system_words(errno);
    } else if (copied.sha256 = files::sha256_of_descriptor(from); copied.sha256.empty()) {
        problem = file.path + ": cannot read: " + system_words(errno);
    }
    const std::string copy_problem = copy_done.get();
    files::unlock_range(from, 0, files::kToEndOfFile);
    copying.join();
    if (!copy_problem.empty()) return copy_problem;
    copied.size = st.st_size;
    copied.read = problem.empty();
    return problem;
}

// How many threads share out the files of a backup: half the processors there are (each copy
// runs on a second thread beside the digest of its file), at least one.
std::size_t worker_count(std::size_t files) {
    const std::size_t processors = std::max(2u, std::thread::hardware_concurrency()) / 2;
    return std::max<std::size_t>(1, std::min(processors, files));
}

// Runs work(i) for each index of `sizes` on a bounded number of threads, the largest first, so
// the large files each get a thread of their own where there are the processors.
template <typename Work>
void share_by_size(const std::vector<off_t>& sizes, const Work& work) {
    std::vector<std::size_t> order(sizes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t k = next++; k < order.size(); k = next++) work(order[k]);
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < worker_count(order.size()); ++t) threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads) t.join();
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

// measure() of each path, the files shared among the threads by size, since the digest of a
// large file takes longer than reading it.
std::vector<Measured> measure_all(const std::vector<std::string>& paths) {
    std::vector<Measured> results(paths.size());
    std::vector<off_t> sizes(paths.size(), 0);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        struct stat st {};
        if (::stat(paths[i].c_str(), &st) == 0) sizes[i] = st.st_size;
    }
    share_by_size(sizes, [&](std::size_t i) { results[i] = measure_one(paths[i]); });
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

// Takes the store's files and copies each into `dest`, the files shared among the threads by
// size; the manifest's file lines (names, sizes and digests of the bytes copied) in `m`, the
// sizes and digests of the copies read back from `dest` in `copies`. Once every copy is
// flushed (true) or one has failed (false), the store's files are let go and `flushed` is
// called, while the copies are read back. "" or the problem.
std::string copy_store(const std::string& store, const std::string& dest, bool wait, Manifest& m,
                       std::vector<Measured>& copies, const std::function<void(bool)>& flushed) {
    StoreHold hold;
    if (const std::string problem = hold.take(store, wait); !problem.empty()) return problem;
    m.time = files::local_time_now();
    const std::vector<HeldFile>& held = hold.files();
    const std::size_t count = held.size();
    std::vector<off_t> sizes(count, 0);
    std::vector<std::string> names(count);
    for (std::size_t i = 0; i < count; ++i) {
        struct stat st {};
        if (::fstat(held[i].fd, &st) == 0) sizes[i] = st.st_size;
        names[i] = std::string(held[i].file_spec->file_name);
    }
    std::vector<Measured> sources(count);
    std::vector<std::string> problems(count);
    copies.assign(count, Measured{});
    std::latch left(static_cast<std::ptrdiff_t>(count));
    std::atomic<bool> failed{false};
    const auto one_flushed = [&](bool ok) {
        if (!ok) failed = true;
        left.count_down();
    };
    std::thread all_flushed([&] {
        left.wait();
        flushed(!failed);
    });
    share_by_size(sizes, [&](std::size_t i) {
        problems[i] = copy_held(held[i], dest + "/" + names[i], sources[i], copies[i], one_flushed);
    });
    all_flushed.join();
    for (const std::string& problem : problems) {
        if (!problem.empty()) return problem;
    }
    for (std::size_t i = 0; i < count; ++i) {
        m.files.push_back({names[i], sources[i].size, sources[i].sha256});
    }
    return "";
}

}  // namespace

namespace {

// How the files of a backup are read for their verification: sizes and digests of the paths.
using Measurer = std::function<std::vector<Measured>(const std::vector<std::string>&)>;

// verify_backup(), the files named by the manifest read by `measurer`.
bool verify_measured(const std::string& dir, Manifest& manifest, std::vector<std::string>& problems,
                     const Measurer& measurer) {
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
    const std::vector<Measured> found = measurer(paths);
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

}  // namespace

bool verify_backup(const std::string& dir, Manifest& manifest, std::vector<std::string>& problems) {
    return verify_measured(dir, manifest, problems, measure_all);
}

namespace {

// Writes the manifest into `dest` and verifies the copies against it, read back: the manifest
// from the disk, the copies as `copies` found them (read back after their flush, in the order of
// the manifest's files). The problems found (none: done).
std::vector<std::string> manifest_and_verify(const std::string& dest, const Manifest& manifest,
                                             const std::vector<Measured>& copies) {
    if (const std::string problem = write_manifest(dest, manifest); !problem.empty()) {
        return {problem};
    }
    const Measurer read_back = [&](const std::vector<std::string>& paths) {
        std::vector<Measured> found;
        for (const std::string& path : paths) {
            std::size_t i = 0;
            while (i < manifest.files.size() && path != dest + "/" + manifest.files[i].name) ++i;
            found.push_back(i < copies.size() ? copies[i] : measure_one(path));
        }
        return found;
    };
    Manifest written;
    std::vector<std::string> problems;
    verify_measured(dest, written, problems, read_back);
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
    // The backup is checked as a store as soon as every copy is flushed, while the copies are
    // read back (a store with findings is saved as it was all the same); then the manifest is
    // written and the copies compared with it.
    std::thread checking;
    std::vector<Measured> copies;
    const std::string problem =
        copy_store(options.store, dest, options.wait, manifest, copies, [&](bool copied) {
            if (copied) {
                checking = std::thread([&] { check_store(dest, out, err, call.terminals.err); });
            }
        });
    if (!problem.empty()) {
        if (checking.joinable()) checking.join();
        err << "stdata backup: " << problem << "\n";
        return kExitFailure;
    }
    const std::vector<std::string> problems = manifest_and_verify(dest, manifest, copies);
    if (checking.joinable()) checking.join();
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
