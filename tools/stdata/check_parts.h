// The pieces of the store check that its two halves share: the store being checked (its files,
// opened for input, an import's new files on their descriptors), the digit fields whose
// non-digits are only a note, and the words of common findings. check_keyed.cpp checks the
// keyed trios, check_sequential.cpp the sequential files; check.cpp runs them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/stdata/check.h"
#include "tools/stdata/check_report.h"
#include "tools/stdata/second_thread.h"
#include "tools/stdata/words.h"
#include "update/files/record_file.h"
#include "update/files/records.h"

namespace stdata {

// The store directory being checked and where its findings go.
struct CheckContext {
    std::string dir;
    const std::vector<NewFile>& new_files;
    Report& report;
    std::ostream& err;  // progress lines
    bool live;          // the progress line rewritten in place
    // The parts a large master file's pass is read in at once, each on a thread of its own:
    // two where a processor is free for the second.
    std::size_t master_parts = processors() > 2 ? 2 : 1;

    // The record file of a store file, not yet open.
    files::RecordFile file_of(const files::FileSpec& file_spec) const;
    // Opens a store file for input (an import's new file on its descriptor); a missing or
    // unopenable file is reported (a missing one as a note with `missing_is_note`).
    bool open(files::RecordFile& file, const files::FileSpec& file_spec, FileSet depends,
              bool missing_is_note = false);
    // The same with nothing reported.
    bool open_quietly(files::RecordFile& file, const files::FileSpec& file_spec) const;
};

// The fields of a layout whose non-digits are only a note: every digit field except those that
// have rules of their own (the reorder flag, the staff ID, the year and value of an analysis
// record, the parameter record type; key and control records are checked apart). Fields that
// follow one another are tested as one run of characters.
class NotedFields {
  public:
    explicit NotedFields(std::span<const files::Field> layout);
    const std::vector<files::Field>& fields() const { return fields_; }
    // True when one of the fields holds something else than digits (in the header: the passes
    // call it for every record).
    bool any_not_digits(std::string_view record) const {
        bool digits = true;
        for (const std::size_t at : words_) digits &= eight_digits(word_at(record.data() + at));
        for (const auto& [offset, width] : short_runs_) {
            digits &= all_digits_at(record.data() + offset, width);
        }
        return !digits;
    }

  private:
    std::vector<files::Field> fields_;
    // Each run of fields as words of eight characters (the last overlapping the one before it
    // where the run is not a multiple of eight), and the runs shorter than a word.
    std::vector<std::size_t> words_;
    std::vector<std::pair<std::size_t, std::size_t>> short_runs_;
};

// A note for each digit field of `fields` that holds something else than digits.
void digit_notes(Report& report, FileSet depends, const files::FileSpec& file_spec, std::uint64_t n,
                 std::string_view record, const std::vector<files::Field>& fields);

// "cannot read: input/output error (status 30)".
std::string cannot_read(const files::FileSpec& file_spec, files::FileStatus st, int error_number);
// A code as a message shows it: digits as they are, anything else as glyphs in quotes.
std::string shown_digits(std::string_view code);

// The size of an open file in bytes (0 when it cannot be told).
off_t size_of(const files::RecordFile& file);
// The records an open file of its size holds at most (slots of a relative file).
std::uint64_t estimated_records(const files::RecordFile& file, const files::FileSpec& file_spec);

// The checks of the vendor trio (VCTRL.DAT, VENKEY.DAT, VEND.DAT) and the item trio (ICTRL.DAT,
// INVKEY.DAT, INVEN.DAT), in that order.
void check_keyed_trios(CheckContext& context);
// The checks of STAFF.DAT, POSPAR.DAT and ANALS.DAT, in that order.
void check_sequential_files(CheckContext& context);

}  // namespace stdata
