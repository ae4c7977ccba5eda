// The CSV reader and writer of the data tool.
#include "tools/stdata/csv.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "tools/stdata/words.h"

namespace stdata {

namespace {

constexpr std::size_t kReadSize = 1 << 16;
// Bytes after the read buffer and after a quoted record's values, never read into: every value
// can be read a word at a time to its end, and a line sixteen bytes at a time.
constexpr std::size_t kValuePadding = 16;

// The bytes that end a run of ordinary bytes: outside quotes, and inside them.
constexpr std::array<bool, 256> stops_at(std::string_view bytes) {
    std::array<bool, 256> t{};
    for (char c : bytes) t[static_cast<unsigned char>(c)] = true;
    return t;
}
constexpr std::array<bool, 256> kQuotedStops = stops_at("\"\n");

// Which of sixteen bytes are the separator, a quote and LF, one bit a byte (the first the
// lowest): in one compare of the sixteen where the machine has one, else eight at a time.
struct Stops {
    unsigned separators;
    unsigned quotes;
    unsigned line_ends;
};
#if defined(__SSE2__)
Stops stops16(const char* p, char separator) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto bits = [&](char c) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
    };
    return {bits(separator), bits('"'), bits('\n')};
}
#else
// The high bits of the bytes of a mask (0x80 in a byte for it) as the eight low bits.
unsigned byte_bits(std::uint64_t mask) {
    return static_cast<unsigned>(((mask >> 7) * 0x0102040810204080) >> 56);
}
Stops stops16(const char* p, char separator) {
    const std::uint64_t low = word_at(p);
    const std::uint64_t high = word_at(p + 8);
    const auto bits = [&](unsigned char c) {
        return byte_bits(bytes_equal(low, c)) | byte_bits(bytes_equal(high, c)) << 8;
    };
    return {bits(static_cast<unsigned char>(separator)), bits('"'), bits('\n')};
}
#endif

}  // namespace

