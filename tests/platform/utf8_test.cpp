// Tests of the UTF-8 decoder and of UTF-8 text to CP437: valid characters, every kind of broken
// input (reported, never taken as a character), and the way back from the glyph table.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

// `length` is the number of bytes the caller moves on by, for broken input too. `code_point` is 0
// unless the status is Character; a real NUL also gives 0, so only the status tells them apart.
struct DecodeCase {
    const char* name;
    std::string bytes;
    pc::Utf8Status status;
    char32_t code_point;
    std::size_t length;
};

using S = pc::Utf8Status;

// The smallest and largest cases sit on the limits of each length: E0 A0 80 is 0x20 << 6 = 0x800,
// while E0 81 81 would encode a smaller value and is overlong. There the second byte is already
// wrong, so only the lead is dropped. In E2 95 41 two bytes fit and "A" does not, so the length is
// 2 and "A" is left for the next call. Literals such as "\xc3" "A" are split because a hex escape
// would otherwise take the "A" as another digit.
const DecodeCase kDecodeCases[] = {
    {"ascii", "A", S::Character, U'A', 1},
    {"nul", std::string(1, '\0'), S::Character, 0, 1},
    {"two_bytes", "\xc3\xa9", S::Character, U'é', 2},
    {"smallest_two_bytes", "\xc2\x80", S::Character, 0x80, 2},
    {"three_bytes", "\xe2\x95\x94", S::Character, U'╔', 3},
    {"smallest_three_bytes", "\xe0\xa0\x80", S::Character, 0x800, 3},
    {"before_surrogates", "\xed\x9f\xbf", S::Character, 0xD7FF, 3},
    {"four_bytes", "\xf0\x9f\x98\x80", S::Character, 0x1F600, 4},
    {"largest", "\xf4\x8f\xbf\xbf", S::Character, 0x10FFFF, 4},
    {"only_the_first_character", "ab", S::Character, U'a', 1},
    // Broken: the bytes to drop are the lead and the continuation bytes that were right.
    {"stray_continuation", "\x80", S::Invalid, 0, 1},
    {"overlong_two_c0", "\xc0\xaf", S::Invalid, 0, 1},
    {"overlong_two_c1", "\xc1\x81", S::Invalid, 0, 1},
    {"overlong_three", "\xe0\x81\x81", S::Invalid, 0, 1},
    {"overlong_four", "\xf0\x80\x81\x81", S::Invalid, 0, 1},
    {"surrogate", "\xed\xa0\x80", S::Invalid, 0, 1},
    {"above_10ffff", "\xf4\x90\x80\x80", S::Invalid, 0, 1},
    {"lead_f5", "\xf5\x80\x80\x80", S::Invalid, 0, 1},
    {"lead_ff", "\xff", S::Invalid, 0, 1},
    {"broken_after_one",
     "\xc3"
     "A",
     S::Invalid, 0, 1},
    {"broken_after_two",
     "\xe2\x95"
     "A",
     S::Invalid, 0, 2},
    {"broken_after_three",
     "\xf0\x9f\x98"
     "A",
     S::Invalid, 0, 3},
    // Cut short: the start of a valid character.
    {"cut_two", "\xc3", S::Incomplete, 0, 1},
    {"cut_three", "\xe2\x95", S::Incomplete, 0, 2},
    {"cut_four", "\xf0\x9f\x98", S::Incomplete, 0, 3},
};

class Utf8Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, GivesStatusCodePointAndLength) {
    const DecodeCase& c = GetParam();
    const pc::Utf8Char got = pc::decode_utf8(c.bytes);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.code_point, c.code_point);
    EXPECT_EQ(got.length, c.length);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Decode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The decoder works at compile time: layouts check their widths with it.
static_assert(pc::utf8_count("╔══╗") == 4);
// The "a" counts one and the cut-off lead byte counts one.
static_assert(pc::utf8_count("a\xc3") == 2);
// C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
static_assert(pc::decode_utf8("é").code_point == 0xE9);

TEST(Utf8Count, CountsCharactersAndBrokenPiecesOnceEach) {
    EXPECT_EQ(pc::utf8_count(""), 0u);
    EXPECT_EQ(pc::utf8_count("Café ░▒▓"), 8u);
    // Three pieces: E2 95 is dropped as one, then "A", then the lone FF.
    EXPECT_EQ(pc::utf8_count("\xe2\x95"
                             "A\xff"),
              3u);
}

