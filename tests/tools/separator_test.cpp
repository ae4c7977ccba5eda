// The CSV reader with another separator: a text whose commas are ';' (or tabs) read with that
// separator gives the records the comma text gives, in both scans and across reads, and a comma
// is then an ordinary byte of a value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/stdata/csv.h"

namespace {

// Every record of a text: its line and values, "!" after a record with an error.
std::vector<std::string> records(std::string_view text, char separator, stdata::CsvScan scan,
                                 std::size_t step) {
    stdata::TextSource source(text, step);
    stdata::CsvReader reader(source, 200, true, scan, separator);
    stdata::CsvRow row;
    std::vector<std::string> out;
    while (reader.next(row)) {
        std::string r = std::to_string(row.line) + ":";
        for (std::size_t i = 0; i < row.size(); ++i) r += "[" + std::string(row[i]) + "]";
        out.push_back(r + (row.error ? "!" : ""));
    }
    return out;
}

// The text with each comma outside the values' own text turned into `separator` (the texts
// below hold no comma inside a value).
std::string with_separator(std::string text, char separator) {
    for (char& c : text) c = c == ',' ? separator : c;
    return text;
}

TEST(Separator, ReadsAsTheCommaTextInBothScans) {
    const std::string texts[] = {
        "A,B,C\r\n1,2,3\r\n",
        "a long first value that crosses words,x,\"quoted \"\"here\"\"\"\n,,\n",
        "\xEF\xBB\xBF\"multi\nline\",y\nlast,without,end",
        "bad\"quote,x\n\"closed\"after,y\n",
    };
    for (const std::string& text : texts) {
        const std::vector<std::string> commas =
            records(text, ',', stdata::CsvScan::Bytes, std::size_t{1} << 20);
        for (char separator : {';', '\t'}) {
            for (stdata::CsvScan scan : {stdata::CsvScan::Words, stdata::CsvScan::Bytes}) {
                for (std::size_t step : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
                    EXPECT_EQ(records(with_separator(text, separator), separator, scan, step),
                              commas)
                        << text << " separator " << int{separator} << " step " << step;
                }
            }
        }
    }
}

TEST(Separator, ACommaIsThenPartOfAValue) {
    for (stdata::CsvScan scan : {stdata::CsvScan::Words, stdata::CsvScan::Bytes}) {
        EXPECT_EQ(records("12,50;ACME, INC.;x\n", ';', scan, 1000),
                  (std::vector<std::string>{"1:[12,50][ACME, INC.][x]"}));
    }
}

}  // namespace
