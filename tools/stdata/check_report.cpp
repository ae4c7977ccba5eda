// The findings and the progress line of a store check.
#include "tools/stdata/check_report.h"

#include <ostream>

namespace stdata {

namespace {

// Files larger than this get a progress line.
constexpr std::uint64_t kProgressThreshold = 100'000;

}  // namespace

FileSet file_bit(const files::FileSpec& file_spec) {
    for (std::size_t i = 0; i < files::kStoreFiles.size(); ++i) {
        if (files::kStoreFiles[i] == &file_spec) return FileSet{1} << i;
    }
    return 0;
}

void Report::error(FileSet depends, std::string_view file, std::uint64_t record,
                   std::string_view field, const std::string& text) {
    if (!shows(depends)) return;
    ++counts_.errors;
    put(file, record, field, text);
}

void Report::note(FileSet depends, std::string_view file, std::uint64_t record,
                  std::string_view field, const std::string& text) {
    if (!shows(depends)) return;
    ++counts_.notes;
    put(file, record, field, "note: " + text);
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
    if (active_ && live_) show(total_, "\n");
}

void Progress::show(std::uint64_t done, const char* end) {
    err_ << '\r' << file_ << ": " << what_ << ", " << done << " of about " << total_ << " records"
         << end << std::flush;
}

}  // namespace stdata
