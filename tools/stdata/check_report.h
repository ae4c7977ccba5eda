// The report of a store check: each finding with its file, record number and field, the count
// of errors and notes, and the progress line of a pass over a large file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "tools/stdata/check.h"
#include "update/files/records.h"

namespace stdata {

// The store files a finding depends on: one bit per file of files::kStoreFiles.
using FileSet = std::uint32_t;
inline constexpr FileSet kAllFiles = (FileSet{1} << files::kStoreFiles.size()) - 1;
// The bit of one store file.
FileSet file_bit(const files::FileSpec& file_spec);

// The place in the check that makes a finding: the source file and line of the call, taken at
// the call by the default arguments (__builtin_FILE and __builtin_LINE, which g++ and clang 14
// both have, where std::source_location needs a newer clang).
struct Place {
    const char* source;
    std::uint_least32_t line;
};

// The findings of a check, each naming the file, the record number and the field. Only those
// that depend on a file of `shown` are written and counted. Of the findings of one kind in one
// file (one place of the check that finds them, in one field) the first kMaxShown are written;
// finish() gives the count of the others.
class Report {
  public:
    static constexpr std::uint64_t kMaxShown = 100;

    Report(std::ostream& out, FileSet shown) : out_(out), shown_(shown) {}

    bool shows(FileSet depends) const { return (depends & shown_) != 0; }
    FileSet shown() const { return shown_; }
    // Something the update program relies on is broken.
    void error(FileSet depends, std::string_view file, std::uint64_t record, std::string_view field,
               const std::string& text, Place where = {__builtin_FILE(), __builtin_LINE()});
    // Worth knowing, but nothing is broken.
    void note(FileSet depends, std::string_view file, std::uint64_t record, std::string_view field,
              const std::string& text, Place where = {__builtin_FILE(), __builtin_LINE()});
    const CheckCounts& counts() const { return counts_; }
    // Takes the findings of a report made apart (on another thread) as if they were made here
    // now: `text` is what it wrote.
    void take(const Report& other, const std::string& text);
    // For each kind of finding with more than kMaxShown, a line with the count of those not
    // shown.
    void finish();

  private:
    // One kind of finding in one file.
    struct Kind {
        std::string_view file;
        std::string_view field;
        std::uint_least32_t line;  // where the check finds it
        const char* source;
        bool note;
        std::uint64_t count;
    };
    // True when the finding is to be written (the first kMaxShown of its kind); counts it.
    bool count(std::string_view file, std::string_view field, const Place& where, bool note);
    // "FILE: record N: FIELD: text"; record 0 and an empty field are left out.
    void put(std::string_view file, std::uint64_t record, std::string_view field,
             const std::string& text);
    std::ostream& out_;
    FileSet shown_;
    CheckCounts counts_;
    std::vector<Kind> kinds_;  // in the order of their first finding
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
    // `done` records have been read in all by the threads of a pass in parts, whose counts come
    // in steps: the line of each kStep passed since the last one shown, as step() shows them.
    void reached(std::uint64_t done) {
        if (!active_ || !live_) return;
        for (std::uint64_t next = shown_ + kStep; next <= done; next += kStep) {
            show(next, "");
            shown_ = next;
        }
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
    std::uint64_t shown_ = 0;  // the last count reached() showed
};

}  // namespace stdata
