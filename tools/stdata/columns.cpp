// The column form of the nine store files.
#include "tools/stdata/columns.h"

#include <algorithm>
#include <cstring>

#include "tools/stdata/csv.h"
#include "tools/stdata/money.h"
#include "tools/stdata/words.h"

namespace stdata {

namespace {

// The digit fields that the update program carries through without reading them.
constexpr std::array<const files::Field*, 8> kCarriedDigitFields{
    &files::ANL_PREFIX,       &files::ANL_FIGURE_2,    &files::ANL_FIGURE_3,
    &files::ANL_FIGURE_4,     &files::ANL_FIGURE_5,    &files::PAR_QTR_FIGURE_1,
    &files::PAR_QTR_FIGURE_2, &files::PAR_QTR_FIGURE_3};

// Which fields of a layout give columns: all, those read as values, or the carried ones.
enum class Which { All, Interpreted, Carried };

// Adds the names of those `fields` that `which` takes and that are not yet in `names`.
void add_new_names(std::vector<std::string_view>& names, std::span<const files::Field> fields,
                   Which which) {
    for (const files::Field& f : fields) {
        const bool carried = f.form == files::Form::Carried;
        if ((which == Which::Carried && !carried) || (which == Which::Interpreted && carried)) {
            continue;
        }
        if (std::find(names.begin(), names.end(), f.name) == names.end()) names.push_back(f.name);
    }
}

// True when a text or carried text field leaves out its trailing spaces in the CSV.
bool trimmed(const files::Field& field) {
    return field.form == files::Form::Text || field.form == files::Form::Carried;
}

}  // namespace

bool carried_through(const files::Field& field) {
    if (field.form == files::Form::Carried) return true;
    return std::any_of(
        kCarriedDigitFields.begin(), kCarriedDigitFields.end(),
        [&](const files::Field* f) { return f->name == field.name && f->offset == field.offset; });
}

std::vector<std::string_view> columns_of(const files::FileSpec& file_spec) {
    std::vector<std::string_view> names;
    if (file_spec.organization == files::Organization::Relative)
        names.push_back(kRecordNumberColumn);
    if (!file_spec.types) {
        add_new_names(names, file_spec.fields, Which::All);
        return names;
    }
    // Typed records: the fields that some type interprets, then the carried ones (the fillers
    // beside the rest of a record of no known type).
    for (Which which : {Which::Interpreted, Which::Carried}) {
        for (std::span<const files::Field> layout : files::record_layouts(file_spec)) {
            add_new_names(names, layout, which);
        }
    }
    return names;
}

ColumnMap::ColumnMap(const files::FileSpec& file_spec) : columns_(columns_of(file_spec)) {
    for (std::span<const files::Field> layout : files::record_layouts(file_spec)) {
        layouts_.push_back(layout);
        std::vector<const files::Field*> fields;
        for (std::string_view column : columns_)
            fields.push_back(files::find_field(layout, column));
        fields_.push_back(std::move(fields));
    }
}

std::span<const files::Field* const> ColumnMap::fields_for(
    std::span<const files::Field> layout) const {
    for (std::size_t i = 0; i < layouts_.size(); ++i) {
        if (layouts_[i].data() == layout.data() && layouts_[i].size() == layout.size()) {
            return fields_[i];
        }
    }
    return {};
}

std::string_view value_of(const files::Field& field, std::span<const char> record) {
    std::string_view value(record.data() + field.offset, field.width);
    if (trimmed(field)) {
        const std::size_t last = value.find_last_not_of(' ');
        value = value.substr(0, last == std::string_view::npos ? 0 : last + 1);
    }
    return value;
}

char* put_decimal_value(char* out, const files::Field& field, std::span<const char> record) {
    const std::string_view stored(record.data() + field.offset, field.width);
    if (all_digits_at(stored.data(), stored.size())) {
        return put_decimal(out, stored, field.decimals);
    }
    return put_csv_value(out, stored, Encoding::Utf8);
}

namespace {

// True when every character is a digit or a blank: a digit field's characters as stored that
// the update program reads (a blank as 0) and check notes.
bool digits_or_blanks(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        return c == ' ' || static_cast<unsigned char>(c) - unsigned{'0'} <= 9;
    });
}

// True when the record the file holds now has exactly `value` in the field.
bool held_now(const HeldPlace& place, const files::Field& field, std::string_view value) {
    if (!place.held || value.size() != field.width) return false;
    const std::span<const char> held = place.held->record(place.number);
    return held.size() >= field.offset + field.width &&
           std::string_view(held.data() + field.offset, field.width) == value;
}

