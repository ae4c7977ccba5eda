// stdata export: every record of one store file as an aligned table or as CSV, in UTF-8 (each
// byte as the glyph the screens show) or as raw bytes. Each line is made straight in the
// output's buffer, from a plan of each record layout made once: a record of printable ASCII
// (the common case, tested once) is copied field by field with its padding; any other is made
// one byte a character first (its fields in their columns, or its CSV values when none holds a
// comma or a quote) and then given its glyphs sixteen bytes at a time, and a CSV record with a
// comma or a quote goes value by value through the quoting. A relative file of more than two
// reads is made on two threads where there are two processors, in the same bytes.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tools/stdata/columns.h"
#include "tools/stdata/csv.h"
#include "tools/stdata/messages.h"
#include "tools/stdata/money.h"
#include "tools/stdata/output.h"
#include "tools/stdata/parse.h"
#include "tools/stdata/second_thread.h"
#include "tools/stdata/stdata.h"
#include "tools/stdata/words.h"

namespace stdata {

namespace {

constexpr std::string_view kColumnGap = "  ";

// Bytes readable after a record, for the copies a word at a time that read past its last field.
constexpr std::size_t kRecordSlack = 8;

// Bytes of slots a read of a relative file: on one thread, and on two (where two reads and their
// lines are held at once, and smaller reads would cost more in handing work over than they
// save in memory).
constexpr std::size_t kOneThreadRead = std::size_t{128} << 10;
constexpr std::size_t kTwoThreadRead = std::size_t{32} << 10;

// The layout of a record (one of record_layouts) that a record's fields are, found by its
// first field among the few a file has.
template <class Plan>
const Plan& plan_of(const std::vector<Plan>& plans, std::span<const files::Field> fields) {
    for (const Plan& p : plans) {
        if (p.fields.data() == fields.data()) return p;
    }
    return plans.back();  // not reached: record_fields gives one of the layouts
}

// The runs of a record's bytes that need nothing done to them (what `Run` finds: printable
// ASCII, for CSV also no comma and no quote), found as the fields are written in the order of
// their places: a field inside the current run is known to be plain; one that is not is looked
// at by itself, and the next run starts after it. A record is thus looked at once.
template <std::size_t (*Run)(const char*, std::size_t)>
class PlainRuns {
  public:
    explicit PlainRuns(std::span<const char> record)
        : record_(record), end_(Run(record.data(), record.size())) {}
    // Those of a record known to be plain throughout.
    static PlainRuns whole(std::span<const char> record) {
        return PlainRuns(record, record.size());
    }
    // True when the whole record is plain.
    bool all() const { return end_ == record_.size(); }
    // True when the `width` bytes at `offset` are known to be plain.
    bool plain(std::size_t offset, std::size_t width) const {
        return offset >= begin_ && offset + width <= end_;
    }
    // After a field that was not known to be plain: the next run starts after it.
    void after(std::size_t offset, std::size_t width) {
        if (offset < begin_ || offset + width <= end_) return;
        begin_ = offset + width;
        end_ = begin_ + Run(record_.data() + begin_, record_.size() - begin_);
    }

  private:
    PlainRuns(std::span<const char> record, std::size_t end) : record_(record), end_(end) {}

    std::span<const char> record_;
    std::size_t begin_ = 0;
    std::size_t end_;
};

// Writes records as an aligned table: a header line whenever the record's fields differ from
// those of the record before (only POSPAR.DAT's types do). Each field is as stored, full width,
// in a column as wide as its field or its name; one byte is one character in both encodings.
class TableWriter {
  public:
    TableWriter(const files::FileSpec& file_spec, Encoding encoding, Output& out)
        : spec_(file_spec),
          encoding_(encoding),
          out_(&out),
          relative_(file_spec.organization == files::Organization::Relative) {
        const std::size_t first =
            relative_ ? kRecordNumberColumn.size() + kColumnGap.size() : std::size_t{0};
        for (std::span<const files::Field> layout : files::record_layouts(file_spec)) {
            Plan plan{layout, {}, 0};
            std::size_t column = first;
            std::size_t room = first;
            for (const files::Field& f : layout) {
                const std::size_t next =
                    column + std::max(f.width, f.name.size()) + kColumnGap.size();
                plan.cells.push_back({f.offset, f.width, column, next});
                room += kMaxGlyphBytes * std::max(f.width, f.name.size()) + kColumnGap.size();
                column = next;
            }
            plan.room = room + 1;  // and LF
            chars_.resize(std::max(chars_.size(), column + kCharsSlack));
            plans_.push_back(std::move(plan));
        }
    }

