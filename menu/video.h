// Module VIDEO: the menu program's screen and keyboard primitives and its text window library
// (framed boxes and windows written straight into video memory, saved screen areas, formatted
// text, help windows, selection bars). Rows 0 to 24 and columns 0 to 79 from the top-left.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/console.h"
#include "platform/display.h"

// A pointer to 16-bit screen cells (character in the low byte, attribute in the high byte).
using VIDMEM = pc::Cell*;

// Cell (0, 0) of the video memory of the mode last looked at by DrawBox, SetWndCoord or
// NWprintf: the monochrome memory (0xB000) in mode 7, the colour memory (0xB800) otherwise.
extern VIDMEM VADDR;

// A plain frame for DrawBox; the caller owns it.
struct box_data {
    std::int16_t row;     // screen row of the top frame line
    std::int16_t col;     // screen column of the left frame column
    std::int16_t width;   // columns, both frame columns included
    std::int16_t height;  // rows, both frame lines included
    std::int16_t color;   // attribute of the frame and the blanks inside (low 8 bits)
    std::int16_t bstyle;  // border style 0, 1 or 2
};
using BOX = box_data;

// A window record, from SetWndCoord to RestoreWindow.
struct window_data {
    pc::Cell* buf;          // save buffer, width x height cells row after row (buf_sts 1 only)
    std::int16_t left;      // screen column of the left frame column
    std::int16_t width;     // columns, both frame columns included
    std::int16_t top;       // screen row of the top frame line
    std::int16_t height;    // rows, both frame lines included
    std::int16_t t_col;     // screen column where the title starts
    std::int16_t min_row;   // first row inside the frame (top + 1)
    std::int16_t max_row;   // the bottom frame line (top + height - 1)
    std::int16_t min_col;   // first column inside the frame (left + 1)
    std::int16_t max_col;   // the right frame column (left + width - 1)
    std::int16_t buf_sts;   // 1 when the window has a save buffer
    std::int16_t bstyle;    // border style; kept for the caller, never read here
    const char* title;      // title text, or nullptr
    std::int8_t color;      // attribute of the frame and the inside
    std::int8_t title_clr;  // attribute of the title
};
using WINDOW = window_data;

// A help window's place and colours; the help text is a separate array of lines.
struct help_data {
    std::int8_t color;    // attribute of the frame and the text
    std::int16_t row;     // screen row of the top frame line
    std::int16_t col;     // screen column of the left frame column
    std::int16_t width;   // frame included
    std::int16_t height;  // frame included; height - 2 help lines are shown
    std::int16_t cursor;  // 1: hide the cursor while the help window is shown
};
using HELP = help_data;

// The three border styles (none, single line, double line), six CP437 characters each:
// top-left, top-right, bottom-left, bottom-right, vertical side, horizontal side.
extern const unsigned char border[3][6];

// ---- Attaching the module -------------------------------------------------------------------

// Makes `console` (and its text display) the screen and keyboard of every operation below.
void VideoAttach(pc::Console& console);
// The console attached last.
pc::Console& VideoConsole();
// Where window records and save buffers come from (nullptr for both: malloc and free). Tests
// put in an allocator that fails, to see the paths where memory is short.
void VideoSetAllocator(void* (*alloc)(std::size_t), void (*release)(void*));

// ---- Video-service wrappers (display page 0) ------------------------------------------------

// The current video mode.
std::int8_t GetVidMode();
// Sets the video mode (which blanks its memory and homes the cursor).
void SetVidMode(std::uint8_t mode);
// Puts the cursor at (row, col); the low byte of each is used.
void SetCursor(std::int16_t row, std::int16_t col);
// The cursor row (0..255).
std::int16_t GetRow();
// The cursor column (0..255).
std::int16_t GetCol();
// The character under the cursor.
char ReadChar();
// The attribute under the cursor.
std::int8_t ReadAttr();
// Writes one character with an attribute under the cursor; the cursor does not move.
void PrtChar(char chr, std::uint8_t attr);
// Scrolls the rectangle (srow, scol)..(erow, ecol) up by `rows` lines, blanks in `attr` coming
// in; 0 rows blanks the rectangle.
void FillBox(std::uint8_t attr, std::int16_t srow, std::int16_t scol, std::int16_t erow,
             std::int16_t ecol, std::int16_t rows);
