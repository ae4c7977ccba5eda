// Fuzz target: the screen field handler on arbitrary starting field contents and key
// sequences. Whatever is typed, every field keeps its width, the cursor stays on the screen,
// the literals are untouched and nothing is drawn outside the fields and literals (the screen
// was cleared: a field at the right edge draws nothing on the next row); when ENTER ends the
// entry, a numeric field typed into holds digits only, a field not typed into holds what it
// showed, and every field shows what it holds.
//
// The input: the fields' starting contents (28 bytes, field by field), then key codes (a 0
// followed by the second code of an extended key; F1 opens the help window, which the next key
// closes).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/display.h"
#include "update/screen/screen.h"

namespace {

constexpr screen::Item kLayout[] = {
    screen::lit(1, 1, "╔══ FUZZ ══╗"),
    screen::alnum(2, 2, 1, 0),
    screen::hi(2, 4, "R"),
    screen::numeric(3, 10, 6, 1),
    screen::edited(4, 10, 7, 2),
    screen::alnum(5, 70, 11, 3),    // runs past the right edge of the screen
    screen::numeric(25, 78, 3, 4),  // bottom-right corner
};
constexpr int kFields = 5;

// The console of this target: keys are the input's bytes, and nothing is rendered (the
// renderer has a target of its own, fuzz_renderer, which renders any cells there are), so a
// key costs what the field handler does with it.
class KeyConsole : public pc::Console {
  public:
    KeyConsole(pc::TextDisplay& display, const std::uint8_t* keys, std::size_t count)
        : Console(display), keys_(keys), count_(count) {}
    // After the input's keys one Esc, which does nothing in a field and closes a help window
    // that F1 opened (a help window stands until a key is read, so the checks below would
    // find it drawn over the layout), then the end of the input.
    int read_key() override {
        if (at_ < count_) return keys_[at_++];
        if (at_++ == count_) return 27;
        return pc::key::kEndOfInput;
    }
    void discard_input() override { at_ = count_; }
    void flush() override {}
    void release() override {}
    void reclaim() override {}
    void mark_unknown() override {}
    bool colour() const override { return true; }

  private:
    const std::uint8_t* keys_;
    std::size_t count_;
    std::size_t at_ = 0;
};

// Aborts unless the cells from (row, col) (from 1) hold `bytes` in `attr`, cut at the edge.
void expect_cells(const pc::TextDisplay& display, int row, int col, const std::string& bytes,
                  std::uint8_t attr) {
    for (std::size_t i = 0; i < bytes.size() && col + static_cast<int>(i) <= pc::kCols; ++i) {
        const pc::Cell cell = display.at(row - 1, col - 1 + static_cast<int>(i));
        if (pc::cell_char(cell) != static_cast<unsigned char>(bytes[i])) std::abort();
        if (pc::cell_attr(cell) != attr) std::abort();
    }
}

// Aborts unless every cell outside the layout's literals and fields is a blank in the normal
// attribute.
void expect_blank_elsewhere(const pc::TextDisplay& display) {
    bool used[pc::kRows][pc::kCols] = {};
    for (const screen::Item& item : kLayout) {
        const int width = item.is_field ? item.width : screen::glyph_count(item.text);
        for (int col = item.col; col < item.col + width && col <= pc::kCols; ++col)
            used[item.row - 1][col - 1] = true;
    }
    for (int row = 0; row < pc::kRows; ++row) {
        for (int col = 0; col < pc::kCols; ++col) {
            if (!used[row][col] && display.at(row, col) != pc::make_cell(' ', screen::kNormal))
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pc::TextDisplay display;
    screen::Value values[kFields];
    std::string shown[kFields];
    std::size_t pos = 0;
    for (const screen::Item& item : kLayout) {
        if (!item.is_field) continue;
        std::string& text = values[item.field].text;
        text.assign(static_cast<std::size_t>(item.width), ' ');
        for (int j = 0; j < item.width && pos < size; ++j) text[j] = static_cast<char>(data[pos++]);
        shown[item.field] = text;
    }
    KeyConsole console(display, data + pos, size - pos);
    screen::Screen scr(console);
    bool ended_by_enter = true;
    try {
        scr.show(kLayout, values);
    } catch (const screen::InputEnded&) {
        ended_by_enter = false;  // the values are left as they were mid-entry
    }
    for (const screen::Item& item : kLayout) {
        if (item.is_field && values[item.field].text.size() != static_cast<std::size_t>(item.width))
            std::abort();
    }
    if (display.cursor_row() < 0 || display.cursor_row() >= pc::kRows || display.cursor_col() < 0 ||
        display.cursor_col() >= pc::kCols)
        std::abort();
    for (const screen::Item& item : kLayout) {
        if (!item.is_field) {
            expect_cells(display, item.row, item.col, screen::to_cp437(item.text),
                         item.highlight ? screen::kHighlight : screen::kNormal);
        }
    }
    expect_blank_elsewhere(display);
    if (ended_by_enter) {
        for (const screen::Item& item : kLayout) {
            if (!item.is_field) continue;
            const screen::Value& value = values[item.field];
            if (!value.typed && value.text != shown[item.field]) std::abort();
            if (value.typed && item.kind == screen::FieldKind::Numeric) {
                for (char c : value.text) {
                    if (c < '0' || c > '9') std::abort();
                }
            }
            expect_cells(display, item.row, item.col, value.text, screen::kNormal);
        }
    }
    return 0;
}
