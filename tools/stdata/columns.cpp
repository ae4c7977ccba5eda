// The column form of the nine store files.
#include "tools/stdata/columns.h"

#include <algorithm>
#include <array>

namespace stdata {

namespace {

constexpr char kCtrlZ = 0x1A;

// POSPAR.DAT records of a type other than 1 to 7: the type and the rest as stored.
constexpr std::array kParameterOtherFields{files::PAR_REC_TYPE, PAR_OTHER};

// Adds the field names of `fields` not yet in `names`.
void add_new_names(std::vector<std::string_view>& names, std::span<const files::Field> fields) {
    for (const files::Field& f : fields) {
        if (std::find(names.begin(), names.end(), f.name) == names.end()) names.push_back(f.name);
    }
}

// True for the POSPAR.DAT file_spec.
bool is_parameter_file(const files::FileSpec& file_spec) {
    return file_spec.file_name == files::POSPAR_DAT.file_name;
}

}  // namespace

std::vector<std::string_view> columns_of(const files::FileSpec& file_spec) {
    std::vector<std::string_view> names;
    if (file_spec.organization == files::Organization::Relative)
        names.push_back(kRecordNumberColumn);
    if (is_parameter_file(file_spec)) {
        for (int type = 1; type <= 7; ++type) add_new_names(names, files::parameter_fields(type));
        // The filler column goes last, beside the rest of an unknown type.
        const auto filler = std::find(names.begin(), names.end(), files::PAR_RATES_FILLER.name);
        std::rotate(filler, filler + 1, names.end());
        add_new_names(names, kParameterOtherFields);
    } else {
        add_new_names(names, file_spec.fields);
    }
    return names;
}

std::span<const files::Field> fields_of(const files::FileSpec& file_spec,
                                        std::span<const char> record) {
    if (!is_parameter_file(file_spec)) return file_spec.fields;
    const int type = record.empty() ? 0 : record[0] - '0';
    const std::span<const files::Field> fields = files::parameter_fields(type);
    if (fields.empty()) return kParameterOtherFields;
    return fields;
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
    if (line && field.offset == 0 && record[0] == kCtrlZ) {
        return "starts with Ctrl-Z, which ends a line-sequential file";
    }
    return "";
}

std::uint32_t parse_record_number(std::string_view text) {
    if (text.empty() || text.size() > 6) return 0;
    std::uint32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return n;
}

}  // namespace stdata
