// The CSV reader of stdata: RFC 4180 quoting, LF and CR LF, a byte order mark, records across
// the reader's buffer and read a byte at a time, errors with their line and value, and a record
// longer than its limit read past in bounded memory.
#include "tools/stdata/csv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// One record as the reader gave it.
struct Read {
    // The line the record starts on, counted from 1. A quoted value may run over further lines,
    // which move the next record's number on by more than one.
    std::size_t line;
    std::vector<std::string> values;
    bool error;
    // Compares all three members, so one EXPECT_EQ on two vectors checks lines, values and errors
    // together.
    bool operator==(const Read&) const = default;
};

// Reads a source to its end. The default limit of 1000 is above the longest record of the tests
// that use it, so no record there is cut.
std::vector<Read> read_all(stdata::ByteSource& source, std::size_t limit = 1000, bool bom = true) {
    stdata::CsvReader reader(source, limit, bom);
    stdata::CsvRow row;
    std::vector<Read> out;
    while (reader.next(row)) {
        Read r{row.line, {}, row.error.has_value()};
        // Copied into strings of their own, because the same row is filled again by the next call
        // of next().
        for (std::size_t i = 0; i < row.size(); ++i) r.values.emplace_back(row[i]);
        out.push_back(r);
    }
    return out;
}

TEST(CsvReader, QuotedValuesLineEndsAndAByteOrderMark) {
    // The blank third line gives no record but is counted, so the value that spans two lines
    // starts on 4 and the record after it on 6. The CR in "a\rb" has no LF after it and stays in
    // the value.
    const std::string text =
        "\xEF\xBB\xBF"
        "A,B,C\r\n"
        "1,\"two, \"\"quoted\"\"\",3\r\n"
        "\r\n"
        "\"multi\nline\",,\"\"\n"
        "a\rb,x\n"
        "last,without,end";
    const std::vector<Read> expected = {
        {1, {"A", "B", "C"}, false},
        {2, {"1", "two, \"quoted\"", "3"}, false},
        {4, {"multi\nline", "", ""}, false},
        {6, {"a\rb", "x"}, false},
        {7, {"last", "without", "end"}, false},
    };
    // Reads of one byte part the byte order mark, each CR LF and each doubled quote between two
    // reads; the last step takes the whole text at once.
    for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
        stdata::TextSource source(text, step);
        EXPECT_EQ(read_all(source), expected) << "reads of " << step;
    }
    // Without the byte order mark taken off, it is part of the first value.
    stdata::TextSource raw(text, 1 << 20);
    // The literal is in two parts because "A" is a hex digit and would be taken into the \xBF
    // escape.
    EXPECT_EQ(read_all(raw, 1000, false)[0].values[0],
              "\xEF\xBB\xBF"
              "A");
}

