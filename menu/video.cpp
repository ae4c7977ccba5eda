// Module VIDEO: screen and keyboard primitives over the shared text display, and the window
// library that writes frames and texts straight into video memory.
#include "menu/video.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keys.h"

VIDMEM VADDR = nullptr;

const unsigned char border[3][6] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 0: no visible frame
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4},  // 1: single line
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD},  // 2: double line
};

namespace {

// Positions of a style's characters in `border`.
enum BorderChar { kTopLeft, kTopRight, kBottomLeft, kBottomRight, kVertical, kHorizontal };

// Formatted text is expanded into a buffer of this size: at most 99 characters are written.
constexpr std::size_t kFormatBuffer = 100;

pc::Console* console = nullptr;
std::uint8_t text_attr = 0x07;
void* (*allocate)(std::size_t) = std::malloc;
void (*release)(void*) = std::free;

// The attached display.
pc::TextDisplay& display() {
    return console->display();
}

// Chooses VADDR from the current video mode.
void ChooseVaddr() {
    VADDR = display().memory(pc::segment_for_mode(display().mode()));
}

// Cell number `index` of VADDR counted from (0, 0); cells outside the 80 x 25 buffer are
// never written.
void PutCell(long index, std::uint8_t ch, std::uint8_t attr) {
    if (index >= 0 && index < pc::kCells) VADDR[index] = pc::make_cell(ch, attr);
}

// Cell number `index` of VADDR; a cell outside the buffer reads as a blank in 0x07.
pc::Cell GetCell(long index) {
    if (index >= 0 && index < pc::kCells) return VADDR[index];
    return pc::make_cell(' ', 0x07);
}

// The cell number of (row, col): text past the right edge goes on in the next row.
long CellIndex(int row, int col) {
    return static_cast<long>(row) * pc::kCols + col;
}

// The border style's characters; a style outside 0..2 draws no visible frame.
const unsigned char* StyleChars(int bstyle) {
    return bstyle >= 0 && bstyle <= 2 ? border[bstyle] : border[0];
}

// One frame line: `left`, `width` - 2 times `middle`, `right`, from cell (row, col).
void FrameLine(int row, int col, int width, std::uint8_t attr, unsigned char left,
               unsigned char middle, unsigned char right) {
    long index = CellIndex(row, col);
    PutCell(index++, left, attr);
    for (int i = 0; i < width - 2; ++i) PutCell(index++, middle, attr);
    PutCell(index, right, attr);
}

// The frame of a box or window in a style, its inside blanked, through VADDR.
void DrawFrame(int top, int left, int width, int height, std::uint8_t attr, int bstyle) {
    const unsigned char* b = StyleChars(bstyle);
    int row = top;
    FrameLine(row++, left, width, attr, b[kTopLeft], b[kHorizontal], b[kTopRight]);
    for (int i = 0; i < height - 2; ++i) {
        FrameLine(row++, left, width, attr, b[kVertical], ' ', b[kVertical]);
    }
    FrameLine(row, left, width, attr, b[kBottomLeft], b[kHorizontal], b[kBottomRight]);
}

// Writes each character of `text` with `attr` into consecutive cells from (row, col).
void WriteText(int row, int col, std::uint8_t attr, const char* text) {
    long index = CellIndex(row, col);
    for (const char* p = text; *p; ++p) PutCell(index++, static_cast<unsigned char>(*p), attr);
}

// Expands a format into `out` (kFormatBuffer bytes), never past its end.
void Expand(char (&out)[kFormatBuffer], const char* format, std::va_list args) {
    if (std::vsnprintf(out, sizeof out, format, args) < 0) out[0] = '\0';
}

// Copies the screen under the window into its save buffer, row by row, left to right.
void SaveWindowArea(WINDOW* wnd) {
    for (int r = 0; r < wnd->height; ++r) {
        for (int c = 0; c < wnd->width; ++c) {
            wnd->buf[r * wnd->width + c] = GetCell(CellIndex(wnd->top + r, wnd->left + c));
        }
    }
}

// Re-colours the inside-wide bar of a selection bar (shown or removed alike).
void PaintSelectBar(WINDOW* wnd, int row, int col, std::uint8_t attr) {
    const long first = CellIndex(row, col + wnd->min_col);
    for (int i = 0; i < wnd->width - 2; ++i) {
        // A bar past the right edge goes on in the next row, as a text does; cells outside the
        // screen are left alone.
        const long index = first + i;
        if (index < 0 || index >= pc::kCells) continue;
        SetCursor(static_cast<std::int16_t>(index / pc::kCols),
                  static_cast<std::int16_t>(index % pc::kCols));
        PrtChar(ReadChar(), attr);
    }
    SetCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(col + wnd->min_col));
}

}  // namespace

// ---- Attaching the module -------------------------------------------------------------------

