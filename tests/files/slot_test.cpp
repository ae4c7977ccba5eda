// The on-disk form of a record (slot.h) and the store's rules that the update program and the
// data tool share (records.h): slots decoded from their bytes, a record encoded with its CR LF,
// the offsets and stored lengths, the key range of a control record and the parameter types.
#include "update/files/slot.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "update/files/records.h"

namespace {

using namespace files;

// A slot of 3 record bytes as text, how many of its bytes were read, and what it holds.
struct SlotCase {
    std::string_view bytes;
    ssize_t got;
    Slot slot;
    FileStatus status;
};

TEST(Slot, DecodesEachKindOfSlot) {
    using namespace std::string_view_literals;
    const SlotCase cases[] = {
        {"abc\r\n"sv, 5, Slot::Present, status::kOk},
        {"abc\0\0"sv, 5, Slot::Empty, status::kNoRecord},
        {"\0\0\0\0\0"sv, 5, Slot::Empty, status::kNoRecord},
        {"abc\r\n"sv, 0, Slot::PastEnd, status::kNoRecord},
        {"abc\r\n"sv, 4, Slot::Damaged, status::kDamagedSlot},  // cut short by the end
        {"abc\n\r"sv, 5, Slot::Damaged, status::kDamagedSlot},
        {"abc\r\0"sv, 5, Slot::Damaged, status::kDamagedSlot},
        {"abc  "sv, 5, Slot::Damaged, status::kDamagedSlot},
        {"abc\r\n"sv, -1, Slot::Failed, status::kPermanentError},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + " got " +
                     std::to_string(c.got));
        EXPECT_EQ(slot_of(c.bytes, c.got), c.slot);
        EXPECT_EQ(slot_status(c.slot), c.status);
        if (c.got >= 0) {
            EXPECT_EQ(slot_read_status(c.bytes, static_cast<std::size_t>(c.got)), c.status);
        }
    }
}

TEST(Slot, EncodesARecordWithItsLineEnd) {
    std::string out(6, 'x');
    encode_record_line(std::string_view("abcd"), out);
    EXPECT_EQ(out, "abcd\r\n");
    EXPECT_TRUE(ends_with_record_end(out, 4));
    EXPECT_FALSE(ends_with_record_end(out, 3));
}

TEST(Slot, OffsetsAndLengths) {
    EXPECT_EQ(slot_offset(1, 100), 0);
    EXPECT_EQ(slot_offset(2, 100), 102);
    EXPECT_EQ(slot_offset(kMaxRecordNumber, 14), off_t{999'998} * 16);
    EXPECT_EQ(stored_length(Organization::Relative, 14), 16u);
    EXPECT_EQ(stored_length(Organization::LineSequential, 80), 82u);
    EXPECT_EQ(stored_length(Organization::RecordSequential, 140), 140u);
    EXPECT_EQ(line_end_length(true), 2);
    EXPECT_EQ(line_end_length(false), 1);
    EXPECT_TRUE(is_full_line(12, 2, 12));
    EXPECT_FALSE(is_full_line(12, 1, 12));
    EXPECT_FALSE(is_full_line(11, 2, 12));
}

// FIRST-REC, END-REC, and what control_range finds.
struct RangeCase {
    std::string_view first;
    std::string_view end;
    bool good;
    bool first_not_digits, first_zero, end_not_digits, end_below_first;
};

TEST(ControlRange, TellsEachThingWrong) {
    const RangeCase cases[] = {
        {"000001", "000004", true, false, false, false, false},
        {"000003", "000003", true, false, false, false, false},  // no key record in use
        {"000000", "000004", false, false, true, false, false},
        {"00000A", "000004", false, true, false, false, false},
        {"000001", "00 004", false, false, false, true, false},
        {"000005", "000004", false, false, false, false, true},
        {"ABCDEF", "      ", false, true, false, true, false},
        {"00001", "000004", false, true, false, false, false},  // not six characters
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "/" + std::string(c.end));
        const ControlRange r = control_range(c.first, c.end);
        EXPECT_EQ(r.good(), c.good);
        EXPECT_EQ(r.first_not_digits, c.first_not_digits);
        EXPECT_EQ(r.first_zero, c.first_zero);
        EXPECT_EQ(r.end_not_digits, c.end_not_digits);
        EXPECT_EQ(r.end_below_first, c.end_below_first);
        if (c.good) {
            EXPECT_EQ(std::to_string(r.first), std::string(c.first).erase(0, 5));
        }
    }
}

TEST(ParameterTypes, OneToSevenAndWhereTheReadingEnds) {
    for (char c = 0; c < 127; ++c) {
        const int type = parameter_type(std::string_view(&c, 1));
        EXPECT_EQ(type, c >= '1' && c <= '7' ? c - '0' : 0) << int(c);
        EXPECT_EQ(parameter_reading_ends(type), c == '7' || type == 0) << int(c);
    }
    EXPECT_EQ(parameter_type(std::string_view()), 0);
}

}  // namespace