    // One record, with its number for a relative file (kRecordSlack bytes readable after it).
    void put(std::uint32_t number, std::span<const char> record) {
        const Plan& plan = plan_of(plans_, files::record_fields(spec_, record));
        if (&plan != header_) header(plan);
        char* const line = out_->room(plan.room);
        char* end = line;  // after the last character that is not a space
        if (relative_) {
            end = put_number(line, number);
            fill_spaces(end, static_cast<std::size_t>(line + plan.cells[0].column - end));
        }
        // The line one byte a character: each field copied to its column with its padding (in
        // the common case, a record of printable ASCII, that is the line itself), up to the
        // last character that is not a space; any other record then as its glyphs.
        const bool plain = printable_run(record.data(), record.size()) == record.size();
        char* const chars = plain ? line : chars_.data();
        for (const Cell& c : plan.cells) {
            copy_words(chars + c.column, record.data() + c.offset, c.width);
            fill_spaces(chars + c.column + c.width, c.next - c.column - c.width);
        }
        for (std::size_t i = plan.cells.size(); i-- > 0;) {
            const Cell& c = plan.cells[i];
            if (const std::size_t n = without_trailing_spaces(record.data() + c.offset, c.width)) {
                const std::size_t first = plan.cells[0].column;
                end = plain ? line + c.column + n
                            : put_field(line + first,
                                        std::string_view(chars + first, c.column + n - first));
                break;
            }
        }
        *end++ = '\n';
        out_->end(end);
    }

    // A copy that writes its lines to `out`.
    TableWriter writing_to(Output& out) const {
        TableWriter copy = *this;
        copy.out_ = &out;
        if (header_) copy.header_ = &copy.plans_[static_cast<std::size_t>(header_ - plans_.data())];
        return copy;
    }
    // Writes the next line as if after that of `record` (a header line only if its fields differ).
    void follows(std::span<const char> record) {
        header_ = &plan_of(plans_, files::record_fields(spec_, record));
    }

  private:
    // A field's place: its bytes in the record, its column and the next in a line of one byte
    // a character.
    struct Cell {
        std::size_t offset, width, column, next;
    };
    struct Plan {
        std::span<const files::Field> fields;
        std::vector<Cell> cells;
        std::size_t room;  // the most bytes a line takes
    };

    // The names of the plan's fields over their columns.
    void header(const Plan& plan) {
        header_ = &plan;
        char* const line = out_->room(plan.room);
        char* at = line;
        const auto name = [&](std::string_view text, std::size_t next) {
            std::memcpy(at, text.data(), text.size());
            std::memset(at + text.size(), ' ', line + next - at - text.size());
            at = line + next;
        };
        if (relative_) name(kRecordNumberColumn, plan.cells[0].column);
        for (std::size_t i = 0; i < plan.cells.size(); ++i) {
            name(plan.fields[i].name, plan.cells[i].next);
        }
        while (at > line && at[-1] == ' ') --at;
        *at++ = '\n';
        out_->end(at);
    }

    // A field's bytes at `at` that are not all printable ASCII, one character a byte: as glyphs,
    // or raw with control characters as '.'. Returns the end.
    char* put_field(char* at, std::string_view bytes) const {
        if (encoding_ == Encoding::Utf8) return put_glyphs(at, bytes, Room::Padded);
        for (char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            *at++ = u < 0x20 || u == 0x7F ? '.' : c;
        }
        return at;
    }

