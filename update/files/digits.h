// The digit arithmetic of the update program on fixed-width fields of ASCII digits.
#pragma once

#include <string>
#include <string_view>

namespace files {

// Each character read as a digit by its low four bits, as the update program reads key and
// ZIP fields ("0".."9" stand for themselves, a blank gives 0, "A" (0x41) gives 1); a character
// whose low four bits are above 9 (":" to "?", "J" to "O", DEL...) counts as 0, like a blank.
std::string low_nibble_digits(std::string_view text);
// True when every character is "0".."9".
bool all_digits(std::string_view text);
// n-digit decimal arithmetic on a string of n digits, in place. Returns false (and leaves
// the digits as they were) when the result would fall below 0 or above n nines.
bool add_one(std::string& digits);
bool subtract_one(std::string& digits);
// Zero-suppressed form: leading zeros as blanks, the last digit always shown ("00004711" gives
// "    4711", "00000000" gives "       0").
std::string zero_suppressed(std::string_view digits);

}  // namespace files