// Blanks the whole screen in `attr`.
void ClrScr(std::uint8_t attr);
// Blanks rows `srow` to 24 in `attr`.
void ClrDn(std::int16_t srow, std::uint8_t attr);

// ---- Cursor-based painting ------------------------------------------------------------------

// Gives `length` cells from the cursor the attribute `color`, keeping their characters; the
// console's text attribute is `color` afterwards and the cursor `length` columns further right.
void ChgAttr(std::int16_t length, std::int16_t color);
// Paints an empty input field of `length` blanks in `attr` at (row, col) and puts the cursor on
// its first cell.
void DspIpBar(std::int16_t row, std::int16_t col, std::int16_t length, std::uint8_t attr);

// ---- Key input ------------------------------------------------------------------------------

// Reads one key without echo: the code of a normal key; 0 for an extended key, whose second
// code the next call returns. pc::key::kEndOfInput when no more input can come.
int GetKey();

// ---- Console text operations ----------------------------------------------------------------

// Sets the cursor shape (hidden or the normal underline).
void SetCursorType(pc::CursorShape shape);
// Sets the console's current text attribute.
void TextAttr(std::uint8_t attr);
// The console's current text attribute (0x07 until one is set).
std::uint8_t GetTextAttr();
// Blanks the whole screen in the current text attribute; the cursor goes to (0, 0).
void ClrConsole();
// Writes one character at the cursor in the current text attribute and moves the cursor on
// (to the next row after the last column; the screen never scrolls).
void PutCh(char ch);
// Formatted text at the cursor in the current text attribute (at most 99 characters).
int Cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Window library -------------------------------------------------------------------------

// Draws the frame of the box in its style and blanks its inside.
void DrawBox(const BOX* box);
// Creates a window record (with `buf_stat` 1 also its save buffer, holding the screen under
// the window). nullptr when memory is short.
WINDOW* SetWndCoord(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height,
                    std::int16_t buf_stat);
// Puts the saved screen back and releases the buffer and the record; `wnd` is invalid after.
void RestoreWindow(WINDOW* wnd);
// Sets the window's colours and title; 0 (and nothing changed) when the title is longer than
// the inside of the window, else 1.
int SetWndAttr(WINDOW* wnd, std::uint8_t w_color, const char* title, std::uint8_t c_attr);
// Draws the window's frame in style `bstyle`, blanks the inside and writes the title.
void DspWindow(WINDOW* wnd, std::int16_t bstyle);
// Draws a double-line window with a two-line panel under a divider (height + 3 rows) and
// writes the title.
void DspScrollWnd(WINDOW* wnd);
// Formatted text on the window's top frame line from screen column `col`. Returns 1.
int DspWndTitle(WINDOW* wnd, std::uint8_t col, std::uint8_t attr, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Blanks the whole window rectangle, frame included, in the window's colour.
void ClearWindow(WINDOW* wnd);
// Scrolls the inside of the window by `rows` lines (0 blanks it): `direct` 6 up, 7 down.
void ScrollWnd(WINDOW* wnd, std::int16_t direct, std::int16_t rows);
// Formatted text at (row, col) counted from the first cell inside the window. Returns 1.
int Wprintf(WINDOW* wnd, std::uint8_t row, std::uint8_t col, std::uint8_t attr, const char* format,
            ...) __attribute__((format(printf, 5, 6)));
// Formatted text at a screen position. Returns 1.
int NWprintf(std::uint8_t row, std::uint8_t col, std::uint8_t attr, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Shows `help` (height - 2 lines, shown as plain text) in a single-line window until a key is
// pressed, then puts back the screen, the cursor and the text attribute. When the window
// cannot be created nothing is shown and no key is read.
void DisplayHelp(const char* const* help, const HELP* hlp);
// Re-colours an inside-wide bar of screen row `row` from inside column `col` to `attr`, and
// leaves the cursor on its first cell (shows a selection bar).
void DspSelectBar(WINDOW* wnd, std::int16_t row, std::int16_t col, std::uint8_t attr);
// The same re-colouring, called with the normal attribute (removes a selection bar).
void RmvSelectBar(WINDOW* wnd, std::int16_t row, std::int16_t col, std::uint8_t attr);
// The offset that centres `text` in `maxlen` columns (negative when it is longer).
std::int16_t CtrText(const char* text, std::int16_t maxlen);