    const files::FileSpec& spec_;
    Encoding encoding_;
    Output* out_;
    bool relative_;
    std::vector<Plan> plans_;
    const Plan* header_ = nullptr;  // the fields of the last header line
    // A line of a record that is not all printable ASCII, one byte a character, before its
    // glyphs (as long as the longest line, and kCharsSlack for the copies a word at a time).
    std::vector<char> chars_;
    static constexpr std::size_t kCharsSlack = 32;
};

// Writes records as CSV lines under one header line of the file's columns.
class CsvWriter {
  public:
    CsvWriter(const files::FileSpec& file_spec, Encoding encoding, Output& out)
        : spec_(file_spec),
          out_(&out),
          encoding_(encoding),
          room_(csv_record_limit(file_spec) + 1) {
        const ColumnMap map(file_spec);
        for (std::span<const files::Field> layout : files::record_layouts(file_spec)) {
            Plan plan{layout, {}};
            const std::span<const files::Field* const> fields = map.fields_for(layout);
            for (std::size_t i = 0; i < fields.size(); ++i) {
                plan.columns.push_back(map.columns()[i] == kRecordNumberColumn
                                           ? Column{Kind::Number, nullptr, 0, 0}
                                           : column_of(fields[i]));
            }
            plans_.push_back(std::move(plan));
        }
        std::string header;
        for (std::size_t i = 0; i < map.columns().size(); ++i) {
            if (i > 0) header += ',';
            header += map.columns()[i];
        }
        header += '\n';
        char* const at = out_->room(header.size());
        std::memcpy(at, header.data(), header.size());
        out_->end(at + header.size());
    }

    // A copy that writes its lines to `out`.
    CsvWriter writing_to(Output& out) const {
        CsvWriter copy = *this;
        copy.out_ = &out;
        return copy;
    }
    // Nothing: a CSV line does not depend on the line before.
    void follows(std::span<const char>) {}

    // One record, with its number for a relative file (kRecordSlack bytes readable after it).
    void put(std::uint32_t number, std::span<const char> record) {
        const Plan& plan = plan_of(plans_, files::record_fields(spec_, record));
        char* at = out_->room(room_);
        // The record looked at once. Printable ASCII without a comma or a quote, the common
        // case: each value as it is. Else in UTF-8, a record without a comma or a quote whose
        // decimal fields are digits: the line one byte a character, then given its glyphs.
        // Any other record value by value.
        const char* const bytes = record.data();
        const auto whole = PlainRuns<plain_csv_run>::whole(record);
        if (plain_csv_run(bytes, record.size()) == record.size()) {
            at = put_values<false>(at, number, plan, record, whole, false);
        } else if (char* end =
                       encoding_ == Encoding::Utf8 && !has_comma_or_quote(bytes, record.size())
                           ? put_values<false>(chars_.data(), number, plan, record, whole, true)
                           : nullptr) {
            at = put_glyphs(at, std::string_view(chars_.data(), end - chars_.data()), Room::Padded);
        } else {
            at =
                put_values<true>(at, number, plan, record, PlainRuns<plain_csv_run>(record), false);
        }
        *at++ = '\n';
        out_->end(at);
    }

  private:
    // How a column's value is written: the record number, nothing (no field of the record's
    // type), the field without its trailing spaces (text), whole (digits), in decimal form.
    enum class Kind { Number, None, Trimmed, Whole, Decimal };
    struct Column {
        Kind kind;
        const files::Field* field;
        std::size_t offset, width;
    };
    struct Plan {
        std::span<const files::Field> fields;
        std::vector<Column> columns;
    };

