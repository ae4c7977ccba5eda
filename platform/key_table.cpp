// The key decoder's tables as literal data, and their lookups.
#include "platform/key_table.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/keys.h"

namespace pc::key_table {

namespace {

// The PC's second codes of each key, in the order of PcKey: plain, with Shift, with Ctrl, with
// Alt; 0 where the PC has no code for that combination (the plain code is then given).
struct PcCodes {
    std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<PcCodes, kPcKeyCount> kPcCodes = {{
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},  // F2
    {0x3D, 0x56, 0x60, 0x6A},  // F3
    {0x3E, 0x57, 0x61, 0x6B},  // F4
    {0x3F, 0x58, 0x62, 0x6C},  // F5
    {0x40, 0x59, 0x63, 0x6D},  // F6
    {0x41, 0x5A, 0x64, 0x6E},  // F7
    {0x42, 0x5B, 0x65, 0x6F},  // F8
    {0x43, 0x5C, 0x66, 0x70},  // F9
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
    {0x48, 0, 0x8D, 0x98},     // Up
    {0x50, 0, 0x91, 0xA0},     // Down
    {0x4B, 0, 0x73, 0x9B},     // Left
    {0x4D, 0, 0x74, 0x9D},     // Right
    {0x47, 0, 0x77, 0x97},     // Home
    {0x4F, 0, 0x75, 0x9F},     // End
    {0x49, 0, 0x84, 0x99},     // PgUp
    {0x51, 0, 0x76, 0xA1},     // PgDn
    {0x52, 0, 0x92, 0xA2},     // Ins
    {0x53, 0, 0x93, 0xA3},     // Del
    {0x4C, 0, 0, 0},           // keypad 5 (Begin)
    {0x0F, 0, 0, 0},           // Shift-Tab
}};

struct KeyRow {
    std::string_view bytes;
    int key;            // a PcKey
    int modifiers = 0;  // the Shift, Ctrl or Alt that the form itself stands for
};

// Every sequence that stands for a PC key, in its plain form. Looked up once the whole
// sequence has been read: a CSI key as ESC [, its first parameter when it ends in ~ (the
// modifier parameter taken off; rxvt's finals ^ $ @ read as ~ with Ctrl, Shift, both) or
// nothing when it ends in a letter (a first parameter of 1 taken off); an SS3 key as ESC O and
// its final byte (parameters taken off). Where two families send the same bytes the xterm
// meaning stands (ESC [ 23 ~ is F11, not rxvt's Shift-F1).
constexpr std::array kKeyTable = {
    // xterm and PuTTY cursor keys, normal and application mode; keypad 5 (Begin).
    KeyRow{"\x1b[A", kUpKey},
    KeyRow{"\x1b[B", kDownKey},
    KeyRow{"\x1b[C", kRightKey},
    KeyRow{"\x1b[D", kLeftKey},
    KeyRow{"\x1b[H", kHomeKey},
    KeyRow{"\x1b[F", kEndKey},
    KeyRow{"\x1b[E", kKeypad5Key},
    KeyRow{"\x1bOA", kUpKey},
    KeyRow{"\x1bOB", kDownKey},
    KeyRow{"\x1bOC", kRightKey},
    KeyRow{"\x1bOD", kLeftKey},
    KeyRow{"\x1bOH", kHomeKey},
    KeyRow{"\x1bOF", kEndKey},
    KeyRow{"\x1bOE", kKeypad5Key},
    // The Linux console's and PuTTY's keypad 5.
    KeyRow{"\x1b[G", kKeypad5Key},
    // The editing keypad, VT220 style (ESC [ 1 ~ and 4 ~ are the Linux console's and PuTTY's
    // Home and End, 7 ~ and 8 ~ rxvt's).
    KeyRow{"\x1b[1~", kHomeKey},
    KeyRow{"\x1b[2~", kInsKey},
    KeyRow{"\x1b[3~", kDelKey},
    KeyRow{"\x1b[4~", kEndKey},
    KeyRow{"\x1b[5~", kPgUpKey},
    KeyRow{"\x1b[6~", kPgDnKey},
    KeyRow{"\x1b[7~", kHomeKey},
    KeyRow{"\x1b[8~", kEndKey},
    // Function keys: ESC [ n ~ (xterm, rxvt, the Linux console, PuTTY), xterm's F1-F4 as SS3
    // and, when modified, as ESC [ 1 ; m P .. S; the Linux console's F1-F5 as ESC [ [ A .. E.
    KeyRow{"\x1b[11~", kF1Key},
    KeyRow{"\x1b[12~", kF1Key + 1},
    KeyRow{"\x1b[13~", kF1Key + 2},
    KeyRow{"\x1b[14~", kF1Key + 3},
    KeyRow{"\x1b[15~", kF1Key + 4},
    KeyRow{"\x1b[17~", kF1Key + 5},
    KeyRow{"\x1b[18~", kF1Key + 6},
    KeyRow{"\x1b[19~", kF1Key + 7},
    KeyRow{"\x1b[20~", kF1Key + 8},
    KeyRow{"\x1b[21~", kF1Key + 9},
    KeyRow{"\x1b[23~", kF11Key},
    KeyRow{"\x1b[24~", kF12Key},
    KeyRow{"\x1bOP", kF1Key},
    KeyRow{"\x1bOQ", kF1Key + 1},
    KeyRow{"\x1bOR", kF1Key + 2},
    KeyRow{"\x1bOS", kF1Key + 3},
    KeyRow{"\x1b[P", kF1Key},
    KeyRow{"\x1b[Q", kF1Key + 1},
    KeyRow{"\x1b[R", kF1Key + 2},
    KeyRow{"\x1b[S", kF1Key + 3},
    KeyRow{"\x1b[[A", kF1Key},
    KeyRow{"\x1b[[B", kF1Key + 1},
    KeyRow{"\x1b[[C", kF1Key + 2},
    KeyRow{"\x1b[[D", kF1Key + 3},
    KeyRow{"\x1b[[E", kF1Key + 4},
    // Shift-F3 .. Shift-F10 of rxvt, the Linux console and PuTTY (their Shift-F1 and F2 are
    // xterm's F11 and F12).
    KeyRow{"\x1b[25~", kF1Key + 2, kShift},
    KeyRow{"\x1b[26~", kF1Key + 3, kShift},
    KeyRow{"\x1b[28~", kF1Key + 4, kShift},
    KeyRow{"\x1b[29~", kF1Key + 5, kShift},
    KeyRow{"\x1b[31~", kF1Key + 6, kShift},
    KeyRow{"\x1b[32~", kF1Key + 7, kShift},
    KeyRow{"\x1b[33~", kF1Key + 8, kShift},
    KeyRow{"\x1b[34~", kF1Key + 9, kShift},
    // Shift-Tab.
    KeyRow{"\x1b[Z", kShiftTabKey},
    // rxvt: Shift-arrows (ESC [ a .. d) and Ctrl-arrows (ESC O a .. d).
    KeyRow{"\x1b[a", kUpKey, kShift},
    KeyRow{"\x1b[b", kDownKey, kShift},
    KeyRow{"\x1b[c", kRightKey, kShift},
    KeyRow{"\x1b[d", kLeftKey, kShift},
    KeyRow{"\x1bOa", kUpKey, kCtrl},
    KeyRow{"\x1bOb", kDownKey, kCtrl},
    KeyRow{"\x1bOc", kRightKey, kCtrl},
    KeyRow{"\x1bOd", kLeftKey, kCtrl},
};

// Sequences that stand for a key only as they are, looked up before the plain forms: st's
// Delete and Shift-Delete while its keypad is in normal mode (ESC [ P, not F1, which comes as
// ESC O P, or ESC [ 1 ; m P with a modifier; and ESC [ 2 K, which no terminal sends for
// anything else).
constexpr std::array kWholeTable = {
    KeyRow{"\x1b[P", kDelKey},
    KeyRow{"\x1b[2K", kDelKey, kShift},
};

// The numeric keypad in application mode (ESC O and one byte), left on by another program:
// the characters the PC's keypad types.
struct KeypadRow {
    char final_byte;
    int code;
};
constexpr std::array kKeypadTable = {
    KeypadRow{'M', key::kEnter}, KeypadRow{'j', '*'}, KeypadRow{'k', '+'}, KeypadRow{'l', ','},
    KeypadRow{'m', '-'},         KeypadRow{'n', '.'}, KeypadRow{'o', '/'}, KeypadRow{'p', '0'},
    KeypadRow{'q', '1'},         KeypadRow{'r', '2'}, KeypadRow{'s', '3'}, KeypadRow{'t', '4'},
    KeypadRow{'u', '5'},         KeypadRow{'v', '6'}, KeypadRow{'w', '7'}, KeypadRow{'x', '8'},
    KeypadRow{'y', '9'},         KeypadRow{'X', '='},
};

// The PC's codes of Alt with a letter (its scan code; either case), a digit, minus and equals.
struct AltRow {
    char ch;
    std::uint8_t code;
};
constexpr std::array kAltTable = {
    AltRow{'Q', 0x10}, AltRow{'W', 0x11}, AltRow{'E', 0x12}, AltRow{'R', 0x13}, AltRow{'T', 0x14},
    AltRow{'Y', 0x15}, AltRow{'U', 0x16}, AltRow{'I', 0x17}, AltRow{'O', 0x18}, AltRow{'P', 0x19},
    AltRow{'A', 0x1E}, AltRow{'S', 0x1F}, AltRow{'D', 0x20}, AltRow{'F', 0x21}, AltRow{'G', 0x22},
    AltRow{'H', 0x23}, AltRow{'J', 0x24}, AltRow{'K', 0x25}, AltRow{'L', 0x26}, AltRow{'Z', 0x2C},
    AltRow{'X', 0x2D}, AltRow{'C', 0x2E}, AltRow{'V', 0x2F}, AltRow{'B', 0x30}, AltRow{'N', 0x31},
    AltRow{'M', 0x32}, AltRow{'1', 0x78}, AltRow{'2', 0x79}, AltRow{'3', 0x7A}, AltRow{'4', 0x7B},
    AltRow{'5', 0x7C}, AltRow{'6', 0x7D}, AltRow{'7', 0x7E}, AltRow{'8', 0x7F}, AltRow{'9', 0x80},
    AltRow{'0', 0x81}, AltRow{'-', 0x82}, AltRow{'=', 0x83},
};

// The key of `sequence` in `table`, or -1; `modifiers` gets the modifiers its row stands for.
template <std::size_t N>
int lookup_in(const std::array<KeyRow, N>& table, std::string_view sequence, int& modifiers) {
    for (const KeyRow& row : table) {
        if (row.bytes == sequence) {
            modifiers |= row.modifiers;
            return row.key;
        }
    }
    return -1;
}

}  // namespace

int lookup(std::string_view sequence, int& modifiers) {
    return lookup_in(kKeyTable, sequence, modifiers);
}

int lookup_whole(std::string_view sequence, int& modifiers) {
    return lookup_in(kWholeTable, sequence, modifiers);
}

int alt_code(char32_t cp) {
    if (cp >= 'a' && cp <= 'z') cp -= 'a' - 'A';
    for (const AltRow& row : kAltTable) {
        if (static_cast<char32_t>(row.ch) == cp) return row.code;
    }
    return 0;
}

int pc_code(int key, int modifiers) {
    // Precondition: `key` is a PcKey.
    const PcCodes& codes = kPcCodes[static_cast<std::size_t>(key)];
    int code = codes.plain;
    if (modifiers & kAlt)
        code = codes.alt;
    else if (modifiers & kCtrl)
        code = codes.ctrl;
    else if (modifiers & kShift)
        code = codes.shift;
    return code != 0 ? code : codes.plain;
}

int keypad_code(unsigned char final_byte) {
    for (const KeypadRow& row : kKeypadTable) {
        if (static_cast<unsigned char>(row.final_byte) == final_byte) return row.code;
    }
    return -1;
}

}  // namespace pc::key_table
