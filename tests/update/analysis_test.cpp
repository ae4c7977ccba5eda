// The inventory analysis update through the UPDATE MENU: the record of the year of the
// start-up date, the analysis screen, the rewrite in place and the year-not-found message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/store_bytes.h"
#include "tests/update/update_test.h"
#include "update/files/set_replace.h"

namespace {

using testsupport::attrs;
using testsupport::lines;

// An analysis record: prefix, year, beginning-of-year value, the other figures and a filler
// that marks the record.
std::string analysis(std::string_view prefix, std::string_view year, std::string_view value,
                     std::string_view mark) {
    return testsupport::analysis_record({.prefix = std::string(prefix),
                                         .year = std::string(year),
                                         .boy_value = std::string(value),
                                         .figure_2 = "111111111",
                                         .figure_3 = "222222222",
                                         .figure_4 = "333",
                                         .figure_5 = "4444",
                                         .filler = std::string(mark)});
}
// The record with another beginning-of-year value, every other byte as it was.
std::string valued(std::string record, std::string_view value) {
    return record.replace(4, 9, value);
}

const std::string k93 = analysis("01", "93", "000120000", "year 93");
const std::string k94 = analysis("XX", "94", "000150000", "year 94 ~ carried");
const std::string k95 = analysis("03", "95", "000170000", "year 95");

// The analysis screen with the value of k94.
const std::string kScreen94 = R"(


          ╔══════════════════════════════════════════════════════╗
          ║                                                      ║
          ║ Inventory Analysis Update                            ║
          ║                                                      ║
          ║      Updates to this file are limited to Beginning   ║
          ║         of Year Value for the current year only.     ║
          ║                                                      ║
          ║      Enter the dollar value and press ENTER.         ║
          ║                                                      ║
          ║                 [000150000]                          ║
          ║                                                      ║
          ╚══════════════════════════════════════════════════════╝










)";
// The message of a year without a record.
const std::string kYearNotFound = R"(








                   Requested Year not in File

                   Assure System Date is current year.



                        Press the ENTER key to continue.









)";

class AnalysisFlow : public updatetest::UpdateFlow {
  protected:
    std::string anals() const { return dir.read("ANALS.DAT"); }
    // Every cell of the picture in the normal attribute.
    void expect_all_normal(const updatetest::Shot& shot) const {
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(shot.attrs[static_cast<std::size_t>(row - 1)], attrs()) << "row " << row;
        }
    }
};

TEST_F(AnalysisFlow, RecordOfTheCurrentYearIsRewrittenAndItsNeighboursStayAsTheyWere) {
    dir.write("ANALS.DAT", lines({k93, k94, k95}));
    console.keys("a\r");
    console.shoot();  // 0: the analysis screen
    console.keys("2500\r");
    console.shoot();  // 1: the menu
    console.keys("A\r");
    console.shoot();  // 2: the new value shown
    run("940615");

    EXPECT_EQ(shot(0).text, kScreen94);
    expect_all_normal(shot(0));
    EXPECT_TRUE(updatetest::is_update_menu(shot(1))) << shot(1).text;
    std::string again = kScreen94;
    again.replace(again.find("000150000"), 9, "000002500");
    EXPECT_EQ(shot(2).text, again);
    EXPECT_EQ(anals(), lines({k93, valued(k94, "000002500"), k95}));
}

TEST_F(AnalysisFlow, FirstOfTwoRecordsOfTheYearIsUpdated) {
    const std::string second = analysis("02", "94", "000999999", "second 94");
    dir.write("ANALS.DAT", lines({k93, k94, second}));
    console.keys("a\r");
    console.shoot();
    console.keys("7\r");
    run("941231");

    EXPECT_EQ(shot(0).text, kScreen94);
    EXPECT_EQ(anals(), lines({k93, valued(k94, "000000007"), second}));
}

// The value field left as it is goes back unchanged: the record is rewritten as read.
TEST_F(AnalysisFlow, EnterAloneRewritesTheRecordAsRead) {
    dir.write("ANALS.DAT", lines({k93, k94, k95}));
    console.keys("a\r\r");
    run("940101");
    EXPECT_EQ(anals(), lines({k93, k94, k95}));
}

