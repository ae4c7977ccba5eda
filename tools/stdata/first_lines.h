// The line on which each record number of a relative file's CSV was first seen, so that a number
// given twice is reported with both lines. The usual CSV gives its numbers in order (rising or
// falling, one line each): such runs are kept as a few pieces and a bit a number, not four bytes
// a number; a table of the lines is made only for a CSV in no such order, or at the first number
// given twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stdata {

class FirstLines {
  public:
    // Notes `number` (1 to files::kMaxRecordNumber) on `line`; the line of an earlier note of it,
    // or 0 when it is new.
    std::uint32_t note(std::uint32_t number, std::uint32_t line);

  private:
    // Numbers number, number + step, ... on lines line, line + 1, ...
    struct Run {
        std::uint32_t number;
        std::uint32_t line;
        std::uint32_t count;
        std::int32_t step;  // +1 or -1 (0 while the run has one number)
    };
    // The most runs kept before the lines go into a table: their room is then a small part of
    // the table's.
    static constexpr std::size_t kMaxRuns = 4096;

    bool seen(std::uint32_t number) const;
    // Adds the number to the runs (a new run unless it goes on the last one).
    void add_to_runs(std::uint32_t number, std::uint32_t line);
    // Puts the runs' lines into the table, which is kept from then on.
    void make_table();
    // Notes a line in the table, grown to take the number.
    void put_in_table(std::uint32_t number, std::uint32_t line);

    std::vector<std::uint64_t> seen_;  // a bit a number (runs only)
    std::vector<Run> runs_;
    bool table_made_ = false;
    std::vector<std::uint32_t> table_;  // the line of each number (0: not seen)
};

}  // namespace stdata
