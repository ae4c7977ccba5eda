// The pick list window (pick_list.h): drawn over the screen, moved through by the cursor keys.
#include "update/pick_list.h"

#include <algorithm>

#include "platform/keys.h"

namespace stupdt {

namespace {

// Rows of the window: the title, the column heads, the list, the keys.
constexpr int kTitleRow = kPickTop + 1;
constexpr int kHeadsRow = kPickTop + 2;
constexpr int kFirstListRow = kPickTop + 3;
constexpr int kKeysRow = kFirstListRow + kPickPage;
static_assert(kKeysRow == kPickBottom - 1);
constexpr int kTextCol = kPickLeft + 2;

constexpr std::string_view kKeysLine = "Up Down PgUp PgDn Home End   ENTER picks   Esc closes";

constexpr std::string_view kPickHelp =
    "This list shows the records whose text holds what you\n"
    "typed, in order of that text, then of the number.\n"
    "\n"
    "Up, Down: the row before or after.\n"
    "PgUp, PgDn: the page before or after.\n"
    "Home, End: the first or the last row.\n"
    "ENTER takes the number of the row with the bar into the\n"
    "field, as if you had typed it.\n"
    "Esc closes the list; the field keeps what you typed.\n"
    "F1 shows this help; any key closes it.\n";

// A text made exactly `width` characters.
std::string at_width(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

// The window with the page of rows from `top`, the bar on `chosen`.
void draw(screen::Screen& s, const PickRows& rows, std::size_t top, std::size_t chosen) {
    s.box(kPickTop, kPickLeft, kPickBottom, kPickRight, true, screen::kNormal);
    s.paint(kTitleRow, kTextCol, at_width(rows.title, kPickTextWidth), screen::kHighlight);
    s.paint(kHeadsRow, kTextCol, at_width(rows.heads, kPickTextWidth), screen::kNormal);
    for (int i = 0; i < kPickPage; ++i) {
        const std::size_t n = top + static_cast<std::size_t>(i);
        const int row = kFirstListRow + i;
        if (n >= rows.count) continue;
        const std::uint8_t attr = n == chosen ? kPickBar : screen::kNormal;
        // The bar covers the whole inside of the window.
        s.paint(row, kPickLeft + 1, " " + at_width(rows.row(n), kPickTextWidth) + " ", attr);
    }
    s.paint(kKeysRow, kTextCol, at_width(screen::to_cp437(kKeysLine), kPickTextWidth),
            screen::kNormal);
    s.console().display().set_cursor(kFirstListRow + static_cast<int>(chosen - top) - 1, kPickLeft);
}

// The help window of the list, its lines as the field handler shows them.
void show_pick_help(screen::Screen& s) {
    std::vector<std::string> lines;
    std::string_view text = kPickHelp;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(" " + screen::to_cp437(text.substr(0, end)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    s.help_window(lines);
}

// Where a key moves the bar from `chosen` in a list of `count` rows (count > 0).
std::size_t moved(int code, std::size_t chosen, std::size_t count) {
    const std::size_t page = kPickPage;
    switch (code) {
        case pc::key::kUp:
            return chosen > 0 ? chosen - 1 : 0;
        case pc::key::kDown:
            return std::min(chosen + 1, count - 1);
        case pc::key::kPgUp:
            return chosen > page ? chosen - page : 0;
        case pc::key::kPgDn:
            return std::min(chosen + page, count - 1);
        case pc::key::kHome:
            return 0;
        case pc::key::kEnd:
            return count - 1;
        default:
            return chosen;
    }
}

}  // namespace

// Drawn, then moved through until ENTER or Esc; the screen put back.
std::optional<std::size_t> pick_from_list(screen::Screen& s, const PickRows& rows) {
    if (rows.count == 0) return std::nullopt;
    const screen::Screen::Saved under = s.save();
    s.console().display().set_cursor_shape(pc::CursorShape::Hidden);
    std::size_t top = 0;
    std::size_t chosen = 0;
    std::optional<std::size_t> picked;
    for (;;) {
        draw(s, rows, top, chosen);
        const pc::KeyPress key = s.read_key_press();
        if (!key.extended && key.code == pc::key::kEnter) {
            picked = chosen;
            break;
        }
        if (!key.extended && key.code == pc::key::kEsc) break;
        if (!key.extended) continue;
        if (key.code == pc::key::kF1) {
            show_pick_help(s);
            continue;
        }
        chosen = moved(key.code, chosen, rows.count);
        // The page keys turn the page with the bar; the others move it only as far as it must.
        const std::size_t last_top = rows.count > kPickPage ? rows.count - kPickPage : 0;
        if (key.code == pc::key::kPgDn) top = std::min(top + kPickPage, last_top);
        if (key.code == pc::key::kPgUp) top = top > kPickPage ? top - kPickPage : 0;
        if (chosen < top) top = chosen;
        if (chosen >= top + kPickPage) top = chosen - kPickPage + 1;
    }
    s.restore(under);
    return picked;
}

}  // namespace stupdt
