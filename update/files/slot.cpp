// Encoding and decoding of relative slots and written lines.
#include "update/files/slot.h"

#include <algorithm>

namespace files {

// Judges a slot by how much of it was read and then by the two marker bytes after the record, and
// maps the result to a file status. The count is tested first, because a marker beyond the bytes
// read did not come from the file.
Slot slot_of(std::span<const char> slot, ssize_t got) {
    const std::size_t L = slot.size() - kMarkerLength;
    if (got < 0) return Slot::Failed;
    if (got == 0) return Slot::PastEnd;
    // With L 20 a slot is 22 bytes, so 21 read is damaged even if the record is whole.
    if (static_cast<std::size_t>(got) < slot.size()) return Slot::Damaged;
    if (slot[L] == '\0' && slot[L + 1] == '\0') return Slot::Empty;
    if (ends_with_record_end(slot, L)) return Slot::Present;
    return Slot::Damaged;
}

FileStatus slot_status(Slot slot) {
    switch (slot) {
        case Slot::Present:
            return status::kOk;
        case Slot::Empty:
        case Slot::PastEnd:
            return status::kNoRecord;
        case Slot::Damaged:
            return status::kDamagedSlot;
        case Slot::Failed:
            break;
    }
    return status::kPermanentError;
}

FileStatus slot_read_status(std::span<const char> slot, std::size_t got) {
    return slot_status(slot_of(slot, static_cast<ssize_t>(got)));
}

void encode_record_line(std::span<const char> record, std::span<char> out) {
    std::copy(record.begin(), record.end(), out.begin());
    out[record.size()] = kRecordEnd[0];
    out[record.size() + 1] = kRecordEnd[1];
}

}  // namespace files
