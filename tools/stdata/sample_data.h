// The source data of the sample store (the CSV files of sample/), built into the program.
#pragma once

#include <string_view>

namespace stdata {

// The text of the sample file of that name ("VEND.csv"); empty when there is none.
std::string_view sample_csv(std::string_view name);

}  // namespace stdata
