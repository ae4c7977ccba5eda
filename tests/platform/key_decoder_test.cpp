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

// The codes of a key typed with Alt: 0 and the PC's Alt code.
const Codes kNone = {};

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
    // Editing keypad; the Linux console's and PuTTY's Home / End and rxvt's.
    {"home_1", "\x1b[1~", ext(pc::key::kHome)},
    {"ins", "\x1b[2~", ext(pc::key::kIns)},
    {"del", "\x1b[3~", ext(pc::key::kDel)},
    {"end_4", "\x1b[4~", ext(pc::key::kEnd)},
    {"pgup", "\x1b[5~", ext(pc::key::kPgUp)},
    {"pgdn", "\x1b[6~", ext(pc::key::kPgDn)},
    {"rxvt_home", "\x1b[7~", ext(pc::key::kHome)},
    {"rxvt_end", "\x1b[8~", ext(pc::key::kEnd)},
    // Keypad 5 (Begin): xterm normal and application mode, the Linux console and PuTTY.
    {"keypad5_xterm", "\x1b[E", ext(pc::key::kKeypad5)},
    {"keypad5_app", "\x1bOE", ext(pc::key::kKeypad5)},
    {"keypad5_linux", "\x1b[G", ext(pc::key::kKeypad5)},
    {"ctrl_keypad5_has_no_code", "\x1b[1;5E", ext(pc::key::kKeypad5)},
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
    {"f11", "\x1b[23~", ext(0x85)},  // also rxvt's and the Linux console's Shift-F1
    {"f12", "\x1b[24~", ext(0x86)},
    {"ss3_f1", "\x1bOP", ext(0x3B)},
    {"ss3_f2", "\x1bOQ", ext(0x3C)},
    {"ss3_f3", "\x1bOR", ext(0x3D)},
    {"ss3_f4", "\x1bOS", ext(0x3E)},
    {"linux_f1", "\x1b[[A", ext(0x3B)},
    {"linux_f2", "\x1b[[B", ext(0x3C)},
    {"linux_f3", "\x1b[[C", ext(0x3D)},
    {"linux_f4", "\x1b[[D", ext(0x3E)},
    {"linux_f5", "\x1b[[E", ext(0x3F)},
    // xterm's modifiers: ;2 Shift, ;3 Alt, ;5 Ctrl; a combination takes its strongest (Alt over
    // Ctrl over Shift); a key the PC has no code for in that combination is the plain key.
    {"shift_f1", "\x1b[1;2P", ext(0x54)},
    {"shift_f4", "\x1b[1;2S", ext(0x57)},
    {"shift_f5", "\x1b[15;2~", ext(0x58)},
    {"shift_f10", "\x1b[21;2~", ext(0x5D)},
    {"ctrl_f1", "\x1b[1;5P", ext(0x5E)},
    {"ctrl_f5", "\x1b[15;5~", ext(0x62)},
    {"ctrl_f10", "\x1b[21;5~", ext(0x67)},
    {"alt_f1", "\x1b[1;3P", ext(0x68)},
    {"alt_f10", "\x1b[21;3~", ext(0x71)},
    {"shift_f11", "\x1b[23;2~", ext(0x87)},
    {"shift_f12", "\x1b[24;2~", ext(0x88)},
    {"ctrl_f11", "\x1b[23;5~", ext(0x89)},
    {"ctrl_f12", "\x1b[24;5~", ext(0x8A)},
    {"alt_f11", "\x1b[23;3~", ext(0x8B)},
    {"alt_f12", "\x1b[24;3~", ext(0x8C)},
    {"ctrl_alt_f1_is_alt", "\x1b[1;7P", ext(0x68)},
    {"ctrl_shift_f2_is_ctrl", "\x1b[1;6Q", ext(0x5F)},
    {"shift_alt_up_is_alt", "\x1b[1;4A", ext(0x98)},
    {"meta_up_is_alt", "\x1b[1;9A", ext(0x98)},
    {"shift_up_has_no_code", "\x1b[1;2A", ext(pc::key::kUp)},
    {"shift_del_has_no_code", "\x1b[3;2~", ext(pc::key::kDel)},
    {"ctrl_shift_tab_has_no_code", "\x1b[1;6Z", ext(pc::key::kShiftTab)},
    {"old_xterm_ss3_shift_f1", "\x1bO2P", ext(0x54)},
    {"old_xterm_ss3_ctrl_up", "\x1bO5A", ext(0x8D)},
    // Ctrl with the cursor keys.
    {"ctrl_left", "\x1b[1;5D", ext(0x73)},
    {"ctrl_right", "\x1b[1;5C", ext(0x74)},
    {"ctrl_end", "\x1b[1;5F", ext(0x75)},
    {"ctrl_pgdn", "\x1b[6;5~", ext(0x76)},
    {"ctrl_home", "\x1b[1;5H", ext(0x77)},
    {"ctrl_pgup", "\x1b[5;5~", ext(0x84)},
    {"ctrl_up", "\x1b[1;5A", ext(0x8D)},
    {"ctrl_down", "\x1b[1;5B", ext(0x91)},
    {"ctrl_ins", "\x1b[2;5~", ext(0x92)},
    {"ctrl_del", "\x1b[3;5~", ext(0x93)},
    // Alt with the cursor keys.
    {"alt_home", "\x1b[1;3H", ext(0x97)},
    {"alt_up", "\x1b[1;3A", ext(0x98)},
    {"alt_pgup", "\x1b[5;3~", ext(0x99)},
    {"alt_left", "\x1b[1;3D", ext(0x9B)},
    {"alt_right", "\x1b[1;3C", ext(0x9D)},
    {"alt_end", "\x1b[1;3F", ext(0x9F)},
    {"alt_down", "\x1b[1;3B", ext(0xA0)},
    {"alt_pgdn", "\x1b[6;3~", ext(0xA1)},
    {"alt_ins", "\x1b[2;3~", ext(0xA2)},
    {"alt_del", "\x1b[3;3~", ext(0xA3)},
    // rxvt: Shift-arrows, Ctrl-arrows, ^ Ctrl / $ Shift / @ both on the ~ keys, Shift-F3..F10
    // (also the Linux console's and PuTTY's), Alt as ESC before the key (also PuTTY's).
    {"rxvt_shift_up", "\x1b[a", ext(pc::key::kUp)},
    {"rxvt_shift_left", "\x1b[d", ext(pc::key::kLeft)},
    {"rxvt_ctrl_down", "\x1bOb", ext(0x91)},
    {"rxvt_ctrl_right", "\x1bOc", ext(0x74)},
    {"rxvt_ctrl_ins", "\x1b[2^", ext(0x92)},
    {"rxvt_ctrl_home", "\x1b[7^", ext(0x77)},
    {"rxvt_ctrl_f1", "\x1b[11^", ext(0x5E)},
    {"rxvt_ctrl_f12", "\x1b[24^", ext(0x8A)},
    {"rxvt_shift_pgdn", "\x1b[6$", ext(pc::key::kPgDn)},
    {"rxvt_shift_f11", "\x1b[23$", ext(0x87)},
    {"rxvt_ctrl_shift_del", "\x1b[3@", ext(0x93)},
    {"rxvt_shift_f3", "\x1b[25~", ext(0x56)},
    {"rxvt_shift_f4", "\x1b[26~", ext(0x57)},
    {"rxvt_shift_f5", "\x1b[28~", ext(0x58)},
    {"rxvt_shift_f6", "\x1b[29~", ext(0x59)},
    {"rxvt_shift_f7", "\x1b[31~", ext(0x5A)},
    {"rxvt_shift_f8", "\x1b[32~", ext(0x5B)},
    {"rxvt_shift_f9", "\x1b[33~", ext(0x5C)},
    {"rxvt_shift_f10", "\x1b[34~", ext(0x5D)},
    {"rxvt_alt_up", "\x1b\x1b[A", ext(0x98)},
    {"rxvt_alt_f1", "\x1b\x1b[11~", ext(0x68)},
    {"rxvt_alt_app_left", "\x1b\x1bOD", ext(0x9B)},
    {"alt_linux_f2", "\x1b\x1b[[B", ext(0x69)},
    {"shift_tab", "\x1b[Z", ext(pc::key::kShiftTab)},
    // st with its keypad in normal mode: Delete (also keypad Delete) is ESC [ P, Shift-Delete
    // ESC [ 2 K; F1 with a modifier keeps its ESC [ 1 ; m P.
    {"st_normal_keypad_delete", "\x1b[P", ext(pc::key::kDel)},
    {"st_normal_keypad_shift_delete", "\x1b[2K", ext(pc::key::kDel)},
    {"alt_st_normal_keypad_delete", "\x1b\x1b[P", ext(0xA3)},
    {"erase_line_of_another_form_is_no_key", "\x1b[1K", kNone},
    // Alt with a letter (either case), a digit, minus, equals: the PC's codes.
    {"alt_a",
     "\x1b"
     "a",
     ext(0x1E)},
    {"alt_shift_a",
     "\x1b"
     "A",
     ext(0x1E)},
    {"alt_e",
     "\x1b"
     "e",
     ext(0x12)},
    {"alt_q", "\x1bq", ext(0x10)},
    {"alt_l", "\x1bl", ext(0x26)},
    {"alt_m", "\x1bm", ext(0x32)},
    {"alt_o", "\x1bo", ext(0x18)},
    {"alt_p", "\x1bp", ext(0x19)},
    {"alt_x", "\x1bx", ext(0x2D)},
    {"alt_z", "\x1bz", ext(0x2C)},
    {"alt_1",
     "\x1b"
     "1",
     ext(0x78)},
    {"alt_9",
     "\x1b"
     "9",
     ext(0x80)},
    {"alt_0",
     "\x1b"
     "0",
     ext(0x81)},
    {"alt_minus", "\x1b-", ext(0x82)},
    {"alt_equals", "\x1b=", ext(0x83)},
    // Esc and a byte that begins a sequence, then nothing within the wait: Alt with that key
    // where the PC has a code, else nothing.
    {"alt_shift_o_by_timing", "\x1bO", ext(0x18)},
    {"alt_shift_p_by_timing", "\x1bP", ext(0x19)},
    {"alt_shift_x_by_timing", "\x1bX", ext(0x2D)},
    {"alt_bracket_has_no_code", "\x1b[", kNone},
    {"alt_close_bracket_has_no_code", "\x1b]", kNone},
    {"alt_caret_has_no_code", "\x1b^", kNone},
    {"alt_underscore_has_no_code", "\x1b_", kNone},
    // Esc and another character without an Alt code: both dropped.
    {"alt_sign_dropped", "\x1b!", kNone},
    {"alt_blank_dropped", "\x1b ", kNone},
    {"alt_enter_dropped", "\x1b\r", kNone},
    {"alt_backspace_dropped", "\x1b\x7f", kNone},
    {"alt_e_acute_dropped",
     "\x1b\xc3\xa9"
     "a",
     {'a'}},
    {"alt_broken_utf8_dropped",
     "\x1b\xc3"
     "a",
     {'a'}},
    // The numeric keypad in application mode: the characters the PC's keypad types.
    {"keypad_app_0", "\x1bOp", {'0'}},
    {"keypad_app_5", "\x1bOu", {'5'}},
    {"keypad_app_9", "\x1bOy", {'9'}},
    {"keypad_app_plus", "\x1bOk", {'+'}},
    {"keypad_app_enter", "\x1bOM", {13}},
    // CSI u (kitty) and xterm's modifyOtherKeys: keys the PC has get its codes.
    {"csi_u_letter", "\x1b[97u", {'a'}},
    {"csi_u_shift_letter", "\x1b[97;2u", {'A'}},
    {"csi_u_ctrl_letter", "\x1b[97;5u", {1}},
    {"csi_u_alt_letter", "\x1b[97;3u", ext(0x1E)},
    {"csi_u_alt_letter_with_subparameters", "\x1b[97:65;4u", ext(0x1E)},
    {"csi_u_enter", "\x1b[13u", {13}},
    {"csi_u_shift_tab", "\x1b[9;2u", ext(pc::key::kShiftTab)},
    {"csi_u_esc", "\x1b[27u", {27}},
    {"csi_u_backspace", "\x1b[127u", {8}},
    {"csi_u_ctrl_bracket", "\x1b[91;5u", {27}},
    {"modify_other_keys_ctrl_a", "\x1b[27;5;97~", {1}},
    {"modify_other_keys_alt_x", "\x1b[27;3;120~", ext(0x2D)},
    // Its parameters read as every sequence's: sub-parameters after ':' not looked at, an
    // empty field as absent, leading zeros for nothing.
    {"modify_other_keys_with_subparameters", "\x1b[27:;;42~", {'*'}},
    {"modify_other_keys_leading_zero", "\x1b[027;5;97~", {1}},
    // Sequences that are no key, and keys the PC does not have: read to the end and dropped.
    {"unknown_csi", "\x1b[99~", kNone},
    {"unknown_ss3", "\x1bOz", kNone},
    {"unknown_letter_final", "\x1b[1;5X", kNone},
    {"cursor_up_with_a_count", "\x1b[5A", kNone},
    {"focus_in", "\x1b[I", kNone},
    {"focus_out", "\x1b[O", kNone},
    {"bracketed_paste", "\x1b[200~x\x1b[201~", {'x'}},
    {"x10_mouse", "\x1b[M #!", kNone},
    {"x10_mouse_with_letters",
     "\x1b[Mqaz"
     "b",
     {'b'}},
    {"sgr_mouse_press", "\x1b[<0;10;5M", kNone},
    {"sgr_mouse_release", "\x1b[<0;10;5m", kNone},
    {"urxvt_mouse", "\x1b[32;10;5M", kNone},
    {"cursor_position_report", "\x1b[12;40R", kNone},
    {"device_attributes", "\x1b[?62;22c", kNone},
    {"mode_report", "\x1b[?2004;2$y", kNone},
    {"osc_colour_answer_bel", "\x1b]11;rgb:0000/0000/0000\x07", kNone},
    {"osc_colour_answer_st", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", kNone},
    {"osc_with_utf8",
     "\x1b]0;caf\xc3\xa9\x07"
     "a",
     {'a'}},
    {"dcs_answer", "\x1bP1$r0m\x1b\\", kNone},
    {"apc_answer", "\x1b_Gi=1;OK\x1b\\", kNone},
    {"pm_string", "\x1b^private\x1b\\", kNone},
    {"sos_string", "\x1bXstart of string\x1b\\", kNone},
    {"csi_u_without_pc_code", "\x1b[57399u", kNone},
    {"csi_u_ctrl_digit", "\x1b[49;5u", kNone},
    {"csi_u_alt_sign", "\x1b[33;3u", kNone},
    {"modify_other_keys_ctrl_digit", "\x1b[27;5;49~", kNone},
    {"alt_prefix_before_a_report", "\x1b\x1b[I", kNone},
    // Broken off: what was read is dropped, the byte that broke it is input of its own.
    {"unfinished_csi", "\x1b[1", kNone},
    {"unfinished_linux", "\x1b[[", kNone},
    {"unfinished_mouse", "\x1b[M#", kNone},
    {"unfinished_string", "\x1b]0;title", kNone},
    {"csi_broken_by_control", "\x1b[1\r", {13}},
    {"csi_broken_by_esc", "\x1b[1\x1b[A", ext(pc::key::kUp)},
    {"string_broken_by_a_sequence", "\x1b]0;title\x1b[B", ext(pc::key::kDown)},
    {"overlong_csi", "\x1b[" + std::string(40, '1') + "~z", {'z'}},
    // Single bytes.
    {"backspace_del", "\x7f", {8}},
    {"backspace_bs", "\x08", {8}},
    {"enter_cr", "\r", {13}},
    {"enter_lf", "\n", {13}},
    {"tab", "\t", {9}},
    {"ctrl_c", "\x03", {3}},
    {"ctrl_z", "\x1a", {26}},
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
    {"utf8_overlong_dropped", "\xc0\xc1\xe0\x81\x81z", {'z'}},
    {"utf8_cut_at_the_end", "\xe2\x95", {}},
    // A lone Esc; two Escs; Esc before Esc and a letter.
    {"lone_esc", "\x1b", {27}},
    {"two_escs", "\x1b\x1b", {27, 27}},
    {"esc_then_alt_a",
     "\x1b\x1b"
     "a",
     {27, 0, 0x1E}},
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
    decoder.feed("M");  // a mouse report: three bytes follow
    EXPECT_EQ(decoder.wanted(), 3u);
    decoder.feed(" !");
    EXPECT_EQ(decoder.wanted(), 1u);
    decoder.feed("!");
    EXPECT_FALSE(decoder.pending());
}

