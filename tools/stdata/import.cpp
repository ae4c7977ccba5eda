// stdata import: store files written from CSV. Each line is checked as it is read and its record
// written at its place in the new file (a master file's records also kept as the store check
// keeps them, so that the check does not read the new file back); the store as it would be with
// all the new files in place is checked like `stdata check` does; only then are the files
// replaced, as one set whose replaced files are kept for an undo. On any error nothing is
// written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "tools/stdata/check.h"
#include "tools/stdata/held_records.h"
#include "tools/stdata/keys.h"
#include "tools/stdata/messages.h"
#include "tools/stdata/new_file.h"
#include "tools/stdata/parse.h"
#include "tools/stdata/stdata.h"
#include "update/files/set_replace.h"

namespace stdata {

namespace {

// "1 record", "2 errors".
std::string count(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Collects the records of a CSV in memory (the sample store's small files).
class Collect : public RecordSink {
  public:
    explicit Collect(std::vector<files::NumberedRecord>& records) : records_(records) {}
    files::FileStatus put(std::uint32_t number, std::span<const char> record) override {
        records_.push_back({number, std::string(record.begin(), record.end())});
        return files::status::kOk;
    }

  private:
    std::vector<files::NumberedRecord>& records_;
};

// The CSV of one file: standard input or a file of its own.
class CsvInput {
  public:
    CsvInput(const ImportFile& file, std::istream& in) : file_(file), stream_(in) {}
    ~CsvInput() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Opens a CSV file; "" or what is wrong.
    std::string open() {
        if (file_.csv.empty()) return "";
        fd_ = ::open(file_.csv.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) errno = EISDIR;
        if (fd_ < 0 || S_ISDIR(st.st_mode)) {
            return file_.csv + ": cannot open: " + system_words(errno) + "; nothing written";
        }
        fd_source_ = std::make_unique<FdSource>(fd_);
        return "";
    }
    ByteSource& source() {
        if (fd_source_) return *fd_source_;
        return stream_;
    }
    std::string name() const { return file_.csv.empty() ? "standard input" : file_.csv; }

  private:
    const ImportFile& file_;
    int fd_ = -1;
    StreamSource stream_;
    std::unique_ptr<FdSource> fd_source_;
};

// Takes every file of the import for its replacement, as a set (files::begin_set); false
// (reported) when one cannot be had.
bool take_files(std::vector<std::unique_ptr<NewStoreFile>>& files, bool wait, std::ostream& err) {
    std::vector<files::Replacement*> replacements;
    std::vector<std::string> paths;
    for (auto& f : files) {
        replacements.push_back(&f->replacement());
        paths.push_back(f->path());
    }
    const files::SetOutcome taken = files::begin_set(
        replacements, paths, wait ? files::LockWait::Wait : files::LockWait::Retry);
    if (taken.ok()) return true;
    if (taken.status == files::status::kFileInUse) {
        err << paths[taken.file] << " is in use by another program; nothing written\n";
    } else {
        err << paths[taken.file]
            << ": cannot write: " << write_failure_text(taken.status, taken.error)
            << "; nothing written\n";
    }
    return false;
}

// The command line of an import as its kept set names it.
std::string import_command_line(const std::vector<ImportFile>& import) {
    std::string line = "stdata import";
    bool keys = false;
    for (const ImportFile& f : import) {
        keys = keys || f.from_master;
        if (!f.from_master) line += " " + f.path + (f.csv.empty() ? "" : "=" + f.csv);
    }
    return keys ? line + " --keys" : line;
}

// The key file and control record after each master file of the import that asks for them
// (--keys), made from its new file; false (reported) when they cannot be made.
bool write_key_files(const std::vector<ImportFile>& import,
                     std::vector<std::unique_ptr<NewStoreFile>>& new_files,
                     std::vector<std::size_t>& records, std::ostream& err) {
    for (std::size_t i = 0; i + 2 < import.size(); ++i) {
        if (import[i].from_master || !import[i + 1].from_master) continue;
        const std::optional<std::size_t> keys =
            write_keys(*new_files[i], *new_files[i + 1], *new_files[i + 2], err);
        if (!keys) return false;
        records[i + 1] = *keys;
        records[i + 2] = 1;
    }
    return true;
}

}  // namespace

ParsedFile parse_import(const files::FileSpec& file_spec, std::string_view csv) {
    ParsedFile parsed;
    std::istringstream in{std::string(csv)};
    StreamSource source(in);
    Collect sink(parsed.records);
    parse_csv(file_spec, source, Encoding::Utf8, sink,
              [&](const std::string& e) { parsed.errors.push_back(e); });
    return parsed;
}

int import_files(const std::vector<ImportFile>& import, const ImportOptions& options,
                 std::istream& in, std::ostream& err) {
    std::vector<std::unique_ptr<NewStoreFile>> new_files;
    for (const ImportFile& f : import) {
        const files::FileSpec* file_spec = spec_of_path(f.path);
        if (!file_spec) {
            err << "stdata: " << f.path << " is not one of the nine store files\n";
            return kExitUsage;
        }
        if (const std::string missing = missing_folder(f.path); !missing.empty()) {
            err << missing << "; nothing written\n";
            return kExitFailure;
        }
        new_files.push_back(std::make_unique<NewStoreFile>(*file_spec, f.path));
    }
    if (!take_files(new_files, options.wait, err)) return kExitFailure;

    // Every CSV read into its new file, every value checked.
    std::size_t errors = 0;
    std::vector<std::size_t> records(import.size(), 0);
    for (std::size_t i = 0; i < import.size(); ++i) {
        if (import[i].from_master) continue;  // made below from its master file
        NewStoreFile& file = *new_files[i];
        CsvInput csv(import[i], in);
        if (const std::string problem = csv.open(); !problem.empty()) {
            err << problem << '\n';
            return kExitFailure;
        }
        HeldFile held(file.file_spec(), file.current_descriptor());
        const ParseResult r = parse_csv(
            file.file_spec(), csv.source(), options.encoding, file,
            [&](const std::string& e) { err << file.path() << ": " << e << '\n'; }, &held,
            options.separator, options.threads);
        if (r.read_failed) {
            err << csv.name() << ": cannot read: " << system_words(r.read_errno)
                << "; nothing written\n";
            return kExitFailure;
        }
        if (!r.sink_status.ok()) {
            err << file.path() << ": cannot write the new file: "
                << write_failure_text(r.sink_status, file.error()) << "; nothing written\n";
            return kExitFailure;
        }
        if (r.errors > 0) {
            err << file.path() << ": nothing written (" << count(r.errors, "error") << ")\n";
        }
        errors += r.errors;
        records[i] = r.records;
        // A table kept from this file's records would stay in memory beside the parse of the
        // next file: only the last file parsed keeps it.
        if (i + 1 < import.size()) file.drop_master_records();
    }
    if (errors > 0) {
        if (import.size() > 1) err << "stdata import: nothing written\n";
        return kExitFailure;
    }
    if (!write_key_files(import, new_files, records, err)) return kExitFailure;

    // A file that holds records is emptied only when that is asked for.
    for (std::size_t i = 0; i < import.size(); ++i) {
        if (records[i] == 0 && !options.allow_empty && !import[i].from_master &&
            new_files[i]->old_holds_records()) {
            err << new_files[i]->path() << ": the CSV holds no records and the file holds some; "
                << "nothing written (--allow-empty empties it)\n";
            return kExitFailure;
        }
    }

    // The store as it would be with the new files in place.
    std::vector<NewFile> checked;
    for (auto& f : new_files) {
        const int fd = f->new_descriptor();
        if (fd < 0) {
            err << f->path()
                << ": cannot write the new file: " << write_failure_text(f->status(), f->error())
                << "; nothing written\n";
            return kExitFailure;
        }
        checked.push_back({&f->file_spec(), fd, f->master_records()});
    }
    const CheckCounts found =
        check_new_files(folder_of(import[0].path), checked, err, err, options.live_progress);
    if (found.errors > 0 && !options.force) {
        err << "stdata import: nothing written: the new files would bring "
            << count(static_cast<std::size_t>(found.errors), "error")
            << " into the store (--force imports them anyway)\n";
        return kExitFailure;
    }
    if (found.errors > 0) {
        err << "stdata import: --force: " << count(static_cast<std::size_t>(found.errors), "error")
            << " let through (above)\n";
    }

    // The files replaced as one set; what they replace is kept for an undo.
    std::vector<files::SetFile> set;
    for (auto& f : new_files)
        set.push_back({&f->replacement(), std::string(f->file_spec().file_name)});
    const files::SetOutcome done =
        files::commit_set(folder_of(import[0].path), set, import_command_line(import));
    if (!done.ok()) {
        err << new_files[done.file]->path()
            << ": cannot replace: " << write_failure_text(done.status, done.error)
            << set_failure_consequence(done) << "\n";
        return kExitFailure;
    }
    for (std::size_t i = 0; i < new_files.size(); ++i) {
        err << new_files[i]->path() << ": " << count(records[i], "record") << " written\n";
    }
    return kExitOk;
}

int import_file(const std::string& path, std::istream& in, std::ostream& err,
                const ImportOptions& options) {
    return import_files({ImportFile{path, ""}}, options, in, err);
}

}  // namespace stdata