// Makes the console the module's screen and keyboard and chooses VADDR for its mode.
void VideoAttach(pc::Console& c) {
    console = &c;
    text_attr = 0x07;
    ChooseVaddr();
}

// The console attached last.
pc::Console& VideoConsole() {
    return *console;
}

// Sets where window records and save buffers come from.
void VideoSetAllocator(void* (*alloc)(std::size_t), void (*free_fn)(void*)) {
    allocate = alloc ? alloc : std::malloc;
    release = free_fn ? free_fn : std::free;
}

// ---- Video-service wrappers -----------------------------------------------------------------

// Video function 0x0F.
std::int8_t GetVidMode() {
    return static_cast<std::int8_t>(display().mode());
}

// Video function 0x00.
void SetVidMode(std::uint8_t mode) {
    display().set_mode(mode);
}

// Video function 0x02, page 0.
void SetCursor(std::int16_t row, std::int16_t col) {
    display().set_cursor(row & 0xFF, col & 0xFF);
}

// Video function 0x03, page 0: the row.
std::int16_t GetRow() {
    return static_cast<std::int16_t>(display().cursor_row());
}

// Video function 0x03, page 0: the column.
std::int16_t GetCol() {
    return static_cast<std::int16_t>(display().cursor_col());
}

// Video function 0x08, page 0: the character.
char ReadChar() {
    return static_cast<char>(pc::cell_char(display().read_at_cursor()));
}

// Video function 0x08, page 0: the attribute.
std::int8_t ReadAttr() {
    return static_cast<std::int8_t>(pc::cell_attr(display().read_at_cursor()));
}

// Video function 0x09, page 0, count 1.
void PrtChar(char chr, std::uint8_t attr) {
    display().write_at_cursor(static_cast<std::uint8_t>(chr), attr);
}

// Video function 0x06 over a rectangle (each register takes the low byte).
void FillBox(std::uint8_t attr, std::int16_t srow, std::int16_t scol, std::int16_t erow,
             std::int16_t ecol, std::int16_t rows) {
    display().scroll_up(attr, srow & 0xFF, scol & 0xFF, erow & 0xFF, ecol & 0xFF, rows & 0xFF);
}

// Video function 0x06 over the whole screen with 0 lines.
void ClrScr(std::uint8_t attr) {
    display().scroll_up(attr, 0, 0, pc::kRows - 1, pc::kCols - 1, 0);
}

// Video function 0x07 from row `srow` down, by as many lines as the area has.
void ClrDn(std::int16_t srow, std::uint8_t attr) {
    display().scroll_down(attr, srow, 0, pc::kRows - 1, pc::kCols - 1, pc::kRows - srow);
}

// ---- Cursor-based painting ------------------------------------------------------------------

// Writes each of `length` cells from the cursor back with its own character in `color`.
// Written through the video services, not the console output, so that a cell holding 0x0A or
// 0x0D (which the console output takes as a line feed or a carriage return) changes too.
void ChgAttr(std::int16_t length, std::int16_t color) {
    TextAttr(static_cast<std::uint8_t>(color));
    const std::int16_t row = GetRow();
    const std::int16_t col = GetCol();
    for (int i = 0; i < length; ++i) {
        PrtChar(ReadChar(), GetTextAttr());
        SetCursor(row, static_cast<std::int16_t>(col + i + 1));
    }
}

// Blanks in `attr` one cell at a time, then the cursor to the field's first cell.
void DspIpBar(std::int16_t row, std::int16_t col, std::int16_t length, std::uint8_t attr) {
    for (int i = 0; i < length; ++i) {
        SetCursor(row, static_cast<std::int16_t>(col + i));
        PrtChar(' ', attr);
    }
    SetCursor(row, col);
}

// ---- Key input ------------------------------------------------------------------------------

// The console's direct input: no echo, no Enter needed, Ctrl-C an ordinary key.
int GetKey() {
    return console->read_key();
}

// ---- Console text operations ----------------------------------------------------------------

// Shows or hides the cursor.
void SetCursorType(pc::CursorShape shape) {
    display().set_cursor_shape(shape);
}

// Sets the current text attribute.
void TextAttr(std::uint8_t attr) {
    text_attr = attr;
}

// The current text attribute.
std::uint8_t GetTextAttr() {
    return text_attr;
}

// Clears the screen in the current text attribute and homes the cursor.
void ClrConsole() {
    display().clear(text_attr);
    display().set_cursor(0, 0);
}

// Writes at the cursor and moves it on: CR to the row's start, LF one row down, past the last
// column to the next row. Past the last row nothing scrolls: the cursor stands below the screen
// and further characters are dropped, like any text past the last cell.
void PutCh(char ch) {
    pc::TextDisplay& d = display();
    int row = d.cursor_row();
    int col = d.cursor_col();
    if (ch == '\r') {
        col = 0;
    } else if (ch == '\n') {
        ++row;
    } else {
        d.write_at_cursor(static_cast<std::uint8_t>(ch), text_attr);
        ++col;
    }
    if (col >= pc::kCols && row < pc::kRows) {
        col = 0;
        ++row;
    }
    d.set_cursor(row, col);
}

