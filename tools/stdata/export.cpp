// stdata export: every record of one store file as an aligned table or as CSV, in UTF-8 (each
// byte as the glyph the screens show) or as raw bytes, each line made in one reused buffer.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ostream>
#include <vector>

#include "tools/stdata/columns.h"
#include "tools/stdata/csv.h"
#include "tools/stdata/messages.h"
#include "tools/stdata/parse.h"
#include "tools/stdata/stdata.h"

namespace stdata {

namespace {

constexpr std::string_view kColumnGap = "  ";

// One output line, made in a buffer of fixed room that serves every line of the file.
class Line {
  public:
    explicit Line(std::size_t room) : buffer_(room + 1) {}  // and LF
    void clear() { end_ = buffer_.data(); }
    char*& end() { return end_; }
    void put(std::string_view bytes) {
        std::memcpy(end_, bytes.data(), bytes.size());
        end_ += bytes.size();
    }
    void put(char c, std::size_t count = 1) {
        std::memset(end_, c, count);
        end_ += count;
    }
    void put_number(std::uint32_t n) { end_ = std::to_chars(end_, end_ + 10, n).ptr; }
    // Ends the line (without its trailing spaces for the table) and writes it.
    void write(std::ostream& out, bool trim) {
        if (trim) {
            while (end_ > buffer_.data() && end_[-1] == ' ') --end_;
        }
        *end_++ = '\n';
        out.write(buffer_.data(), end_ - buffer_.data());
    }

  private:
    std::vector<char> buffer_;
    char* end_ = buffer_.data();
};

// The room a table line of these fields needs: each cell at most kMaxGlyphBytes a byte, as
// wide as its field or its name, and a gap.
std::size_t table_room(const files::FileSpec& file_spec) {
    std::size_t room = 0;
    for (std::span<const files::Field> layout : files::record_layouts(file_spec)) {
        std::size_t r = kRecordNumberColumn.size() + kColumnGap.size();
        for (const files::Field& f : layout) {
            r += kMaxGlyphBytes * std::max(f.width, f.name.size()) + kColumnGap.size();
        }
        room = std::max(room, r);
    }
    return room;
}

// Writes records as an aligned table: a header line whenever the record's fields differ from
// those of the record before (only POSPAR.DAT's types do). Each field is as stored, full width,
// in a column as wide as its field or its name; one byte is one character in both encodings.
class TableWriter {
  public:
    TableWriter(const files::FileSpec& file_spec, Encoding encoding, std::ostream& out)
        : spec_(file_spec),
          encoding_(encoding),
          out_(out),
          relative_(file_spec.organization == files::Organization::Relative),
          line_(table_room(file_spec)) {}

    // One record, with its number for a relative file.
    void put(std::uint32_t number, std::span<const char> record) {
        const std::span<const files::Field> fields = files::record_fields(spec_, record);
        if (fields.data() != header_fields_.data() || fields.size() != header_fields_.size()) {
            header_fields_ = fields;
            line_.clear();
            if (relative_) cell(kRecordNumberColumn, kRecordNumberColumn.size(), Encoding::Bytes);
            for (const files::Field& f : fields) cell(f.name, f.width, Encoding::Bytes);
            line_.write(out_, true);
        }
        line_.clear();
        if (relative_) {
            char* const start = line_.end();
            line_.put_number(number);
            const auto digits = static_cast<std::size_t>(line_.end() - start);
            line_.put(' ', kRecordNumberColumn.size() - digits);
            line_.put(kColumnGap);
        }
        for (const files::Field& f : fields) {
            const std::string_view stored(record.data() + f.offset, f.width);
            cell(stored, std::max(f.width, f.name.size()), encoding_);
        }
        line_.write(out_, true);
    }

  private:
    // Appends a cell of `width` characters and the gap after it.
    void cell(std::string_view bytes, std::size_t width, Encoding encoding) {
        if (encoding == Encoding::Utf8) {
            line_.end() = put_glyphs(line_.end(), bytes);
        } else {
            // The raw form keeps control characters off the table as '.'.
            for (char c : bytes) {
                const auto u = static_cast<unsigned char>(c);
                line_.put(u < 0x20 || u == 0x7F ? '.' : c);
            }
        }
        line_.put(' ', width > bytes.size() ? width - bytes.size() : 0);
        line_.put(kColumnGap);
    }

