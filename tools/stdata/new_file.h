// The new contents of one store file while an import makes them, and the replacing of the old
// file by them at once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tools/stdata/parse.h"
#include "update/files/records.h"

namespace stdata {

class NewStoreFile : public RecordSink {
  public:
    NewStoreFile(const files::FileSpec& file_spec, std::string path);
    ~NewStoreFile() override;  // a file not committed is left as it was

    // Takes the store file for the replacement: 00, or the status of the failure (busy() when
    // another program holds the file). With `wait` it waits for such a program to let go.
    files::FileStatus begin(bool wait);
    bool busy() const { return busy_; }
    // True when the file as it is now holds at least one record.
    bool old_holds_records() const;
    // A record of the new file, written at its place (RecordSink).
    files::FileStatus put(std::uint32_t number, std::span<const char> record) override;
    // All records are given: the new file can then be read at read_path().
    files::FileStatus finish();
    std::string read_path() const;
    // Replaces the old file with the new one at once.
    files::FileStatus commit();
    // Gives the file up; nothing is written.
    void abort();
    // The errno of the last failure, 0 when there was none to tell.
    int error_number() const { return errno_; }
    const std::string& path() const { return path_; }
    const files::FileSpec& file_spec() const { return spec_; }

  private:
    struct State;
    const files::FileSpec& spec_;
    std::string path_;
    bool busy_ = false;
    int errno_ = 0;
    std::unique_ptr<State> state_;
};

}  // namespace stdata
