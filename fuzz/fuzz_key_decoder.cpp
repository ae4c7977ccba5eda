// Fuzz target: the key decoder on arbitrary terminal input. Whatever the bytes and however they
// are split across reads, it gives codes 0..255, every 0 is followed by the second code of an
// extended key, the codes do not depend on where the reads were split, and plain typed text
// comes out one code per byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace {

// Decodes `bytes` fed in pieces whose lengths come from `splits`.
std::vector<int> decode(std::string_view bytes, std::string_view splits) {
    pc::KeyDecoder decoder;
    std::vector<int> codes;
    std::size_t pos = 0, s = 0;
    while (pos < bytes.size()) {
        std::size_t n = s < splits.size() ? 1 + static_cast<unsigned char>(splits[s++]) % 8 : 1;
        if (n > bytes.size() - pos) n = bytes.size() - pos;
        decoder.feed(bytes.substr(pos, n));
        pos += n;
        for (int c; (c = decoder.next(true)) >= 0;) codes.push_back(c);
    }
    for (int c; (c = decoder.next(false)) >= 0;) codes.push_back(c);
    return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t cut = data[0] % (size);
    const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view splits = all.substr(0, cut < all.size() ? cut : all.size());
    const std::string_view bytes = all.substr(splits.size());

    const std::vector<int> whole = decode(bytes, {});
    const std::vector<int> split = decode(bytes, splits);
    if (whole != split) std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] < 0 || whole[i] > 255) std::abort();
        if (whole[i] == 0) {
            // An extended key: its second code must follow.
            if (i + 1 >= whole.size()) std::abort();
            ++i;
        }
    }
    // Typing without Esc or UTF-8 (a paste of plain text): one code per byte, none lost,
    // none doubled, in order.
    if (bytes.find('\x1b') == std::string_view::npos &&
        std::none_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; })) {
        std::vector<int> want;
        for (char ch : bytes) {
            const int b = static_cast<unsigned char>(ch);
            if (b == 0x7F || b == 0x08) {
                want.push_back(8);
            } else if (b == '\r' || b == '\n') {
                want.push_back(13);
            } else if (b == 0) {
                want.push_back(0);
                want.push_back(3);
            } else {
                want.push_back(b);
            }
        }
        if (whole != want) std::abort();
    }
    return 0;
}
