// Tests of the key decoder: terminal bytes in, DOS codes out.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace {

using Codes = std::vector<int>;

// All codes of `bytes` fed at once, the input then complete.
Codes decode_whole(const std::string& bytes) {
    pc::KeyDecoder decoder;
    decoder.feed(bytes);
    Codes codes;
    for (int c; (c = decoder.next(true)) >= 0;) codes.push_back(c);
    for (int c; (c = decoder.next(false)) >= 0;) codes.push_back(c);
    return codes;
}

// The same, one byte per read, as the terminal reader feeds it.
Codes decode_bytewise(const std::string& bytes) {
    pc::KeyDecoder decoder;
    Codes codes;
    for (char b : bytes) {
        decoder.feed(std::string(1, b));
        for (int c; (c = decoder.next(true)) >= 0;) codes.push_back(c);
    }
    for (int c; (c = decoder.next(false)) >= 0;) codes.push_back(c);
    return codes;
}

Codes ext(int code) {
    return {0, code};
}

struct Case {
    const char* name;
    std::string bytes;
    Codes codes;
};

const Case kCases[] = {
    // xterm cursor keys, normal and application mode.
    {"xterm_up", "\x1b[A", ext(pc::key::kUp)},
    {"xterm_down", "\x1b[B", ext(pc::key::kDown)},
    {"xterm_right", "\x1b[C", ext(pc::key::kRight)},
    {"xterm_left", "\x1b[D", ext(pc::key::kLeft)},
    {"xterm_home", "\x1b[H", ext(pc::key::kHome)},
    {"xterm_end", "\x1b[F", ext(pc::key::kEnd)},
    {"app_up", "\x1bOA", ext(pc::key::kUp)},
    {"app_down", "\x1bOB", ext(pc::key::kDown)},
    {"app_right", "\x1bOC", ext(pc::key::kRight)},
    {"app_left", "\x1bOD", ext(pc::key::kLeft)},
    {"app_home", "\x1bOH", ext(pc::key::kHome)},
    {"app_end", "\x1bOF", ext(pc::key::kEnd)},
    // Editing keypad; the Linux console's Home / End and rxvt's.
    {"home_1", "\x1b[1~", ext(pc::key::kHome)},
    {"ins", "\x1b[2~", ext(pc::key::kIns)},
    {"del", "\x1b[3~", ext(pc::key::kDel)},
    {"end_4", "\x1b[4~", ext(pc::key::kEnd)},
    {"pgup", "\x1b[5~", ext(pc::key::kPgUp)},
    {"pgdn", "\x1b[6~", ext(pc::key::kPgDn)},
    {"rxvt_home", "\x1b[7~", ext(pc::key::kHome)},
    {"rxvt_end", "\x1b[8~", ext(pc::key::kEnd)},
    // Function keys in every form.
    {"f1", "\x1b[11~", ext(0x3B)},
    {"f2", "\x1b[12~", ext(0x3C)},
    {"f3", "\x1b[13~", ext(0x3D)},
    {"f4", "\x1b[14~", ext(0x3E)},
    {"f5", "\x1b[15~", ext(0x3F)},
    {"f6", "\x1b[17~", ext(0x40)},
    {"f7", "\x1b[18~", ext(0x41)},
    {"f8", "\x1b[19~", ext(0x42)},
    {"f9", "\x1b[20~", ext(0x43)},
    {"f10", "\x1b[21~", ext(0x44)},
    {"ss3_f1", "\x1bOP", ext(0x3B)},
    {"ss3_f2", "\x1bOQ", ext(0x3C)},
    {"ss3_f3", "\x1bOR", ext(0x3D)},
    {"ss3_f4", "\x1bOS", ext(0x3E)},
    {"linux_f1", "\x1b[[A", ext(0x3B)},
    {"linux_f2", "\x1b[[B", ext(0x3C)},
    {"linux_f3", "\x1b[[C", ext(0x3D)},
    {"linux_f4", "\x1b[[D", ext(0x3E)},
    {"linux_f5", "\x1b[[E", ext(0x3F)},
    // rxvt's shifted and controlled arrows.
    {"rxvt_shift_up", "\x1b[a", ext(pc::key::kUp)},
    {"rxvt_shift_left", "\x1b[d", ext(pc::key::kLeft)},
    {"rxvt_ctrl_down", "\x1bOb", ext(pc::key::kDown)},
    {"rxvt_ctrl_right", "\x1bOc", ext(pc::key::kRight)},
    {"rxvt_ctrl_ins", "\x1b[2^", ext(pc::key::kIns)},
    {"rxvt_shift_pgdn", "\x1b[6$", ext(pc::key::kPgDn)},
    // Modified xterm forms give the plain key.
    {"ctrl_up", "\x1b[1;5A", ext(pc::key::kUp)},
    {"shift_del", "\x1b[3;2~", ext(pc::key::kDel)},
    {"ctrl_f5", "\x1b[15;5~", ext(0x3F)},
    {"shift_f1", "\x1b[1;2P", ext(0x3B)},
    {"shift_tab", "\x1b[Z", ext(pc::key::kShiftTab)},
    // Single bytes.
    {"backspace_del", "\x7f", {8}},
    {"backspace_bs", "\x08", {8}},
    {"enter_cr", "\r", {13}},
    {"enter_lf", "\n", {13}},
    {"tab", "\t", {9}},
    {"ctrl_c", "\x03", {3}},
    {"letters", "aZ9 ~", {'a', 'Z', '9', ' ', '~'}},
    {"nul_is_ctrl_at", std::string(1, '\0'), ext(0x03)},
    // UTF-8: CP437 characters become their byte, others are ignored.
    {"utf8_e_acute", "\xc3\xa9", {0x82}},
    {"utf8_box", "\xe2\x95\x94", {0xC9}},
    {"utf8_house", "\xe2\x8c\x82", {0x7F}},
    {"utf8_nbsp", "\xc2\xa0", {0xFF}},
    {"utf8_not_in_cp437",
     "\xe2\x82\xac"
     "a",
     {'a'}},
    {"utf8_emoji_ignored",
     "\xf0\x9f\x98\x80"
     "b",
     {'b'}},
    {"utf8_smiley_not_a_control", "\xe2\x98\xba", {}},
    {"utf8_broken_keeps_next",
     "\xc3"
     "A",
     {'A'}},
    {"utf8_stray_continuation",
     "\x80"
     "x",
     {'x'}},
    // A lone Esc, Esc before an ordinary key, Esc before a sequence.
    {"lone_esc", "\x1b", {27}},
    {"esc_then_letter", "\x1bx", {27, 'x'}},
    {"esc_esc_up", "\x1b\x1b[A", {27, 0, pc::key::kUp}},
    // Unknown and unfinished sequences are given back as typed, never swallowed.
    {"unknown_csi", "\x1b[99~", {27, '[', '9', '9', '~'}},
    {"unknown_ss3", "\x1bOz", {27, 'O', 'z'}},
    {"unfinished_csi", "\x1b[1", {27, '[', '1'}},
    {"csi_broken_by_control", "\x1b[1\r", {27, '[', '1', 13}},
    {"overlong_csi", "\x1b[" + std::string(20, '1') + "~",
     [] {
         Codes c{27, '['};
         c.insert(c.end(), 20, '1');
         c.push_back('~');
         return c;
     }()},
    // Several keys in one read.
    {"keys_in_a_row", "a\x1b[Bb\x1bOPc", {'a', 0, pc::key::kDown, 'b', 0, 0x3B, 'c'}},
};

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesWholeAndSplitAlike) {
    const Case& c = GetParam();
    EXPECT_EQ(decode_whole(c.bytes), c.codes);
    EXPECT_EQ(decode_bytewise(c.bytes), c.codes);
}

