// The console: where the text display is shown and keys come from. Two backends share this
// interface: the real terminal and an in-memory one for tests.
#pragma once

#include "platform/display.h"
#include "platform/keys.h"

namespace pc {

class Console {
  public:
    explicit Console(TextDisplay& display) : display_(display) {}
    virtual ~Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    TextDisplay& display() { return display_; }
    const TextDisplay& display() const { return display_; }

    // Reads one key without echo, after bringing the terminal up to date. Returns the DOS code
    // of a normal key; for an extended key 0, and the next call returns its second code.
    // Returns key::kEndOfInput when no more input can come.
    virtual int read_key() = 0;
    // Drops every key already typed and not yet read.
    virtual void discard_input() = 0;
    // Brings what the terminal shows up to date with the visible video memory.
    virtual void flush() = 0;
    // Before another program starts: flushes and gives the terminal back in the user's mode.
    virtual void release() = 0;
    // After that program has ended: takes the terminal again; its contents are then unknown.
    virtual void reclaim() = 0;
    // Something else wrote to the terminal (a child, a message on stderr): forget what it shows.
    virtual void mark_unknown() = 0;
    // True on a terminal with colours (video mode 3), false on one without (mode 7).
    virtual bool colour() const = 0;

  private:
    TextDisplay& display_;
};

// One key as a program takes it: a normal key's code, or the second code of an extended key.
struct KeyPress {
    int code = key::kEndOfInput;  // key::kEndOfInput when no more input can come
    bool extended = false;        // the code is an extended key's second code
    bool ended() const { return code == key::kEndOfInput; }
};

// Reads one whole key: a normal key, or an extended key's 0 joined with its second code. This
// is the only place that joins the pair. A caller that takes only the first code of a key
// (the menu's return prompt) calls read_key() itself; the second code then comes here as a key
// of its own, as on the PC.
inline KeyPress read_key_press(Console& console) {
    const int first = console.read_key();
    if (first != 0) return {first, false};
    return {console.read_key(), true};
}

}  // namespace pc
