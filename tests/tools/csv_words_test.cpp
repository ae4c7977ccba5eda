// The word-at-a-time paths of the data tool's CSV reading and writing and of its export
// (tools/stdata/words.h) against their byte-at-a-time forms: the same inputs shifted by 0 to 16
// bytes, so that every quote, comma, CR LF and UTF-8 character of the table meets every position of
// an eight-byte word, and its end; read whole and in small reads, so that the reader's buffer ends
// there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "tools/stdata/csv.h"
#include "tools/stdata/text.h"
#include "tools/stdata/words.h"

namespace {

// Everything a reader gives for a text: each record's line, values and error, as one string.
std::string read_all(const std::string& text, stdata::CsvScan scan, std::size_t step,
                     std::size_t limit) {
    stdata::TextSource source(text, step);
    stdata::CsvReader reader(source, limit, true, scan);
    stdata::CsvRow row;
    std::string out;
    while (reader.next(row)) {
        out += std::to_string(row.line) + ":";
        for (std::size_t i = 0; i < row.size(); ++i) out += "[" + std::string(row[i]) + "]";
        if (row.error) {
            out += " error " + std::to_string(static_cast<int>(row.error->kind)) + " value " +
                   std::to_string(row.error->value) + " line " + std::to_string(row.error->line);
        }
        out += "\n";
    }
    return out;
}

// Inputs whose special bytes the shifts move across word boundaries.
const std::vector<std::string> kInputs = {
    "abcdefg,hijklmn,opqrstu\n",
    "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p\r\n",
    "1234567,\"quoted, with comma\",x\r\n\"two\r\nlines\",y\n",
    "\"\"\"\",\"\"\"\"\"\",\"a\"\"b\"\"c\"\n",
    "plain line with no quote at all, and then one\"here\n",
    "\"closed\"after,next\nok,line\n",
    "caf\xC3\xA9,na\xC3\xAFve,\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80,\xE2\x90\x80\r\n",
    "\"caf\xC3\xA9 \xE2\x82\xAC\",\"\xC3\xA9\"\"\xC3\xA9\"\r\n\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9,e\n",
    "a\rb,c\r\rd\r\n\r\n\n,,,\n",
    ",\n,\r\n\"\"\n\"\",\"\"\r\n",
    "ends without a line end,\"and a quote\"",
    "\"never closed,\nacross\r\nlines",
    "\xEF\xBB\xBF"
    "A,B\nwith a mark,before\n",
    "x,\"\xC3\"\"\xA9\",\"\r\",\"\n\",\"\r\n\"\r\n",
    std::string("nul\0byte,\0\0\0\0\0\0\0\0,\x7F\xFF\x80\n", 22),
    "this line is long enough to cross several words, with quotes \"in\" it and commas,,,,\n",
};

TEST(CsvReaderWords, GiveTheSameRecordsAsTheByteAtATimeScan) {
    for (const std::string& input : kInputs) {
        for (std::size_t shift = 0; shift <= 16; ++shift) {
            const std::string text = std::string(shift, 'w') + input;
            const std::string bytes = read_all(text, stdata::CsvScan::Bytes, 1 << 20, 1000);
            for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
                EXPECT_EQ(read_all(text, stdata::CsvScan::Words, step, 1000), bytes)
                    << "input \"" << input << "\" shifted by " << shift << ", reads of " << step;
            }
            // A limit that cuts the records inside their words.
            for (std::size_t limit : {std::size_t{5}, std::size_t{9}, std::size_t{17}}) {
                EXPECT_EQ(read_all(text, stdata::CsvScan::Words, 1 << 20, limit),
                          read_all(text, stdata::CsvScan::Bytes, 1 << 20, limit))
                    << "input \"" << input << "\" shifted by " << shift << ", limit " << limit;
            }
        }
    }
}

// Texts of 0 to 24 bytes with one byte of a kind at each position (or none): what the word
// tests decide on must be what each byte alone says.
std::vector<std::string> marked_texts(char fill, std::string_view marks) {
    std::vector<std::string> out;
    for (std::size_t length = 0; length <= 24; ++length) {
        out.emplace_back(length, fill);
        for (std::size_t at = 0; at < length; ++at) {
            for (char m : marks) {
                std::string t(length, fill);
                t[at] = m;
                out.push_back(t);
            }
        }
    }
    return out;
}

