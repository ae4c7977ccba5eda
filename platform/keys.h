// DOS key codes as the console's direct input gives them: a normal key is its character code,
// an extended key is 0 followed by its second code (the PC's scan code for the key and its
// Shift, Ctrl or Alt state).
#pragma once

namespace pc::key {

// Returned by Console::read_key when the input has ended (hang-up, closed terminal, end of a
// test script). Programs end cleanly on it.
constexpr int kEndOfInput = -1;

constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEsc = 27;

// Second codes of the extended keys.
constexpr int kShiftTab = 0x0F;
constexpr int kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
constexpr int kF10 = 0x44;
constexpr int kHome = 0x47;
constexpr int kUp = 0x48;
constexpr int kPgUp = 0x49;
constexpr int kLeft = 0x4B;
constexpr int kKeypad5 = 0x4C;
constexpr int kRight = 0x4D;
constexpr int kEnd = 0x4F;
constexpr int kDown = 0x50;
constexpr int kPgDn = 0x51;
constexpr int kIns = 0x52;
constexpr int kDel = 0x53;
constexpr int kShiftF1 = 0x54;  // Shift-F1..F10 are 0x54..0x5D
constexpr int kCtrlF1 = 0x5E;   // Ctrl-F1..F10 are 0x5E..0x67
constexpr int kAltF1 = 0x68;    // Alt-F1..F10 are 0x68..0x71
constexpr int kF11 = 0x85;
constexpr int kF12 = 0x86;

}  // namespace pc::key
