// stdata export: every record of one store file as an aligned table or as CSV.
#include <algorithm>
#include <ostream>

#include "tools/stdata/columns.h"
#include "tools/stdata/csv.h"
#include "tools/stdata/stdata.h"

namespace stdata {

namespace {

constexpr std::string_view kColumnGap = "  ";

// A cell of the table: the characters as stored, control characters shown as '.'.
std::string table_cell(std::string_view stored, std::size_t width) {
    std::string cell(stored);
    for (char& c : cell) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '.';
    }
    cell.resize(std::max(width, cell.size()), ' ');
    return cell;
}

// Ends a table line without its trailing spaces.
void put_table_line(std::ostream& out, std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
}

// Writes records as an aligned table: a header line whenever the record's fields differ from
// those of the record before (only POSPAR.DAT's types do).
class TableWriter {
  public:
    TableWriter(const files::FileSpec& file_spec, std::ostream& out)
        : spec_(file_spec), out_(out) {}

    // One record, with its number for a relative file.
    void put(std::uint32_t number, std::span<const char> record) {
        const std::span<const files::Field> fields = files::record_fields(spec_, record);
        const bool relative = spec_.organization == files::Organization::Relative;
        if (fields.data() != header_fields_.data() || fields.size() != header_fields_.size()) {
            header_fields_ = fields;
            std::string header;
            if (relative) header += std::string(kRecordNumberColumn) + std::string(kColumnGap);
            for (const files::Field& f : fields) {
                header += table_cell(f.name, f.width) + std::string(kColumnGap);
            }
            put_table_line(out_, header);
        }
        std::string line;
        if (relative) {
            line += table_cell(std::to_string(number), kRecordNumberColumn.size());
            line += kColumnGap;
        }
        for (const files::Field& f : fields) {
            const std::string_view stored(record.data() + f.offset, f.width);
            line += table_cell(stored, std::max(f.width, f.name.size())) + std::string(kColumnGap);
        }
        put_table_line(out_, line);
    }

  private:
    const files::FileSpec& spec_;
    std::ostream& out_;
    std::span<const files::Field> header_fields_;
};

// Writes records as CSV lines under one header line of the file's columns.
class CsvWriter {
  public:
    CsvWriter(const files::FileSpec& file_spec, std::ostream& out)
        : spec_(file_spec), out_(out), columns_(columns_of(file_spec)) {
        out_ << csv_line(std::vector<std::string>(columns_.begin(), columns_.end()));
    }

    // One record, with its number for a relative file.
    void put(std::uint32_t number, std::span<const char> record) {
        const std::span<const files::Field> fields = files::record_fields(spec_, record);
        std::vector<std::string> values;
        values.reserve(columns_.size());
        for (std::string_view column : columns_) {
            if (column == kRecordNumberColumn) {
                values.push_back(std::to_string(number));
            } else if (const files::Field* f = files::find_field(fields, column)) {
                values.push_back(column_value(*f, record));
            } else {
                values.emplace_back();
            }
        }
        out_ << csv_line(values);
    }

  private:
    const files::FileSpec& spec_;
    std::ostream& out_;
    std::vector<std::string_view> columns_;
};

// Reads every record of the file in order and hands each to `writer`; a damaged record is
// reported on `err` and left out. Returns the exit status.
template <class Writer>
int export_records(const files::FileSpec& file_spec, const std::string& path, Writer& writer,
                   std::ostream& err) {
    files::RecordFile file = files::make_record_file(file_spec, path);
    files::FileStatus st = file.open(files::OpenMode::Input);
    if (!st.ok()) {
        err << path << ": cannot be opened (status " << st.str() << ")\n";
        return kExitFailure;
    }
    std::string record(file_spec.record_length, ' ');
    int result = kExitOk;
    std::uint32_t count = 0;  // records of a sequential file read so far
    for (;;) {
        const std::uint32_t before = file.last_record_number();
        st = file.read_next(record);
        if (st.first() == '1') break;
        const bool relative = file_spec.organization == files::Organization::Relative;
        const std::uint32_t number = relative ? file.last_record_number() : ++count;
        if (st.ok()) {
            writer.put(number, record);
            continue;
        }
        result = kExitFailure;
        err << path << ": record " << number << ": cannot be read (status " << st.str()
            << "), left out\n";
        // A failure that does not move on to the next slot ends the export; in a sequential
        // file nothing readable follows a failed read (a record cut short is the last one).
        if (!relative || file.last_record_number() == before) break;
    }
    file.close();
    return result;
}

}  // namespace

const files::FileSpec* spec_of_path(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return files::find_store_file(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

int export_file(const std::string& path, bool csv, std::ostream& out, std::ostream& err) {
    const files::FileSpec* file_spec = spec_of_path(path);
    if (!file_spec) {
        err << "stdata: " << path << " is not one of the nine store files\n";
        return kExitUsage;
    }
    if (csv) {
        CsvWriter writer(*file_spec, out);
        return export_records(*file_spec, path, writer, err);
    }
    TableWriter writer(*file_spec, out);
    return export_records(*file_spec, path, writer, err);
}

}  // namespace stdata