    // The values of the record, comma-separated, at `at`: with `Each`, those in `runs` (of
    // printable ASCII without a comma or a quote) as they are, any other as glyphs or quoted as
    // it must be; else all as they are, and with `digits_only` none (nullptr) when a decimal
    // field is not digits (for a line one byte a character, whose glyphs come after). Returns
    // the end.
    template <bool Each>
    char* put_values(char* at, std::uint32_t number, const Plan& plan, std::span<const char> record,
                     PlainRuns<plain_csv_run> runs, bool digits_only) const {
        // Held apart from the vector: the bytes written could be any of its members' bytes for
        // the compiler, which would read them again after each.
        const Column* const columns = plan.columns.data();
        const std::size_t count = plan.columns.size();
        const char* const bytes = record.data();
        const Encoding encoding = encoding_;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) *at++ = ',';
            const Column& c = columns[i];
            const char* const from = bytes + c.offset;
            switch (c.kind) {
                case Kind::Number:
                    at = put_number(at, number);
                    break;
                case Kind::None:
                    break;
                case Kind::Decimal:
                    if (digits_only && !all_digits_at(from, c.width)) return nullptr;
                    at = put_decimal_value(at, *c.field, record);
                    break;
                case Kind::Trimmed:
                case Kind::Whole: {
                    // Printable ASCII without a comma or a quote (known to be in a run of
                    // them) is the value as it is; glyphs without them need no quotes; any other
                    // value is quoted as it must be.
                    const std::size_t n =
                        c.kind == Kind::Trimmed ? without_trailing_spaces(from, c.width) : c.width;
                    if (!Each || runs.plain(c.offset, c.width)) {
                        copy_words(at, from, n);
                        at += n;
                        break;
                    }
                    runs.after(c.offset, c.width);
                    const std::string_view value(from, n);
                    if (encoding == Encoding::Utf8 && !has_comma_or_quote(from, n)) {
                        at = put_glyphs(at, value, Room::Padded);
                    } else {
                        at = put_csv_value(at, value, encoding, Room::Padded);
                    }
                    break;
                }
            }
        }
        return at;
    }

    // How the column of field `f` (none: not a field of the layout) is written.
    Column column_of(const files::Field* f) const {
        if (!f) return {Kind::None, nullptr, 0, 0};
        Kind kind = Kind::Whole;
        if (f->form == files::Form::Text || f->form == files::Form::Carried) kind = Kind::Trimmed;
        if (decimal_field(*f) && encoding_ == Encoding::Utf8) kind = Kind::Decimal;
        return {kind, f, f->offset, f->width};
    }
    const files::FileSpec& spec_;
    Output* out_;
    Encoding encoding_;
    std::size_t room_;  // the most bytes a line takes
    std::vector<Plan> plans_;
    // A line one byte a character before its glyphs (room_, and slack for copies by the word).
    std::vector<char> chars_ = std::vector<char>(room_ + 32);
};

// Says on `err` that record `number` cannot be read, and whether the export goes on.
void report_unreadable(std::ostream& err, const std::string& path, std::uint32_t number,
                       files::FileStatus st, int error_number, files::Organization organization,
                       bool stops) {
    err << path << ": record " << number
        << ": cannot read: " << read_failure_words(st, error_number, organization) << " (status "
        << st.str() << ")" << (stops ? "; the export stops here\n" : "; left out\n");
}

// The records of one read of a relative file's slots: the bytes read (kRecordSlack more
// readable after them) and each record's number and place among them.
struct SlotBlock {
    std::vector<char> buffer;
    std::vector<std::pair<std::uint32_t, std::size_t>> records;
};

// The slots of a relative file read `read_bytes` at a time; an empty slot is passed over, a
// damaged one reported and left out, a failed read ends the export.
class SlotReader {
  public:
    SlotReader(files::RecordFile& file, const files::FileSpec& file_spec, const std::string& path,
               std::ostream& err, std::size_t read_bytes)
        : file_(file),
          spec_(file_spec),
          path_(path),
          err_(err),
          slot_(file_spec.record_length + 2) {
        // `read_bytes` of slots a read, or as many as the file holds.
        files::FileStamp stamp;
        size_ = file.stamp(stamp) ? static_cast<std::size_t>(stamp.size) : 0;
        slots_a_read_ = static_cast<std::uint32_t>(
            std::max<std::size_t>(1, std::min(read_bytes, size_ + slot_) / slot_));
    }

