// Placeholder until the key decoder lands: each byte is one code.
#include "platform/key_decoder.h"

namespace pc {
void KeyDecoder::feed(std::string_view bytes) {
    for (char c : bytes) bytes_.push_back(static_cast<unsigned char>(c));
}
int KeyDecoder::next(bool) {
    if (bytes_.empty()) return -1;
    const int c = bytes_.front();
    bytes_.pop_front();
    return c;
}
std::size_t KeyDecoder::wanted() const {
    return 1;
}
void KeyDecoder::clear() {
    bytes_.clear();
    codes_.clear();
}
}  // namespace pc
