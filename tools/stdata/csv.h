// CSV as the data tool reads and writes it: comma-separated values, a value holding a comma,
// a quote, CR or LF is quoted with its quotes doubled; a quoted value may span lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stdata {

// One row of values and the line of the input on which it starts (counted from 1).
struct CsvRow {
    std::size_t line = 0;
    std::vector<std::string> values;
};

// Reads rows one at a time from the whole input. A row ends at LF (a CR before it belongs to
// the line end); completely empty lines are skipped.
class CsvReader {
  public:
    explicit CsvReader(std::string_view input) : input_(input) {}
    // The next row; false at the end of the input. An unclosed quote sets `error`.
    bool next(CsvRow& row, std::string& error);

  private:
    std::string_view input_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

// A value as a CSV field: quoted only when it must be.
std::string csv_quote(std::string_view value);
// A row of values as one CSV line ending in LF.
std::string csv_line(const std::vector<std::string>& values);

}  // namespace stdata
