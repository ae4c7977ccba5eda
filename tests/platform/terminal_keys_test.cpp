// Tests of the terminal's own keys: every key capability of the terminfo entries of the
// terminals a store uses, fed to the key decoder with that entry's keys, gives the PC code that
// the README's key table gives the key; and the rules by which an entry's keys join the
// built-in table, on capability lists of the test's own (no terminal needed).
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/terminal_type.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using Codes = std::vector<int>;

// The codes of `bytes` fed at once and then one byte a read, which must agree; the input is
// then complete.
Codes decode(const pc::TerminalKeys& keys, const std::string& bytes) {
    pc::KeyDecoder whole(keys);
    whole.feed(bytes);
    Codes codes;
    for (int c; (c = whole.next(true)) >= 0;) codes.push_back(c);
    for (int c; (c = whole.next(false)) >= 0;) codes.push_back(c);
    pc::KeyDecoder bytewise(keys);
    Codes again;
    for (char b : bytes) {
        bytewise.feed(std::string(1, b));
        for (int c; (c = bytewise.next(true)) >= 0;) again.push_back(c);
    }
    for (int c; (c = bytewise.next(false)) >= 0;) again.push_back(c);
    EXPECT_EQ(codes, again) << testing::PrintToString(bytes);
    return codes;
}

Codes ext(int code) {
    return {0, code};
}

// The PC's second codes of F1 to F12: plain, with Shift, with Ctrl, with Alt.
constexpr int kFunctionCodes[4][12] = {
    {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86},
    {0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88},
    {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A},
    {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C},
};
enum { kPlain, kShift, kCtrl, kAlt };

// The cursor and editing keys: their capabilities plain and with Shift, xterm's stem for the
// other modifiers, and the PC's codes plain, with Ctrl and with Alt (with Shift the PC gives
// the plain code).
struct EditingKey {
    const char* plain;
    const char* shifted;
    const char* other_shifted;  // a second name of the Shift form, or ""
    const char* stem;
    int code, ctrl, alt;
};
const EditingKey kEditingKeys[] = {
    {"kcuu1", "kUP", "kri", "kUP", 0x48, 0x8D, 0x98},
    {"kcud1", "kDN", "kind", "kDN", 0x50, 0x91, 0xA0},
    {"kcub1", "kLFT", "", "kLFT", 0x4B, 0x73, 0x9B},
    {"kcuf1", "kRIT", "", "kRIT", 0x4D, 0x74, 0x9D},
    {"khome", "kHOM", "", "kHOM", 0x47, 0x77, 0x97},
    {"kend", "kEND", "", "kEND", 0x4F, 0x75, 0x9F},
    {"kpp", "kPRV", "", "kPRV", 0x49, 0x84, 0x99},
    {"knp", "kNXT", "", "kNXT", 0x51, 0x76, 0xA1},
    {"kich1", "kIC", "", "kIC", 0x52, 0x92, 0xA2},
    {"kdch1", "kDC", "", "kDC", 0x53, 0x93, 0xA3},
    {"kbeg", "kBEG", "", "kBEG", 0x4C, 0x4C, 0x4C},
};

// The keypad keys named by their place, with the PC key there when Num Lock is off.
const struct {
    const char* name;
    int code;
} kKeypadPlaces[] = {
    {"ka1", 0x47}, {"ka2", 0x48}, {"ka3", 0x49}, {"kb1", 0x4B}, {"kb2", 0x4C},
    {"kp5", 0x4C}, {"kb3", 0x4D}, {"kc1", 0x4F}, {"kc2", 0x50}, {"kc3", 0x51},
};