    // True when the file holds more than `reads` reads of slots.
    bool more_reads_than(std::size_t reads) const { return size_ > reads * slots_a_read_ * slot_; }
    // Reads the next slots into `block`; false when none are left or a read failed.
    bool next(SlotBlock& block) {
        block.records.clear();
        if (done_ || first_ > files::kMaxRecordNumber) return false;
        block.buffer.resize(slots_a_read_ * slot_ + kRecordSlack, ' ');
        const std::uint32_t count = std::min(slots_a_read_, files::kMaxRecordNumber - first_ + 1);
        const ssize_t got = file_.read_slots(first_, count, block.buffer);
        if (got < 0) {
            report_unreadable(err_, path_, last_ + 1, files::status::kPermanentError, errno,
                              spec_.organization, true);
            good_ = false;
            done_ = true;
            return false;
        }
        const auto bytes = static_cast<std::size_t>(got);
        for (std::uint32_t i = 0; i < count && i * slot_ < bytes; ++i) {
            const std::span<const char> in(block.buffer.data() + i * slot_, slot_);
            const files::FileStatus st =
                files::slot_read_status(in, std::min(slot_, bytes - i * slot_));
            if (st == files::status::kNoRecord) continue;
            last_ = first_ + i;
            if (st.ok()) {
                block.records.emplace_back(last_, i * slot_);
                continue;
            }
            good_ = false;
            report_unreadable(err_, path_, last_, st, 0, spec_.organization, false);
        }
        if (bytes < count * slot_) done_ = true;
        first_ += slots_a_read_;
        return true;
    }
    // False when a slot was not exported.
    bool good() const { return good_; }

  private:
    files::RecordFile& file_;
    const files::FileSpec& spec_;
    const std::string& path_;
    std::ostream& err_;
    std::size_t slot_;
    std::size_t size_;
    std::uint32_t slots_a_read_;
    std::uint32_t first_ = 1;  // the first slot of the next read
    std::uint32_t last_ = 0;   // the last slot that held a record or was damaged
    bool good_ = true;
    bool done_ = false;
};

// The bytes of record `i` of a block.
const char* record_at(const SlotBlock& block, std::size_t i) {
    return block.buffer.data() + block.records[i].second;
}

// Records `from` to `to` of a block as lines of `writer`.
template <class Writer>
void put_records(Writer& writer, const SlotBlock& block, std::size_t from, std::size_t to,
                 std::size_t record_length) {
    for (std::size_t i = from; i < to; ++i) {
        writer.put(block.records[i].first,
                   std::span<const char>(record_at(block, i), record_length));
    }
}

// The slots of a relative file on two threads, a read at a time: of each read, the second
// thread makes the lines of the last records while this one has the output hold those it made
// of the read before, makes those of the first records and reads the next. The output writes
// the lines in the order of the file, so the output is that of one thread. The share of the
// second thread follows which of the two was done first. Each writer is told the record before
// its part (for the header lines). What is held in memory is two reads of kTwoThreadRead and
// the lines of a write (kWriteSize) and of a read.
template <class Writer>
void export_slots_on_two_threads(SlotReader& reader, std::size_t record_length, Writer& writer,
                                 Output& out, SecondThread& thread) {
    // The second thread's lines and their writer, on cache lines of their own (the lines' ends
    // change at each record). The output holds some until it writes them out; the second
    // thread makes its lines in one it does not hold, the first such (so that few are used).
    // This thread's lines are made in `out`.
    struct alignas(64) Half {
        explicit Half(const Writer& w) : writer(w.writing_to(lines)) {}
        Half(const Half&) = delete;  // the writer writes to these lines, where they are
        Output lines;
        Writer writer;
    };
    std::vector<std::unique_ptr<Half>> theirs;  // as many as are held, and two
    const auto free_half = [&](const Half* made) -> Half& {
        for (const std::unique_ptr<Half>& h : theirs) {
            if (h.get() != made && h->lines.empty()) return *h;
        }
        theirs.push_back(std::make_unique<Half>(writer));
        return *theirs.back();
    };
    // The second thread's job, held here so that it is one pointer (a std::function holds that
    // without a heap block).
    struct Job {
        Half* half;
        const SlotBlock* block;
        std::size_t from, to, record_length;
    };
    SlotBlock blocks[2];
    std::string previous;  // the last record of the read before, when there is one
    const auto follow = [&](Writer& w, const char* record) {
        if (record) w.follows(std::span<const char>(record, record_length));
    };
    // The share of a read, in kParts, that the second thread makes: one for reads whose turn
    // writes out (this thread's part then takes longer) and one for the others, each moved by
    // which thread was done first in its reads.
    constexpr std::size_t kParts = 64;
    std::size_t shares[2] = {kParts / 2, kParts / 2};
    Job job{};
    Half* made = nullptr;  // the second thread's lines of the read before
    bool more = reader.next(blocks[0]);
    for (std::size_t k = 0; more; k ^= 1) {
        const SlotBlock& now = blocks[k];
        std::size_t& share = shares[made && out.writes_with(made->lines)];
        const std::size_t count = now.records.size();
        const std::size_t split = count - count * share / kParts;
        const char* const before = previous.empty() ? nullptr : previous.data();
        job = Job{&free_half(made), &now, split, count, record_length};
        follow(job.half->writer, split > 0 ? record_at(now, split - 1) : before);
        thread.start([j = &job] {
            put_records(j->half->writer, *j->block, j->from, j->to, j->record_length);
        });
        if (made) out.hold(made->lines);
        follow(writer, before);
        put_records(writer, now, 0, split, record_length);
        if (count > 0) previous.assign(record_at(now, count - 1), record_length);
        more = reader.next(blocks[k ^ 1]);
        if (thread.idle()) {
            if (share < kParts - 4) ++share;
        } else if (share > 4) {
            --share;
        }
        thread.wait();
        made = job.half;
    }
    if (made) out.hold(made->lines);
    out.flush();  // before the blocks held go; a failure stays for the caller's flush
}

