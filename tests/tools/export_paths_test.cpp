// The export's fast paths against the plain definition of its forms: records whose fields hold
// a comma, a quote, CR, LF, NUL, DEL, code page 437 bytes or trailing spaces at every position
// of a word are exported, as a table and as CSV, in UTF-8 and raw, and compared with lines made
// field by field, byte by byte, as the forms say; a large export through the program's standard
// output (written by write(2) in large pieces) is the same as through a stream.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/processors.h"
#include "tests/tools/store_fixture.h"
#include "tools/stdata/columns.h"
#include "tools/stdata/csv.h"
#include "tools/stdata/money.h"
#include "tools/stdata/stdata.h"

namespace {

using stdata::Encoding;
using stdata_test::Records;
using stdata_test::Store;

// The glyphs of bytes, or in the raw form the bytes with control characters as '.'.
std::string table_text(std::string_view bytes, Encoding encoding) {
    std::string out;
    if (encoding == Encoding::Utf8) {
        stdata::append_glyphs(out, bytes);
        return out;
    }
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out += u < 0x20 || u == 0x7F ? '.' : c;
    }
    return out;
}

// A line without its trailing spaces, and its LF.
std::string trimmed_line(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

// The table as its form says: a header whenever the fields change; each cell the field's
// characters, one a byte, padded to the width of its field or its name, and two spaces.
std::string table_of(const files::FileSpec& file_spec, const Records& records, Encoding encoding) {
    const bool relative = file_spec.organization == files::Organization::Relative;
    std::string out;
    std::span<const files::Field> header;
    const auto cell = [](std::string& line, const std::string& text, std::size_t chars,
                         std::size_t width) {
        line += text + std::string(width > chars ? width - chars : 0, ' ') + "  ";
    };
    for (const files::NumberedRecord& r : records) {
        const std::span<const files::Field> fields = files::record_fields(file_spec, r.bytes);
        std::string line;
        if (fields.data() != header.data()) {
            header = fields;
            if (relative) cell(line, "RECORD-NUMBER", 13, 13);
            for (const files::Field& f : fields)
                cell(line, std::string(f.name), f.name.size(), f.width);
            out += trimmed_line(line);
            line.clear();
        }
        if (relative) {
            const std::string n = std::to_string(r.number);
            cell(line, n, n.size(), 13);
        }
        for (const files::Field& f : fields) {
            cell(line, table_text(r.bytes.substr(f.offset, f.width), encoding), f.width,
                 std::max(f.width, f.name.size()));
        }
        out += trimmed_line(line);
    }
    return out;
}

// The CSV as its form says: each column's value of the record's fields, one at a time.
std::string csv_of(const files::FileSpec& file_spec, const Records& records, Encoding encoding) {
    const std::vector<std::string_view> columns = stdata::columns_of(file_spec);
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i)
        out += (i ? "," : "") + std::string(columns[i]);
    out += "\n";
    for (const files::NumberedRecord& r : records) {
        const std::span<const files::Field> fields = files::record_fields(file_spec, r.bytes);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) out += ',';
            if (columns[i] == stdata::kRecordNumberColumn) {
                out += std::to_string(r.number);
                continue;
            }
            const files::Field* f = files::find_field(fields, columns[i]);
            if (!f) continue;
            std::string room(stdata::csv_field_room(f->width), '\0');
            char* end =
                stdata::decimal_field(*f) && encoding == Encoding::Utf8
                    ? stdata::put_decimal_value(room.data(), *f, r.bytes)
                    : stdata::put_csv_value(room.data(), stdata::value_of(*f, r.bytes), encoding);
            out.append(room.data(), end);
        }
        out += "\n";
    }
    return out;
}

// Vendors whose name holds one byte of a kind at each position 0 to 19 (and a record of plain
// printable ASCII between them), so that the byte meets every place of an eight-byte word.
Records vendors_with_a_byte_everywhere() {
    Records out;
    std::uint32_t n = 0;
    for (char byte : std::string(",\"\r\n\0\x7F\x82\xFF ", 9)) {
        for (std::size_t at = 0; at < 20; ++at) {
            std::string name(at + 1, 'N');
            name[at] = byte;
            std::string r = stdata_test::vendor(files::six_digits(++n) + "00", name);
            if (at % 3 == 0) r[files::VEND_RESERVED.offset + at % 6] = byte;
            out.push_back({n * 2, r});
            out.push_back({n * 2 + 1, stdata_test::vendor("00000001", std::string(at, 'P'))});
        }
    }
    return out;
}

// Items with amounts as digits, as damage, and trailing spaces in the description.
Records items_with_amounts() {
    Records out;
    const char* costs[] = {"0000860", "0000000", "9999999", "0008.60", "12,4 \"5"};
    for (std::uint32_t i = 0; i < 5; ++i) {
        std::string r =
            stdata_test::item("000100010000000" + std::to_string(i), "0005", "0003", "0");
        r.replace(files::INV_UNIT_COST.offset, 7, costs[i]);
        r.replace(files::INV_DESCRIPTION.offset, 16,
                  std::string(i * 3, 'D') + std::string(16 - i * 3, ' '));
        out.push_back({i + 1, r});
    }
    return out;
}