TEST(Utf8ToCp437, EveryGlyphComesBackAsItsByte) {
    std::string all;
    // Byte 0x00 is left out because it shares the blank glyph with 0x20 and would come back as
    // 0x20. The counter is an int so that it can reach 256 and end the loop.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const pc::Cp437Text back = pc::utf8_to_cp437(pc::cp437_string_to_utf8(all));
    EXPECT_TRUE(back.ok());
    EXPECT_EQ(back.bytes, all);
}

// The expected problems of a text: kind, byte offset, character number, code point.
struct ProblemCase {
    const char* name;
    std::string utf8;
    std::string bytes;
    std::vector<pc::Utf8Problem> problems;
};

using K = pc::Utf8Problem::Kind;

// Offsets count bytes and character numbers count pieces, both from 0. In "é\xff" "x" the é takes
// two bytes, so the FF is at offset 2 but is character 1. Each piece that cannot be converted
// becomes a single "?", whether it is the three-byte euro sign or a broken sequence of two bytes.
const ProblemCase kProblemCases[] = {
    {"plain", "ZIP 12345", "ZIP 12345", {}},
    {"accents_and_frames", "╔═╗ é☺⌂", "\xC9\xCD\xBB \x82\x01\x7F", {}},
    {"no_byte_for_euro", "a€b", "a?b", {{K::NoCp437Byte, 1, 1, U'€'}}},
    {"control_characters",
     "a\tb\r",
     "a?b?",
     {{K::NoCp437Byte, 1, 1, U'\t'}, {K::NoCp437Byte, 3, 3, U'\r'}}},
    {"c1_control", "\xc2\x85", "?", {{K::NoCp437Byte, 0, 0, 0x85}}},
    {"invalid_after_accent",
     "é\xff"
     "x",
     "\x82?x",
     {{K::InvalidUtf8, 2, 1, 0}}},
    {"cut_at_the_end", "ab\xe2\x95", "ab?", {{K::InvalidUtf8, 2, 2, 0}}},
    {"broken_in_the_middle",
     "\xe2\x95"
     "A",
     "?A",
     {{K::InvalidUtf8, 0, 0, 0}}},
};

class Utf8ToCp437Problems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(Utf8ToCp437Problems, ReportsEachPieceWithItsPosition) {
    const ProblemCase& c = GetParam();
    const pc::Cp437Text got = pc::utf8_to_cp437(c.utf8);
    EXPECT_EQ(got.bytes, c.bytes);
    // ok() must be true exactly when the list of problems is empty.
    EXPECT_EQ(got.ok(), c.problems.empty());
    // The loop below indexes both lists, so a different size has to end the test here.
    ASSERT_EQ(got.problems.size(), c.problems.size());
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
        EXPECT_EQ(got.problems[i].kind, c.problems[i].kind) << i;
        EXPECT_EQ(got.problems[i].offset, c.problems[i].offset) << i;
        EXPECT_EQ(got.problems[i].character, c.problems[i].character) << i;
        EXPECT_EQ(got.problems[i].code_point, c.problems[i].code_point) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToCp437Problems, ::testing::ValuesIn(kProblemCases),
                         [](const auto& info) { return std::string(info.param.name); });

// glyph_to_cp437 also finds the glyphs drawn for control bytes, while unicode_to_cp437 gives no
// value for them.
TEST(GlyphToCp437, ControlGlyphsForTextButNotForTyping) {
    EXPECT_EQ(pc::glyph_to_cp437(U'☺'), 0x01);
    EXPECT_FALSE(pc::unicode_to_cp437(U'☺').has_value());
    EXPECT_EQ(pc::glyph_to_cp437(U' '), 0x20);  // never 0x00, which shares the blank glyph
    // The no-break space has a byte of its own, 0xFF, and is not folded into 0x20.
    EXPECT_EQ(pc::glyph_to_cp437(0xA0), 0xFF);
    // A raw control character is not a glyph, so ESC gets no byte even though 0x1B is a valid
    // CP437 position.
    EXPECT_FALSE(pc::glyph_to_cp437(U'\x1b').has_value());
}

}  // namespace