// Formatted text through PutCh.
int Cprintf(const char* format, ...) {
    char text[kFormatBuffer];
    std::va_list args;
    va_start(args, format);
    Expand(text, format, args);
    va_end(args);
    for (const char* p = text; *p; ++p) PutCh(*p);
    return static_cast<int>(std::strlen(text));
}

// ---- Window library -------------------------------------------------------------------------

// Draws a box: VADDR first chosen from the mode.
void DrawBox(const BOX* box) {
    ChooseVaddr();
    DrawFrame(box->row, box->col, box->width, box->height, static_cast<std::uint8_t>(box->color),
              box->bstyle);
}

// Creates the record and, with buf_stat 1, the save buffer holding the screen under it.
WINDOW* SetWndCoord(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height,
                    std::int16_t buf_stat) {
    ChooseVaddr();
    auto* wnd = static_cast<WINDOW*>(allocate(sizeof(WINDOW)));
    if (!wnd) return nullptr;
    *wnd = WINDOW{};
    wnd->buf_sts = buf_stat;
    wnd->top = top;
    wnd->left = left;
    wnd->width = width;
    wnd->height = height;
    wnd->min_col = static_cast<std::int16_t>(left + 1);
    wnd->max_col = static_cast<std::int16_t>(left + width - 1);
    wnd->min_row = static_cast<std::int16_t>(top + 1);
    wnd->max_row = static_cast<std::int16_t>(top + height - 1);
    if (buf_stat == 1) {
        const std::size_t cells =
            static_cast<std::size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0);
        wnd->buf = static_cast<pc::Cell*>(allocate((cells ? cells : 1) * sizeof(pc::Cell)));
        if (!wnd->buf) {
            // The record is of no use without its buffer: give it back.
            release(wnd);
            return nullptr;
        }
        SaveWindowArea(wnd);
    }
    return wnd;
}

// Writes the saved cells back (a window without a buffer restores nothing) and frees all.
void RestoreWindow(WINDOW* wnd) {
    if (!wnd) return;
    if (wnd->buf_sts == 1 && wnd->buf) {
        for (int r = 0; r < wnd->height; ++r) {
            for (int c = 0; c < wnd->width; ++c) {
                const pc::Cell cell = wnd->buf[r * wnd->width + c];
                PutCell(CellIndex(wnd->top + r, wnd->left + c), pc::cell_char(cell),
                        pc::cell_attr(cell));
            }
        }
    }
    release(wnd->buf);
    release(wnd);
}

// Takes the colours and, when it fits inside the frame, the title centred on the top line.
int SetWndAttr(WINDOW* wnd, std::uint8_t w_color, const char* title, std::uint8_t c_attr) {
    if (title) {
        const auto length = static_cast<long>(std::strlen(title));
        if (length > wnd->width - 2) return 0;
        wnd->t_col = static_cast<std::int16_t>(wnd->left + wnd->width / 2 - length / 2);
    }
    wnd->title = title;
    wnd->color = static_cast<std::int8_t>(w_color);
    wnd->title_clr = static_cast<std::int8_t>(c_attr);
    return 1;
}

// The frame in the given style, then the title as plain text.
void DspWindow(WINDOW* wnd, std::int16_t bstyle) {
    DrawFrame(wnd->top, wnd->left, wnd->width, wnd->height, static_cast<std::uint8_t>(wnd->color),
              bstyle);
    if (wnd->title) {
        DspWndTitle(wnd, static_cast<std::uint8_t>(wnd->t_col),
                    static_cast<std::uint8_t>(wnd->title_clr), "%s", wnd->title);
    }
}

// Double-line frame, divider and two-line panel, then the title as plain text.
void DspScrollWnd(WINDOW* wnd) {
    const unsigned char* b = border[2];
    const auto attr = static_cast<std::uint8_t>(wnd->color);
    int row = wnd->top;
    FrameLine(row++, wnd->left, wnd->width, attr, b[kTopLeft], b[kHorizontal], b[kTopRight]);
    for (int i = 0; i < wnd->height - 2; ++i) {
        FrameLine(row++, wnd->left, wnd->width, attr, b[kVertical], ' ', b[kVertical]);
    }
    FrameLine(row++, wnd->left, wnd->width, attr, 0xCC, b[kHorizontal], 0xB9);
    for (int i = 0; i < 2; ++i) {
        FrameLine(row++, wnd->left, wnd->width, attr, b[kVertical], ' ', b[kVertical]);
    }
    FrameLine(row, wnd->left, wnd->width, attr, b[kBottomLeft], b[kHorizontal], b[kBottomRight]);
    if (wnd->title) {
        DspWndTitle(wnd, static_cast<std::uint8_t>(wnd->t_col),
                    static_cast<std::uint8_t>(wnd->title_clr), "%s", wnd->title);
    }
}