    const files::FileSpec& spec_;
    Encoding encoding_;
    std::ostream& out_;
    bool relative_;
    Line line_;
    std::span<const files::Field> header_fields_;
};

// Writes records as CSV lines under one header line of the file's columns.
class CsvWriter {
  public:
    CsvWriter(const files::FileSpec& file_spec, Encoding encoding, std::ostream& out)
        : spec_(file_spec),
          encoding_(encoding),
          out_(out),
          map_(file_spec),
          line_(csv_record_limit(file_spec)) {
        line_.clear();
        for (std::size_t i = 0; i < map_.columns().size(); ++i) {
            if (i > 0) line_.put(',');
            line_.put(map_.columns()[i]);
        }
        line_.write(out_, false);
    }

    // One record, with its number for a relative file.
    void put(std::uint32_t number, std::span<const char> record) {
        const std::span<const files::Field* const> fields =
            map_.fields_for(files::record_fields(spec_, record));
        line_.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) line_.put(',');
            if (map_.columns()[i] == kRecordNumberColumn) {
                line_.put_number(number);
            } else if (const files::Field* f = fields[i]) {
                line_.end() = put_csv_value(line_.end(), value_of(*f, record), encoding_);
            }
        }
        line_.write(out_, false);
    }

  private:
    const files::FileSpec& spec_;
    Encoding encoding_;
    std::ostream& out_;
    ColumnMap map_;
    Line line_;
};

// Reads every record of the file in order and hands each to `writer`; a damaged record is
// reported on `err` and left out. Returns the exit status.
template <class Writer>
int export_records(const files::FileSpec& file_spec, const std::string& path, Writer& writer,
                   std::ostream& out, std::ostream& err) {
    files::RecordFile file = files::make_record_file(file_spec, path);
    files::FileStatus st = file.open(files::OpenMode::Input);
    if (!st.ok()) {
        err << open_failure_message(path, st, file.error()) << '\n';
        return kExitFailure;
    }
    std::string record(file_spec.record_length, ' ');
    int result = kExitOk;
    std::uint32_t count = 0;  // records of a sequential file read so far
    const bool relative = file_spec.organization == files::Organization::Relative;
    for (;;) {
        const std::uint32_t before = file.last_record_number();
        st = file.read_next(record);
        if (st.first() == '1') break;
        const std::uint32_t number = relative ? file.last_record_number() : ++count;
        if (st.ok()) {
            writer.put(number, record);
            continue;
        }
        result = kExitFailure;
        // A failure that does not move on to the next slot ends the export; in a sequential
        // file nothing readable follows a failed read (a record cut short is the last one).
        const bool stops = !relative || file.last_record_number() == before;
        err << path << ": record " << (stops && relative ? before + 1 : number)
            << ": cannot read: " << read_failure_words(st, file.error(), file_spec.organization)
            << " (status " << st.str() << ")"
            << (stops ? "; the export stops here\n" : "; left out\n");
        if (stops) break;
    }
    if (relative) {
        files::FileStamp stamp;
        const off_t size = file.stamp(stamp) ? stamp.size : 0;
        if (const std::string past = past_last_record(size, file_spec); !past.empty()) {
            err << path << ": " << past << "; not exported\n";
            result = kExitFailure;
        }
    }
    file.close();
    out.flush();
    if (!out) {
        err << "standard output: cannot write: " << system_words(errno) << '\n';
        return kExitFailure;
    }
    return result;
}

}  // namespace

const files::FileSpec* spec_of_path(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return files::find_store_file(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

int export_file(const std::string& path, bool csv, std::ostream& out, std::ostream& err,
                Encoding encoding) {
    const files::FileSpec* file_spec = spec_of_path(path);
    if (!file_spec) {
        err << "stdata: " << path << " is not one of the nine store files\n";
        return kExitUsage;
    }
    if (const std::string missing = missing_folder(path); !missing.empty()) {
        err << missing << '\n';
        return kExitFailure;
    }
    if (csv) {
        CsvWriter writer(*file_spec, encoding, out);
        return export_records(*file_spec, path, writer, out, err);
    }
    TableWriter writer(*file_spec, encoding, out);
    return export_records(*file_spec, path, writer, out, err);
}

}  // namespace stdata
