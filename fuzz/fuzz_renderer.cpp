// Fuzz target: the renderer on arbitrary cell contents, for a terminal that erases in the
// background colour (runs of blanks erased with ECH, lines and the screen cleared with EL and
// ED where that is shorter) or for one that does not (blanks sent as spaces), of the screen's
// size or larger. Its output is played on the model terminal of the reliability tests, which
// knows only the sequences the renderer may send and erases as xterm does: no control byte from
// a cell may reach it, nothing outside the screen is erased but by a real clear, and after each
// render the model shows exactly the display's glyphs, in its colours on a colour terminal,
// with the cursor where the display has it. A render with nothing changed since the last one
// sends nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/renderer.h"
#include "tests/reliability/model_terminal.h"

// The most renders of one input, the last one at its end included: the input ends at the
// fifth. A render and its check cost about 90 us (the renderer and the model each go over
// all 2,000 cells), every other operation next to nothing, so this bounds what a run costs;
// the renderer's state across renders (what the terminal shows, cursor, colours, rendition,
// whether its contents are known) changes within a few frames: the fault this target found
// needed two.
constexpr int kMaxFrames = 5;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte: bit 0 colours, bit 1 erasing in the background colour, bit 2 a terminal
    // larger than the screen.
    const bool colour = data[0] & 1, background_erase = data[0] & 2;
    const bool larger = data[0] & 4;
    pc::TextDisplay display(colour ? 3 : 7);
    pc::Renderer renderer;
    renderer.set_background_erase(background_erase);
    testsupport::ModelTerminal terminal(background_erase, larger ? 30 : pc::kRows,
                                        larger ? 90 : pc::kCols);
    std::string out;
    // Whether the display or what the renderer knows of the terminal changed since the last
    // render.
    bool changed = true;
    // Render, play the bytes on the model, compare. A render with nothing changed since the
    // last one sends nothing, and the model is then as it was compared last time.
    const auto render = [&] {
        out.clear();
        renderer.render(display, colour, out);
        if (!changed) {
            if (!out.empty()) std::abort();
            return;
        }
        changed = false;
        if (!terminal.play(out)) std::abort();
        if (!terminal.differs_from(display, colour && display.mode() != 7).empty()) std::abort();
    };
    // Frames of cells: each byte pair (operation, value) changes one cell, except that the
    // operations 0xFF (render), 0xFE (terminal state unknown), 0xFD (clear), 0xFC (cursor)
    // and 0xFB (video mode) do what they say.
    unsigned cursor = 0;
    int renders = 0;
    for (std::size_t pos = 1; pos + 1 < size; pos += 2) {
        const std::uint8_t op = data[pos], value = data[pos + 1];
        if (op == 0xFF) {
            if (++renders == kMaxFrames) break;
            render();
            continue;
        }
        changed = true;
        if (op == 0xFE) {
            renderer.mark_unknown();
            terminal.contents_unknown();
        } else if (op == 0xFD) {
            display.clear(value);
        } else if (op == 0xFC) {
            display.set_cursor(value % 30, (value * 7) % 90);
            display.set_cursor_shape(value & 1 ? pc::CursorShape::Hidden
                                               : pc::CursorShape::Underline);
        } else if (op == 0xFB) {
            const std::uint8_t mode = value & 1 ? 7 : 3;
            // A change of rendition on a colour terminal repaints with a real clear.
            if (colour && (mode == 7) != (display.mode() == 7)) terminal.contents_unknown();
            display.set_mode(mode);
        } else {
            cursor = (cursor * 31 + op * 17 + value) % pc::kCells;
            display.visible()[cursor] = pc::make_cell(value, op);
        }
    }
    render();
    return 0;
}
