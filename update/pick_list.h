// The pick list of the name search: a double-line framed window of our own over the middle of
// the screen, a title, column heads and one row per match, a bar on the row chosen; Up, Down,
// PgUp, PgDn, Home and End move it, ENTER picks, Esc closes, F1 shows its help.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "update/screen/screen.h"

namespace stupdt {

// What the list shows: CP437 texts, each cut to the inside of the window.
struct PickRows {
    std::string title;
    std::string heads;
    std::size_t count = 0;
    // The text of row `i` (0 to count - 1), asked for only while the row is on the screen.
    std::function<std::string(std::size_t)> row;
};

// The window: rows 3 to 22, columns 11 to 70; fifteen rows of the list at a time.
inline constexpr int kPickTop = 3;
inline constexpr int kPickLeft = 11;
inline constexpr int kPickBottom = 22;
inline constexpr int kPickRight = 70;
inline constexpr int kPickPage = 15;
// The width of a row's text (from column 13 to 68).
inline constexpr int kPickTextWidth = kPickRight - kPickLeft - 3;
// The attribute of the bar on the row chosen: black on light grey (reverse on monochrome).
inline constexpr std::uint8_t kPickBar = 0x70;

// Shows the list over the screen until ENTER (the row picked) or Esc (nothing); the screen
// under the window is then as it was.
std::optional<std::size_t> pick_from_list(screen::Screen& screen, const PickRows& rows);

}  // namespace stupdt