// Formatted text on the top frame line.
int DspWndTitle(WINDOW* wnd, std::uint8_t col, std::uint8_t attr, const char* format, ...) {
    char text[kFormatBuffer];
    std::va_list args;
    va_start(args, format);
    Expand(text, format, args);
    va_end(args);
    WriteText(wnd->min_row - 1, col, attr, text);
    return 1;
}

// Blanks the window's rectangle, frame included.
void ClearWindow(WINDOW* wnd) {
    const auto attr = static_cast<std::uint8_t>(wnd->color);
    for (int r = 0; r < wnd->height; ++r) {
        for (int c = 0; c < wnd->width; ++c)
            PutCell(CellIndex(wnd->top + r, wnd->left + c), ' ', attr);
    }
}

// The video services' scroll (6 up, 7 down) over the inside of the window.
void ScrollWnd(WINDOW* wnd, std::int16_t direct, std::int16_t rows) {
    const auto attr = static_cast<std::uint8_t>(wnd->color);
    const int lines = rows & 0xFF;
    if (direct == 6) {
        display().scroll_up(attr, wnd->min_row, wnd->min_col, wnd->max_row - 1, wnd->max_col - 1,
                            lines);
    } else if (direct == 7) {
        display().scroll_down(attr, wnd->min_row, wnd->min_col, wnd->max_row - 1, wnd->max_col - 1,
                              lines);
    }
}

// Formatted text from the first cell inside the window (the sums formed in 8 bits).
int Wprintf(WINDOW* wnd, std::uint8_t row, std::uint8_t col, std::uint8_t attr, const char* format,
            ...) {
    char text[kFormatBuffer];
    std::va_list args;
    va_start(args, format);
    Expand(text, format, args);
    va_end(args);
    WriteText(static_cast<std::uint8_t>(row + wnd->min_row),
              static_cast<std::uint8_t>(col + wnd->min_col), attr, text);
    return 1;
}

// Formatted text at a screen position: VADDR first chosen from the mode.
int NWprintf(std::uint8_t row, std::uint8_t col, std::uint8_t attr, const char* format, ...) {
    ChooseVaddr();
    char text[kFormatBuffer];
    std::va_list args;
    va_start(args, format);
    Expand(text, format, args);
    va_end(args);
    WriteText(row, col, attr, text);
    return 1;
}

// The help window: shown until a key, then everything as it was.
void DisplayHelp(const char* const* help, const HELP* hlp) {
    const std::int16_t row = GetRow();
    const std::int16_t col = GetCol();
    const std::uint8_t attr = GetTextAttr();
    const pc::CursorShape shape = display().cursor_shape();
    if (hlp->cursor == 1) SetCursorType(pc::CursorShape::Hidden);

    WINDOW* wnd = SetWndCoord(hlp->col, hlp->row, hlp->width, hlp->height, 1);
    if (!wnd) {
        // No memory for the window: show nothing and take no key, so that the key meant for
        // the help does not go to the caller unseen; the cursor's shape stays as it was.
        SetCursorType(shape);
        return;
    }
    const auto color = static_cast<std::uint8_t>(hlp->color);
    SetWndAttr(wnd, color, nullptr, color);
    DspWindow(wnd, 1);
    for (int i = 0; i <= hlp->height - 3; ++i) {
        // Each line is plain text, never a format.
        if (help[i]) Wprintf(wnd, static_cast<std::uint8_t>(i), 0, color, "%s", help[i]);
    }

    pc::read_key_press(*console);  // one key, an extended one with its second code
    // The keys typed ahead belong to the help window too: drop them, in the decoder and in the
    // terminal's input queue.
    console->discard_input();

    RestoreWindow(wnd);
    if (hlp->cursor == 1) SetCursorType(pc::CursorShape::Underline);
    TextAttr(attr);
    SetCursor(row, col);
}

// Shows a selection bar.
void DspSelectBar(WINDOW* wnd, std::int16_t row, std::int16_t col, std::uint8_t attr) {
    PaintSelectBar(wnd, row, col, attr);
}

// Removes a selection bar.
void RmvSelectBar(WINDOW* wnd, std::int16_t row, std::int16_t col, std::uint8_t attr) {
    PaintSelectBar(wnd, row, col, attr);
}

// (maxlen - length) / 2, rounding toward zero.
std::int16_t CtrText(const char* text, std::int16_t maxlen) {
    return static_cast<std::int16_t>((maxlen - static_cast<long>(std::strlen(text))) / 2);
}