// The slots of a relative file, each record handed on where it lies in the buffer of its read;
// on two threads where there are two processors, more than two reads and the process's second
// thread is free. False when a slot was not exported.
template <class Writer>
bool export_slots(files::RecordFile& file, const files::FileSpec& file_spec,
                  const std::string& path, Writer& writer, Output& out, std::ostream& err) {
    {
        SlotReader reader(file, file_spec, path, err, kTwoThreadRead);
        if (reader.more_reads_than(2) && two_processors()) {
            if (const HeldThread held; held.get()) {
                export_slots_on_two_threads(reader, file_spec.record_length, writer, out,
                                            *held.get());
                return reader.good();
            }
        }
    }
    SlotReader reader(file, file_spec, path, err, kOneThreadRead);
    SlotBlock block;
    while (reader.next(block)) {
        put_records(writer, block, 0, block.records.size(), file_spec.record_length);
    }
    return reader.good();
}

// The records of a sequential file in order; a record that cannot be read ends the export
// (nothing readable follows it: a record cut short is the last one). False when it did.
template <class Writer>
bool export_sequence(files::RecordFile& file, const files::FileSpec& file_spec,
                     const std::string& path, Writer& writer, std::ostream& err) {
    std::vector<char> buffer(file_spec.record_length + kRecordSlack, ' ');
    const std::span<char> record(buffer.data(), file_spec.record_length);
    for (std::uint32_t number = 1;; ++number) {
        const files::FileStatus st = file.read_next(record);
        if (st.first() == '1') return true;
        if (!st.ok()) {
            report_unreadable(err, path, number, st, file.error(), file_spec.organization, true);
            return false;
        }
        writer.put(number, record);
    }
}

// Reads every record of the file in order and hands each to `writer`; a damaged record is
// reported on `err` and left out. Returns the exit status.
template <class Writer>
int export_records(const files::FileSpec& file_spec, const std::string& path, Writer& writer,
                   Output& out, std::ostream& err) {
    files::RecordFile file = files::make_record_file(file_spec, path);
    const files::FileStatus st = file.open(files::OpenMode::Input);
    if (!st.ok()) {
        err << open_failure_message(path, st, file.error()) << '\n';
        return kExitFailure;
    }
    int result = kExitOk;
    if (file_spec.organization == files::Organization::Relative) {
        if (!export_slots(file, file_spec, path, writer, out, err)) result = kExitFailure;
        files::FileStamp stamp;
        const off_t size = file.stamp(stamp) ? stamp.size : 0;
        if (const std::string past = past_last_record(size, file_spec); !past.empty()) {
            err << path << ": " << past << "; not exported\n";
            result = kExitFailure;
        }
    } else if (!export_sequence(file, file_spec, path, writer, err)) {
        result = kExitFailure;
    }
    file.close();
    if (!out.flush()) {
        err << "standard output: cannot write: " << system_words(out.error()) << '\n';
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
    Output output(out);
    if (csv) {
        CsvWriter writer(*file_spec, encoding, output);
        return export_records(*file_spec, path, writer, output, err);
    }
    TableWriter writer(*file_spec, encoding, output);
    return export_records(*file_spec, path, writer, output, err);
}

}  // namespace stdata
