// The keys of the terminal in use, as its terminfo entry names them: the sequences the entry
// gives for a key that the built-in key table reads as another key or as none. The key decoder
// looks them up before its own table, so the entry holds for its terminal. Built from the
// entry's capabilities as plain data, so the decoder needs no terminal to be tested.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

// One key capability of a terminfo entry: its name (kcuu1, kf13, kDC5 ...) and its bytes.
struct KeyCapability {
    std::string name;
    std::string bytes;
};

// What a sequence stands for: a PC key with Shift, Ctrl and Alt, a character code, or no key.
struct KeyMeaning {
    int key = -1;        // a key_table::PcKey, or -1
    int modifiers = 0;   // key_table's modifier bits
    int character = -1;  // the character code when `key` is -1; both -1: no key at all
};

// The names of the key capabilities read from an entry: the cursor and editing keys, Backspace,
// Shift-Tab, their Shift, Alt and Ctrl forms, F1 to F63, the keypad.
// Each is NUL-terminated.
std::span<const std::string_view> key_capability_names();

class TerminalKeys {
  public:
    TerminalKeys() = default;
    // The rows for an entry's key capabilities: every sequence that starts with ESC and that
    // the built-in table reads otherwise than its capability says. Where two capabilities have
    // the same bytes, the one earlier in key_capability_names() counts. Function keys past F12:
    // an entry whose kf13 is ESC [ 25 ~ numbers them as the VT220's row (F13 to F20, which
    // rxvt, the Linux console and PuTTY send for Shift-F3 to Shift-F10; none past F20), any
    // other as xterm does (kf13-kf24 Shift-F1 to F12, kf25-kf36 Ctrl, kf37-kf48 Ctrl-Shift,
    // kf49-kf60 Alt, kf61-kf63 Alt-Shift). A keypad key named by its place (ka1 ... kc3)
    // never changes a reading of the built-in table (entries that come from the VT100's name
    // the digit keys so: PuTTY's ka1 is ESC O q, keypad 1); where the table reads nothing it is
    // the key at that place with Num Lock off (ka1 Home ...).
    // The rows are made when they are first looked at (the first sequence read), not at
    // start-up.
    explicit TerminalKeys(std::vector<KeyCapability> capabilities)
        : capabilities_(std::move(capabilities)) {}
    // What the whole sequence `bytes` stands for on this terminal, or nullptr when the
    // built-in table decides.
    const KeyMeaning* find(std::string_view bytes) const;
    // True when the entry reads no sequence otherwise than the built-in table.
    bool empty() const;

  private:
    struct Row {
        std::string bytes;
        KeyMeaning meaning;
    };
    // Makes rows_ from capabilities_.
    void make_rows() const;

    std::vector<KeyCapability> capabilities_;
    mutable bool made_ = false;
    mutable std::vector<Row> rows_;
};

}  // namespace pc
