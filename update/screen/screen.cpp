// The update program's screen field handler: layouts shown on a cleared screen, their fields
// entered with the suite's entry keys, texts at a row and column, the ENTER wait.
#include "update/screen/screen.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace screen {

namespace {

// True when a field of this kind takes the typed character `code`.
bool takes(FieldKind kind, int code) {
    switch (kind) {
        case FieldKind::Alphanumeric:
            return code >= 0x20 && code <= 0xFF;
        case FieldKind::Numeric:
            return code >= '0' && code <= '9';
        case FieldKind::NumericEdited:
            return (code >= '0' && code <= '9') || code == '.' || code == '+' || code == '-';
    }
    return false;
}

// The digits of a numeric field, right-aligned and zero-filled to its width.
std::string right_aligned(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return std::string(text.size() - digits.size(), '0') + digits;
}

// A value's text made exactly `width` characters: cut, or filled with blanks.
void fit(std::string& text, int width) {
    text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
}

// The keys of the fields, below the help of a screen with fields.
constexpr std::string_view kFieldKeysHelp =
    "\n"
    "Tab or Down: next field.  Shift-Tab or Up: previous field.\n"
    "The first character typed in a field replaces all of it;\n"
    "after Left, Right, Home, End, Backspace or Del it types\n"
    "over the character at the cursor.\n"
    "Backspace deletes before the cursor, Del under it.\n"
    "ENTER ends the whole screen, from any field.\n"
    "F1 shows this help; any key closes it.\n";

// The lines of a help text (each ended by "\n") as CP437, one blank before each.
void add_lines(std::vector<std::string>& lines, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(" " + to_cp437(text.substr(0, end)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

// One field while the layout is entered: its item, its value and the editing state.
struct Screen::Entry {
    const Item* item;
    Value* value;
    int pos = 0;         // cursor position in the field, 0 .. width-1
    bool fresh = true;   // the cursor has just come in: the first character replaces all
    bool after = false;  // the last position holds what was just typed (or End found the
                         // field full): the cursor stands logically after it
};

std::string to_cp437(std::string_view utf8) {
    return pc::utf8_to_cp437(utf8).bytes;
}

std::string frame_line(std::string_view left, std::string_view fill, int count,
                       std::string_view right) {
    std::string out(left);
    for (int i = 0; i < count; ++i) out += fill;
    out += right;
    return out;
}

Screen::Screen(pc::Console& console) : console_(console) {}

void Screen::clear() {
    console_.display().clear(kNormal);
    place_cursor(1, 1);
    help_ = kDefaultHelp;
    help_fields_ = false;
}

void Screen::put(int row, int col, std::string_view cp437, std::uint8_t attr) {
    pc::TextDisplay& display = console_.display();
    if (row < 1 || row > pc::kRows) return;
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        const long c = static_cast<long>(col) + static_cast<long>(i);
        if (c > pc::kCols) break;
        if (c < 1) continue;
        display.put(row - 1, static_cast<int>(c - 1), static_cast<std::uint8_t>(cp437[i]), attr);
    }
}

void Screen::place_cursor(int row, int col) {
    // Past the last column the cursor goes to the start of the next row, as the DOS console
    // moves it; on the last row it stays in the last column (the screen never scrolls).
    if (col > pc::kCols && row < pc::kRows) {
        ++row;
        col = 1;
    }
    row = std::clamp(row, 1, pc::kRows);
    col = std::clamp(col, 1, pc::kCols);
    console_.display().set_cursor(row - 1, col - 1);
}

void Screen::text(int row, int col, std::string_view utf8, bool highlight) {
    bytes(row, col, to_cp437(utf8), highlight);
}

void Screen::bytes(int row, int col, std::string_view cp437, bool highlight) {
    put(row, col, cp437, highlight ? kHighlight : kNormal);
    const long end = static_cast<long>(col) + static_cast<long>(cp437.size());
    place_cursor(row, static_cast<int>(std::min<long>(end, pc::kCols + 1)));
}

void Screen::display(Layout layout, std::span<const Value> values) {
    clear();
    bool has_fields = false;
    for (const Item& item : layout) {
        if (item.is_help) {
            help_ = item.text;
            continue;
        }
        has_fields = has_fields || item.is_field;
        if (item.is_frame) {
            draw_frame(item);
            continue;
        }
        if (!item.is_field) {
            text(item.row, item.col, item.text, item.highlight);
            continue;
        }
        std::string shown;
        if (item.field >= 0 && static_cast<std::size_t>(item.field) < values.size()) {
            shown = values[static_cast<std::size_t>(item.field)].text;
        }
        fit(shown, item.width);
        bytes(item.row, item.col, shown);
    }
    // A screen with help of its own and fields also shows the keys of the fields; a message
    // box shows its values in fields, but has no keys to tell.
    help_fields_ = has_fields && help_ != kDefaultHelp;
}

void Screen::paint(int row, int col, std::string_view cp437, std::uint8_t attr) {
    put(row, col, cp437, attr);
}

void Screen::box(int top, int left, int bottom, int right, bool double_line, std::uint8_t attr) {
    const int inside = right - left - 1;
    if (inside < 0 || bottom <= top) return;
    const auto line = [&](std::string_view l, std::string_view fill, std::string_view r) {
        return to_cp437(frame_line(l, fill, inside, r));
    };
    put(top, left, double_line ? line("╔", "═", "╗") : line("┌", "─", "┐"), attr);
    const std::string middle = double_line ? line("║", " ", "║") : line("│", " ", "│");
    for (int row = top + 1; row < bottom; ++row) put(row, left, middle, attr);
    put(bottom, left, double_line ? line("╚", "═", "╝") : line("└", "─", "┘"), attr);
}

Screen::Saved Screen::save() const {
    const pc::TextDisplay& display = console_.display();
    Saved saved;
    saved.cells.reserve(pc::kCells);
    for (int row = 0; row < pc::kRows; ++row) {
        for (int col = 0; col < pc::kCols; ++col) saved.cells.push_back(display.at(row, col));
    }
    saved.row = display.cursor_row();
    saved.col = display.cursor_col();
    saved.shape = display.cursor_shape();
    return saved;
}

void Screen::restore(const Saved& saved) {
    pc::TextDisplay& display = console_.display();
    for (int i = 0; i < pc::kCells && static_cast<std::size_t>(i) < saved.cells.size(); ++i) {
        const pc::Cell cell = saved.cells[static_cast<std::size_t>(i)];
        display.put(i / pc::kCols, i % pc::kCols, pc::cell_char(cell), pc::cell_attr(cell));
    }
    display.set_cursor(saved.row, saved.col);
    display.set_cursor_shape(saved.shape);
}

void Screen::show_help() {
    std::vector<std::string> lines;
    add_lines(lines, help_);
    if (help_fields_) add_lines(lines, kFieldKeysHelp);
    help_window(lines);
}

// Centred on the screen, as wide and high as the lines need (at most the whole screen).
void Screen::help_window(std::span<const std::string> lines) {
    std::size_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, line.size());
    const int width = std::min(static_cast<int>(widest) + 3, pc::kCols);  // a blank after
    const int height = std::min(static_cast<int>(lines.size()) + 2, pc::kRows);
    const int top = 1 + (pc::kRows - height) / 2;
    const int left = 1 + (pc::kCols - width) / 2;
    const Saved saved = save();
    console_.display().set_cursor_shape(pc::CursorShape::Hidden);
    box(top, left, top + height - 1, left + width - 1, false, kHelpAttr);
    for (int i = 0; i + 2 < height; ++i) {
        std::string line = lines[static_cast<std::size_t>(i)];
        line.resize(static_cast<std::size_t>(width - 2), ' ');
        put(top + 1 + i, left + 1, line, kHelpAttr);
    }
    read_key_press();  // any key closes it, and does nothing else
    restore(saved);
}

void Screen::draw_frame(const Item& item) {
    const int inside = item.right - item.col - 1;
    if (inside < 0 || item.bottom <= item.row) return;
    text(item.row, item.col, frame_line("╔", "═", inside, "╗"));
    for (int row = item.row + 1; row < item.bottom; ++row) {
        text(row, item.col, frame_line("║", " ", inside, "║"));
    }
    text(item.bottom, item.col, frame_line("╚", "═", inside, "╝"));
}

void Screen::draw_field(const Item& item, const Value& value, int pos) {
    put(item.row, item.col, value.text, kNormal);
    // A field running past the right edge keeps the cursor on the last column.
    place_cursor(item.row, std::min(item.col + pos, pc::kCols));
}

pc::KeyPress Screen::read_key_press() {
    const pc::KeyPress key = pc::read_key_press(console_);
    if (key.ended()) throw InputEnded{};
    return key;
}

void Screen::edit(Entry& entry, int code, bool extended) {
    std::string& text = entry.value->text;
    const int width = static_cast<int>(text.size());
    if (width == 0) return;
    const auto idx = [](int i) { return static_cast<std::size_t>(i); };

    if (!extended && takes(entry.item->kind, code)) {
        if (entry.fresh) {
            text.assign(idx(width), ' ');
            entry.pos = 0;
        }
        text[idx(entry.pos)] = static_cast<char>(code);
        entry.value->typed = true;
        // No auto-skip: in a full field the cursor stays on the last position.
        if (entry.pos < width - 1) {
            ++entry.pos;
            entry.after = false;
        } else {
            entry.after = true;
        }
        entry.fresh = false;
        return;
    }

    if (!extended && code == pc::key::kBackspace) {
        if (entry.after) {
            text[idx(width - 1)] = ' ';
            entry.value->typed = true;
        } else if (entry.pos > 0) {
            text.erase(idx(entry.pos - 1), 1);
            text += ' ';
            --entry.pos;
            entry.value->typed = true;
        }
        entry.after = false;
        entry.fresh = false;
        return;
    }
    if (!extended) return;  // any other control character, Esc included

    switch (code) {
        case pc::key::kDel:
            text.erase(idx(entry.pos), 1);
            text += ' ';
            entry.value->typed = true;
            break;
        case pc::key::kLeft:
            entry.pos = std::max(entry.pos - 1, 0);
            break;
        case pc::key::kRight:
            entry.pos = std::min(entry.pos + 1, width - 1);
            break;
        case pc::key::kHome:
            entry.pos = 0;
            break;
        case pc::key::kEnd: {
            const auto last = text.find_last_not_of(' ');
            const int after_last = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
            entry.pos = std::min(after_last, width - 1);
            entry.fresh = false;
            entry.after = after_last == width;
            return;
        }
        default:
            return;  // Ins, PgUp, PgDn, function keys ...: nothing
    }
    entry.after = false;
    entry.fresh = false;
}

void Screen::accept(Layout layout, std::span<Value> values, int start) {
    std::vector<Entry> fields;
    for (const Item& item : layout) {
        if (!item.is_field || item.field < 0 ||
            static_cast<std::size_t>(item.field) >= values.size())
            continue;
        Value& value = values[static_cast<std::size_t>(item.field)];
        fit(value.text, item.width);
        value.typed = false;
        fields.push_back(Entry{&item, &value});
    }
    console_.display().set_cursor_shape(pc::CursorShape::Underline);

    if (fields.empty()) {
        // A layout without fields waits for ENTER.
        for (;;) {
            const pc::KeyPress key = read_key_press();
            if (!key.extended && key.code == pc::key::kEnter) return;
            if (key.extended && key.code == pc::key::kF1) show_help();
        }
    }

    const int count = static_cast<int>(fields.size());
    int current = 0;
    // Enters field `n`: the cursor on its first position, the next character replacing all.
    const auto enter = [&](int n) {
        current = n;
        fields[static_cast<std::size_t>(n)].pos = 0;
        fields[static_cast<std::size_t>(n)].fresh = true;
        fields[static_cast<std::size_t>(n)].after = false;
    };
    int first = 0;
    for (int n = 0; n < count; ++n) {
        if (fields[static_cast<std::size_t>(n)].item->field != start) continue;
        first = n;
        break;
    }
    enter(first);
    for (;;) {
        Entry& entry = fields[static_cast<std::size_t>(current)];
        draw_field(*entry.item, *entry.value, entry.pos);
        const auto [code, extended] = read_key_press();
        if (!extended && code == pc::key::kEnter) break;
        if (extended && code == pc::key::kF1) {
            show_help();  // the entry stays as it was
        } else if ((!extended && code == pc::key::kTab) || (extended && code == pc::key::kDown)) {
            enter((current + 1) % count);
        } else if (extended && (code == pc::key::kShiftTab || code == pc::key::kUp)) {
            enter((current + count - 1) % count);
        } else {
            edit(entry, code, extended);
        }
    }

    // Taking back: a numeric field typed into is right-aligned and zero-filled, and shown so.
    for (Entry& entry : fields) {
        if (entry.item->kind != FieldKind::Numeric || !entry.value->typed) continue;
        entry.value->text = right_aligned(entry.value->text);
        put(entry.item->row, entry.item->col, entry.value->text, kNormal);
    }
}

void Screen::show(Layout layout, std::span<Value> values, int start) {
    display(layout, values);
    accept(layout, values, start);
}

void Screen::enter_wait() {
    // A one-character field at the cursor, showing what is there; what is typed is not used.
    const pc::TextDisplay& display = console_.display();
    const Item item = alnum(display.cursor_row() + 1, display.cursor_col() + 1, 1, 0);
    Value value{std::string(1, static_cast<char>(pc::cell_char(display.read_at_cursor())))};
    accept(std::span<const Item>(&item, 1), std::span<Value>(&value, 1));
}

}  // namespace screen
