// The CSV reader and writer of the data tool.
#include "tools/stdata/csv.h"

namespace stdata {

bool CsvReader::next(CsvRow& row, std::string& error) {
    row.values.clear();
    error.clear();
    // Skip empty lines (LF or CR LF alone).
    for (;;) {
        if (at_ >= input_.size()) return false;
        if (input_[at_] == '\n') {
            ++at_;
            ++line_;
        } else if (input_[at_] == '\r' && at_ + 1 < input_.size() && input_[at_ + 1] == '\n') {
            at_ += 2;
            ++line_;
        } else {
            break;
        }
    }
    row.line = line_;
    std::string value;
    bool quoted = false;      // inside a quoted value
    bool was_quoted = false;  // the current value started with a quote
    while (at_ < input_.size()) {
        const char c = input_[at_++];
        if (quoted) {
            if (c == '"') {
                if (at_ < input_.size() && input_[at_] == '"') {
                    value += '"';
                    ++at_;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++line_;
                value += c;
            }
            continue;
        }
        if (c == '"' && value.empty() && !was_quoted) {
            quoted = was_quoted = true;
        } else if (c == ',') {
            row.values.push_back(std::move(value));
            value.clear();
            was_quoted = false;
        } else if (c == '\n') {
            ++line_;
            if (!was_quoted && !value.empty() && value.back() == '\r') value.pop_back();
            row.values.push_back(std::move(value));
            return true;
        } else if (c == '\r' && was_quoted && at_ < input_.size() && input_[at_] == '\n') {
            // The CR of a CR LF line end after a closing quote.
        } else {
            value += c;
        }
    }
    if (quoted) {
        error = "a quoted value is not closed before the end of the input";
        return false;
    }
    row.values.push_back(std::move(value));
    return true;
}

std::string csv_quote(std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csv_line(const std::vector<std::string>& values) {
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line += ',';
        line += csv_quote(values[i]);
    }
    line += '\n';
    return line;
}

}  // namespace stdata
