// The values of the parse's fast path that are not printable ASCII: UTF-8 text decoded in place.
#include "tools/stdata/plain_value.h"

namespace stdata {

bool store_other_plain(const files::FileSpec& file_spec, const files::Field& field,
                       std::string_view text, Encoding encoding, char* record) {
    // Not printable ASCII: UTF-8 made into its bytes right in the field, which the line-sequential
    // files' own tests of those bytes leave to store_value.
    if (encoding != Encoding::Utf8 ||
        file_spec.organization == files::Organization::LineSequential) {
        return false;
    }
    // The bytes made right in the field, a word at a time to the end of the value: up to 8
    // bytes past the field are written over, and put back.
    if (text.size() > field.width) return false;
    char* const at = record + field.offset;
    char after[kRecordSlack];
    std::memcpy(after, at + field.width, sizeof after);
    std::size_t written = 0;
    const bool good = !put_value_bytes(at, text, written, Room::Padded);
    std::memcpy(at + field.width, after, sizeof after);
    if (!good) return false;
    std::memset(at + written, ' ', field.width - written);
    return true;
}

}  // namespace stdata