// Repeats a read that a signal broke off before any data came. A short count is passed on as it
// is; 0 means the end of input.
ssize_t FdSource::read(char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, data, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Reads from the stream's buffer directly, so the stream's own eof and fail flags are not set by
// it.
ssize_t StreamSource::read(char* data, std::size_t size) {
    const std::streamsize n = in_.rdbuf()->sgetn(data, static_cast<std::streamsize>(size));
    return n < 0 ? -1 : static_cast<ssize_t>(n);
}

ssize_t TextSource::read(char* data, std::size_t size) {
    const std::size_t n = std::min({size, step_, text_.size()});
    std::memcpy(data, text_.data(), n);
    text_.remove_prefix(n);
    return static_cast<ssize_t>(n);
}

std::string csv_error_text(const CsvError& error, std::size_t limit) {
    switch (error.kind) {
        case CsvError::Kind::QuoteInValue:
            return "a quote inside a value that does not start with one (quote the whole value "
                   "and double each quote in it)";
        case CsvError::Kind::AfterClosingQuote:
            return "characters after the quote that closes the value";
        case CsvError::Kind::Unclosed:
            return "a quoted value is not closed before the end of the input";
        // Leaves the switch because its message is built with the limit, unlike the fixed texts
        // above.
        case CsvError::Kind::TooLong:
            break;
    }
    return "the record is longer than " + std::to_string(limit) +
           " bytes, more than any record of the file can need; it is skipped";
}

CsvReader::CsvReader(ByteSource& in, std::size_t limit, bool skip_byte_order_mark, CsvScan scan,
                     char separator, std::size_t first_line)
    : in_(in),
      limit_(limit),
      skip_bom_(skip_byte_order_mark),
      scan_(scan),
      separator_(separator),
      unquoted_stops_(stops_at(std::string{separator, '"', '\r', '\n'})),
      buffer_(kReadSize + kValuePadding),
      line_(first_line) {}

bool CsvReader::fill() {
    if (ended_) return false;
    if (at_ == 0 && end_ == kReadSize) return false;  // no room: the buffer is all ahead
    if (at_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
        end_ -= at_;
        at_ = 0;
    }
    const ssize_t n = in_.read(buffer_.data() + end_, kReadSize - end_);
    if (n <= 0) {
        ended_ = true;
        if (n < 0) {
            failed_ = true;
            errno_ = errno;
        }
        return false;
    }
    end_ += static_cast<std::size_t>(n);
    return true;
}

// Looks k bytes ahead without taking anything, and gives -1 when the input ends before that. Going
// through unsigned char keeps byte 0xFF apart from -1.
int CsvReader::peek(std::size_t k) {
    while (end_ - at_ <= k) {
        if (!fill()) return -1;
    }
    return static_cast<unsigned char>(buffer_[at_ + k]);
}

int CsvReader::get() {
    if (at_ == end_ && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[at_++]);
}

bool CsvReader::not_plain(CsvRow& row) {
    row.values_.clear();
    return false;
}

bool CsvReader::plain_line(CsvRow& row) {
    // One look at each sixteen bytes up to the line end: the separators noted, a quote (the line
    // is then left to the byte-at-a-time scan) and the line end found in the same compare. The
    // bytes past the input are the buffer's padding, left out. More input is read while the line
    // end is not in the buffer, within the record's limit.
    for (;;) {
        const char* const begin = buffer_.data() + at_;
        const std::size_t ahead = std::min(end_ - at_, limit_ + 1);
        std::size_t value = 0;
        for (std::size_t i = 0; i < ahead; i += 16) {
            const Stops stops = stops16(begin + i, separator_);
            const unsigned in = ahead - i >= 16 ? 0xFFFF : (1u << (ahead - i)) - 1;
            const unsigned nl = stops.line_ends & in;
            const unsigned before = nl == 0 ? in : ((nl & (~nl + 1)) - 1);  // before the line end
            if ((stops.quotes & before) != 0) return not_plain(row);
            for (unsigned seps = stops.separators & before; seps != 0; seps &= seps - 1) {
                const std::size_t sep = i + static_cast<std::size_t>(std::countr_zero(seps));
                row.values_.emplace_back(value, sep);
                value = sep + 1;
            }
            if (nl == 0) continue;
            const std::size_t end = i + static_cast<std::size_t>(std::countr_zero(nl));
            std::size_t length = end;
            if (length > 0 && begin[length - 1] == '\r') --length;
            // The line end counts as one byte of the record, LF or CR LF, as in the
            // byte-at-a-time scan; a record over the limit is left to that scan, which reports it.
            if (length + 1 > limit_) return not_plain(row);
            row.base_ = std::string_view(begin, length);
            row.values_.emplace_back(value, length);
            at_ += end + 1;
            ++line_;
            return true;
        }
        if (ahead > limit_ || !fill()) return not_plain(row);
        row.values_.clear();
    }
}

bool CsvReader::next(CsvRow& row) {
    row.text_.clear();
    row.values_.clear();
    row.error.reset();
    if (!started_) {
        started_ = true;
        if (skip_bom_ && peek(0) == 0xEF && peek(1) == 0xBB && peek(2) == 0xBF) at_ += 3;
    }
    // Empty lines (LF or CR LF alone) are skipped.
    for (;;) {
        const int c = peek(0);
        if (c == '\n') {
            ++at_;
        } else if (c == '\r' && peek(1) == '\n') {
            at_ += 2;
        } else {
            break;
        }
        ++line_;
    }
    if (peek(0) < 0) return false;
    row.line = line_;
    const bool words = scan_ == CsvScan::Words;
    if (words && plain_line(row)) return true;

    enum class State { Start, Unquoted, Quoted, AfterQuote };
    State state = State::Start;
    std::size_t bytes = 0;  // of the record read so far
    bool too_long = false;
    std::size_t quote_line = line_;  // where the last quoted value started
    const auto fail = [&](CsvError::Kind kind) {
        if (!row.error) row.error = CsvError{kind, row.values_.size(), line_};
    };
    const auto put = [&](int c) {
        if (!too_long) row.text_ += static_cast<char>(c);
    };
    // The ordinary bytes of a value from here to the next byte that `stops` at, taken at once.
    const auto run = [&](const std::array<bool, 256>& stops) {
        const char* const from = buffer_.data() + at_;
        const char* const to = buffer_.data() + end_;
        const char* p = from;
        // Eight bytes at a time while none of them is a byte that can stop the run.
        while (words && to - p >= 8) {
            const std::uint64_t w = word_at(p);
            if (has_byte(w, '"') || has_byte(w, '\n') || has_byte(w, separator_) ||
                has_byte(w, '\r')) {
                break;
            }
            p += 8;
        }
        while (p < to && !stops[static_cast<unsigned char>(*p)]) ++p;
        const auto n = static_cast<std::size_t>(p - from);
        if (bytes + n > limit_ && !too_long) {
            row.text_.append(from, limit_ > bytes ? limit_ - bytes : 0);
            fail(CsvError::Kind::TooLong);
            too_long = true;
        } else if (!too_long) {
            row.text_.append(from, n);
        }
        bytes += n;
        at_ += n;
    };
    std::size_t value_begin = 0;
    const auto end_value = [&] {
        if (!too_long) row.values_.emplace_back(value_begin, row.text_.size());
        value_begin = row.text_.size();
    };
    // A line end outside quotes: LF, or CR LF (the CR is taken here).
    const auto line_end = [&](int c) {
        if (c == '\r' && peek(0) == '\n') {
            ++at_;
            c = '\n';
        }
        if (c != '\n') return false;
        ++line_;
        return true;
    };
    for (;;) {
        if (state == State::Unquoted) run(unquoted_stops_);
        if (state == State::Quoted) run(kQuotedStops);
        const int c = get();
        if (c < 0) {
            if (state == State::Quoted && !row.error) {
                row.error = CsvError{CsvError::Kind::Unclosed, row.values_.size(), quote_line};
            }
            end_value();
            row.finish_text();
            return !failed_;
        }
        if (++bytes > limit_ && !too_long) {
            fail(CsvError::Kind::TooLong);
            too_long = true;
        }
        // Outside quotes a separator ends the value and a line end the record.
        if (state != State::Quoted && c == separator_) {
            end_value();
            state = State::Start;
            continue;
        }
        if (state != State::Quoted && line_end(c)) {
            end_value();
            row.finish_text();
            return true;
        }
        switch (state) {
            case State::Start:
                if (c == '"') {
                    state = State::Quoted;
                    quote_line = line_;
                } else {
                    state = State::Unquoted;
                    put(c);
                }
                break;
            case State::Unquoted:
                if (c == '"') {
                    fail(CsvError::Kind::QuoteInValue);
                } else {
                    put(c);
                }
                break;
            case State::Quoted:
                if (c == '"' && peek(0) == '"') {
                    ++at_;
                    ++bytes;
                    put('"');
                } else if (c == '"') {
                    state = State::AfterQuote;
                } else {
                    if (c == '\n') ++line_;
                    put(c);
                }
                break;
            case State::AfterQuote:
                fail(CsvError::Kind::AfterClosingQuote);
                state = State::Unquoted;
                break;
        }
    }
}

void CsvRow::finish_text() {
    text_.append(kValuePadding, '\0');
    base_ = std::string_view(text_.data(), text_.size() - kValuePadding);
}

char* put_csv_value(char* out, std::string_view value, Encoding encoding, Room room) {
    // What each byte asks for: a glyph of more than itself, quotes, quotes in the raw form.
    static constexpr std::array<std::uint8_t, 256> kClass = [] {
        std::array<std::uint8_t, 256> t{};
        for (int b = 0; b < 256; ++b) t[b] = b < 0x20 || b >= 0x7F ? 1 : 0;
        t[','] = t['"'] = 2;
        t['\r'] = t['\n'] = 1 | 4;
        return t;
    }();
    // What the value asks for, eight bytes at a time (in the padded room the last word too,
    // the bytes past the value left out of it), then the bytes after the last word.
    const bool raw = encoding == Encoding::Bytes;
    std::uint64_t odd = 0, special = 0, line_end = 0;
    std::size_t i = 0;
    for (; i < value.size(); i += 8) {
        const std::size_t left = value.size() - i;
        if (left < 8 && room == Room::Exact) break;
        const std::uint64_t w = word_at(value.data() + i);
        const std::uint64_t in = first_bytes(left);
        odd |= not_printable_mask(w) & in;
        special |= (bytes_equal(w, ',') | bytes_equal(w, '"')) & in;
        // CR and LF are not printable: looked for only among bytes that are not.
        if (raw && odd != 0) line_end |= (bytes_equal(w, '\r') | bytes_equal(w, '\n')) & in;
    }
    unsigned asks = (odd != 0 ? 1 : 0) | (special != 0 ? 2 : 0) | (line_end != 0 ? 4 : 0);
    for (; i < value.size(); ++i) asks |= kClass[static_cast<unsigned char>(value[i])];
    const bool quote = (asks & 2) != 0 || (raw && (asks & 4) != 0);
    const auto put = [&](std::string_view bytes) {
        if (!raw && (asks & 1) != 0) return put_glyphs(out, bytes, room);
        if (room == Room::Padded) {
            copy_words(out, bytes.data(), bytes.size());
        } else {
            std::memcpy(out, bytes.data(), bytes.size());
        }
        return out + bytes.size();
    };
    if (!quote) return put(value);
    *out++ = '"';
    for (std::size_t at = 0; at < value.size();) {
        const std::size_t q = std::min(value.find('"', at), value.size());
        out = put(value.substr(at, q - at));
        if (q < value.size()) {
            *out++ = '"';
            *out++ = '"';
        }
        at = q + 1;
    }
    *out++ = '"';
    return out;
}

}  // namespace stdata
