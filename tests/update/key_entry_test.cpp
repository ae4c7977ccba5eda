// Reading a key field: short numbers right-aligned, what stays as it stands, what asks for a
// name search, and code page 437 letters compared without regard to case.
#include "update/key_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "update/cp437_case.h"

namespace {

struct KeyCase {
    const char* typed;    // the field's text at its width
    const char* aligned;  // as the lookup reads it when typed into
    bool name;            // a search by name
};

class KeyField : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyField, IsAlignedOrReadAsItStands) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(stupdt::aligned_key(c.typed), c.aligned);
    EXPECT_EQ(stupdt::holds_name(c.typed), c.name);
    // A field not typed into is read as it stands.
    EXPECT_EQ(stupdt::key_field(c.typed, false), c.typed);
    EXPECT_EQ(stupdt::key_field(c.typed, true), c.aligned);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyField,
    ::testing::Values(KeyCase{"1040    ", "    1040", false},       // digits, blanks after
                      KeyCase{"  4711  ", "    4711", false},       // blanks on both sides
                      KeyCase{"    1040", "    1040", false},       // already at the right end
                      KeyCase{"00001040", "00001040", false},       // all eight digits
                      KeyCase{"12 3    ", "12 3    ", false},       // a blank between digits
                      KeyCase{"        ", "        ", false},       // all blanks
                      KeyCase{"1   ", "   1", false},               // a part of an item number
                      KeyCase{"NORTH   ", "NORTH   ", true},        // letters
                      KeyCase{"1A3     ", "1A3     ", true},        // a letter among digits
                      KeyCase{"caf\x82    ", "caf\x82    ", true},  // an accented letter
                      KeyCase{"-5      ", "-5      ", true}));      // a sign is no digit

TEST(NameText, DropsTheBlanksAtBothEnds) {
    EXPECT_EQ(stupdt::name_text("  NORTH "), "NORTH");
    EXPECT_EQ(stupdt::name_text("A B     "), "A B");
    EXPECT_EQ(stupdt::name_text("        "), "");
}

TEST(Cp437Case, LettersFoldToTheirCapitalsAccentedOnesToo) {
    struct Fold {
        std::string text;
        std::string folded;
    } cases[] = {
        {"north", "NORTH"},
        {"caf\x82", "CAF\x90"},                                            // é to É
        {"\x87\x81\x84\x86\x91\x94\xA4", "\x80\x9A\x8E\x8F\x92\x99\xA5"},  // çüäåæöñ
        {"\xE5\xED", "\xE4\xE8"},                                          // σ φ to Σ Φ
        {"\x83\x85\xE1", "\x83\x85\xE1"},  // â à ß: no capital in code page 437
        {"A1 -\x01\xFF", "A1 -\x01\xFF"},  // digits, signs, control glyphs stay
    };
    for (const Fold& c : cases) EXPECT_EQ(stupdt::cp437_folded(c.text), c.folded) << c.text;
}

}  // namespace
