// Reading the CSV form of a store file: the header's columns, then one record per line.
#include "tools/stdata/parse.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tools/stdata/columns.h"
#include "tools/stdata/csv_pieces.h"
#include "tools/stdata/first_lines.h"
#include "tools/stdata/plain_value.h"
#include "tools/stdata/second_thread.h"
#include "update/files/slot.h"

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

// One piece of the CSV and the records a thread made of it.
struct Piece {
    std::vector<char> bytes;
    bool cut = true;  // it ends at a cut (csv_pieces.h)
    // Each record's number (a relative file's; a sequential file's position in the piece),
    // its line counted from the piece's start, and its bytes as they are stored.
    std::vector<std::uint32_t> numbers;
    std::vector<std::uint32_t> lines;
    std::vector<char> stored;
    std::vector<std::uint64_t> summaries;  // the sink's, when it keeps them
    std::size_t line_ends = 0;             // that it holds
    bool good = false;  // every line a good record, the last one ended with the piece
};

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
          relative_(file_spec.organization == files::Organization::Relative),
          limit_(csv_record_limit(file_spec)),
          summarize_(sink.summarizes()) {}

    ParseResult run(ByteSource& in, const ParseThreads& threads) {
        CsvReader reader(in, limit_, encoding_ == Encoding::Utf8, CsvScan::Words, separator_);
        CsvRow row;
        if (!reader.next(row)) {
            if (reader.failed()) return failed(reader.error_number());
            report("line 1: the header line of column names is missing");
            return result_;
        }
        if (!header(row, reader.limit())) return result_;
        // Input that is one piece at most is not worth the threads.
        if (threads.threads > 0 &&
            (!reader.ended() || reader.unread().size() > threads.piece_bytes)) {
            return run_in_pieces(reader, in, threads);
        }
        return read_lines(reader);
    }

  private:
    void report(const std::string& text) {
        ++result_.errors;
        if (!piece_) error_(text);  // a piece's problems are reported when it is read again
    }
    ParseResult failed(int error_number) {
        result_.read_failed = true;
        result_.read_errno = error_number;
        return result_;
    }

    // The data lines from `reader` to the end of the input, one after the other.
    ParseResult read_lines(CsvReader& reader) {
        CsvRow row;
        while (reader.next(row)) {
            line(row, reader.limit());
            if (!result_.sink_status.ok()) return result_;
        }
        if (reader.failed()) return failed(reader.error_number());
        return result_;
    }

    // A parser and a thread for each of the pieces parsed at once.
    struct Slot {
        // The copy holds none of the file's records: a value that only a record the file holds
        // lets through is a problem there, and its piece is read again by the reading thread,
        // which has them.
        explicit Slot(const Parser& header) : parser(std::make_unique<Parser>(header)) {
            parser->piece_ = &piece;
            parser->held_ = nullptr;
        }
        Piece piece;
        std::unique_ptr<Parser> parser;  // a copy of the one that read the header
        SecondThread thread;  // last: it ends, its job done, before the piece and parser go
    };

    // The data lines after the header in pieces; input that is one piece is read on this
    // thread, as the threads would only add their start. After the threads the pieces' memory
    // is given back at once: the key files and the store check of an import take large tables
    // next.
    ParseResult run_in_pieces(CsvReader& header_reader, ByteSource& in,
                              const ParseThreads& threads) {
        CsvPieces pieces(in, header_reader.unread(), header_reader.ended(), threads.piece_bytes);
        const std::size_t line = header_reader.line();  // of the first piece's first byte
        Piece first;
        if (!pieces.next(first.bytes, first.cut)) {
            if (pieces.failed()) return failed(pieces.error_number());
            return result_;
        }
        if (pieces.ended()) {
            ThenSource source({std::string_view(first.bytes.data(), first.bytes.size())}, pieces);
            CsvReader reader(source, limit_, false, CsvScan::Words, separator_, line);
            return read_lines(reader);
        }
        const ParseResult result = parse_pieces(pieces, std::move(first), line, threads);
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        return result;
    }

    // The pieces, `first` and those after it, parsed by the threads of the slots while this
    // thread reads the next pieces and hands the records of each piece on in order. At the
    // first piece whose parse was not good the input is read on from its start in one stream,
    // so that its problems are reported, and those of every line after it, as they would have
    // been without the threads.
    ParseResult parse_pieces(CsvPieces& pieces, Piece first, std::size_t line,
                             const ParseThreads& threads) {
        std::vector<std::unique_ptr<Slot>> slots;
        for (std::size_t i = 0; i < threads.threads; ++i) {
            slots.push_back(std::make_unique<Slot>(*this));
        }
        const auto run = [](Slot& slot) {
            slot.thread.start([&slot] { slot.parser->parse_piece(); });
        };
        const auto start = [&](Slot& slot) {
            if (!pieces.next(slot.piece.bytes, slot.piece.cut)) return false;
            run(slot);
            return true;
        };
        // Piece k is parsed in slot k % slots.size().
        slots[0]->piece.bytes = std::move(first.bytes);
        slots[0]->piece.cut = first.cut;
        run(*slots[0]);
        std::size_t started = 1;
        while (started < slots.size() && start(*slots[started])) ++started;
        for (std::size_t taken = 0; taken < started; ++taken) {
            Slot& slot = *slots[taken % slots.size()];
            slot.thread.wait();
            if (!slot.piece.good) return read_on(slots, taken, started, pieces, line);
            take(slot.piece, line);
            if (!result_.sink_status.ok()) return result_;
            line += slot.piece.line_ends;
            if (start(slot)) ++started;
        }
        if (pieces.failed()) return failed(pieces.error_number());
        return result_;
    }

    // Reads on in one stream from piece `from`: its bytes and those of the pieces after it
    // (to `to`), then the rest of the input.
    ParseResult read_on(std::vector<std::unique_ptr<Slot>>& slots, std::size_t from, std::size_t to,
                        CsvPieces& pieces, std::size_t line) {
        std::vector<std::string_view> parts;
        for (std::size_t k = from; k < to; ++k) {
            Slot& slot = *slots[k % slots.size()];
            slot.thread.wait();
            parts.emplace_back(slot.piece.bytes.data(), slot.piece.bytes.size());
        }
        ThenSource source(std::move(parts), pieces);
        CsvReader reader(source, limit_, false, CsvScan::Words, separator_, line);
        return read_lines(reader);
    }

    // Parses this parser's piece (a copy's, in its slot's thread): the good records kept in
    // the piece, with their lines counted from the piece's start; it stops at the first problem.
    void parse_piece() {
        Piece& piece = *piece_;
        result_ = {};
        data_lines_ = 0;
        piece.numbers.clear();
        piece.lines.clear();
        piece.stored.clear();
        piece.summaries.clear();
        TextSource source(std::string_view(piece.bytes.data(), piece.bytes.size()));
        CsvReader reader(source, limit_, false, CsvScan::Words, separator_);
        while (result_.errors == 0 && reader.next(row_)) line(row_, limit_);
        piece.line_ends = reader.line() - 1;
        piece.good = piece.cut && result_.errors == 0 && !reader.failed();
    }

    // Hands on the records a thread made of a piece whose first byte is on `first_line`, as
    // keep() does line by line: each relative record number noted, the records before the first
    // problem handed on (before the problem is reported), in runs of numbers that follow each
    // other.
    void take(const Piece& piece, std::size_t first_line) {
        const std::size_t count = piece.numbers.size();
        // A sequential file's records are numbered on from the records before them.
        const auto first = static_cast<std::uint32_t>(result_.records + 1);
        bool handing = result_.errors == 0;
        for (std::size_t i = 0; i < count; ++i) {
            ++data_lines_;
            if (relative_) {
                const std::size_t line = first_line + piece.lines[i] - 1;
                const std::uint32_t earlier =
                    first_lines_.note(piece.numbers[i], static_cast<std::uint32_t>(line));
                if (earlier != 0) {
                    if (handing && !hand_on(piece, first, i)) return;
                    handing = false;
                    report_twice(piece.numbers[i], line, earlier);
                    continue;
                }
            }
            ++result_.records;
        }
        if (handing) hand_on(piece, first, count);
    }

    // Hands on the first `count` records of a piece in runs of numbers that follow each other,
    // rising or falling (a falling run put in the order of the file first, so that it too is
    // written at once); all of them in a sequential file, numbered from `first`. False when the
    // sink failed.
    bool hand_on(const Piece& piece, std::uint32_t first, std::size_t count) {
        const std::size_t stored = files::stored_length(spec_.organization, spec_.record_length);
        const auto step = [&](std::size_t i) {
            return static_cast<std::int64_t>(piece.numbers[i + 1]) - piece.numbers[i];
        };
        for (std::size_t from = 0; from < count;) {
            std::size_t to = relative_ ? from + 1 : count;
            bool descending = false;
            if (relative_) {
                const std::int64_t direction = to < count ? step(from) : 0;
                if (direction == 1 || direction == -1) {
                    while (to < count && step(to - 1) == direction) ++to;
                }
                descending = direction == -1 && to - from > 1;
                first = descending ? piece.numbers[to - 1] : piece.numbers[from];
            }
            StoredRun run{
                first, to - from,
                std::span<const char>(piece.stored.data() + from * stored, (to - from) * stored),
                summarize_
                    ? std::span<const std::uint64_t>(piece.summaries).subspan(from, to - from)
                    : std::span<const std::uint64_t>(),
                descending};
            if (descending) run = in_file_order(run, stored);
            result_.sink_status = sink_.put_stored(spec_, run);
            if (!result_.sink_status.ok()) return false;
            first += static_cast<std::uint32_t>(to - from);
            from = to;
        }
        return true;
    }

    // A falling run's records and summaries put in the order of the file (kept in this parser's
    // room for it until the next run).
    StoredRun in_file_order(const StoredRun& run, std::size_t stored) {
        reversed_.resize(run.stored.size());
        reversed_summaries_.resize(run.summaries.size());
        for (std::size_t k = 0; k < run.count; ++k) {
            std::memcpy(reversed_.data() + k * stored,
                        run.stored.data() + (run.count - 1 - k) * stored, stored);
            if (!run.summaries.empty()) {
                reversed_summaries_[k] = run.summaries[run.count - 1 - k];
            }
        }
        return {run.first, run.count, reversed_, reversed_summaries_, true};
    }

    // Keeps a record made by a thread in its piece, in its stored form.
    void keep_in_piece(std::uint32_t number, std::size_t line) {
        piece_->numbers.push_back(number);
        piece_->lines.push_back(static_cast<std::uint32_t>(line));
        std::vector<char>& out = piece_->stored;
        const std::size_t at = out.size();
        const std::size_t L = spec_.record_length;
        out.resize(at + files::stored_length(spec_.organization, L));
        if (summarize_) piece_->summaries.push_back(sink_.summary(record()));
        if (spec_.organization == files::Organization::RecordSequential) {
            std::memcpy(out.data() + at, record_.data(), L);
        } else {
            files::encode_record_line(std::span<const char>(record_.data(), L),
                                      std::span<char>(out.data() + at, L + files::kMarkerLength));
        }
    }

    // The end of a data line: a relative file's record number noted (one given twice is
    // reported), and the record handed on when its line and every line before were good.
    void keep(std::uint32_t number, std::size_t line, std::size_t errors_before,
              std::span<const char> record) {
        if (relative_ && number != 0 && !first_seen(number, line)) return;
        if (result_.errors != errors_before) return;
        ++result_.records;
        if (result_.errors == 0) {
            result_.sink_status =
                sink_.put(relative_ ? number : static_cast<std::uint32_t>(result_.records), record);
        }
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
    std::span<char> record() {
        return {record_.data(), spec_.record_length};
    }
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
        if (piece_) {
            if (result_.errors == errors_before) keep_in_piece(number, row.line);
            return;
        }
        keep(number, row.line, errors_before, record());
    }

    // Notes the line of a record number; false (reported) when an earlier line had it.
    bool first_seen(std::uint32_t number, std::size_t line) {
        const std::uint32_t earlier = first_lines_.note(number, static_cast<std::uint32_t>(line));
        if (earlier == 0) return true;
        report_twice(number, line, earlier);
        return false;
    }
    // Reports a record number on `line` that an earlier line had.
    void report_twice(std::uint32_t number, std::size_t line, std::uint32_t earlier) {
        report(where(line, kRecordNumberColumn) + "record number " + std::to_string(number) +
               " is also on line " + std::to_string(earlier));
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
    std::size_t limit_;  // the most bytes a record of the CSV can need
    bool summarize_;     // the sink keeps a summary of each record
    // A falling run in the order of the file (in_file_order).
    std::vector<char> reversed_;
    std::vector<std::uint64_t> reversed_summaries_;
    Piece* piece_ = nullptr;  // a copy that parses pieces: its slot's
    CsvRow row_;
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
                      HeldRecords* held, char separator, ParseThreads threads) {
    Parser parser(file_spec, encoding, sink, error, held, separator);
    return parser.run(in, threads);
}

files::FileStatus RecordSink::put_stored(const files::FileSpec& file_spec, const StoredRun& run) {
    const std::size_t step = files::stored_length(file_spec.organization, file_spec.record_length);
    for (std::size_t k = 0; k < run.count; ++k) {
        const std::size_t i = run.descending ? run.count - 1 - k : k;
        const files::FileStatus st = put(run.first + static_cast<std::uint32_t>(i),
                                         run.stored.subspan(i * step, file_spec.record_length));
        if (!st.ok()) return st;
    }
    return files::status::kOk;
}

ParseThreads machine_parse_threads() {
    ParseThreads threads;
    threads.threads = std::min(processors() - 1, 5u);
    return threads;
}

}  // namespace stdata
