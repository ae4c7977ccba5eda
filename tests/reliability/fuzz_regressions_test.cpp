// Faults the fuzz targets found, each kept as a small test of its own (the inputs themselves
// are in fuzz/regressions/<target>/ and run with every fuzz run).
#include <gtest/gtest.h>

#include <string>

#include "platform/display.h"
#include "platform/memory_console.h"
#include "platform/renderer.h"
#include "tests/reliability/model_terminal.h"
#include "update/screen/screen.h"

namespace {

// Renders the display, plays the bytes on the model terminal and says what differs.
std::string render_and_compare(pc::Renderer& renderer, const pc::TextDisplay& display, bool colour,
                               testsupport::ModelTerminal& terminal) {
    std::string out;
    renderer.render(display, colour, out);
    if (!terminal.play(out)) return terminal.fault();
    return terminal.differs_from(display, colour && display.mode() != 7);
}

// fuzz_renderer: on a colour terminal, after a switch from mode 7 to mode 3, cells equal to
// what mode 7 showed were not sent again, so they kept the monochrome look (bold white on the
// terminal's black) instead of their colours.
TEST(FuzzRegression, ModeSwitchOnAColourTerminalRepaintsInColour) {
    pc::TextDisplay display(3);
    pc::Renderer renderer;
    testsupport::ModelTerminal terminal;
    ASSERT_EQ(render_and_compare(renderer, display, true, terminal), "");

    display.set_mode(7);
    display.clear(0x1F);
    display.put(0, 0, 'A', 0x1F);
    ASSERT_EQ(render_and_compare(renderer, display, true, terminal), "");

    display.set_mode(3);
    display.clear(0x1F);
    display.put(0, 0, 'A', 0x1F);
    EXPECT_EQ(render_and_compare(renderer, display, true, terminal), "");
}

// fuzz_screen_fields (a fault of the target, kept as a case): the keys may end in the middle
// of an entry. The entry then ends with InputEnded, the field keeps its width and what was
// typed so far; nothing is taken back (right-aligned) as ENTER would.
TEST(FuzzRegression, InputEndingInsideANumericFieldEndsTheEntry) {
    constexpr screen::Item layout[] = {screen::numeric(3, 10, 6, 0)};
    pc::TextDisplay display;
    pc::MemoryConsole console(display);
    screen::Screen scr(console);
    screen::Value values[1] = {{"ab\x01   "}};
    console.type("7");
    EXPECT_THROW(scr.show(layout, values), screen::InputEnded);
    EXPECT_EQ(values[0].text, "7     ");
    EXPECT_TRUE(values[0].typed);
}

}  // namespace
