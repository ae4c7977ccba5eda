// stdata check: the invariants of a store that the update program relies on, checked with one
// sequential pass over each file (the keyed trios in check_keyed.cpp, the sequential files in
// check_sequential.cpp), and the pieces both halves share.
#include "tools/stdata/check.h"

#include <array>
#include <ostream>

#include "tools/stdata/check_parts.h"
#include "tools/stdata/columns.h"
#include "tools/stdata/messages.h"
#include "tools/stdata/stdata.h"
#include "tools/stdata/text.h"
#include "tools/stdata/words.h"
#include "update/files/digits.h"
#include "update/files/slot.h"

namespace stdata {

// Opens the files of a store for the check and holds the helpers that the keyed and sequential
// halves share. Both entry points build a Report and a CheckContext, run the keyed trios and then
// the sequential files through them, and finish the report before its counts are used. The context
// decides where each file is read from: an import's descriptor when there is one, else the file in
// the store's folder.
files::RecordFile CheckContext::file_of(const files::FileSpec& file_spec) const {
    return files::make_record_file(file_spec, dir + "/" + std::string(file_spec.file_name));
}

// A new file is matched by the address of its spec, not by name, so callers must pass the same
// spec object that the NewFile points at. Nothing is reported here; the reason for a failure stays
// in the file's status.
bool CheckContext::open_quietly(files::RecordFile& file, const files::FileSpec& file_spec) const {
    const NewFile* new_file = nullptr;
    for (const NewFile& f : new_files) {
        if (f.file_spec == &file_spec) new_file = &f;
    }
    return (new_file ? file.open_descriptor(new_file->descriptor)
                     : file.open(files::OpenMode::Input))
        .ok();
}

// A missing file that counts only as a note still returns false, so the caller must not read from
// it in either case.
bool CheckContext::open(files::RecordFile& file, const files::FileSpec& file_spec, FileSet depends,
                        bool missing_is_note) {
    if (open_quietly(file, file_spec)) return true;
    const files::FileStatus st = file.status();
    if (st == files::status::kFileMissing && missing_is_note) {
        report.note(depends, file_spec.file_name, 0, "",
                    "missing: the update program starts from the default parameters "
                    "and writes the file at its first save");
        return false;
    }
    report.error(depends, file_spec.file_name, 0, "", open_failure_text(st, file.error()));
    return false;
}

NotedFields::NotedFields(std::span<const files::Field> layout) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // fields that follow one another
    static constexpr std::array<const files::Field*, 5> kOwnRules{
        &files::INV_REORDER_FLAG, &files::STF_PERSONAL_ID, &files::ANL_YEAR, &files::ANL_BOY_VALUE,
        &files::PAR_REC_TYPE};
    for (const files::Field& f : layout) {
        if (f.form != files::Form::Digits) continue;
        bool own = false;
        for (const files::Field* o : kOwnRules) own = own || (o->name == f.name);
        // Leaving a field out also breaks the run at its place, so no word below covers bytes that
        // have a rule of their own.
        if (own) continue;
        fields_.push_back(f);
        if (!runs.empty() && runs.back().first + runs.back().second == f.offset) {
            runs.back().second += f.width;
        } else {
            runs.emplace_back(f.offset, f.width);
        }
    }
    for (const auto& [offset, width] : runs) {
        // A run under eight bytes has no room for a whole word, and the last-word step below would
        // start before the run.
        if (width < 8) {
            short_runs_.emplace_back(offset, width);
            continue;
        }
        for (std::size_t at = 0; at + 8 <= width; at += 8) words_.push_back(offset + at);
        // The last word ends with the run and overlaps the one before: a run of 19 bytes at offset
        // 20 gives words at 20, 28 and 31.
        if (width % 8 != 0) words_.push_back(offset + width - 8);
    }
}

void digit_notes(Report& report, FileSet depends, const files::FileSpec& file_spec, std::uint64_t n,
                 std::string_view record, const std::vector<files::Field>& fields) {
    for (const files::Field& f : fields) {
        const std::string_view value = record.substr(f.offset, f.width);
        if (files::all_digits(value)) continue;
        report.note(
            depends, file_spec.file_name, n, f.name,
            shown(value) + " is not digits" +
                (carried_through(f) ? "; the update program carries it through unread" : ""));
    }
}

std::string cannot_read(const files::FileSpec& file_spec, files::FileStatus st, int error_number) {
    return "cannot read: " + read_failure_words(st, error_number, file_spec.organization) +
           " (status " + st.str() + ")";
}

std::string shown_digits(std::string_view code) {
    return files::all_digits(code) ? std::string(code) : shown(code);
}

// A failed stamp counts as size 0, which makes the estimate 0 and keeps the master pass on one
// thread.
off_t size_of(const files::RecordFile& file) {
    files::FileStamp stamp;
    return file.stamp(stamp) ? stamp.size : 0;
}

std::uint64_t estimated_records(const files::RecordFile& file, const files::FileSpec& file_spec) {
    // The division drops a last slot that is cut short: 1050 bytes at a stored length of 100 give
    // 10.
    return static_cast<std::uint64_t>(size_of(file)) /
           files::stored_length(file_spec.organization, file_spec.record_length);
}

namespace {

// Every check, in the order of the files.
void check_all(CheckContext& context) {
    check_keyed_trios(context);
    check_sequential_files(context);
}

}  // namespace

int check_store(const std::string& dir, std::ostream& out, std::ostream& err, bool live_progress) {
    Report report(out, kAllFiles);
    const std::vector<NewFile> none;
    CheckContext context{dir, none, report, err, live_progress};
    check_all(context);
    report.finish();
    const auto plural = [](int n, const char* word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    const CheckCounts& c = report.counts();
    // Notes alone do not fail the check: no errors and three notes print "no errors (3 notes)" and
    // return kExitOk.
    if (c.errors == 0) {
        out << "stdata check: " << dir << ": no errors";
        if (c.notes > 0) out << " (" << plural(c.notes, "note") << ")";
        out << '\n';
        return kExitOk;
    }
    out << "stdata check: " << dir << ": " << plural(c.errors, "error") << ", "
        << plural(c.notes, "note") << '\n';
    return kExitFailure;
}

CheckCounts check_new_files(const std::string& dir, const std::vector<NewFile>& new_files,
                            std::ostream& out, std::ostream& err, bool live_progress) {
    // The report is limited to findings that depend on a new file, which also lets a keyed trio
    // with none of its files in the set be passed over.
    FileSet shown = 0;
    for (const NewFile& f : new_files) shown |= file_bit(*f.file_spec);
    Report report(out, shown);
    CheckContext context{dir, new_files, report, err, live_progress};
    check_all(context);
    report.finish();
    return report.counts();
}

}  // namespace stdata
