// The report of a store check: each finding with its file, record number and field, the count
// of errors and notes, and the progress line of a pass over a large file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "tools/stdata/check.h"
#include "update/files/records.h"

namespace stdata {

// The store files a finding depends on: one bit per file of files::kStoreFiles.
using FileSet = std::uint32_t;
inline constexpr FileSet kAllFiles = (FileSet{1} << files::kStoreFiles.size()) - 1;
// The bit of one store file.
FileSet file_bit(const files::FileSpec& file_spec);

// The findings of a check, each naming the file, the record number and the field. Only those
// that depend on a file of `shown` are written and counted.
class Report {
  public:
    Report(std::ostream& out, FileSet shown) : out_(out), shown_(shown) {}

    bool shows(FileSet depends) const { return (depends & shown_) != 0; }
    // Something the update program relies on is broken.
    void error(FileSet depends, std::string_view file, std::uint64_t record, std::string_view field,
               const std::string& text);
    // Worth knowing, but nothing is broken.
    void note(FileSet depends, std::string_view file, std::uint64_t record, std::string_view field,
              const std::string& text);
    const CheckCounts& counts() const { return counts_; }

  private:
    // "FILE: record N: FIELD: text"; record 0 and an empty field are left out.
    void put(std::string_view file, std::uint64_t record, std::string_view field,
             const std::string& text);
    std::ostream& out_;
    FileSet shown_;
    CheckCounts counts_;
};

// The progress line of one pass over a large file on the error stream: with `live`, one line
// rewritten in place as the records are read; else one line when the pass starts.
class Progress {
  public:
    Progress(std::ostream& err, bool live, std::string_view file, std::string_view what,
             std::uint64_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // `done` records have been read.
    void step(std::uint64_t done) {
        if (active_ && live_ && done % kStep == 0) show(done, "");
    }

  private:
    // A live progress line is rewritten after this many records.
    static constexpr std::uint64_t kStep = 1 << 16;
    // Rewrites the live line.
    void show(std::uint64_t done, const char* end);
    std::ostream& err_;
    bool live_;
    bool active_;
    std::string_view file_;
    std::string_view what_;
    std::uint64_t total_;
};

}  // namespace stdata
