// The column form of the nine store files.
#include "tools/stdata/columns.h"

#include <algorithm>

namespace stdata {

namespace {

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

}  // namespace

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

std::string column_value(const files::Field& field, std::span<const char> record) {
    std::string value(record.data() + field.offset, field.width);
    if (field.form == files::Form::Text || field.form == files::Form::Carried) {
        value.erase(value.find_last_not_of(' ') + 1);
    }
    return value;
}

std::string store_value(const files::FileSpec& file_spec, const files::Field& field,
                        std::string_view value, std::span<char> record) {
    if (value.size() > field.width) {
        return "\"" + std::string(value) + "\" is longer than its " + std::to_string(field.width) +
               " characters";
    }
    const bool line = file_spec.organization == files::Organization::LineSequential;
    if (line && value.find_first_of("\r\n") != std::string_view::npos) {
        return "holds a CR or LF, which a line-sequential record cannot hold";
    }
    char* at = record.data() + field.offset;
    if (field.form == files::Form::Digits) {
        if (value.empty()) return "is empty; digits are expected";
        if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return "\"" + std::string(value) + "\" is not digits only";
        }
        // Right-aligned and zero-filled, like every number of the store files.
        std::fill_n(at, field.width - value.size(), '0');
        std::copy(value.begin(), value.end(), at + (field.width - value.size()));
    } else {
        std::copy(value.begin(), value.end(), at);
        std::fill_n(at + value.size(), field.width - value.size(), ' ');
    }
    if (line && field.offset == 0 && record[0] == files::kCtrlZ) {
        return "starts with Ctrl-Z, which ends a line-sequential file";
    }
    return "";
}

}  // namespace stdata