TEST(WordTests, AgreeWithTheTestOfEachByte) {
    const auto printable = [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E;
    };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string marks("\x00\x1F\x20\x7E\x7F\x80\xFF/:,\"\r\n\xC3", 14);
    for (char fill : {'5', 'x', ' '}) {
        for (const std::string& t : marked_texts(fill, marks)) {
            EXPECT_EQ(stdata::all_digits_at(t.data(), t.size()),
                      std::all_of(t.begin(), t.end(), digit))
                << t;
            EXPECT_EQ(stdata::printable_ascii(t), std::all_of(t.begin(), t.end(), printable)) << t;
            // The export's tests of a field, on the field with room after it.
            const std::string padded = t + std::string(8, 'x');
            const auto first = [&](auto stops) {
                return static_cast<std::size_t>(std::find_if(t.begin(), t.end(), stops) -
                                                t.begin());
            };
            const auto csv_stop = [&](char c) { return !printable(c) || c == ',' || c == '"'; };
            EXPECT_EQ(stdata::printable_run(padded.data(), t.size()),
                      first([&](char c) { return !printable(c); }))
                << t;
            EXPECT_EQ(stdata::plain_csv_run(padded.data(), t.size()), first(csv_stop)) << t;
            const std::size_t trimmed = t.find_last_not_of(' ') + 1;  // npos + 1 is 0
            EXPECT_EQ(stdata::without_trailing_spaces(padded.data(), t.size()), trimmed) << t;
            std::string copy(t.size() + 8, '?');
            const stdata::FieldCopy seen =
                stdata::copy_field<true>(copy.data(), padded.data(), t.size(), true);
            EXPECT_EQ(copy.substr(0, t.size()), t);
            EXPECT_EQ(seen.trimmed, trimmed) << t;
            EXPECT_EQ(seen.printable, std::all_of(t.begin(), t.end(), printable)) << t;
            EXPECT_EQ(seen.comma_or_quote, t.find_first_of(",\"") != std::string::npos) << t;
            EXPECT_EQ(stdata::has_comma_or_quote(padded.data(), t.size()),
                      t.find_first_of(",\"") != std::string::npos)
                << t;
            if (t.size() >= 16) {
                // Sixteen at a time: a bit for each byte that is not printable (or in CSV, that
                // is also a comma or a quote).
                unsigned odd = 0, csv = 0;
                for (unsigned i = 0; i < 16; ++i) {
                    if (!printable(t[i])) odd |= 1u << i;
                    if (csv_stop(t[i])) csv |= 1u << i;
                }
                EXPECT_EQ(stdata::not_plain_16(t.data()), odd) << t;
                EXPECT_EQ(stdata::not_plain_16<true>(t.data()), csv) << t;
            }
            std::uint64_t value = 0;
            if (t.size() <= 19 && stdata::digits_at(t.data(), t.size(), value)) {
                EXPECT_EQ(value, t.empty() ? 0 : std::stoull(t)) << t;
            }
            if (t.size() < 8) continue;
            const std::uint64_t w = stdata::word_at(t.data());
            const auto first_not_printable = static_cast<std::size_t>(
                std::find_if_not(t.begin(), t.begin() + 8, printable) - t.begin());
            EXPECT_EQ(stdata::printable_prefix(w), first_not_printable) << t;
            for (char c : {',', '"', '\r', '\n'}) {
                std::uint64_t expected = 0;
                for (std::size_t i = 0; i < 8; ++i) {
                    if (t[i] == c) expected |= std::uint64_t{0x80} << (8 * i);
                }
                EXPECT_EQ(stdata::bytes_equal(w, static_cast<unsigned char>(c)), expected) << t;
            }
        }
    }
}

TEST(WordTests, GlyphsAndBytesOfAValueAreThoseOfItsCharactersOneByOne) {
    // UTF-8 characters of one to three bytes among printable ASCII, at every position.
    const std::vector<std::string> characters = {
        "\xC3\xA9", "\xE2\x94\x80", "\xE2\x90\x80", "\xC2\xA0", "~", "\x7F"};
    for (const std::string& c : characters) {
        for (std::size_t before = 0; before <= 16; ++before) {
            const std::string text = std::string(before, 'a') + c + std::string(17 - before, 'b');
            std::string whole(text.size(), '?');
            std::size_t written = 0;
            const auto problem = stdata::put_value_bytes(whole.data(), text, written);
            whole.resize(written);
            std::string one_by_one;
            bool trouble = false;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t n = static_cast<unsigned char>(text[at]) < 0x80   ? 1
                                      : static_cast<unsigned char>(text[at]) < 0xE0 ? 2
                                                                                    : 3;
                trouble = trouble || stdata::append_value_bytes(one_by_one, text.substr(at, n),
                                                                stdata::Encoding::Utf8)
                                         .has_value();
                at += n;
            }
            EXPECT_EQ(problem.has_value(), trouble) << text;
            if (!trouble) {
                EXPECT_EQ(whole, one_by_one) << text;
            }
            // And back: the glyphs of the bytes, whole and byte by byte.
            std::string glyphs;
            stdata::append_glyphs(glyphs, whole);
            std::string glyph_by_glyph;
            for (char b : whole) stdata::append_glyphs(glyph_by_glyph, std::string_view(&b, 1));
            EXPECT_EQ(glyphs, glyph_by_glyph) << text;
        }
    }
}

TEST(WordTests, NumbersAsToChars) {
    for (std::uint32_t n :
         {0u, 1u, 9u, 10u, 99u, 100u, 101u, 1000u, 9999u, 10000u, 10001u, 99999u, 999998u, 1000000u,
          1234567u, 12345678u, 99999999u, 100000000u, 4294967295u}) {
        char expected[16] = {}, got[24] = {};
        const char* const expected_end = std::to_chars(expected, expected + 10, n).ptr;
        const char* const got_end = stdata::put_number(got, n);
        EXPECT_EQ(std::string_view(got, static_cast<std::size_t>(got_end - got)),
                  std::string_view(expected, static_cast<std::size_t>(expected_end - expected)))
            << n;
    }
    // Every number of a few ranges where digits carry.
    for (std::uint32_t base : {0u, 9990u, 99990u, 9999990u, 99999000u}) {
        for (std::uint32_t n = base; n < base + 2000; ++n) {
            char got[24] = {};
            const char* const end = stdata::put_number(got, n);
            EXPECT_EQ(std::string(static_cast<const char*>(got), end), std::to_string(n));
        }
    }
}

}  // namespace
