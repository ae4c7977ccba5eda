// Benchmark of the diff renderer: bytes sent (and time taken) for a full screen drawn on an
// unknown terminal, one character changed, and one full screen replaced by another, each next
// to the count of non-blank cells of the screen drawn; each for a terminal that erases in the
// background colour (argument 1: blanks erased where that is shorter) and for one that does
// not (argument 0: blanks sent as spaces).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/display.h"
#include "platform/renderer.h"

namespace {

// Writes a text at a row and column.
void text(pc::TextDisplay& d, int row, int col, const std::string& s, std::uint8_t attr) {
    for (char c : s) d.put(row, col++, static_cast<std::uint8_t>(c), attr);
}

// A screen like the update program's: cleared, a double frame round the whole screen, a title
// and a dozen lines of labels and values, the last line of each screen `which` apart.
void draw_screen(pc::TextDisplay& d, int which) {
    d.clear(0x07);
    for (int col = 1; col < 79; ++col) {
        d.put(0, col, 0xCD, 0x07);
        d.put(24, col, 0xCD, 0x07);
    }
    for (int row = 1; row < 24; ++row) {
        d.put(row, 0, 0xBA, 0x07);
        d.put(row, 79, 0xBA, 0x07);
    }
    d.put(0, 0, 0xC9, 0x07);
    d.put(0, 79, 0xBB, 0x07);
    d.put(24, 0, 0xC8, 0x07);
    d.put(24, 79, 0xBC, 0x07);
    text(d, 2, 28, which == 0 ? "VENDOR RECORD UPDATE SCREEN" : "INVENTORY RECORD UPDATE SCREEN",
         0x0F);
    const char* labels[2][12] = {
        {"VENDOR NUMBER", "VENDOR NAME", "ADDRESS", "CITY", "STATE", "ZIP CODE", "TELEPHONE",
         "CONTACT", "TERMS", "DISCOUNT", "RETURN FLAG", "LAST ORDER DATE"},
        {"ITEM NUMBER", "DESCRIPTION", "VENDOR CODE", "UNIT COST", "RETAIL PRICE", "ON HAND",
         "ON ORDER", "REORDER POINT", "TAXABLE", "DEPARTMENT", "LAST SALE DATE", "SOLD YTD"}};
    const char* values[2][12] = {
        {"00001234", "ACME SUPPLY COMPANY", "120 MAIN STREET", "SPRINGFIELD", "IL", "62701",
         "217-555-0199", "J. SMITH", "NET 30", "02.50", "Y", "261105"},
        {"012-345-678", "BLUE WIDGET LARGE", "00001234", "0012.95", "0024.99", "000125", "000040",
         "000020", "Y", "07", "261120", "001532"}};
    for (int i = 0; i < 12; ++i) {
        text(d, 5 + i * 1 + (i >= 6 ? 2 : 0), 6, labels[which][i], 0x07);
        text(d, 5 + i * 1 + (i >= 6 ? 2 : 0), 30, values[which][i], 0x70);
    }
    d.set_cursor(5, 30);
}

// Cells that differ from a blank in the clear attribute.
int non_blank(const pc::TextDisplay& d) {
    int n = 0;
    for (int i = 0; i < pc::kCells; ++i) n += d.visible()[i] != pc::make_cell(' ', 0x07);
    return n;
}

// A full screen on a terminal whose contents are unknown (start-up, after a child).
void FullScreenUnknown(benchmark::State& state) {
    pc::TextDisplay d;
    draw_screen(d, 0);
    std::string out;
    for (auto _ : state) {
        pc::Renderer r;
        r.set_background_erase(state.range(0) != 0);
        out.clear();
        r.render(d, true, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    state.counters["non_blank"] = non_blank(d);
}

// One character of a known screen changed.
void OneCharacter(benchmark::State& state) {
    pc::TextDisplay d;
    draw_screen(d, 0);
    pc::Renderer r;
    r.set_background_erase(state.range(0) != 0);
    std::string out;
    r.render(d, true, out);
    int flip = 0;
    for (auto _ : state) {
        d.put(6, 31, (flip ^= 1) ? 'X' : 'C', 0x70);
        out.clear();
        r.render(d, true, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    state.counters["non_blank"] = non_blank(d);
}

// One full screen replaced by another on a known terminal.
void ScreenReplaced(benchmark::State& state) {
    pc::TextDisplay d;
    pc::Renderer r;
    r.set_background_erase(state.range(0) != 0);
    std::string out;
    draw_screen(d, 0);
    r.render(d, true, out);
    int which = 0;
    for (auto _ : state) {
        draw_screen(d, which ^= 1);
        out.clear();
        r.render(d, true, out);
        benchmark::DoNotOptimize(out.data());
    }
    // The figure for the first screen replaced by the second.
    pc::TextDisplay first;
    pc::Renderer fresh;
    fresh.set_background_erase(state.range(0) != 0);
    draw_screen(first, 0);
    fresh.render(first, true, out);
    draw_screen(first, 1);
    out.clear();
    fresh.render(first, true, out);
    state.counters["bytes"] = static_cast<double>(out.size());
    state.counters["non_blank"] = non_blank(first);
}

BENCHMARK(FullScreenUnknown)->Arg(0)->Arg(1);
BENCHMARK(OneCharacter)->Arg(0)->Arg(1);
BENCHMARK(ScreenReplaced)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
