// Tests of the CP437 table: every byte has one glyph and comes back from it.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the CP437 conversions both ways: loops over the byte range test the table as a whole, and
// fixed samples pin single glyphs, a string and code points that must give no byte.
TEST(Cp437, EveryPrintableByteRoundTrips) {
    for (int b = 0x20; b < 0x100; ++b) {
        const char32_t cp = pc::cp437_to_unicode(static_cast<std::uint8_t>(b));
        const auto back = pc::unicode_to_cp437(cp);
        // Ends the test on an empty result, since the next line dereferences it.
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, b) << b;
    }
}

TEST(Cp437, GlyphsAreDistinctAndNeverControls) {
    std::set<char32_t> seen;
    for (int b = 0x01; b < 0x100; ++b) {
        const char32_t cp = pc::cp437_to_unicode(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its glyph";
        // U+00A0 lies just past the excluded range, so byte 0xFF passes.
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "byte " << b;
    }
    // Byte 0 is left out of the loop because its blank would collide with that of 0x20.
    EXPECT_EQ(pc::cp437_to_utf8(0x00), " ");
}

TEST(Cp437, KnownGlyphs) {
    EXPECT_EQ(pc::cp437_to_utf8(0x01), "☺");
    EXPECT_EQ(pc::cp437_to_utf8(0x1B), "←");
    EXPECT_EQ(pc::cp437_to_utf8(0x7F), "⌂");
    EXPECT_EQ(pc::cp437_to_utf8(0xB3), "│");
    EXPECT_EQ(pc::cp437_to_utf8(0xC9), "╔");
    EXPECT_EQ(pc::cp437_to_utf8(0xE1), "ß");
    EXPECT_EQ(pc::cp437_to_utf8(0xFF), "\u00A0");
    EXPECT_EQ(pc::cp437_string_to_utf8("\x82t\x82"), "été");
}

TEST(Cp437, ControlCodePointsAreNotTaken) {
    // Byte 0x1B shows as an arrow, yet code point U+001B must not map back to it.
    EXPECT_FALSE(pc::unicode_to_cp437(U'\x1b').has_value());
    EXPECT_FALSE(pc::unicode_to_cp437(U'\r').has_value());
    EXPECT_FALSE(pc::unicode_to_cp437(U'€').has_value());
    EXPECT_EQ(pc::unicode_to_cp437(U'A'), 'A');
}

}  // namespace
