// Reading the CSV form of a store file: the header's columns, then one record per line.
#include "tools/stdata/parse.h"

#include <algorithm>
#include <vector>

#include "tools/stdata/columns.h"
#include "tools/stdata/first_lines.h"
#include "tools/stdata/plain_value.h"

namespace stdata {

namespace {

// True when every field of that name in the file's layouts is carried through as text: such a
// column may be left out of the CSV, and its field is then filled with spaces.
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

class Parser {
  public:
    Parser(const files::FileSpec& file_spec, Encoding encoding, RecordSink& sink,
           const std::function<void(const std::string&)>& error, HeldRecords* held, char separator)
        : spec_(file_spec),
          encoding_(encoding),
          separator_(separator),
          sink_(sink),
          error_(error),
          held_(held),
          relative_(file_spec.organization == files::Organization::Relative) {}

    ParseResult run(ByteSource& in) {
        CsvReader reader(in, csv_record_limit(spec_), encoding_ == Encoding::Utf8, CsvScan::Words,
                         separator_);
        CsvRow row;
        if (!reader.next(row)) {
            if (reader.failed()) return failed(reader);
            report("line 1: the header line of column names is missing");
            return result_;
        }
        if (!header(row, reader.limit())) return result_;
        while (reader.next(row)) {
            line(row, reader.limit());
            if (!result_.sink_status.ok()) return result_;
        }
        if (reader.failed()) return failed(reader);
        return result_;
    }

  private:
    void report(const std::string& text) {
        ++result_.errors;
        error_(text);
    }
    ParseResult failed(const CsvReader& reader) {
        result_.read_failed = true;
        result_.read_errno = reader.error_number();
        return result_;
    }
    // The field name of value `i` of a row, for messages.
    std::string column_name(std::size_t i) const {
        if (i < columns_.size()) return std::string(columns_[i]);
        return "column " + std::to_string(i + 1);
    }
    // A row whose quoting or length is wrong: reported, true.
    bool malformed(const CsvRow& row, std::size_t limit) {
        if (!row.error) return false;
        const CsvError& e = *row.error;
        const std::string field =
            e.kind == CsvError::Kind::TooLong ? std::string() : column_name(e.value);
        report(where(e.line, field) + csv_error_text(e, limit));
        return true;
    }

    // A header that is one value holding ';' or a tab: the words saying that the CSV uses
    // that separator, and how to read it; else "".
    std::string other_separator(const CsvRow& row) const {
        if (row.size() != 1) return "";
        for (const char other : {';', '\t', ','}) {
            if (other == separator_ || row[0].find(other) == std::string_view::npos) continue;
            const std::string shown = other == '\t' ? "a tab" : "'" + std::string(1, other) + "'";
            const std::string typed = other == '\t' ? "tab" : "'" + std::string(1, other) + "'";
            return "this CSV uses " + shown + " between values; stdata reads " +
                   (separator_ == '\t' ? std::string("a tab")
                                       : "'" + std::string(1, separator_) + "'") +
                   " (--separator " + typed + " reads it)";
        }
        return "";
    }

