// The records that a store file holds before an import replaces it, read from the file when the
// import asks for one: a relative file's by record number, a sequential file's by position
// (read forward, from the start again when an earlier one is asked for).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/stdata/parse.h"
#include "update/files/record_file.h"
#include "update/files/records.h"

namespace stdata {

class HeldFile : public HeldRecords {
  public:
    // The file open at `fd` (kept and closed by the caller; -1 when there is no file).
    HeldFile(const files::FileSpec& file_spec, int fd);
    std::span<const char> record(std::uint32_t number) override;

  private:
    // Opens the file from its start; false when it cannot be read.
    bool reopen();

    const files::FileSpec& spec_;
    int fd_;
    files::RecordFile file_;
    std::string record_;
    std::uint32_t read_ = 0;  // the number of the record in record_ (0: none)
    bool held_ = false;       // record_ is a record the file holds
};

}  // namespace stdata
