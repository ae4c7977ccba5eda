// The decimal form of amounts and rates.
#include "tools/stdata/money.h"

#include <cstring>

#include "tools/stdata/words.h"

namespace stdata {

namespace {

// The whole digits a field has before its decimals.
std::size_t whole_digits(const files::Field& field) {
    // A 7-digit field with 2 decimals has 5 whole digits, a 3-digit rate with 3 decimals has none.
    // The decimals must not exceed the width, as the unsigned subtraction would wrap.
    return field.width - static_cast<std::size_t>(field.decimals);
}

}  // namespace

char* put_decimal(char* out, std::string_view digits, int decimals) {
    const std::size_t whole = digits.size() - static_cast<std::size_t>(decimals);
    // The bound first + 1 < whole saves the last whole digit: 0000060 with 2 decimals becomes
    // 0.60. With no whole digits neither loop over them runs, and 070 with 3 decimals becomes
    // .070.
    std::size_t first = 0;  // the first whole digit written: no leading zeros, one 0 kept
    while (first + 1 < whole && digits[first] == '0') ++first;
    // A few characters each: copied one by one, which costs less than a call.
    for (std::size_t i = first; i < whole; ++i) *out++ = digits[i];
    *out++ = '.';
    for (std::size_t i = whole; i < digits.size(); ++i) *out++ = digits[i];
    return out;
}

std::optional<DecimalProblem> read_decimal(std::string_view text, const files::Field& field,
                                           char* out) {
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return DecimalProblem::NotANumber;
    text = text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    // Without a point the fraction starts at the end of the text and is empty; npos + 1 would wrap
    // to 0 and take the whole number as decimals.
    const std::string_view fraction =
        text.substr(point == std::string_view::npos ? text.size() : point + 1);
    // Refuses a lone point but lets "8." and ".5" through. A second point ends up in the fraction
    // and fails the digit test, as a sign does in either part.
    if ((whole.empty() && fraction.empty()) || !all_digits_at(whole.data(), whole.size()) ||
        !all_digits_at(fraction.data(), fraction.size())) {
        return DecimalProblem::NotANumber;
    }
    while (whole.size() > 0 && whole[0] == '0') whole.remove_prefix(1);
    const auto decimals = static_cast<std::size_t>(field.decimals);
    // Decimals are counted as typed and not rounded, so 8.600 is refused for a field with 2
    // decimals. Leading zeros, by contrast, are gone before the whole part is measured.
    if (fraction.size() > decimals) return DecimalProblem::TooManyDecimals;
    const std::size_t room = whole_digits(field);
    if (whole.size() > room) return DecimalProblem::TooLarge;
    // Writing starts only after every check has passed, which keeps out unchanged on a problem.
    // For 8.6 in a 7-digit field with 2 decimals the four steps write 0000, 8, 6 and 0, giving
    // 0000860.
    std::memset(out, '0', room - whole.size());
    std::memcpy(out + (room - whole.size()), whole.data(), whole.size());
    std::memcpy(out + room, fraction.data(), fraction.size());
    std::memset(out + room + fraction.size(), '0', decimals - fraction.size());
    return std::nullopt;
}

std::string decimal_range(const files::Field& field) {
    const std::size_t room = whole_digits(field);
    // One string of nines is split at the point: width 7 with 2 decimals gives 0.00 to 99999.99,
    // and a rate of 3 decimals gives .000 to .999.
    const std::string nines(field.width, '9');
    std::string zero = room > 0 ? "0" : "";
    zero += '.';
    zero.append(static_cast<std::size_t>(field.decimals), '0');
    return zero + " to " + nines.substr(0, room) + "." + nines.substr(room);
}

std::string decimal_problem_text(DecimalProblem problem, const std::string& shown_value,
                                 const files::Field& field) {
    const std::string range = " (" + decimal_range(field) + ")";
    const std::string decimals = std::to_string(field.decimals);
    switch (problem) {
        case DecimalProblem::NotANumber:
            return shown_value + " is not a number: give digits with at most one decimal point" +
                   range;
        case DecimalProblem::TooManyDecimals:
            return shown_value + " has more than the field's " + decimals + " decimals" + range;
        case DecimalProblem::TooLarge:
            break;
    }
    std::string text = shown_value + " is more than the field can hold" + range;
    // A rate is a fraction: 8 % is .080, not 8.
    if (whole_digits(field) == 0) text += "; a rate is a fraction: 8 % is .080";
    return text;
}

}  // namespace stdata
