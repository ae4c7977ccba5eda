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
    // and shape); afterwards the copy of the terminal equals the display. `colour` tells whether
    // the terminal has colours; mode 7 is always shown in the monochrome style.
    void render(const TextDisplay& display, bool colour, std::string& out);
    // The terminal's cursor and attribute are no longer known (after a child program, after a
    // message on stderr). Its cells are taken to be what was last rendered: only cells that
    // differ from that are sent, unless the display is blanked whole before the next render,
    // which is then sent as a real clear.
    void mark_unknown();
    // Start-up: the terminal's contents are unknown; the display as it is now becomes the
    // reference, so only cells drawn from now on are sent and what the terminal showed before
    // stays where the program does not draw.
    void assume_shown(const TextDisplay& display);
    // A full repaint of every cell is needed (after a resize).
    void force_repaint();

  private:
    // Moves the terminal's cursor to (row, col) the short way.
    void move_to(int row, int col, std::string& out);
    // Sends the SGR sequence for `attr` if the terminal's current one differs.
    void set_attr(std::uint8_t attr, std::string& out);
    // Sends one cell at the cursor and advances the copy of the cursor.
    void send_cell(int index, Cell cell, std::string& out);
    // Sends a real clear in `attr` and makes the copy a blank screen in it.
    void send_clear(std::uint8_t attr, std::string& out);

    // Kept as plain members so that a render never allocates beyond its output.
    Cell known_[kCells];
    // Cursor and attribute of the terminal not known: the next render sends them absolutely.
    bool unknown_ = true;
    // The terminal may show cells other than the copy (the shell's text before start-up, a
    // child's last screen): stays so until a real clear has been sent, so that the next
    // whole-screen clear of the display, after however many renders, is sent as one.
    bool stale_ = true;
    bool repaint_ = false;
    bool mono_ = false;
    unsigned long seen_clears_ = 0;
    int cur_row_ = -1;
    int cur_col_ = -1;
    int cur_style_ = -1;
    int cur_shape_ = -1;
};

}  // namespace pc
