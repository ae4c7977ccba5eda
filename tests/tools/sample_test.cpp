// stdata make-sample: the years of the analysis and parameter records come from the date the
// store is made; the key files and control records match the master files.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/temp_dir.h"
#include "tools/stdata/stdata.h"

namespace {

// Makes the sample store in `dir`/store as on 1 January of `year`.
std::string make_store(const testsupport::TempDir& dir, int year) {
    std::tm today{};
    today.tm_year = year - 1900;
    today.tm_mday = 1;
    std::ostringstream err;
    EXPECT_EQ(stdata::make_sample((dir / "store").string(), today, err), 0) << err.str();
    return (dir / "store").string();
}

TEST(Sample, AnalysisRecordsAreLastYearAndThisYear) {
    for (const auto& [year, last, current] :
         {std::tuple{2026, "25", "26"}, std::tuple{2000, "99", "00"}}) {
        testsupport::TempDir dir;
        make_store(dir, year);
        const std::string anals = dir.read("store/ANALS.DAT");
        ASSERT_EQ(anals.size(), 2u * 82);
        EXPECT_EQ(anals.substr(2, 2), last) << year;
        EXPECT_EQ(anals.substr(82 + 2, 2), current) << year;
        // The four quarters are those of the current year.
        const std::string pospar = dir.read("store/POSPAR.DAT");
        EXPECT_EQ(pospar.substr(82 + 25, 12), std::string(current) + "0101" + current + "0331");
        EXPECT_EQ(pospar.substr(4 * 82 + 25, 12), std::string(current) + "1001" + current + "1231");
    }
}

TEST(Sample, KeyFilesAreSortedAndControlRecordsCountThem) {
    testsupport::TempDir dir;
    make_store(dir, 2026);
    EXPECT_EQ(dir.read("store/VCTRL.DAT"), "000001000013\r\n");
    EXPECT_EQ(dir.read("store/ICTRL.DAT"), "000001000033\r\n");
    const std::string keys = dir.read("store/VENKEY.DAT");
    ASSERT_EQ(keys.size(), 12u * 16);
    for (std::size_t i = 1; i < 12; ++i) {
        EXPECT_LT(keys.substr((i - 1) * 16, 8), keys.substr(i * 16, 8)) << i;
    }
    // The smallest vendor code, 00000050, is ACORN HARDWARE DIST in slot 10.
    EXPECT_EQ(keys.substr(0, 16), "00000050000010\r\n");
    EXPECT_EQ(dir.read("store/VEND.DAT").substr(9 * 102, 28), "00000050ACORN HARDWARE DIST ");
}

}  // namespace
