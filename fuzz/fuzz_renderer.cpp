// Fuzz target: the renderer on arbitrary cell contents. The bytes it sends hold no control
// byte that came from a cell: every byte below 0x20, and 0x7F, belongs to an escape sequence
// of the renderer's own (ESC [ parameters final-byte).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "platform/renderer.h"

namespace {

// Aborts unless every control byte of `out` starts a well-formed CSI sequence.
void check_output(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c == 0x7F) std::abort();
        if (c >= 0x20) continue;
        if (c != 0x1B || i + 1 >= out.size() || out[i + 1] != '[') std::abort();
        i += 2;
        while (i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';' || out[i] == '?')) ++i;
        if (i >= out.size() || out[i] < 0x40 || out[i] > 0x7E) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool colour = data[0] & 1;
    pc::TextDisplay display(colour ? 3 : 7);
    pc::Renderer renderer;
    std::string out;
    std::size_t pos = 1;
    // Frames of cells: each byte pair (position, cell byte) changes one cell; a pair whose
    // position byte is 0xFF ends a frame (render), 0xFE marks the terminal unknown.
    pc::Cell* cells = display.visible();
    unsigned cursor = 0;
    while (pos + 1 < size) {
        const std::uint8_t op = data[pos], value = data[pos + 1];
        pos += 2;
        if (op == 0xFF) {
            out.clear();
            renderer.render(display, colour, out);
            check_output(out);
        } else if (op == 0xFE) {
            renderer.mark_unknown();
        } else if (op == 0xFD) {
            display.clear(value);
        } else if (op == 0xFC) {
            display.set_cursor(value % 30, (value * 7) % 90);
            display.set_cursor_shape(value & 1 ? pc::CursorShape::Hidden : pc::CursorShape::Underline);
        } else {
            cursor = (cursor * 31 + op * 17 + value) % pc::kCells;
            cells[cursor] = pc::make_cell(value, op);
        }
    }
    out.clear();
    renderer.render(display, colour, out);
    check_output(out);
    return 0;
}
