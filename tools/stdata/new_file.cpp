// The new file of an import.
#include "tools/stdata/new_file.h"

#include "update/files/slot.h"

namespace stdata {

NewStoreFile::NewStoreFile(const files::FileSpec& file_spec, std::string path)
    : spec_(file_spec), path_(std::move(path)) {
    // For other files master_ stays null, and put, put_stored and summarizes test for that.
    if (MasterRecords::keeps(file_spec)) master_ = std::make_unique<MasterRecords>(file_spec);
}

files::FileStatus NewStoreFile::begin(files::LockWait wait) {
    return replacement_.begin(path_, wait);
}

bool NewStoreFile::old_holds_records() {
    if (!replacement_.had_file()) return false;
    files::RecordFile file = files::make_record_file(spec_, path_);
    if (!file.open_descriptor(replacement_.current_descriptor()).ok()) return false;
    std::string record(spec_.record_length, ' ');
    // A first status digit of 1 means end of file. Any other outcome, even a failed read of a
    // damaged record, counts as holding records, so such a file is not taken for an empty one.
    return file.read_next(record).first() != '1';
}

files::FileStatus NewStoreFile::put(std::uint32_t number, std::span<const char> record) {
    if (master_) master_->take(number, record);
    return files::put_record(replacement_, spec_.organization, number, record);
}

files::FileStatus NewStoreFile::put_stored(const files::FileSpec&, const StoredRun& run) {
    // Summaries are used only when the run has one for each of its records.
    if (master_ && run.summaries.size() == run.count)
        master_->take_entries(run.first, run.summaries);
    // A relative file's run goes to the offset of its first record number; in other files the
    // order of the calls alone sets the place.
    if (spec_.organization == files::Organization::Relative) {
        return replacement_.write_at(files::slot_offset(run.first, spec_.record_length),
                                     run.stored);
    }
    return replacement_.append(run.stored);
}

}  // namespace stdata