// The keypad keys named by what they type.
const struct {
    const char* name;
    Codes codes;
} kKeypadCharacters[] = {
    {"kent", {13}},   {"kpADD", {'+'}}, {"kpSUB", {'-'}}, {"kpMUL", {'*'}}, {"kpDIV", {'/'}},
    {"kpDOT", {'.'}}, {"kpCMA", {','}}, {"kpZRO", {'0'}}, {"kp1", {'1'}},   {"kp2", {'2'}},
    {"kp3", {'3'}},   {"kp4", {'4'}},   {"kp6", {'6'}},   {"kp7", {'7'}},   {"kp8", {'8'}},
    {"kp9", {'9'}},   {"kpNUM", {}},
};

// The codes that the capability `name` may give: as the README's key table says for its key.
// `vt220_row`: the entry numbers its function keys past F12 as the VT220's row (F13 is
// Shift-F3), else as xterm does (twelve a modifier).
std::vector<Codes> acceptable(const std::string& name, bool vt220_row) {
    if (name == "kbs") return {{8}};
    if (name == "kcbt") return {ext(0x0F)};
    for (const EditingKey& key : kEditingKeys) {
        if (name == key.plain || name == key.shifted || name == key.other_shifted)
            return {ext(key.code)};
        const std::string stem = key.stem;
        if (name.size() == stem.size() + 1 && name.compare(0, stem.size(), stem) == 0) {
            switch (name.back()) {
                case '3':  // Alt
                case '4':  // Shift-Alt: Alt
                case '7':  // Ctrl-Alt: Alt
                    return {ext(key.alt)};
                case '5':  // Ctrl
                case '6':  // Ctrl-Shift: Ctrl
                    return {ext(key.ctrl)};
            }
        }
    }
    if (name.rfind("kf", 0) == 0) {
        const int n = std::stoi(name.substr(2));
        if (n <= 12) return {ext(kFunctionCodes[kPlain][n - 1])};
        if (vt220_row) {
            if (n <= 20) return {ext(kFunctionCodes[kShift][n - 11])};
            return {{}};
        }
        const int groups[] = {kPlain, kShift, kCtrl, kCtrl, kAlt, kAlt};
        return {ext(kFunctionCodes[groups[(n - 1) / 12]][(n - 1) % 12])};
    }
    for (const auto& key : kKeypadCharacters) {
        if (name == key.name) return {key.codes};
    }
    for (const auto& key : kKeypadPlaces) {
        // The key at that place, or a digit or the point of the keypad in application mode
        // (entries from the VT100's name those keys by these places).
        if (name != key.name) continue;
        std::vector<Codes> either = {ext(key.code), {'.'}};
        for (int digit = '0'; digit <= '9'; ++digit) either.push_back({digit});
        return either;
    }
    ADD_FAILURE() << "no expected codes for " << name;
    return {};
}

// The terminals a store uses, as their entries are named, and how each numbers its function
// keys past F12.
const struct {
    const char* term;
    bool vt220_row;
} kEntries[] = {
    {"xterm-256color", false}, {"st-256color", false},      {"rxvt-unicode-256color", true},
    {"linux", true},           {"screen-256color", false},  {"tmux-256color", false},
    {"putty-256color", true},  {"konsole-256color", false}, {"kitty", false},
    {"alacritty", false},      {"mlterm", false},           {"vt220", true},
};

// Each key capability of each of these entries that the machine has gives its key's PC code,
// with the entry's keys beside the built-in table as a program on that terminal reads them.
TEST(TerminfoKeys, EveryKeyOfEachEntryGivesItsPcCode) {
    std::vector<std::string> missing;
    for (const auto& entry : kEntries) {
        SCOPED_TRACE(entry.term);
        const pc::TerminfoEntry found = pc::look_up_terminfo(entry.term);
        if (!found.found) {
            missing.push_back(entry.term);
            continue;
        }
        ASSERT_FALSE(found.keys.empty());
        const pc::TerminalKeys keys(found.keys);
        for (const pc::KeyCapability& capability : found.keys) {
            SCOPED_TRACE(capability.name + "=" + testing::PrintToString(capability.bytes));
            const std::vector<Codes> want = acceptable(capability.name, entry.vt220_row);
            const Codes got = decode(keys, capability.bytes);
            EXPECT_NE(std::find(want.begin(), want.end(), got), want.end())
                << "gives " << testing::PrintToString(got);
        }
    }
    if (missing.size() == std::size(kEntries)) GTEST_SKIP() << "none of the entries is installed";
    for (const std::string& term : missing)
        std::cout << "not on this machine, not tested: " << term
                  << " (apt-get install ncurses-term)\n";
}

