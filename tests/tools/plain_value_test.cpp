// The parse's inline store of the common values against the full check of store_value: for
// every field of every store file and a table of values (digits of every length, printable
// ASCII, accented UTF-8, what is no digit or no character of code page 437), the inline store
// either takes the value and leaves the very record store_value makes (and the bytes after the
// record as they were), or leaves it to that.
// And the UTF-8 decode in the padded room gives what it gives in the exact one.
#include "tools/stdata/plain_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/stdata/columns.h"

namespace {

// A value in a buffer with 16 bytes of other characters after it, as a CSV row holds it: the
// bytes that go on a UTF-8 character (a quoted record's next value may start with them).
struct Padded {
    explicit Padded(const std::string& value) : bytes(value + std::string(16, '\xA9')) {}
    std::string_view text() const { return std::string_view(bytes).substr(0, bytes.size() - 16); }
    std::string bytes;
};

// Values of `width` and around it that the parse meets.
std::vector<std::string> values_for(std::size_t width) {
    std::vector<std::string> values = {"",
                                       "7",
                                       "-5",
                                       "1.5",
                                       "a,b",
                                       "\xC3\xA9t\xC3\xA9",
                                       "\xE2\x82\xAC",
                                       "\xC3",
                                       "\xE2\x94\x80",
                                       "\xC2\xA0x"};
    for (std::size_t n : {width > 0 ? width - 1 : 0, width, width + 1}) {
        values.push_back(std::string(n, '9'));
        values.push_back(std::string(n, 'x'));
        if (n > 0) values.push_back(std::string(n - 1, '3') + "\x01");
        if (n > 1) values.push_back("\xC3\x89" + std::string(n - 1, 'e'));
    }
    for (std::size_t n = 1; n <= width && n <= 20; ++n) {
        values.push_back(std::string(n, '0').replace(0, 1, "4"));
        values.push_back(std::string(n, 'Q') + "\x7F");
        values.push_back(std::string(n - 1, 'q') + "\xC3\xA9");
    }
    return values;
}

TEST(PlainValue, TakesAValueOnlyAsTheFullCheckWouldStoreIt) {
    std::size_t taken = 0;
    for (const files::FileSpec* file_spec : files::kStoreFiles) {
        for (std::span<const files::Field> layout : files::record_layouts(*file_spec)) {
            for (const files::Field& field : layout) {
                for (const stdata::Encoding encoding :
                     {stdata::Encoding::Utf8, stdata::Encoding::Bytes}) {
                    for (const std::string& value : values_for(field.width)) {
                        const Padded padded(value);
                        std::string fast(file_spec->record_length + stdata::kRecordSlack, '#');
                        if (!stdata::store_plain(*file_spec, field, padded.text(), encoding,
                                                 fast.data())) {
                            continue;
                        }
                        ++taken;
                        std::string full(file_spec->record_length + stdata::kRecordSlack, '#');
                        const std::span<char> record(full.data(), file_spec->record_length);
                        std::string scratch;
                        std::string problem;
                        EXPECT_TRUE(stdata::store_value(*file_spec, field, padded.text(), encoding,
                                                        record, scratch, problem))
                            << field.name << " " << value << ": " << problem;
                        EXPECT_EQ(fast, full) << field.name << " " << value;
                    }
                }
            }
        }
    }
    EXPECT_GT(taken, 0u);
}

TEST(PlainValue, TheCommonValuesAreTakenInline) {
    const struct {
        const files::Field& field;
        std::string value;
        std::string stored;
    } cases[] = {
        {files::VEND_CODE, "10", "00000010"},
        {files::VEND_CODE, "12345678", "12345678"},
        {files::VEND_ZIP, "7", "000000007"},
        {files::VEND_PHONE, "5145550100", "5145550100"},
        {files::VEND_NAME, "BENCH VENDOR", "BENCH VENDOR        "},
        {files::VEND_NAME, "", "                    "},
        {files::VEND_CITY,
         "MONTR\xC3\x89"
         "AL",
         "MONTR\x90"
         "AL       "},
        {files::VEND_STATE, "QC", "QC"},
        {files::VEND_RESERVED, "", "      "},
    };
    for (const auto& c : cases) {
        const Padded padded(c.value);
        std::string record(files::VEND_DAT.record_length + stdata::kRecordSlack, '#');
        ASSERT_TRUE(stdata::store_plain(files::VEND_DAT, c.field, padded.text(),
                                        stdata::Encoding::Utf8, record.data()))
            << c.field.name << " " << c.value;
        EXPECT_EQ(record.substr(c.field.offset, c.field.width), c.stored) << c.field.name;
        EXPECT_EQ(record.substr(0, c.field.offset), std::string(c.field.offset, '#'));
        EXPECT_EQ(record.substr(c.field.offset + c.field.width),
                  std::string(record.size() - c.field.offset - c.field.width, '#'));
    }
}

TEST(PlainValue, BytesOfAValueInThePaddedRoomAreThoseOfTheExactRoom) {
    const std::vector<std::string> characters = {
        "\xC3\xA9", "\xE2\x94\x80", "\xC2\xA0", "\xC3", "\xE2\x82\xAC", "\x7F", "~", "\xC0\xAF"};
    for (const std::string& c : characters) {
        for (std::size_t before = 0; before <= 17; ++before) {
            for (std::size_t after = 0; after <= 9; ++after) {
                const Padded padded(std::string(before, 'a') + c + std::string(after, 'b'));
                std::string exact(padded.text().size(), '?');
                std::string room(padded.text().size() + 8, '?');
                std::size_t exact_written = 0;
                std::size_t room_written = 0;
                const auto exact_problem =
                    stdata::put_value_bytes(exact.data(), padded.text(), exact_written);
                const auto room_problem = stdata::put_value_bytes(
                    room.data(), padded.text(), room_written, stdata::Room::Padded);
                ASSERT_EQ(exact_problem.has_value(), room_problem.has_value()) << padded.text();
                if (exact_problem) {
                    EXPECT_EQ(stdata::problem_text(*exact_problem),
                              stdata::problem_text(*room_problem));
                    continue;
                }
                ASSERT_EQ(exact_written, room_written);
                EXPECT_EQ(exact.substr(0, exact_written), room.substr(0, room_written));
            }
        }
    }
}

}  // namespace