INSTANTIATE_TEST_SUITE_P(Forms, KeyDecoderTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoder, LoneEscWaitsThenStandsForItself) {
    pc::KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_EQ(decoder.next(true), -1);  // still within the wait
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.next(false), 27);
    EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWaits) {
    pc::KeyDecoder decoder;
    decoder.feed("\x1b[");
    EXPECT_EQ(decoder.next(true), -1);
    decoder.feed("1");
    EXPECT_EQ(decoder.next(true), -1);
    decoder.feed("5~x");
    EXPECT_EQ(decoder.next(true), 0);
    EXPECT_EQ(decoder.next(true), 0x3F);
    EXPECT_EQ(decoder.next(true), 'x');
    EXPECT_EQ(decoder.next(true), -1);
}

TEST(KeyDecoder, WantsNoMoreThanThePendingSequence) {
    pc::KeyDecoder decoder;
    EXPECT_EQ(decoder.wanted(), 1u);
    decoder.feed("\xe2");  // a three-byte character has begun
    EXPECT_EQ(decoder.wanted(), 2u);
    decoder.feed("\x95");
    EXPECT_EQ(decoder.wanted(), 1u);
    decoder.feed("\x94");
    EXPECT_EQ(decoder.next(true), 0xC9);
    decoder.feed("\x1b[");  // a sequence may end at any next byte
    EXPECT_EQ(decoder.wanted(), 1u);
}

TEST(KeyDecoder, ClearDropsBytesAndCodes) {
    pc::KeyDecoder decoder;
    decoder.feed("\x1b[Aa\x1b[");
    EXPECT_EQ(decoder.next(true), 0);  // the second code is now queued
    decoder.clear();
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.next(false), -1);
}

}  // namespace
