// The first line of each record number against a plain map of them, for the orders a CSV gives
// its numbers in: rising, falling, with gaps, lines between them, shuffled (past the runs kept),
// and numbers given twice in each.
#include "tools/stdata/first_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// A CSV's record numbers, each with its line.
struct Note {
    std::uint32_t number;
    std::uint32_t line;
};

// The notes of `numbers` on lines 2, 3, ... (`every` lines apart).
std::vector<Note> on_lines(const std::vector<std::uint32_t>& numbers, std::uint32_t every = 1) {
    std::vector<Note> notes;
    std::uint32_t line = 2;
    for (std::uint32_t n : numbers) {
        notes.push_back({n, line});
        line += every;
    }
    return notes;
}

std::vector<std::uint32_t> range(std::uint32_t from, std::uint32_t to, std::int32_t step = 1) {
    std::vector<std::uint32_t> out;
    for (std::int64_t n = from; step > 0 ? n <= to : n >= to; n += step) {
        out.push_back(static_cast<std::uint32_t>(n));
    }
    return out;
}

std::vector<std::uint32_t> joined(std::vector<std::vector<std::uint32_t>> parts) {
    std::vector<std::uint32_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(FirstLines, TheEarlierLineOfEachNumberAsAPlainMapGivesIt) {
    std::vector<std::uint32_t> shuffled = range(1, 20000);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    const struct {
        std::string name;
        std::vector<Note> notes;
    } cases[] = {
        {"rising", on_lines(range(1, 5000))},
        {"falling", on_lines(range(999999, 990000, -1))},
        {"rising twice", on_lines(joined({range(1, 300), range(1, 300)}))},
        {"falling then rising", on_lines(joined({range(300, 1, -1), range(250, 400)}))},
        {"gaps", on_lines(range(1, 60000, 7))},
        {"lines between", on_lines(range(1, 3000), 2)},
        {"a number again at once", on_lines({5, 5, 6, 7, 7, 8, 4, 6})},
        {"shuffled", on_lines(shuffled)},
        {"shuffled twice", on_lines(joined({shuffled, range(20000, 1, -1)}))},
        {"the highest and the lowest", on_lines({999999, 1, 999999, 2, 1})},
    };
    for (const auto& c : cases) {
        stdata::FirstLines lines;
        std::map<std::uint32_t, std::uint32_t> first;
        for (const Note& note : c.notes) {
            const auto [it, added] = first.emplace(note.number, note.line);
            const std::uint32_t expected = added ? 0 : it->second;
            ASSERT_EQ(lines.note(note.number, note.line), expected)
                << c.name << ": number " << note.number << " on line " << note.line;
        }
    }
}

}  // namespace
