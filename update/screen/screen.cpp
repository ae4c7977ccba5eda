// Placeholder until the screen field handler lands.
#include "update/screen/screen.h"

namespace screen {
Screen::Screen(pc::Console& console) : console_(console) {}
void Screen::clear() {}
void Screen::text(int, int, std::string_view, bool) {}
void Screen::bytes(int, int, std::string_view, bool) {}
void Screen::display(Layout, std::span<const Value>) {}
void Screen::accept(Layout, std::span<Value>) {}
void Screen::show(Layout, std::span<Value>) {}
void Screen::enter_wait() {}
std::string frame_line(std::string_view, std::string_view, int, std::string_view) {
    return {};
}
}  // namespace screen
