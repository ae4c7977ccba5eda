// The store check, for `stdata check` and for the check an import makes of the store as it would
// be with its new files in place.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "update/files/records.h"

namespace stdata {

// What the check keeps of a master file's records (VEND.DAT), made from the records as an
// import parses them, so that the check of the new store does not read the new file back.
class MasterRecords {
  public:
    explicit MasterRecords(const files::FileSpec& master);
    ~MasterRecords();
    MasterRecords(const MasterRecords&) = delete;
    MasterRecords& operator=(const MasterRecords&) = delete;
    // True for the files whose records it keeps.
    static bool keeps(const files::FileSpec& file_spec);
    // Takes record `number` of the new file (a later one of the same number replaces it).
    void take(std::uint32_t number, std::span<const char> record);
    // What it keeps of a record, from the record alone, and the entries of records `first`,
    // `first` + 1, ... taken at once: the threads that parse pieces of a CSV make the entries
    // (entry_of reads nothing that the other calls change), the one that hands records on takes
    // them.
    std::uint64_t entry_of(std::span<const char> record) const;
    void take_entries(std::uint32_t first, std::span<const std::uint64_t> entries);
    struct Kept;  // the table, as check_keyed.cpp keeps it
    Kept& kept() { return *kept_; }

  private:
    std::unique_ptr<Kept> kept_;
};

// A store file read from an open file instead of its own in the store (an import's new file).
struct NewFile {
    const files::FileSpec* file_spec;
    int descriptor;                   // kept open by its owner while the check runs
    MasterRecords* master = nullptr;  // its records as parsed; the check takes them over
};

struct CheckCounts {
    int errors = 0;
    int notes = 0;
};

// Checks the store in `dir` with each of `new_files` read from its descriptor instead of the
// store's own file, and writes the findings that depend on one of those files to `out` (those that
// the files bring in or take part in: their own records, the key ranges and key records that lead
// into them or out of them). A finding that lies in the other files alone is not shown.
CheckCounts check_new_files(const std::string& dir, const std::vector<NewFile>& new_files,
                            std::ostream& out, std::ostream& err, bool live_progress);

}  // namespace stdata
