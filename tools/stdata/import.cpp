// stdata import: a store file written from CSV, every value checked first, the file replaced at
// once and only when every line is good.
#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>

#include "tools/stdata/columns.h"
#include "tools/stdata/csv.h"
#include "tools/stdata/stdata.h"

namespace stdata {

namespace {

// True when every field of that name in the file's layouts is carried through: such a column
// may be left out of the CSV, and its field is then filled with spaces.
bool column_is_optional(const files::FileSpec& file_spec, std::string_view name) {
    bool found = false;
    for (std::span<const files::Field> layout : files::record_layouts(file_spec)) {
        const files::Field* f = files::find_field(layout, name);
        if (f && f->form != files::Form::Carried) return false;
        found = found || f;
    }
    return found;
}

// "line 4, field VEND-ZIP: " (or "line 4: " without a field).
std::string where(std::size_t line, std::string_view field = {}) {
    std::string s = "line " + std::to_string(line);
    if (!field.empty()) s += ", field " + std::string(field);
    return s + ": ";
}

// The header line's columns, checked against the file's form; empty when they are not good.
std::vector<std::string_view> header_columns(const files::FileSpec& file_spec, const CsvRow& header,
                                             std::vector<std::string>& errors) {
    const std::vector<std::string_view> known = columns_of(file_spec);
    std::vector<std::string_view> columns;
    const std::size_t errors_before = errors.size();
    for (const std::string& value : header.values) {
        const auto it = std::find(known.begin(), known.end(), value);
        if (it == known.end()) {
            errors.push_back(where(header.line) + "\"" + value + "\" is not a column of " +
                             std::string(file_spec.file_name));
        } else if (std::find(columns.begin(), columns.end(), *it) != columns.end()) {
            errors.push_back(where(header.line) + "column " + value + " is named twice");
        } else {
            columns.push_back(*it);
        }
    }
    for (std::string_view name : known) {
        if (!column_is_optional(file_spec, name) &&
            std::find(columns.begin(), columns.end(), name) == columns.end()) {
            errors.push_back(where(header.line) + "column " + std::string(name) + " is missing");
        }
    }
    if (errors.size() != errors_before) columns.clear();
    return columns;
}

// One data row made into a record; false (with messages added) when a value is bad.
bool row_record(const files::FileSpec& file_spec, const std::vector<std::string_view>& columns,
                const CsvRow& row, files::NumberedRecord& out, std::vector<std::string>& errors) {
    if (row.values.size() != columns.size()) {
        errors.push_back(where(row.line) + std::to_string(row.values.size()) +
                         " values where the header has " + std::to_string(columns.size()) +
                         " columns");
        return false;
    }
    const std::size_t errors_before = errors.size();
    out.number = 0;
    out.bytes.assign(file_spec.record_length, ' ');
    std::span<char> record(out.bytes);
    // Typed records (POSPAR.DAT): the fields all types share come first, since they decide
    // which fields the record has.
    const std::span<const files::Field> shared =
        file_spec.types ? file_spec.fields : std::span<const files::Field>();
    for (const files::Field& f : shared) {
        const auto column = std::find(columns.begin(), columns.end(), f.name);
        if (column == columns.end()) continue;
        const std::string& value = row.values[column - columns.begin()];
        const std::string problem = store_value(file_spec, f, value, record);
        if (!problem.empty()) {
            errors.push_back(where(row.line, f.name) + problem);
            return false;
        }
    }
    const std::span<const files::Field> fields = files::record_fields(file_spec, record);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string_view column = columns[i];
        const std::string& value = row.values[i];
        if (column == kRecordNumberColumn) {
            out.number = files::parse_record_number(value);
            if (out.number == 0) {
                errors.push_back(where(row.line, column) + "\"" + value +
                                 "\" is not a record number (1 to 999999)");
            }
            continue;
        }
        const files::Field* field = files::find_field(fields, column);
        if (!field) {
            if (!value.empty()) {
                errors.push_back(where(row.line, column) + "is not a field of a type " +
                                 std::string(1, record[0]) + " record; leave it empty");
            }
            continue;
        }
        if (files::find_field(shared, column)) continue;  // stored above
        const std::string problem = store_value(file_spec, *field, value, record);
        if (!problem.empty()) errors.push_back(where(row.line, column) + problem);
    }
    return errors.size() == errors_before;
}

}  // namespace

ParsedFile parse_import(const files::FileSpec& file_spec, std::string_view csv) {
    ParsedFile parsed;
    CsvReader reader(csv);
    CsvRow row;
    std::string error;
    if (!reader.next(row, error)) {
        parsed.errors.push_back(error.empty() ? "line 1: the header line of column names is missing"
                                              : where(row.line) + error);
        return parsed;
    }
    const std::vector<std::string_view> columns = header_columns(file_spec, row, parsed.errors);
    if (columns.empty()) return parsed;
    std::vector<std::size_t> lines;  // the line of each record, for messages
    while (reader.next(row, error)) {
        files::NumberedRecord record;
        if (row_record(file_spec, columns, row, record, parsed.errors)) {
            parsed.records.push_back(std::move(record));
            lines.push_back(row.line);
        }
    }
    if (!error.empty()) parsed.errors.push_back(where(row.line) + error);

    if (file_spec.organization != files::Organization::Relative) {
        for (std::size_t i = 0; i < parsed.records.size(); ++i) {
            parsed.records[i].number = static_cast<std::uint32_t>(i + 1);
        }
        return parsed;
    }
    // Relative files: the records in the order of their numbers, each number once.
    std::vector<std::size_t> order(parsed.records.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return parsed.records[a].number < parsed.records[b].number;
    });
    std::vector<files::NumberedRecord> sorted;
    sorted.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        if (k > 0 && parsed.records[order[k - 1]].number == parsed.records[i].number) {
            parsed.errors.push_back(where(lines[i], kRecordNumberColumn) + "record number " +
                                    std::to_string(parsed.records[i].number) + " is also on line " +
                                    std::to_string(lines[order[k - 1]]));
            continue;
        }
        sorted.push_back(std::move(parsed.records[i]));
    }
    parsed.records = std::move(sorted);
    return parsed;
}

int import_file(const std::string& path, std::istream& in, std::ostream& err) {
    const files::FileSpec* file_spec = spec_of_path(path);
    if (!file_spec) {
        err << "stdata: " << path << " is not one of the nine store files\n";
        return kExitUsage;
    }
    const std::string csv(std::istreambuf_iterator<char>(in), {});
    const ParsedFile parsed = parse_import(*file_spec, csv);
    if (!parsed.errors.empty()) {
        for (const std::string& e : parsed.errors) err << path << ": " << e << '\n';
        err << path << ": nothing written (" << parsed.errors.size()
            << (parsed.errors.size() == 1 ? " error" : " errors") << ")\n";
        return kExitFailure;
    }
    const files::FileStatus st = files::replace_file(*file_spec, path, parsed.records);
    if (!st.ok()) {
        err << path << ": cannot be written (status " << st.str() << "); the file is as it was\n";
        return kExitFailure;
    }
    err << path << ": " << parsed.records.size()
        << (parsed.records.size() == 1 ? " record" : " records") << " written\n";
    return kExitOk;
}

}  // namespace stdata