// The entry's keys and keypad transmit mode, as the database gives them.
TEST(TerminfoKeys, AnEntryGivesItsKeysAndKeypadModes) {
    const pc::TerminfoEntry xterm = pc::look_up_terminfo("xterm-256color");
    ASSERT_TRUE(xterm.found);
    EXPECT_EQ(xterm.smkx, "\x1b[?1h\x1b=");
    EXPECT_EQ(xterm.rmkx, "\x1b[?1l\x1b>");
    const auto has = [&](const std::string& name, const std::string& bytes) {
        for (const pc::KeyCapability& key : xterm.keys) {
            if (key.name == name) return key.bytes == bytes;
        }
        return false;
    };
    EXPECT_TRUE(has("kdch1", "\x1b[3~"));
    EXPECT_TRUE(has("kf13", "\x1b[1;2P"));
    EXPECT_TRUE(has("kUP5", "\x1b[1;5A"));  // an extended capability
    const pc::TerminfoEntry linux_console = pc::look_up_terminfo("linux");
    ASSERT_TRUE(linux_console.found);
    EXPECT_EQ(linux_console.smkx, "");  // the Linux console has no keypad transmit mode
    EXPECT_EQ(linux_console.rmkx, "");
    const pc::TerminalType type = pc::terminal_type("xterm-256color", nullptr, xterm);
    EXPECT_EQ(type.keypad_transmit, xterm.smkx);
    EXPECT_EQ(type.keypad_local, xterm.rmkx);
    EXPECT_EQ(type.keys.size(), xterm.keys.size());
}

// An entry of the test's own, found through TERMINFO: its keys, and its keypad modes without
// the delays that terminfo writes into them for tputs.
TEST(TerminfoKeys, AnEntryOfItsOwnWithDelaysInItsKeypadModes) {
    testsupport::TempDir dir;
    dir.write("padded.src",
              "zorva-padded|test terminal with delays in smkx and rmkx,\n"
              "\tcolors#8, cols#80, lines#25, cup=\\E[%i%p1%d;%p2%dH,\n"
              "\tkdch1=\\E[P, kich1=\\E[4h, kcbt=\\E^I,\n"
              "\tsmkx=\\E[?1h\\E=$<10/>, rmkx=$<5>\\E[?1l\\E>,\n");
    const std::string db = (dir / "db").string();
    ASSERT_EQ(std::system(("tic -o " + testsupport::sh_quote(db) + " " +
                           testsupport::sh_quote((dir / "padded.src").string()) + " 2>&1")
                              .c_str()),
              0);
    ::setenv("TERMINFO", db.c_str(), 1);
    const pc::TerminfoEntry entry = pc::look_up_terminfo("zorva-padded");
    ::unsetenv("TERMINFO");
    ASSERT_TRUE(entry.found);
    EXPECT_EQ(entry.smkx, "\x1b[?1h\x1b=");
    EXPECT_EQ(entry.rmkx, "\x1b[?1l\x1b>");
    const pc::TerminalKeys keys(entry.keys);
    EXPECT_EQ(decode(keys, "\x1b[P"), ext(0x53));
    EXPECT_EQ(decode(keys, "\x1b[4h"), ext(0x52));
    EXPECT_EQ(decode(keys, "\x1b\t"), ext(0x0F));
}

