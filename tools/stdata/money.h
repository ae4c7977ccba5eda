// Amounts and rates in the CSV: a digit field with implied decimals (INV-UNIT-COST,
// INV-RETAIL-PRICE, PAR-PROV-TAX-RATE, PAR-GST-RATE) written in its decimal form, 0000860 as
// 8.60 and 070 as .070, and read back into its digits, with the decimals the layout gives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "update/files/records.h"

namespace stdata {

// True for a field whose CSV form is decimal: digits with implied decimals.
constexpr bool decimal_field(const files::Field& field) {
    return field.form == files::Form::Digits && field.decimals > 0;
}

// The most characters the decimal form of a field of `width` digits takes ("0." before the
// decimals of a field that has whole digits, "." before those of one that has none).
constexpr std::size_t decimal_room(std::size_t width) {
    return width + 2;
}

// Writes the decimal form of a field's stored digits (all digits) at `out`, which has room for
// decimal_room(digits.size()): the whole units without leading zeros (at least "0" where the
// field has whole digits), the point and every decimal. Returns the end of what was written.
char* put_decimal(char* out, std::string_view digits, int decimals);

// What is wrong with a decimal value.
enum class DecimalProblem {
    NotANumber,       // not digits with at most one point (blanks around it aside)
    TooManyDecimals,  // more decimals than the field has
    TooLarge,         // more whole units than the field can hold
};

// Reads a decimal value (`8.60`, `8`, `.5`, blanks around it allowed) into the field's digits
// at `out` (field.width bytes): a value without a point is whole units. The problem when it
// is not such a value or does not fit; `out` is then unchanged.
std::optional<DecimalProblem> read_decimal(std::string_view text, const files::Field& field,
                                           char* out);

// The values a decimal field takes, as messages give them: "0 to 99999.99", ".000 to .999".
std::string decimal_range(const files::Field& field);

// Words for a problem with the value `shown_value` (already quoted for a terminal).
std::string decimal_problem_text(DecimalProblem problem, const std::string& shown_value,
                                 const files::Field& field);

}  // namespace stdata
