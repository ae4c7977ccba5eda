// A CSV parsed in pieces on several threads against the same CSV read line by line on one: for
// each input of a table (good files, quoting that spans lines or is wrong, a record number given
// twice far apart, bad values, blank lines and CR LF, a byte order mark, a held record that lets
// a value through) and for pieces of 1, 7, 64 and 1000 bytes on one to three threads, the records
// handed on and the messages, in their order, and the counts must be those of the one-thread
// reading. The import
// itself is compared the same way, through the store check that takes the records' summaries.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/store_fixture.h"
#include "tools/stdata/csv.h"
#include "tools/stdata/parse.h"
#include "tools/stdata/stdata.h"
#include "update/files/records.h"

namespace {

// Every record handed on with its number, in order among the messages.
class Collect : public stdata::RecordSink {
  public:
    explicit Collect(std::string& log) : log_(log) {}
    files::FileStatus put(std::uint32_t number, std::span<const char> record) override {
        log_ += std::to_string(number) + ":" + std::string(record.begin(), record.end()) + "\n";
        return files::status::kOk;
    }

  private:
    std::string& log_;
};

// The held records of a file: record 7 holds a VEND-ZIP that is not digits.
class HeldSeven : public stdata::HeldRecords {
  public:
    std::span<const char> record(std::uint32_t number) override {
        if (number != 7) return {};
        record_ = stdata_test::vendor("00000070", "HELD");
        record_.replace(files::VEND_ZIP.offset, 9, "12A456789");
        return record_;
    }