    // The header line's columns, checked against the file's form; false when they are not good.
    bool header(const CsvRow& row, std::size_t limit) {
        if (malformed(row, limit)) return false;
        if (const std::string other = other_separator(row); !other.empty()) {
            report(where(row.line) + other);
            return false;
        }
        const std::vector<std::string_view> known = columns_of(spec_);
        const std::size_t errors_before = result_.errors;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string_view value = row[i];
            const auto it = std::find(known.begin(), known.end(), value);
            if (it == known.end()) {
                report(where(row.line) + shown_text(value, encoding_) + " is not a column of " +
                       std::string(spec_.file_name));
            } else if (std::find(columns_.begin(), columns_.end(), *it) != columns_.end()) {
                report(where(row.line) + "column " + std::string(value) + " is named twice");
            } else {
                columns_.push_back(*it);
            }
        }
        for (std::string_view name : known) {
            if (!column_is_optional(spec_, name) &&
                std::find(columns_.begin(), columns_.end(), name) == columns_.end()) {
                report(where(row.line) + "column " + std::string(name) + " is missing");
            }
        }
        if (result_.errors != errors_before) return false;
        // Which field each column is, for each layout a record can have, and which columns hold
        // the fields all types share (they decide a typed record's layout).
        const std::span<const files::Field> shared =
            spec_.types ? spec_.fields : std::span<const files::Field>();
        for (std::span<const files::Field> layout : files::record_layouts(spec_)) {
            std::vector<const files::Field*> by_column;
            for (std::string_view column : columns_) {
                by_column.push_back(files::find_field(layout, column));
            }
            layouts_.emplace_back(layout.data(), std::move(by_column));
        }
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i] == kRecordNumberColumn) number_column_ = i;
            const files::Field* f = files::find_field(shared, columns_[i]);
            shared_column_.push_back(f != nullptr ? 1 : 0);
            if (f) shared_fields_.emplace_back(i, f);
        }
        return true;
    }

    // The field of each column for the layout of a record with these fields.
    const std::vector<const files::Field*>& fields_by_column(std::span<const files::Field> fields) {
        for (const auto& [layout, by_column] : layouts_) {
            if (layout == fields.data()) return by_column;
        }
        return layouts_.back().second;  // not reached: record_fields gives one of the layouts
    }

    // The record being made, without the bytes after it.
    std::span<char> record() { return {record_.data(), spec_.record_length}; }
    // Stores the value of one column into the record, the common values inline; false
    // (reported) when it is bad.
    bool put(const CsvRow& row, const files::Field& field, std::string_view value) {
        return store_plain(spec_, field, value, encoding_, record_.data()) ||
               store(row, field, value);
    }
    // Stores a value that store_plain does not take; false (reported) when it is bad.
    bool store(const CsvRow& row, const files::Field& field, std::string_view value) {
        if (store_value(spec_, field, value, encoding_, record(), scratch_, problem_, place_)) {
            return true;
        }
        report(where(row.line, field.name) + problem_);
        return false;
    }

    // One data line made into a record and handed on when it is good.
    void line(const CsvRow& row, std::size_t limit) {
        if (malformed(row, limit)) return;
        if (row.size() != columns_.size()) {
            report(where(row.line) + std::to_string(row.size()) + " values where the header has " +
                   std::to_string(columns_.size()) + " columns");
            return;
        }
        const std::size_t errors_before = result_.errors;
        record_.assign(spec_.record_length + kRecordSlack, ' ');
        // The record the file holds now at the same place: the same record number, or the same
        // position among the data lines.
        ++data_lines_;
        const std::uint32_t number =
            relative_ ? files::parse_record_number(row[number_column_]) : data_lines_;
        place_ = HeldPlace{held_, number};
        for (const auto& [column, field] : shared_fields_) {
            if (!put(row, *field, row[column])) return;
        }
        const std::vector<const files::Field*>& fields =
            fields_by_column(files::record_fields(spec_, record()));
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const std::string_view value = row[i];
            if (i == number_column_) {
                if (number == 0) {
                    report(where(row.line, kRecordNumberColumn) + shown_text(value, encoding_) +
                           " is not a record number (1 to 999999)");
                }
            } else if (!fields[i]) {
                if (!value.empty()) {
                    const std::string_view type(record_.data(), 1);
                    report(where(row.line, columns_[i]) + "is not a field of a type " +
                           (files::all_digits(type) ? std::string(type) : shown(type)) +
                           " record; leave it empty");
                }
            } else if (!shared_column_[i]) {
                put(row, *fields[i], value);
            }
        }
        if (relative_ && number != 0 && !first_seen(number, row.line)) return;
        if (result_.errors != errors_before) return;
        ++result_.records;
        if (result_.errors == 0) {
            result_.sink_status = sink_.put(
                relative_ ? number : static_cast<std::uint32_t>(result_.records), record());
        }
    }

    // Notes the line of a record number; false (reported) when an earlier line had it.
    bool first_seen(std::uint32_t number, std::size_t line) {
        const std::uint32_t earlier = first_lines_.note(number, static_cast<std::uint32_t>(line));
        if (earlier == 0) return true;
        report(where(line, kRecordNumberColumn) + "record number " + std::to_string(number) +
               " is also on line " + std::to_string(earlier));
        return false;
    }

    const files::FileSpec& spec_;
    Encoding encoding_;
    char separator_;  // between values
    RecordSink& sink_;
    const std::function<void(const std::string&)>& error_;
    HeldRecords* held_;
    HeldPlace place_;
    std::uint32_t data_lines_ = 0;  // the data lines read so far
    bool relative_;
    std::vector<std::string_view> columns_;  // the header's columns, in its order
    // For each layout (by its first field): the field of each column, nullptr for none.
    std::vector<std::pair<const files::Field*, std::vector<const files::Field*>>> layouts_;
    std::vector<char> shared_column_;  // the columns of the fields all types share
    std::vector<std::pair<std::size_t, const files::Field*>> shared_fields_;
    std::size_t number_column_ = static_cast<std::size_t>(-1);  // RECORD-NUMBER
    FirstLines first_lines_;  // relative files: the line of each record number seen
    // The record being made, and kRecordSlack bytes after it that store_plain may write over.
    std::string record_;
    std::string scratch_;
    std::string problem_;
    ParseResult result_;
};

}  // namespace

std::size_t csv_record_limit(const files::FileSpec& file_spec) {
    std::size_t limit = 2;  // CR LF
    for (std::string_view column : columns_of(file_spec)) {
        std::size_t width = files::kRecordNumberWidth;
        for (std::span<const files::Field> layout : files::record_layouts(file_spec)) {
            if (const files::Field* f = files::find_field(layout, column)) {
                width = std::max(width, f->width);
            }
        }
        limit += std::max(3 * width, column.size()) + 3;
    }
    return limit;
}

ParseResult parse_csv(const files::FileSpec& file_spec, ByteSource& in, Encoding encoding,
                      RecordSink& sink, const std::function<void(const std::string&)>& error,
                      HeldRecords* held, char separator) {
    Parser parser(file_spec, encoding, sink, error, held, separator);
    return parser.run(in);
}

}  // namespace stdata