// How an entry's keys join the built-in table, on capability lists of the test's own.
TEST(TerminalKeys, TheEntryHoldsWhereTheTableReadsItOtherwise) {
    using Caps = std::vector<pc::KeyCapability>;
    const struct {
        const char* name;
        Caps capabilities;
        std::string bytes;
        Codes codes;
    } cases[] = {
        // The Linux console's Shift-Tab is ESC Tab, which elsewhere is Alt-Tab (no code).
        {"esc_tab_shift_tab", {{"kcbt", "\x1b\t"}}, "\x1b\t", ext(0x0F)},
        {"esc_tab_without_the_entry", {}, "\x1b\t", {}},
        // An Insert the table does not know, and with Alt before it.
        {"insert_of_its_own", {{"kich1", "\x1b[4h"}}, "\x1b[4h", ext(0x52)},
        {"alt_insert_of_its_own", {{"kich1", "\x1b[4h"}}, "\x1b\x1b[4h", ext(0xA2)},
        // PuTTY's keypad / and Num Lock are xterm's F2 and F1; its F2 is its own.
        {"keypad_divide", {{"kpDIV", "\x1bOQ"}, {"kf2", "\x1b[12~"}}, "\x1bOQ", {'/'}},
        {"its_f2", {{"kpDIV", "\x1bOQ"}, {"kf2", "\x1b[12~"}}, "\x1b[12~", ext(0x3C)},
        {"num_lock_is_no_key", {{"kpNUM", "\x1bOP"}}, "\x1bOP", {}},
        // Two capabilities with the same bytes: the earlier one in the reading order counts.
        {"the_earlier_capability", {{"kpNUM", "\x1bOP"}, {"kf1", "\x1bOP"}}, "\x1bOP", ext(0x3B)},
        // A keypad key named by its place changes no reading of the table; where the table
        // reads nothing it is the key there.
        {"place_keeps_the_digit", {{"ka1", "\x1bOq"}}, "\x1bOq", {'1'}},
        {"place_keeps_the_key", {{"kc1", "\x1b[4~"}}, "\x1b[4~", ext(0x4F)},
        {"place_where_table_reads_nothing", {{"ka1", "\x1b[99~"}}, "\x1b[99~", ext(0x47)},
        // Function keys past F12, as the entry numbers them.
        {"xterm_numbering",
         {{"kf13", "\x1b[1;2P"}, {"kf25", "\x1b[99;5~"}},
         "\x1b[99;5~",
         ext(0x5E)},
        {"xterm_numbering_alt_shift", {{"kf61", "\x1b[98~"}}, "\x1b[98~", ext(0x68)},
        {"vt220_row", {{"kf13", "\x1b[25~"}, {"kf14", "\x1b[98~"}}, "\x1b[98~", ext(0x57)},
        {"vt220_row_ends_at_f20", {{"kf13", "\x1b[25~"}, {"kf21", "\x1b[98~"}}, "\x1b[98~", {}},
        // What no row can stand for: bytes without ESC, bytes that are more than one sequence.
        {"no_esc_is_not_read", {{"kcub1", "\x08"}}, "\x08", {8}},
        {"two_sequences_are_not_read", {{"kf5", "\x1b[15~x"}}, "\x1b[15~x", {0, 0x3F, 'x'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(pc::TerminalKeys(c.capabilities), c.bytes), c.codes);
    }
}

// Where the entry reads every sequence as the table does, it adds nothing.
TEST(TerminalKeys, AnEntryThatAgreesAddsNothing) {
    EXPECT_TRUE(pc::TerminalKeys({{"kcuu1", "\x1b[A"},
                                  {"kf13", "\x1b[1;2P"},
                                  {"kcub1", "\x08"},
                                  {"kf5", "\x1b[15~x"},
                                  {"ka1", "\x1bOw"}})
                    .empty());
    EXPECT_FALSE(pc::TerminalKeys(std::vector<pc::KeyCapability>{{"kcbt", "\x1b\t"}}).empty());
}

}  // namespace
