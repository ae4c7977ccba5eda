// Fuzz target: the data tool's CSV reader and the import form of the store files on arbitrary
// bytes. No crash; the word-at-a-time reader, fed in reads of a chosen size, gives exactly the
// records, lines and errors of the byte-at-a-time one; no record keeps more than its limit;
// the records start on rising lines; a record read without error, written back as CSV, reads
// back as the same values; and the import form of the chosen store file hands on only records
// of the file's length, numbered as the file's organisation numbers them, and only while no
// line is bad. Parsed in pieces on two threads, the import form hands on the same records and
// gives the same messages as on one.
//
// The input: two bytes of settings, then the CSV. The first byte: bits 0-1 the size of the
// word reader's reads (1, 3, 64 bytes or all at once), bits 2-3 the record limit (16, 100 or
// 1000 bytes, or the chosen file's own), bit 4 whether a byte order mark is taken off, bits 5-6
// the separator (',', ';', a tab, ','), bit 7 whether it is also parsed in pieces (of the size
// of the reads, 4096 bytes for all at once). The second: the store file (its value modulo 9), bit 7
// the raw form (--bytes) instead of UTF-8.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/stdata/csv.h"
#include "tools/stdata/parse.h"
#include "update/files/records.h"

namespace {

// One record as a reader gave it.
struct Row {
    std::size_t line;
    std::vector<std::string> values;
    bool error;
    int kind;
    std::size_t value;
    std::size_t error_line;
    bool operator==(const Row&) const = default;
};

// Every record of the text; aborts when one keeps more than the limit or the lines go back.
std::vector<Row> read_rows(std::string_view text, std::size_t step, std::size_t limit, bool bom,
                           stdata::CsvScan scan, char separator = ',') {
    stdata::TextSource source(text, step);
    stdata::CsvReader reader(source, limit, bom, scan, separator);
    stdata::CsvRow row;
    std::vector<Row> rows;
    while (reader.next(row)) {
        Row r{row.line, {}, row.error.has_value(), 0, 0, 0};
        if (row.error) {
            r.kind = static_cast<int>(row.error->kind);
            r.value = row.error->value;
            r.error_line = row.error->line;
        }
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < row.size(); ++i) {
            r.values.emplace_back(row[i]);
            bytes += row[i].size();
        }
        if (bytes > limit) std::abort();
        if (!rows.empty() && row.line <= rows.back().line) std::abort();
        rows.push_back(std::move(r));
    }
    if (reader.failed()) std::abort();
    return rows;
}

// The values of a record written as one CSV line, raw bytes quoted where they must be.
std::string csv_line(const std::vector<std::string>& values) {
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line += ',';
        std::string room(stdata::csv_field_room(values[i].size()), '\0');
        char* end = stdata::put_csv_value(room.data(), values[i], stdata::Encoding::Bytes);
        line.append(room.data(), end);
    }
    return line + "\n";
}

// Checks the records that the import form hands on.
class Sink : public stdata::RecordSink {
  public:
    explicit Sink(const files::FileSpec& file_spec) : spec_(file_spec) {}
    files::FileStatus put(std::uint32_t number, std::span<const char> record) override {
        if (record.size() != spec_.record_length) std::abort();
        if (number < 1 || number > files::kMaxRecordNumber) std::abort();
        const bool relative = spec_.organization == files::Organization::Relative;
        if (!relative && number != ++count_) std::abort();
        if (errors_seen_) std::abort();
        ++taken_;
        log_ += std::to_string(number) + ":" + std::string(record.begin(), record.end()) + "\n";
        return files::status::kOk;
    }
    std::uint32_t taken() const { return taken_; }
    bool errors_seen_ = false;
    std::string log_;  // the records and messages, in their order

  private:
    const files::FileSpec& spec_;
    std::uint32_t count_ = 0;
    std::uint32_t taken_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    static constexpr std::array<std::size_t, 4> kSteps{1, 3, 64, std::size_t{1} << 20};
    const files::FileSpec& file_spec = *files::kStoreFiles[data[1] % files::kStoreFiles.size()];
    const std::array<std::size_t, 4> limits{16, 100, 1000, stdata::csv_record_limit(file_spec)};
    const std::size_t step = kSteps[data[0] & 3];
    const std::size_t limit = limits[(data[0] >> 2) & 3];
    const bool bom = (data[0] & 0x10) != 0;
    static constexpr std::array<char, 4> kSeparators{',', ';', '\t', ','};
    const char separator = kSeparators[(data[0] >> 5) & 3];

    const std::vector<Row> words =
        read_rows(text, step, limit, bom, stdata::CsvScan::Words, separator);
    const std::vector<Row> bytes =
        read_rows(text, kSteps[3], limit, bom, stdata::CsvScan::Bytes, separator);
    if (words != bytes) std::abort();

    // Every good record, written back (with commas), reads back as itself (a record of one
    // empty value is an empty line, which the reader skips).
    for (const Row& r : words) {
        if (r.error || (r.values.size() == 1 && r.values[0].empty())) continue;
        const std::string line = csv_line(r.values);
        const std::vector<Row> back =
            read_rows(line, kSteps[3], line.size(), false, stdata::CsvScan::Words);
        if (back.size() != 1 || back[0].error || back[0].values != r.values) std::abort();
    }

    const stdata::Encoding encoding =
        (data[1] & 0x80) != 0 ? stdata::Encoding::Bytes : stdata::Encoding::Utf8;
    // The import form, on one thread and (bit 7) in pieces on two.
    const auto parse = [&](Sink& sink, stdata::ParseThreads threads) {
        stdata::TextSource source(text, step);
        const stdata::ParseResult result = stdata::parse_csv(
            file_spec, source, encoding, sink,
            [&](const std::string& message) {
                if (message.empty()) std::abort();
                sink.errors_seen_ = true;
                sink.log_ += message + "\n";
            },
            nullptr, separator, threads);
        if (sink.taken() > result.records ||
            (result.errors == 0 && sink.taken() != result.records)) {
            std::abort();
        }
        return std::to_string(result.records) + " " + std::to_string(result.errors);
    };
    Sink one(file_spec);
    const std::string counts = parse(one, {});
    if ((data[0] & 0x80) != 0) {
        Sink two(file_spec);
        if (parse(two, {2, std::min<std::size_t>(step, 4096)}) != counts || two.log_ != one.log_) {
            std::abort();
        }
    }
    return 0;
}
