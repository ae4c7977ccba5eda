// The diff renderer: turns the visible video memory into the ECMA-48 bytes that bring a
// terminal from what it is known to show to what the memory holds.
#pragma once

#include <string>

#include "platform/display.h"

namespace pc {

class Renderer {
  public:
    Renderer();
    // Appends to `out` the bytes that make the terminal show `display` (cells, cursor position
    // and shape); afterwards the copy of the terminal equals the display.
    void render(const TextDisplay& display, bool colour, std::string& out);
    // The terminal's contents, cursor and attribute are no longer known (start-up, after a
    // child program, after a message on stderr).
    void mark_unknown();
    // A full repaint of every cell is needed (after a resize).
    void force_repaint();

  private:
    struct Impl;
    // Kept as plain members so that a render never allocates.
    Cell known_[kCells];
    bool known_valid_[kCells];
    bool unknown_ = true;
    bool repaint_ = false;
    int cur_row_ = -1;
    int cur_col_ = -1;
    int cur_attr_ = -1;
    int cur_shape_ = -1;
};

}  // namespace pc
