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

    // Set by the renderer's owner from what it knows of the terminal: whether erasing (ECH,
    // EL, ED) fills the erased cells in the current background colour (terminfo `bce`: xterm,
    // tmux, screen-bce, rxvt, vte, the Linux console; all of them know ECH). With it (the
    // default) a run of blanks is erased, and a line or the whole screen is cleared before it
    // is drawn, wherever that costs fewer bytes than the cells one by one. Without it every
    // blank is sent as a space, and a real clear in colours, which then leaves the terminal's
    // own background, is followed by every cell.
    void set_background_erase(bool on) { background_erase_ = on; }

  private:
    // Where the terminal's cursor is and which style its SGR state stands for; -1 for not known.
    struct Pen {
        int row = -1;
        int col = -1;
        int style = -1;
    };

    // Moves the cursor to (row, col) the short way.
    void move_to(Pen& pen, int row, int col, std::string& out) const;
    // Brings the cursor to (row, col) of `row_cells` (the row's new cells, which the terminal
    // shows from the cursor up to col), before something is sent there in `then_attr`: sends
    // the cells between again when that is shorter than a move.
    void go_to(Pen& pen, int row, int col, const Cell* row_cells, std::uint8_t then_attr,
               std::string& out) const;
    // Sends the SGR sequence for `attr` if the terminal's current one differs.
    void set_attr(Pen& pen, std::uint8_t attr, std::string& out) const;
    // Sends one cell of column `col` at the cursor and advances the cursor.
    void put_cell(Pen& pen, int col, Cell cell, std::string& out) const;
    // True when an erase in `attr` leaves exactly a blank in `attr`.
    bool erases_exactly(std::uint8_t attr) const;
    // True when `cell` (as shown) can be made by an erase in its own attribute now.
    bool erasable(Cell cell) const;
    // True when an erase to the terminal's right edge (EL), or of the whole terminal (ED), in
    // `attr` changes nothing outside the screen: it is known to be blank in `attr` there.
    bool outside_blank_in(int attr) const { return outside_attr_ >= 0 && attr == outside_attr_; }
    // Erases `count` cells from the cursor, or with `to_edge` the rest of the line (EL); the
    // cursor stays.
    void erase(int count, bool to_edge, std::string& out) const;
    // Sends the cells of one row from column `from` on where `now` (what the terminal shows)
    // and `want` (the new cells) differ, one by one (without erasing) up to column `to`.
    void draw_cells(Pen& pen, int row, int from, int to, const Cell* now, const Cell* want,
                    std::string& out);
    // The same for the whole rest of the row, erasing runs of blanks where that is shorter.
    void draw_row(Pen& pen, int row, int from, const Cell* now, const Cell* want, std::string& out);
    // One row brought from `now` to `want`: cell by cell, or cleared from its first change on
    // and then drawn, whichever is shorter.
    void render_row(Pen& pen, int row, const Cell* now, const Cell* want, std::string& out);
    // Every row brought from `now` (the terminal's whole screen) to the new cells.
    void render_rows(Pen& pen, const Cell* now, std::string& out);
    // Whether clearing cells from..to-1 of a row (or of the screen) to `blank` with an erase of
    // `clear_bytes`, and then drawing them, could cost less than `cost`: a cell that changes
    // becomes that blank, and the erase with the glyphs to draw after it come to less.
    bool clear_may_pay(const Cell* now, const Cell* want, int from, int to, Cell blank,
                       std::size_t clear_bytes, std::size_t cost) const;
    // The attribute of the most blanks that an erase can make in want[from..], or -1 if none.
    int common_blank_attr(const Cell* want, int from, int to) const;
    // Sends a real clear in `attr`; the copy is then a blank screen in it (or not known at
    // all on a terminal that clears in its own background).
    void send_clear(std::uint8_t attr, std::string& out);

    // Kept as plain members so that a render allocates nothing beyond its output and the
    // reusable buffers in which the ways of sending a change are priced.
    Cell known_[kCells];
    Cell want_[kCells];
    Cell blank_[kCells];
    std::string screen_plan_[2];
    std::string row_plan_[2];
    std::string trial_[2];
    // Cursor and attribute of the terminal not known: the next render sends them absolutely.
    bool unknown_ = true;
    // The terminal may show cells other than the copy (the shell's text before start-up, a
    // child's last screen): stays so until a real clear has been sent, so that the next
    // whole-screen clear of the display, after however many renders, is sent as one.
    bool stale_ = true;
    bool repaint_ = false;
    bool mono_ = false;
    bool background_erase_ = true;
    // The attribute in which the terminal is blank outside the screen (on a terminal larger
    // than 80 x 25), -1 when not known: set by a real clear, forgotten with the terminal.
    int outside_attr_ = -1;
    unsigned long seen_clears_ = 0;
    Pen pen_;
    int cur_shape_ = -1;
};

}  // namespace pc
