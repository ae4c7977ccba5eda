// Digit arithmetic on fixed-width fields of ASCII digits.
#include "update/files/digits.h"

namespace files {

std::string low_nibble_digits(std::string_view text) {
    std::string out(text.size(), '0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int v = static_cast<unsigned char>(text[i]) & 0x0F;
        out[i] = v <= 9 ? static_cast<char>('0' + v) : '0';
    }
    return out;
}

bool all_digits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool add_one(std::string& digits) {
    std::string d = digits;
    for (std::size_t i = d.size(); i-- > 0;) {
        if (d[i] < '9') {
            ++d[i];
            digits = d;
            return true;
        }
        d[i] = '0';  // "9" passes to "0", the 1 carries into the digit before
    }
    return false;  // all nines: no room
}

bool subtract_one(std::string& digits) {
    std::string d = digits;
    for (std::size_t i = d.size(); i-- > 0;) {
        if (d[i] > '0') {
            --d[i];
            digits = d;
            return true;
        }
        d[i] = '9';
    }
    return false;  // all zeros: below 0
}

std::string zero_suppressed(std::string_view digits) {
    std::string out(digits);
    for (std::size_t i = 0; i + 1 < out.size() && out[i] == '0'; ++i) out[i] = ' ';
    return out;
}

}  // namespace files
