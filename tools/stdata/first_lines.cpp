// The first line of each record number, in runs while the numbers come in order.
#include "tools/stdata/first_lines.h"

#include <algorithm>

#include "update/files/digits.h"

namespace stdata {

// Answers a repeated number with the line it first came on, in two phases. While the numbers are
// new, a bit for each tells repeats and the runs hold the lines. The first repeat, or a number
// that would need one run too many, unrolls the runs into a table indexed by number, and later
// calls use that table alone.
std::uint32_t FirstLines::note(std::uint32_t number, std::uint32_t line) {
    if (!table_made_) {
        if (!seen(number)) {
            add_to_runs(number, line);
            return 0;
        }
        make_table();
    }
    if (number < table_.size() && table_[number] != 0) return table_[number];
    put_in_table(number, line);
    return 0;
}

bool FirstLines::seen(std::uint32_t number) const {
    const std::size_t word = number / 64;
    return word < seen_.size() && (seen_[word] >> (number % 64) & 1) != 0;
}

void FirstLines::add_to_runs(std::uint32_t number, std::uint32_t line) {
    const std::size_t word = number / 64;
    if (word >= seen_.size()) {
        seen_.resize(std::max<std::size_t>(
            word + 1, std::min<std::size_t>(seen_.size() * 2, files::kMaxRecordNumber / 64 + 1)));
    }
    seen_[word] |= std::uint64_t{1} << (number % 64);
    if (!runs_.empty()) {
        Run& last = runs_.back();
        const std::int64_t step = std::int64_t{number} - last.number;
        if (line == last.line + last.count) {
            if (last.count == 1 && (step == 1 || step == -1)) {
                last.step = static_cast<std::int32_t>(step);
                ++last.count;
                return;
            }
            if (last.count > 1 && step == std::int64_t{last.step} * last.count) {
                ++last.count;
                return;
            }
        }
    }
    if (runs_.size() == kMaxRuns) {
        // This number is in no run yet, so make_table() cannot carry it over.
        make_table();
        put_in_table(number, line);
        return;
    }
    runs_.push_back({number, line, 1, 0});
}

void FirstLines::make_table() {
    for (const Run& run : runs_) {
        for (std::uint32_t k = 0; k < run.count; ++k) {
            put_in_table(static_cast<std::uint32_t>(run.number + std::int64_t{k} * run.step),
                         run.line + k);
        }
    }
    runs_ = {};
    seen_ = {};
    table_made_ = true;
}

void FirstLines::put_in_table(std::uint32_t number, std::uint32_t line) {
    if (number >= table_.size()) {
        const std::size_t grown = std::max<std::size_t>(number + 1, table_.size() * 2);
        // The cap holds the doubling to the highest record number; a number above that would not
        // fit.
        table_.resize(std::min<std::size_t>(grown, files::kMaxRecordNumber + 1), 0);
    }
    table_[number] = line;
}

}  // namespace stdata
