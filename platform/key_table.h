// The key decoder's built-in tables: the escape sequences that xterm, st, the Linux console,
// rxvt and PuTTY send for the PC's keys, the PC's codes for those keys with Shift, Ctrl and Alt,
// the keypad's application-mode characters and the Alt codes of letters and digits. Data and
// lookups only; the state machine that reads the bytes is in key_decoder.cpp, the keys of the
// terminal's own entry in terminal_keys.cpp.
#pragma once

#include <string_view>

namespace pc::key_table {

// Modifier bits, as xterm counts them in its modifier parameter (the parameter is 1 + bits).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;  // xterm's Meta: taken as Alt

// The PC keys that terminals send as sequences.
enum PcKey {
    kF1Key,  // F1..F12 follow in order
    kF11Key = kF1Key + 10,
    kF12Key,
    kUpKey,
    kDownKey,
    kLeftKey,
    kRightKey,
    kHomeKey,
    kEndKey,
    kPgUpKey,
    kPgDnKey,
    kInsKey,
    kDelKey,
    kKeypad5Key,
    kShiftTabKey,
    kPcKeyCount
};

// The key of a plain form (ESC [ and a first parameter and ~, ESC [ and a letter, ESC O and a
// letter, ESC [ [ and a letter), or -1; `modifiers` gets the modifiers the form stands for.
int lookup(std::string_view sequence, int& modifiers);

// The key of a sequence that stands for a key only as it is (the whole sequence, looked up
// before its plain form), or -1; `modifiers` gets the modifiers the sequence stands for.
int lookup_whole(std::string_view sequence, int& modifiers);

// The PC's second code of `key` (a PcKey) with `modifiers`: the strongest modifier decides
// (Alt over Ctrl over Shift); where the PC has no code for it, the plain key's code.
int pc_code(int key, int modifiers);

// The character that the numeric keypad in application mode types with ESC O `final_byte`, or
// -1 when that is no keypad key.
int keypad_code(unsigned char final_byte);

// The Alt code of a character (a letter in either case, a digit, minus, equals), 0 when the PC
// has none.
int alt_code(char32_t cp);

}  // namespace pc::key_table