  private:
    std::string record_;
};

// Everything a parse gives: the records and the messages in their order, and the counts.
std::string parse(const files::FileSpec& file_spec, const std::string& csv,
                  stdata::ParseThreads threads, bool held) {
    std::istringstream in(csv);
    stdata::StreamSource source(in);
    std::string log;
    Collect sink(log);
    HeldSeven seven;
    const stdata::ParseResult r = stdata::parse_csv(
        file_spec, source, stdata::Encoding::Utf8, sink,
        [&](const std::string& e) { log += e + "\n"; }, held ? &seven : nullptr, ',', threads);
    return log + "records " + std::to_string(r.records) + " errors " + std::to_string(r.errors) +
           " status " + std::string(r.sink_status.code);
}

const std::string kVendHeader =
    "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,VEND-PHONE,"
    "VEND-RESERVED\n";

// A vendor line with this record number and name (as it stands in the CSV); its code is
// 10000000 and the number but for the first three, which have the codes that the good test
// store's key file finds them by.
std::string vendor_line(int number, const std::string& name, const std::string& zip = "727640000",
                        const std::string& end = "\n") {
    const char* const keyed[] = {"00000300", "00000100", "00000200"};
    const std::string code =
        number >= 1 && number <= 3 ? keyed[number - 1] : std::to_string(10000000 + number);
    return std::to_string(number) + "," + code + "," + name +
           ",1 RUE DE L'\xC3\x89GLISE,MONTR\xC3\x89"
           "AL,QC," +
           zip + ",5145550100," + end;
}

// Vendor lines 1 to `n`, each made by `line` from its number.
template <class Line>
std::string vendor_lines(int n, Line line) {
    std::string csv = kVendHeader;
    for (int i = 1; i <= n; ++i) csv += line(i);
    return csv;
}

struct Case {
    const char* name;
    const files::FileSpec* file_spec;
    std::string csv;
    bool held = false;
};

std::vector<Case> cases() {
    const auto plain = [](int i) { return vendor_line(i, "VENDOR " + std::to_string(i)); };
    std::vector<Case> c;
    c.push_back({"in order", &files::VEND_DAT, vendor_lines(60, plain)});
    c.push_back({"descending with gaps", &files::VEND_DAT,
                 vendor_lines(50, [](int i) { return vendor_line(200 - 3 * i, "DOWN"); })});
    c.push_back(
        {"descending one by one, then rising", &files::VEND_DAT,
         vendor_lines(60, [](int i) { return vendor_line(i <= 40 ? 41 - i : i, "DOWN"); })});
    c.push_back({"quoted values", &files::VEND_DAT, vendor_lines(40, [](int i) {
                     return vendor_line(i, i % 3 ? "\"SMITH, JONES\"" : "\"A \"\"B\"\" C\"");
                 })});
    c.push_back({"a quoted value across lines", &files::VEND_DAT, vendor_lines(40, [&](int i) {
                     return i == 20 ? vendor_line(i, "\"TWO\nLINES\"") : plain(i);
                 })});
    c.push_back({"a quote inside a value", &files::VEND_DAT, vendor_lines(40, [&](int i) {
                     return i == 21 ? vendor_line(i, "AB\"C") : plain(i);
                 })});
    c.push_back({"a quote left open to the end", &files::VEND_DAT, vendor_lines(40, [&](int i) {
                     return i == 31 ? vendor_line(i, "\"OPEN") : plain(i);
                 })});
    c.push_back({"a record number twice, far apart", &files::VEND_DAT, vendor_lines(60, [&](int i) {
                     return i == 55 ? vendor_line(4, "AGAIN") : plain(i);
                 })});
    c.push_back({"bad values", &files::VEND_DAT, vendor_lines(50, [&](int i) {
                     return i == 33 || i == 34 ? vendor_line(i, "BAD", "12A45") : plain(i);
                 })});
    c.push_back({"wrong counts and a long line", &files::VEND_DAT, vendor_lines(50, [&](int i) {
                     if (i == 12) return std::string("12,00000012\n");
                     if (i == 25) return vendor_line(i, std::string(400, 'X'));
                     return plain(i);
                 })});
    c.push_back({"blank lines, CR LF, a byte order mark, no last line end", &files::VEND_DAT,
                 "\xEF\xBB\xBF" + vendor_lines(45, [&](int i) {
                     const std::string end = i == 45 ? "" : i % 2 ? "\r\n" : "\n\n\r\n";
                     return vendor_line(i, "CRLF", "727640000", end);
                 })});
    c.push_back({"a value only the held record lets through", &files::VEND_DAT,
                 vendor_lines(40,
                              [&](int i) {
                                  return i == 7 || i == 8 ? vendor_line(i, "HELD", "12A456789")
                                                          : plain(i);
                              }),
                 true});
    std::string staff = "STF-PERSONAL-ID,STF-FIRST-NAME,STF-LAST-NAME,STF-FIGURES\n";
    for (int i = 0; i < 40; ++i) {
        staff += std::to_string(100 + i) + ",ANNA,\"O\"\"NEIL, JR\"," +
                 (i == 30 ? std::string("+0041235X") : std::string("+00412350")) +
                 "+00388120+00000000+00000000+00001200+00000000+00000096+00000088+00000000+"
                 "00000000+00000000+00000000\n";
    }
    c.push_back({"a sequential file", &files::STAFF_DAT, staff});
    std::string analysis =
        "ANL-PREFIX,ANL-YEAR,ANL-BOY-VALUE,ANL-FIGURE-2,ANL-FIGURE-3,"
        "ANL-FIGURE-4,ANL-FIGURE-5\n";
    for (int i = 0; i < 40; ++i) analysis += "01,00,000041250,000187340,000162115,012,0431\n";
    c.push_back({"a line-sequential file", &files::ANALS_DAT, analysis});
    return c;
}

TEST(ParseInPieces, GivesTheRecordsAndMessagesOfTheOneThreadReading) {
    for (const Case& c : cases()) {
        const std::string expected = parse(*c.file_spec, c.csv, {}, c.held);
        for (const std::size_t threads : {1, 2, 3}) {
            for (const std::size_t piece : {1, 7, 64, 1000}) {
                EXPECT_EQ(parse(*c.file_spec, c.csv, {threads, piece}, c.held), expected)
                    << c.name << ", " << threads << " threads, pieces of " << piece;
            }
        }
    }
}

// An import of 400 vendors into a store, in pieces and in one stream: the same messages and
// exit status, the same VEND.DAT after it; the store check of the new set reads what the threads
// kept of each record.
TEST(ParseInPieces, AnImportWritesAndChecksWhatTheOneThreadImportDoes) {
    const auto plain = [](int i) { return vendor_line(i, "VENDOR " + std::to_string(i)); };
    const std::vector<std::pair<const char*, std::string>> csvs = {
        {"good", vendor_lines(400, plain)},
        {"a code the key file does not find",
         vendor_lines(400, [&](int i) { return i == 2 ? "2,00000999,X,,,,,,\n" : plain(i); })},
        {"a record number twice",
         vendor_lines(400, [&](int i) { return i == 390 ? vendor_line(3, "AGAIN") : plain(i); })},
        {"descending", vendor_lines(400, [&](int i) { return plain(401 - i); })},
    };
    for (const auto& [name, csv] : csvs) {
        std::string expected;
        for (const std::size_t threads : {0, 3}) {
            testsupport::TempDir dir;
            stdata_test::Store::good().write(dir.path());
            dir.write("v.csv", csv);
            stdata::ImportOptions options;
            options.threads = {threads, 500};
            std::istringstream in;
            std::ostringstream err;
            const int status = stdata::import_files(
                {{(dir / "VEND.DAT").string(), (dir / "v.csv").string()}}, options, in, err);
            std::string got = std::to_string(status) + "\n" + err.str() + dir.read("VEND.DAT");
            const std::string folder = dir.path().string();
            for (std::size_t at; (at = got.find(folder)) != std::string::npos;) {
                got.replace(at, folder.size(), "DIR");
            }
            if (threads == 0) {
                if (std::string_view(name) == "good") {
                    EXPECT_EQ(status, 0) << err.str();
                }
                expected = got;
            } else {
                EXPECT_EQ(got, expected) << name;
            }
        }
    }
}

}  // namespace
