// CSV as the data tool reads and writes it (RFC 4180): comma-separated values; a value holding
// a comma, a quote, CR or LF is quoted with its quotes doubled, and may then span lines. The
// reader streams: one record at a time, at most a given number of bytes of it kept, a byte order
// mark at the start and LF or CR LF line ends taken as well.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/stdata/text.h"

namespace stdata {

// What makes a CSV record malformed.
struct CsvError {
    enum class Kind {
        QuoteInValue,       // a quote inside a value that does not start with one
        AfterClosingQuote,  // characters after the quote that closes a value
        Unclosed,           // a quoted value still open at the end of the input
        TooLong,            // the record is longer than any record of the file can need
    };
    Kind kind;
    std::size_t value = 0;  // the value (0-based) where it is
    std::size_t line = 0;   // the line where it is
};
// Words for a CSV error ("a quote inside a value that does not start with a quote").
std::string csv_error_text(const CsvError& error, std::size_t limit);

// One record of values and the line of the input on which it starts (counted from 1). The
// values are kept back to back in one buffer that is reused from record to record; after each
// value 16 more bytes can be read (a word at a time to its end).
class CsvRow {
  public:
    std::size_t line = 0;
    std::optional<CsvError> error;  // the first thing wrong with the record's quoting or length

    std::size_t size() const { return values_.size(); }
    std::string_view operator[](std::size_t i) const {
        return std::string_view(base_.data() + values_[i].first,
                                values_[i].second - values_[i].first);
    }

  private:
    friend class CsvReader;
    // The values put together in `text_` are the row's; the bytes readable after them added.
    void finish_text();
    // The values are pieces of `base_`: of the reader's buffer itself for a line without
    // quotes, else of `text_`, where the values of a quoted record are put together.
    std::string_view base_;
    std::string text_;
    std::vector<std::pair<std::size_t, std::size_t>> values_;  // begin and end in base_
};

// Where the reader's bytes come from: a file descriptor or a stream.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes; 0 at the end, -1 with errno when reading failed.
    virtual ssize_t read(char* data, std::size_t size) = 0;
};
class FdSource : public ByteSource {
  public:
    explicit FdSource(int fd) : fd_(fd) {}
    ssize_t read(char* data, std::size_t size) override;

  private:
    int fd_;
};
class StreamSource : public ByteSource {
  public:
    explicit StreamSource(std::istream& in) : in_(in) {}
    ssize_t read(char* data, std::size_t size) override;

  private:
    std::istream& in_;
};

// Bytes in memory, at most `step` of them a read (a small step makes every record cross reads).
class TextSource : public ByteSource {
  public:
    explicit TextSource(std::string_view text, std::size_t step = static_cast<std::size_t>(-1))
        : text_(text), step_(step) {}
    ssize_t read(char* data, std::size_t size) override;

  private:
    std::string_view text_;
    std::size_t step_;
};

// How the reader looks for the bytes that end a value: eight at a time (a line without quotes
// split at its commas in place, runs of ordinary bytes skipped a word at a time), or one byte at
// a time through the whole record. Both give the same records; the second is the plain form the
// first is tested and fuzzed against.
enum class CsvScan { Words, Bytes };

// Reads records one at a time from a source. A record ends at LF (a CR before it belongs to the
// line end) outside quotes; completely empty lines are skipped. Of a record longer than `limit`
// bytes only the first `limit` are kept, and its error says so. Values are separated by
// `separator` (a comma, or the ';' of spreadsheets in many countries); never a quote, CR or LF.
class CsvReader {
  public:
    // `first_line`: the line of the input's first byte (a reader that goes on where another
    // left off counts on from its line).
    CsvReader(ByteSource& in, std::size_t limit, bool skip_byte_order_mark,
              CsvScan scan = CsvScan::Words, char separator = ',', std::size_t first_line = 1);
    // The next record; false at the end of the input or when it cannot be read (failed()).
    bool next(CsvRow& row);
    // True when reading the input failed (as opposed to its end); `error_number` is its errno.
    bool failed() const { return failed_; }
    int error_number() const { return errno_; }
    std::size_t limit() const { return limit_; }
    // The line of the next byte to be read (one more than the line ends read so far).
    std::size_t line() const { return line_; }
    // The input read ahead into the buffer and not yet taken as records, and whether the input
    // has ended after it: what a second reader takes over from this one.
    std::string_view unread() const { return {buffer_.data() + at_, end_ - at_}; }
    bool ended() const { return ended_; }

  private:
    int get();                     // the next byte, -1 at the end
    int peek(std::size_t k);       // the byte k places ahead without taking it, -1 past the end
    bool fill();                   // reads more input after what is left; false at the end
    bool plain_line(CsvRow& row);  // a whole line without quotes, in place in the buffer
    bool not_plain(CsvRow& row);   // false, the values plain_line noted dropped

    ByteSource& in_;
    std::size_t limit_;
    bool skip_bom_;
    CsvScan scan_;
    char separator_;
    std::array<bool, 256> unquoted_stops_;  // the bytes that end an unquoted run
    bool started_ = false;
    bool ended_ = false;
    bool failed_ = false;
    int errno_ = 0;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    std::size_t line_ = 1;
};

// Writes a value (code page 437 bytes) at `out` as a CSV field, as glyphs or as raw bytes, quoted
// only when it must be: when it holds a comma or a quote, or in the raw form CR or LF. `out` has
// room for csv_field_room(value.size()) (and the room around it that `room` says); returns the
// end of what was written.
char* put_csv_value(char* out, std::string_view value, Encoding encoding, Room room = Room::Exact);
constexpr std::size_t csv_field_room(std::size_t bytes) {
    return kMaxGlyphBytes * bytes + 2;
}

}  // namespace stdata
