// The values of the parse's fast path that are not printable ASCII.
#include "tools/stdata/plain_value.h"

namespace stdata {

namespace {
// The widest field whose UTF-8 values are made into bytes here (the widest of the store files'
// text fields is far below it).
constexpr std::size_t kMaxPlainWidth = 248;
}  // namespace

bool store_other_plain(const files::FileSpec& file_spec, const files::Field& field,
                       std::string_view text, Encoding encoding, char* record) {
    // Not printable ASCII: UTF-8 made into its bytes right in the field, which the line-sequential
    // files' own tests of those bytes leave to store_value.
    if (encoding != Encoding::Utf8 ||
        file_spec.organization == files::Organization::LineSequential) {
        return false;
    }
    // The bytes made in a room of their own, which has the padding that words need, then put
    // into the field with its spaces a word at a time.
    char bytes[kMaxPlainWidth + 8];
    if (field.width < 8 || field.width > kMaxPlainWidth || text.size() > field.width) {
        return false;
    }
    std::size_t written = 0;
    if (put_value_bytes(bytes, text, written, Room::Padded)) return false;
    put_text_words(record + field.offset, field.width, bytes, written, false);
    return true;
}

}  // namespace stdata