TEST_F(AnalysisFlow, YearNotInTheFileShowsTheMessageEachTimeAndWritesNothing) {
    const std::string stored = lines({k93, k94, k95});
    dir.write("ANALS.DAT", stored);
    console.keys("a\r");
    console.shoot();  // 0: the message
    console.keys("\r");
    console.shoot();  // 1: the menu
    console.keys("a\r");
    console.shoot();  // 2: the message again
    run("960301");

    EXPECT_EQ(shot(0).text, kYearNotFound);
    expect_all_normal(shot(0));
    EXPECT_TRUE(updatetest::is_update_menu(shot(1))) << shot(1).text;
    EXPECT_EQ(shot(2).text, kYearNotFound);
    EXPECT_EQ(anals(), stored);
}

// A file that passed the presence test but cannot be opened for update ends the search with
// the year-not-found message; nothing is written.
TEST_F(AnalysisFlow, ReadOnlyFileGivesTheYearNotFoundMessageAndStaysAsItWas) {
    const std::string stored = lines({k93, k94, k95});
    dir.write("ANALS.DAT", stored);
    ASSERT_EQ(::chmod((dir / "ANALS.DAT").c_str(), 0444), 0);
    open_directory_to_all();
    console.keys("a\r");
    console.shoot();
    console.keys("\r");
    console.shoot();
    const std::string result = updatetest::as_unprivileged([&] {
        run("940615");
        return shot(0).text + (updatetest::is_update_menu(shot(1)) ? "menu" : shot(1).text);
    });
    EXPECT_EQ(result, kYearNotFound + "menu");
    EXPECT_EQ(anals(), stored);
}

// A line that is not stored at full length cannot be rewritten in place: the file is written
// anew beside the old one. In a directory the user may not write to, that fails; the failure
// is shown with the file and its status, and the file stays as it was.
// A rewrite of a short line replaces the whole file; the file it replaced is kept in the
// store's hidden folder as a set (stdata undo puts it back).
TEST_F(AnalysisFlow, RewriteThatReplacesTheFileKeepsTheFileItReplaced) {
    const std::string stored = k93 + "\n" + k94.substr(0, 20) + "\n" + k95 + "\n";
    dir.write("ANALS.DAT", stored);
    console.keys("a\r2500\r");
    run("940615");

    EXPECT_EQ(anals(), k93 + "\n" +
                           testsupport::lines(
                               {valued(testsupport::padded(k94.substr(0, 20), 80), "000002500")}) +
                           k95 + "\n");
    const std::vector<files::KeptSet> sets = files::kept_sets(dir.path().string());
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, "stupdt analysis rewrite");
    EXPECT_EQ(testsupport::read_file(sets[0].folder + "/ANALS.DAT"), stored);
    EXPECT_EQ(testsupport::directory_names(dir.path()),
              (std::vector<std::string>{".zorva", "ANALS.DAT"}));
}

TEST_F(AnalysisFlow, RewriteThatFailsIsShownAndLeavesTheFileAsItWas) {
    const std::string stored = k93 + "\n" + k94.substr(0, 20) + "\n" + k95 + "\n";
    dir.write("ANALS.DAT", stored);
    ASSERT_EQ(::chmod((dir / "ANALS.DAT").c_str(), 0666), 0);
    const testsupport::UnwritableFolder unwritable(dir.path());
    console.keys("a\r");
    console.shoot();  // 0: the analysis screen
    console.keys("2500\r");
    console.shoot();  // 1: the failure
    console.keys("\r");
    console.shoot();  // 2: the menu
    const std::string result = updatetest::as_unprivileged([&] {
        run("940615");
        return shot(0).text + "\f" + shot(1).text + "\f" +
               (updatetest::is_update_menu(shot(2)) ? "menu" : shot(2).text);
    });

    EXPECT_EQ(result.substr(0, result.find('\f')), kScreen94) << result;
    const std::string failure = result.substr(result.find('\f') + 1);
    EXPECT_TRUE(updatetest::has(failure, "REWRITE ERROR ON ANALS-FILE - STATUS = 37")) << failure;
    EXPECT_TRUE(updatetest::has(failure, "ANALS.DAT, record number 000002")) << failure;
    EXPECT_TRUE(updatetest::has(failure, "\fmenu")) << failure;
    EXPECT_EQ(anals(), stored);
}

}  // namespace
