// Tests of the whole-key reader: a normal key, an extended key joined from its two codes, a
// caller that took the first code itself, and the end of the input.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/memory_console.h"

namespace {

struct Case {
    const char* name;
    std::function<void(pc::MemoryConsole&)> script;
    int first_codes_taken;  // read_key() calls before the whole key is read
    int code;
    bool extended;
};

const Case kCases[] = {
    {"normal_key", [](pc::MemoryConsole& c) { c.type("a"); }, 0, 'a', false},
    {"extended_key", [](pc::MemoryConsole& c) { c.ext(pc::key::kDown); }, 0, pc::key::kDown, true},
    {"second_code_after_a_caller_took_the_first",
     [](pc::MemoryConsole& c) { c.ext(pc::key::kDown); }, 1, pc::key::kDown, false},
    {"end_of_input", [](pc::MemoryConsole&) {}, 0, pc::key::kEndOfInput, false},
    {"end_of_input_after_the_first_code", [](pc::MemoryConsole& c) { c.key(0); }, 0,
     pc::key::kEndOfInput, true},
};

class ReadKeyPress : public ::testing::TestWithParam<Case> {};

TEST_P(ReadKeyPress, JoinsTheDosPair) {
    const Case& c = GetParam();
    pc::TextDisplay display;
    pc::MemoryConsole console(display);
    c.script(console);
    for (int i = 0; i < c.first_codes_taken; ++i) console.read_key();
    const pc::KeyPress key = pc::read_key_press(console);
    EXPECT_EQ(key.code, c.code);
    EXPECT_EQ(key.extended, c.extended);
    EXPECT_EQ(key.ended(), c.code == pc::key::kEndOfInput);
    EXPECT_EQ(console.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadKeyPress, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