TEST(ExportPaths, TheFastPathsWriteWhatTheFormsSay) {
    const Store s = Store::good();
    const struct {
        const files::FileSpec* file_spec;
        Records records;
    } cases[] = {
        {&files::VEND_DAT, vendors_with_a_byte_everywhere()},
        {&files::INVEN_DAT, items_with_amounts()},
        {&files::STAFF_DAT, s.staff},
        {&files::POSPAR_DAT, s.pospar},
        {&files::VENKEY_DAT, s.venkey},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        Store::write_file(dir.path(), *c.file_spec, c.records);
        const std::string path = (dir / c.file_spec->file_name).string();
        for (Encoding encoding : {Encoding::Utf8, Encoding::Bytes}) {
            for (bool csv : {false, true}) {
                std::ostringstream out, err;
                ASSERT_EQ(stdata::export_file(path, csv, out, err, encoding), 0) << err.str();
                EXPECT_EQ(out.str(), csv ? csv_of(*c.file_spec, c.records, encoding)
                                         : table_of(*c.file_spec, c.records, encoding))
                    << c.file_spec->file_name << (csv ? " csv" : " table")
                    << (encoding == Encoding::Bytes ? " raw" : "");
            }
        }
    }
}

TEST(ExportPaths, ManyReadsOfSlotsOnOneOrTwoProcessors) {
    // 5,760 vendors over 6,400 slots (five reads of 128 KiB), each with a byte of a kind at every
    // place of its name, and one damaged slot: on two processors the second thread makes the
    // lines of every other read; on one they are made in turn. Both write what the forms say,
    // and report the damaged slot alike.
    Records base = vendors_with_a_byte_everywhere(), vendors;
    for (std::uint32_t k = 0; k < 16; ++k) {
        for (const files::NumberedRecord& r : base)
            vendors.push_back({k * 400 + r.number, r.bytes});
    }
    testsupport::TempDir dir;
    Store::write_file(dir.path(), files::VEND_DAT, vendors);
    const std::size_t damaged = 2000;  // the slot of vendors[damaged], its CR made a 'X'
    {
        std::fstream file(dir / "VEND.DAT", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>((vendors[damaged].number - 1) *
                                                   (files::VEND_DAT.record_length + 2) +
                                               files::VEND_DAT.record_length));
        file.put('X');
    }
    const std::string damaged_words = (dir / "VEND.DAT").string() + ": record " +
                                      std::to_string(vendors[damaged].number) + ": cannot read:";
    vendors.erase(vendors.begin() + static_cast<std::ptrdiff_t>(damaged));
    for (bool one : {true, false}) {
        testsupport::on_processors(one, [&] {
            for (Encoding encoding : {Encoding::Utf8, Encoding::Bytes}) {
                for (bool csv : {false, true}) {
                    std::ostringstream out, err;
                    EXPECT_EQ(
                        stdata::export_file((dir / "VEND.DAT").string(), csv, out, err, encoding),
                        1);
                    EXPECT_EQ(out.str(), csv ? csv_of(files::VEND_DAT, vendors, encoding)
                                             : table_of(files::VEND_DAT, vendors, encoding))
                        << (one ? "one processor" : "two") << (csv ? " csv" : " table")
                        << (encoding == Encoding::Bytes ? " raw" : "");
                    const std::string said = err.str();
                    EXPECT_EQ(said.rfind(damaged_words, 0), 0u) << said;
                    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
                }
            }
        });
    }
}

TEST(ExportPaths, StandardOutputGetsTheSameBytesAsAStream) {
    // 20,000 vendors: the CSV and the table cross the output's 256 KiB many times, and the
    // file's slots are read in many pieces.
    testsupport::TempDir dir;
    Records vendors;
    for (std::uint32_t n = 1; n <= 20000; ++n) {
        std::string name = "VENDOR " + std::to_string(n);
        if (n % 7 == 0) name += ", \x82";
        vendors.push_back({n + n / 3, stdata_test::vendor(files::six_digits(n) + "00", name)});
    }
    Store::write_file(dir.path(), files::VEND_DAT, vendors);
    for (const std::string option : {"", " --csv"}) {
        std::ostringstream stream, err;
        ASSERT_EQ(stdata::export_file((dir / "VEND.DAT").string(), !option.empty(), stream, err),
                  0);
        const std::string command = "'" ZORVA_BINARY_DIR "/bin/stdata' export" + option + " '" +
                                    (dir / "VEND.DAT").string() + "' > '" + (dir / "out").string() +
                                    "'";
        const int rc = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << command;
        EXPECT_EQ(dir.read("out"), stream.str()) << option;
    }
    // A full disk is reported, with the exit status 1.
    const std::string full = "'" ZORVA_BINARY_DIR "/bin/stdata' export --csv '" +
                             (dir / "VEND.DAT").string() + "' > /dev/full 2> '" +
                             (dir / "err").string() + "'";
    const int rc = std::system(full.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_EQ(dir.read("err"), "standard output: cannot write: no room left on the disk\n");
}

}  // namespace