// The bytes of a CSV value: raw as they are, UTF-8 turned into them right in the field when
// they fit there (a character is at most one byte), else in `scratch`. False (`problem` set)
// for a character that gives no byte.
bool value_bytes(std::string_view text, Encoding encoding, char* at, std::size_t width,
                 std::string& scratch, std::string_view& value, std::string& problem) {
    value = text;
    if (encoding == Encoding::Bytes) return true;
    char* room = at;
    if (text.size() > width) {
        scratch.resize(text.size());
        room = scratch.data();
    }
    std::size_t written = 0;
    if (const auto trouble = put_value_bytes(room, text, written)) {
        problem = problem_text(*trouble);
        return false;
    }
    value = std::string_view(room, written);
    return true;
}

}  // namespace

bool store_value(const files::FileSpec& file_spec, const files::Field& field, std::string_view text,
                 Encoding encoding, std::span<char> record, std::string& scratch,
                 std::string& problem, HeldPlace place) {
    const auto bad = [&](std::string words) {
        problem = std::move(words);
        return false;
    };
    char* at = record.data() + field.offset;
    const bool digits = field.form == files::Form::Digits;
    const bool decimal = decimal_field(field) && encoding == Encoding::Utf8;
    // The common case first: 1 to n digits, right-aligned and zero-filled like every number of
    // the store files, so that a spreadsheet that dropped the leading zeros gets them back and
    // nothing is shifted.
    if (digits && !decimal && !text.empty() && text.size() <= field.width &&
        all_digits_at(text.data(), text.size())) {
        std::memset(at, '0', field.width - text.size());
        std::memcpy(at + (field.width - text.size()), text.data(), text.size());
        return true;
    }
    // An amount or rate in its decimal form, unless the record holds this very value now and
    // it is no number the field could hold (a store's own damage, 0008.60, carried through).
    std::optional<DecimalProblem> not_decimal;
    if (decimal) {
        const bool damage = text.size() == field.width && printable_ascii(text) &&
                            !digits_or_blanks(text) && held_now(place, field, text);
        if (!damage) {
            not_decimal = read_decimal(text, field, at);
            if (!not_decimal) return true;
        }
    }
    std::string_view value;
    if (!value_bytes(text, encoding, at, field.width, scratch, value, problem)) return false;
    const auto width = [&] { return std::to_string(field.width); };
    if (digits) {
        // Digits were taken above (in a decimal field as whole units). As they are stored: the
        // field's characters when they are digits and blanks, any of a field the update program
        // carries through without reading it, and whatever the record holds now; nothing else
        // that is not digits.
        const bool blanks =
            digits_or_blanks(value) && (!decimal || not_decimal == DecimalProblem::NotANumber);
        const bool as_stored = value.size() == field.width &&
                               (blanks || carried_through(field) || held_now(place, field, value));
        if (!as_stored) {
            if (value.empty()) {
                return bad(decimal ? "is empty; give an amount (" + decimal_range(field) + ")"
                                   : "is empty; digits are expected");
            }
            if (not_decimal) {
                return bad(decimal_problem_text(*not_decimal, shown_text(text, encoding), field));
            }
            if (value.size() > field.width) {
                return bad(shown(value) + " is longer than its " + width() + " characters");
            }
            if (carried_through(field)) {
                return bad(shown(value) + " is neither digits nor the field's " + width() +
                           " characters as stored: give 1 to " + width() + " digits");
            }
            std::string words = shown(value) + " is not digits: give 1 to " + width() + " digits";
            if (decimal_field(field)) {
                words += "; with --bytes an amount is its stored digits, the last " +
                         std::to_string(field.decimals) + " of them decimals";
            }
            return bad(words);
        }
    } else if (value.size() > field.width) {
        return bad(shown(value) + " is longer than its " + width() + " characters");
    }
    const bool line = file_spec.organization == files::Organization::LineSequential;
    if (line && value.find_first_of("\r\n") != std::string_view::npos) {
        return bad("holds a CR or LF (" + shown(value) +
                   "), which a line-sequential record cannot hold");
    }
    if (value.data() != at) std::memcpy(at, value.data(), value.size());
    std::memset(at + value.size(), ' ', field.width - value.size());
    if (line && field.offset == 0 && record[0] == files::kCtrlZ) {
        return bad("starts with Ctrl-Z, which ends a line-sequential file");
    }
    return true;
}

}  // namespace stdata