// What is pending, and which wait it gets: the short one while Alt with a key is still
// possible, the long one inside a sequence that nobody types.
TEST(KeyDecoder, ShortWaitForAltLongWaitInsideASequence) {
    const struct {
        const char* bytes;
        pc::KeyWait wait;
    } cases[] = {
        {"", pc::KeyWait::None},
        {"\x1b", pc::KeyWait::Esc},
        {"\x1b[", pc::KeyWait::Esc},
        {"\x1bO", pc::KeyWait::Esc},
        {"\x1bP", pc::KeyWait::Esc},
        {"\x1b\x1b", pc::KeyWait::Esc},
        {"\xe2\x95", pc::KeyWait::Esc},
        {"\x1b[2", pc::KeyWait::Sequence},
        {"\x1b[[", pc::KeyWait::Sequence},
        {"\x1b[M", pc::KeyWait::Sequence},
        {"\x1bO5", pc::KeyWait::Sequence},
        {"\x1b]0;t", pc::KeyWait::Sequence},
        {"\x1b]0;t\x1b", pc::KeyWait::Sequence},
    };
    for (const auto& c : cases) {
        pc::KeyDecoder decoder;
        decoder.feed(c.bytes);
        EXPECT_EQ(decoder.wait(), c.wait) << testing::PrintToString(std::string(c.bytes));
    }
}