TEST(CsvReader, RecordsAcrossTheBufferKeepTheirValuesAndLines) {
    // Enough records of changing length to cross the 64 KiB buffer many times, some quoted
    // across a line end, some with CR LF.
    std::string text;
    std::vector<Read> expected;
    std::size_t line = 1;
    for (int i = 0; i < 20000; ++i) {
        // The length goes from 0 to 36 and the letter changes at another period, so the ends of
        // the buffer fall at changing places in the records.
        const std::string a(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
        const std::string n = std::to_string(i);
        if (i % 5 == 0) {
            // Of the three quotes in a row, the first two stand for one quote and the third closes
            // the value. With i = 5 the value is "fffff", a line end, "fffff" and a quote.
            text += n + ",\"" + a + "\n" + a + "\"\"\"," + a + "\n";
            expected.push_back({line, {n, a + "\n" + a + "\"", a}, false});
            // The line end inside the quoted value counts too, so the next record starts two lines
            // on.
            line += 2;
        } else {
            text += n + "," + a + ",x" + (i % 3 == 0 ? "\r\n" : "\n");
            expected.push_back({line, {n, a, "x"}, false});
            line += 1;
        }
    }
    std::istringstream in(text);
    stdata::StreamSource source(in);
    EXPECT_EQ(read_all(source), expected);
}

TEST(CsvReader, MalformedQuotingIsAnErrorWithItsLineAndValueAndReadingGoesOn) {
    const std::string text =
        "NORTH\"FIELD,a\n"
        "x,\"NORTH\"X,b\n"
        "ok,fine\n"
        "y,\"open\nstill open";
    std::istringstream in(text);
    stdata::StreamSource source(in);
    stdata::CsvReader reader(source, 1000, true);
    stdata::CsvRow row;
    const struct {
        std::size_t line;
        std::optional<stdata::CsvError::Kind> kind;
        // Index of the bad value in its record, from 0. It is not compared for the good record.
        std::size_t value;
    } expected[] = {
        {1, stdata::CsvError::Kind::QuoteInValue, 0},
        {2, stdata::CsvError::Kind::AfterClosingQuote, 1},
        {3, std::nullopt, 0},
        {4, stdata::CsvError::Kind::Unclosed, 1},
    };
    for (const auto& e : expected) {
        ASSERT_TRUE(reader.next(row)) << e.line;
        EXPECT_EQ(row.line, e.line);
        // Has to stop the test on a difference, since row.error is dereferenced below when an
        // error is expected.
        ASSERT_EQ(row.error.has_value(), e.kind.has_value()) << e.line;
        if (e.kind) {
            EXPECT_EQ(row.error->kind, *e.kind) << e.line;
            EXPECT_EQ(row.error->value, e.value) << e.line;
            EXPECT_EQ(row.error->line, e.line) << e.line;
        }
    }
    // The unclosed quote took the rest of the input, its second line too, so no record follows it.
    EXPECT_FALSE(reader.next(row));
}

TEST(CsvReader, ARecordLongerThanItsLimitIsSkippedInBoundedMemory) {
    // 20 MB of commas on one line, and a quoted value of 20 MB across lines.
    const std::string text = "a," + std::string(20'000'000, ',') + "\n\"" +
                             std::string(10'000'000, 'x') + "\n" + std::string(10'000'000, 'y') +
                             "\",b\nnext,one\n";
    std::istringstream in(text);
    stdata::StreamSource source(in);
    stdata::CsvReader reader(source, 500, true);
    stdata::CsvRow row;
    for (std::size_t line : {1, 2}) {
        ASSERT_TRUE(reader.next(row));
        EXPECT_EQ(row.line, line);
        ASSERT_TRUE(row.error.has_value());
        EXPECT_EQ(row.error->kind, stdata::CsvError::Kind::TooLong);
        // The first record has 20 million commas, yet the row never holds more values than the
        // limit has bytes.
        EXPECT_LE(row.size(), 500u);
    }
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.line, 4u);
    EXPECT_FALSE(row.error.has_value());
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0], "next");
}

TEST(CsvWriter, QuotesOnlyWhatMustBeAndWritesGlyphsOrBytes) {
    const struct {
        std::string value;
        stdata::Encoding encoding;
        std::string written;
    } cases[] = {
        {"PLAIN TEXT", stdata::Encoding::Utf8, "PLAIN TEXT"},
        {"SMITH, \"JR\"", stdata::Encoding::Utf8, "\"SMITH, \"\"JR\"\"\""},
        {"LINE\r\nEND", stdata::Encoding::Utf8, "LINE♪◙END"},
        {"LINE\r\nEND", stdata::Encoding::Bytes, "\"LINE\r\nEND\""},
        {std::string("\0\x82\xFF,", 4), stdata::Encoding::Utf8, "\"␀é\u00A0,\""},
        {std::string("\0\x82\xFF,", 4), stdata::Encoding::Bytes, std::string("\"\0\x82\xFF,\"", 6)},
    };
    for (const auto& c : cases) {
        // The buffer starts as "?" and is cut at the end pointer that put_csv_value returns, so a
        // byte counted but not written would show as "?" in the comparison.
        std::string out(stdata::csv_field_room(c.value.size()), '?');
        out.resize(static_cast<std::size_t>(stdata::put_csv_value(out.data(), c.value, c.encoding) -
                                            out.data()));
        EXPECT_EQ(out, c.written);
    }
}

}  // namespace
