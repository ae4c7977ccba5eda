// The findings and the progress line of a store check.
#include "tools/stdata/check_report.h"

#include <ostream>

namespace stdata {

namespace {

// Files larger than this get a progress line.
constexpr std::uint64_t kProgressThreshold = 100'000;

}  // namespace

// The match is by address, so `file_spec` must be the very object that kStoreFiles points to. A
// copy with equal contents gives 0, and a finding that depends on 0 alone is neither shown nor
// counted.
FileSet file_bit(const files::FileSpec& file_spec) {
    for (std::size_t i = 0; i < files::kStoreFiles.size(); ++i) {
        if (files::kStoreFiles[i] == &file_spec) return FileSet{1} << i;
    }
    return 0;
}

void Report::error(FileSet depends, std::string_view file, std::uint64_t record,
                   std::string_view field, const std::string& text, Place where) {
    if (!shows(depends)) return;
    // Counted before the limit of count() applies, so the totals include findings that are not
    // written.
    ++counts_.errors;
    if (count(file, field, where, false)) put(file, record, field, text);
}

void Report::note(FileSet depends, std::string_view file, std::uint64_t record,
                  std::string_view field, const std::string& text, Place where) {
    if (!shows(depends)) return;
    ++counts_.notes;
    if (count(file, field, where, true)) put(file, record, field, "note: " + text);
}

bool Report::count(std::string_view file, std::string_view field, const Place& where, bool note) {
    for (Kind& k : kinds_) {
        // The source names are compared as text, since equal file names may lie at different
        // addresses. The views of file and field are kept until finish(), so their characters must
        // live that long.
        if (k.line == where.line && k.file == file && k.field == field && k.note == note &&
            std::string_view(k.source) == where.source) {
            return ++k.count <= kMaxShown;
        }
    }
    kinds_.push_back({file, field, where.line, where.source, note, 1});
    return true;
}

// `other` must not have run finish() yet, or its lines of counts would come twice: its kinds are
// carried over here and finish() reports them again.
void Report::take(const Report& other, const std::string& text) {
    out_ << text;
    counts_.errors += other.counts_.errors;
    counts_.notes += other.counts_.notes;
    kinds_.insert(kinds_.end(), other.kinds_.begin(), other.kinds_.end());
}

// With 250 errors of one kind, 100 were written and the line says "150 more errors of this kind
// not shown (250 in all)".
void Report::finish() {
    for (const Kind& k : kinds_) {
        if (k.count <= kMaxShown) continue;
        put(k.file, 0, k.field,
            std::to_string(k.count - kMaxShown) + (k.note ? " more notes" : " more errors") +
                " of this kind not shown (" + std::to_string(k.count) + " in all)");
    }
}

void Report::put(std::string_view file, std::uint64_t record, std::string_view field,
                 const std::string& text) {
    out_ << file << ": ";
    if (record > 0) out_ << "record " << record << ": ";
    if (!field.empty()) out_ << field << ": ";
    out_ << text << '\n';
}

Progress::Progress(std::ostream& err, bool live, std::string_view file, std::string_view what,
                   std::uint64_t total)
    : err_(err),
      live_(live),
      active_(total > kProgressThreshold),
      file_(file),
      what_(what),
      total_(total) {
    if (active_ && !live_) err_ << file_ << ": " << what_ << ", about " << total_ << " records\n";
}

Progress::~Progress() {
    // A pass of 150,000 records shows 65,536 and 131,072; this adds the total and ends the line.
    if (active_ && live_) show(total_, "\n");
}

void Progress::show(std::uint64_t done, const char* end) {
    err_ << '\r' << file_ << ": " << what_ << ", " << done << " of about " << total_ << " records"
         << end << std::flush;
}

}  // namespace stdata
