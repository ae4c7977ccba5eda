// The in-memory console: a key script in, cells and rendered bytes out.
#include "platform/memory_console.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace pc {

MemoryConsole::MemoryConsole(TextDisplay& display, bool colour, bool background_erase)
    : Console(display), colour_(colour) {
    renderer_.set_background_erase(background_erase);
    // Like the terminal backend: mode 3 with colours, mode 7 without.
    display.set_mode(colour ? 3 : 7);
    // What a terminal showed before the program started stays where it does not draw.
    renderer_.assume_shown(display);
}

void MemoryConsole::type(std::string_view text) {
    for (char c : text) codes_.push_back(static_cast<unsigned char>(c));
}

void MemoryConsole::key(int code) {
    codes_.push_back(code);
}

void MemoryConsole::ext(int second_code) {
    codes_.push_back(0);
    codes_.push_back(second_code);
}

void MemoryConsole::terminal_bytes(std::string_view bytes) {
    decoder_.feed(bytes);
    // The script is complete: whatever prefix is left stands for itself.
    for (int code; (code = decoder_.next(false)) >= 0;) codes_.push_back(code);
}

int MemoryConsole::read_key() {
    flush();
    if (codes_.empty()) return key::kEndOfInput;
    const int code = codes_.front();
    codes_.pop_front();
    return code;
}

void MemoryConsole::discard_input() {
    codes_.clear();
    decoder_.clear();
}

void MemoryConsole::flush() {
    renderer_.render(display(), colour_, sent_);
    ++flushes_;
}

void MemoryConsole::release() {
    flush();
    ++releases_;
}

void MemoryConsole::reclaim() {
    mark_unknown();
}

void MemoryConsole::mark_unknown() {
    renderer_.mark_unknown();
}

std::string MemoryConsole::row_text(int row) const {
    std::string out;
    for (int col = 0; col < kCols; ++col) out += cp437_to_utf8(cell_char(display().at(row, col)));
    return out;
}

std::string MemoryConsole::screen_text() const {
    std::string out;
    for (int row = 0; row < kRows; ++row) {
        out += row_text(row);
        out += '\n';
    }
    return out;
}

std::string MemoryConsole::row_attrs(int row) const {
    std::string out;
    char hex[3];
    for (int col = 0; col < kCols; ++col) {
        std::snprintf(hex, sizeof hex, "%02X", cell_attr(display().at(row, col)));
        out += hex;
    }
    return out;
}

}  // namespace pc
