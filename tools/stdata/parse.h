// The CSV form of a store file read back into records, line by line: every value checked
// against its field, every bad value or line reported with its line and field, and each good
// record handed on at once, so that a file of any size takes bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "tools/stdata/csv.h"
#include "tools/stdata/text.h"
#include "update/files/records.h"

namespace stdata {

// Records of a file numbered `first`, `first` + 1, ..., back to back in the form they are
// stored in (files::stored_length bytes each), with the word that RecordSink::summary() made of
// each (none when the sink keeps none); `descending`: the CSV gave them last first.
struct StoredRun {
    std::uint32_t first = 0;
    std::size_t count = 0;
    std::span<const char> stored;
    std::span<const std::uint64_t> summaries;
    bool descending = false;
};

// Where the records of a CSV go as they are read.
class RecordSink {
  public:
    virtual ~RecordSink() = default;
    // Takes a record (a relative file's with its RECORD-NUMBER, a sequential file's numbered 1,
    // 2, ... in the order of the lines); anything but 00 ends the reading.
    virtual files::FileStatus put(std::uint32_t number, std::span<const char> record) = 0;
    // Takes a run of records of a piece of the CSV at once (StoredRun). By default each is
    // handed to put(), in the order of the lines.
    virtual files::FileStatus put_stored(const files::FileSpec& file_spec, const StoredRun& run);
    // True when the sink keeps a word of each record, which summary() makes from the record
    // alone: the threads that parse pieces of the CSV make them, leaving less to the one that
    // hands the records on. summary() may be called on any thread while put_stored() runs.
    virtual bool summarizes() const { return false; }
    virtual std::uint64_t summary(std::span<const char>) const { return 0; }
};

// The records of the file as it is now, before the import replaces it: a digit field may carry
// the value that its record holds now through as it is (a store's own damage, exported and
// imported again), and no other value that is not digits.
class HeldRecords {
  public:
    virtual ~HeldRecords() = default;
    // The record the file holds now under this number (a relative file's record number, a
    // sequential file's position, counted from 1); empty when it holds none there.
    virtual std::span<const char> record(std::uint32_t number) = 0;
};

// The most bytes one CSV record of that file can need: every value at its field's width, each
// character three bytes of UTF-8 or a doubled quote, quoted, with its comma, and the line end.
std::size_t csv_record_limit(const files::FileSpec& file_spec);

struct ParseResult {
    std::size_t records = 0;                             // good records read
    std::size_t errors = 0;                              // messages given
    files::FileStatus sink_status = files::status::kOk;  // not 00: the sink failed, reading ended
    bool read_failed = false;                            // the input could not be read
    int read_errno = 0;
};

// How a large CSV is parsed: in pieces of whole records (csv_pieces.h) of about `piece_bytes`
// each, parsed by `threads` threads beside the one that reads the input and hands the records
// on in their order; 0 threads: line by line on the reading thread alone. Either way the records
// handed on and the problems reported are the same, in the same order.
struct ParseThreads {
    std::size_t threads = 0;
    std::size_t piece_bytes = std::size_t{128} << 10;
};
// The threads that the processors this process may run on leave room for: one fewer than them,
// at most five (more than the reading thread keeps busy).
ParseThreads machine_parse_threads();

// Reads the CSV form of the file from `in` and hands each good record to `sink`. Each problem
// goes to `error` as "line 3, field VEND-ZIP: what is wrong". After the first problem the lines
// are still checked, but no record is handed on. `held` (none: the file holds nothing now) is
// asked for a record only when a digit field's value is not digits. Values are separated by
// `separator`; a header that is one value holding another of ',', ';' and a tab is reported as a
// CSV of that separator.
ParseResult parse_csv(const files::FileSpec& file_spec, ByteSource& in, Encoding encoding,
                      RecordSink& sink, const std::function<void(const std::string&)>& error,
                      HeldRecords* held = nullptr, char separator = ',', ParseThreads threads = {});

}  // namespace stdata
