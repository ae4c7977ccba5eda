// The parameter file update (P): its work items, kept for the whole run, and its entry point.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "update/files/records.h"

namespace stupdt {

struct Program;

// Number of record types of POSPAR.DAT (1 to 7), one held copy each.
constexpr int kParameterTypes = 7;

struct ParameterWork {
    ParameterWork();

    // The held copy of each record type, index 0 for type 1: the defaults at program start,
    // then the record of that type read last, then what the screens put into it.
    std::array<files::ParameterRecord, kParameterTypes> held;
    // The return and enter fields of the parameter screen and of the company screen; never
    // set back, each shows what the user last left in it.
    char PAR_RETURN_FLAG = 'N';
    char PAR_ENTER_FLAG = 'N';
    char PAR_CO_RETURN_FLAG = 'N';
    char PAR_CO_ENTER_FLAG = 'N';
    // What the last reading of POSPAR.DAT found, for the save to compare the file with: a
    // digest of the records read, in order, and the status that ended the reading.
    std::uint64_t read_digest = 0;
    files::FileStatus read_end;

    // The held copy of a record type (1..7).
    files::ParameterRecord& of_type(int type) { return held[static_cast<std::size_t>(type - 1)]; }
};

// The four characters a rate field shows for the three stored digits: four blanks for "000",
// otherwise "." and the digits (".070").
std::string rate_shown(std::string_view stored);
// The three stored digits of a rate field's text read back as a decimal number: digits in
// order, the first "." starting the fraction, signs ("+", "-", "CR", "DB") and every other
// character ignored; the first three decimal places are kept, the integer part and further
// places dropped, missing places are zeros ("7" gives "000", ".07" gives "070").
std::string rate_digits(std::string_view text);

// Runs the parameter file update (P) on its work record; returns to the UPDATE MENU with
// POSPAR.DAT closed.
void parameter_update(Program& program, ParameterWork& work);

}  // namespace stupdt
