// The in-memory console for tests: keys come from a script, the display's cells and cursor can
// be read, and the bytes that the real terminal renderer would have sent are kept.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/renderer.h"

namespace pc {

class MemoryConsole : public Console {
  public:
    // `colour`: a terminal with colours (video mode 3) or without (mode 7).
    // `background_erase`: the terminal erases in the background colour, as xterm does (see
    // Renderer::set_background_erase).
    explicit MemoryConsole(TextDisplay& display, bool colour = true, bool background_erase = true);

    // Script: each byte of `text` is one key code (letters, digits, "\r" for Enter ...).
    void type(std::string_view text);
    // Script: one normal key code.
    void key(int code);
    // Script: one extended key (0, then its second code).
    void ext(int second_code);
    // Script: raw terminal bytes, decoded by the real key decoder (escape sequences, UTF-8).
    void terminal_bytes(std::string_view bytes);
    // Keys of the script not read yet.
    std::size_t keys_left() const { return codes_.size(); }

    int read_key() override;
    void discard_input() override;
    void flush() override;
    void release() override;
    void reclaim() override;
    void mark_unknown() override;
    bool colour() const override { return colour_; }

    // Every byte the renderer has produced so far, and how many flushes there were.
    const std::string& sent() const { return sent_; }
    void clear_sent() { sent_.clear(); }
    int flushes() const { return flushes_; }
    int releases() const { return releases_; }

    // The visible screen as 25 lines of 80 characters, CP437 turned into UTF-8.
    std::string screen_text() const;
    // One row (0-based) as UTF-8, 80 characters.
    std::string row_text(int row) const;
    // The attributes of one row (0-based): two hex digits per cell, 160 characters.
    std::string row_attrs(int row) const;

  private:
    std::deque<int> codes_;
    KeyDecoder decoder_;
    Renderer renderer_;
    std::string sent_;
    bool colour_;
    int flushes_ = 0;
    int releases_ = 0;
};

}  // namespace pc