// Over SSH ESC [ 2 can arrive apart from 3 ~: within the wait it is still Del; after it the
// unfinished sequence is dropped, never typed.
TEST(KeyDecoder, SequenceCutByTheWaitIsDroppedNotTyped) {
    pc::KeyDecoder decoder;
    decoder.feed("\x1b[2");
    EXPECT_EQ(decoder.next(true), -1);
    decoder.feed("3~");
    EXPECT_EQ(decoder.next(true), 0);
    EXPECT_EQ(decoder.next(true), 0x85);  // F11
    decoder.feed("\x1b[2");
    EXPECT_EQ(decoder.next(false), -1);
    EXPECT_FALSE(decoder.pending());
}

// Alt by timing: ESC O waits; with more bytes it is a sequence, without them Alt-O.
TEST(KeyDecoder, EscAndSequenceStartIsAltOnlyWhenNothingFollows) {
    pc::KeyDecoder decoder;
    decoder.feed("\x1bO");
    EXPECT_EQ(decoder.next(true), -1);
    decoder.feed("A");
    EXPECT_EQ(decoder.next(true), 0);
    EXPECT_EQ(decoder.next(true), pc::key::kUp);
    decoder.feed("\x1bO");
    EXPECT_EQ(decoder.next(false), 0);
    EXPECT_EQ(decoder.next(false), 0x18);  // Alt-O
    decoder.feed("A");
    EXPECT_EQ(decoder.next(true), 'A');
}

// A string of any length is read to its end without being kept.
TEST(KeyDecoder, LongStringIsReadToItsEnd) {
    pc::KeyDecoder decoder;
    decoder.feed("\x1b]52;c;");
    decoder.feed(std::string(200000, 'Q'));
    decoder.feed("\x07z");
    EXPECT_EQ(decoder.next(true), 'z');
    EXPECT_EQ(decoder.next(true), -1);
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
