// The new contents of one store file while an import makes them, written record by record at
// their places through the store files' streaming replacement (files::Replacement, under the
// file's exclusive lock), and the replacing of the old file by them at once. A master file's
// records are also kept as the store check keeps them (MasterRecords).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tools/stdata/check.h"
#include "tools/stdata/parse.h"
#include "update/files/records.h"

namespace stdata {

class NewStoreFile : public RecordSink {
  public:
    NewStoreFile(const files::FileSpec& file_spec, std::string path);

    // Takes the store file for the replacement: 00, or the status of the failure (61 when
    // another program holds the file, after the wait asked for).
    files::FileStatus begin(files::LockWait wait);
    // True when the file as it is now holds at least one record.
    bool old_holds_records();
    // A record of the new file, written at its place (RecordSink).
    files::FileStatus put(std::uint32_t number, std::span<const char> record) override;
    // A run of records in their stored form, written in one piece (RecordSink).
    files::FileStatus put_stored(const files::FileSpec& file_spec, const StoredRun& run) override;
    // A master file's records are summed up as the store check keeps them (RecordSink).
    bool summarizes() const override { return master_ != nullptr; }
    std::uint64_t summary(std::span<const char> record) const override {
        return master_->entry_of(record);
    }
    // The file as it is now, for reading (held under the lock); -1 when there is none.
    int current_descriptor() const { return replacement_.current_descriptor(); }
    // The new file as written so far, for reading; -1 when it cannot be had (error()).
    int new_descriptor() { return replacement_.new_descriptor(); }
    // Gives the file up; nothing is written.
    void abort() { replacement_.abort(); }
    // The status and errno of the last failure.
    files::FileStatus status() const { return replacement_.status(); }
    int error() const { return replacement_.error(); }
    const std::string& path() const { return path_; }
    const files::FileSpec& file_spec() const { return spec_; }
    // The replacement itself, for replacing the files of an import as one set.
    files::Replacement& replacement() { return replacement_; }
    // What the store check keeps of the records written (a master file's), or nullptr.
    MasterRecords* master_records() { return master_.get(); }
    // Gives up what the store check would keep of the records (the check then reads the new
    // file back): for a file after which others are parsed, whose memory they would add to.
    void drop_master_records() { master_.reset(); }

  private:
    const files::FileSpec& spec_;
    std::string path_;
    files::Replacement replacement_;
    std::unique_ptr<MasterRecords> master_;
};

}  // namespace stdata
