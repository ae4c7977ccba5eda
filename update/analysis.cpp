// The inventory analysis update (A): finds the ANALS.DAT record of the year of the start-up
// date, lets the user change its beginning-of-year value and rewrites it in place.
#include "update/analysis.h"

#include <array>
#include <string_view>

#include "update/layout_check.h"
#include "update/program.h"

namespace stupdt {
namespace {

using screen::lit;
using screen::numeric;

// ---- The analysis screen: a double frame 56 wide on rows 4 to 15 from column 11 ----
constexpr screen::Item kAnalysisScreen[] = {
    screen::frame(4, 11, 15, 66),
    lit(6, 13, "Inventory Analysis Update"),
    lit(8, 18, "Updates to this file are limited to Beginning"),
    lit(9, 21, "of Year Value for the current year only."),
    lit(11, 18, "Enter the dollar value and press ENTER."),
    lit(13, 29, "["),
    numeric(13, 30, 9, 0),
    lit(13, 39, "]"),
    screen::help("INVENTORY ANALYSIS UPDATE\n"
                 "Type the value of the inventory at the beginning of the\n"
                 "current year, in dollars, and press ENTER to write it.\n"),
};
static_assert(rows_fill(kAnalysisScreen, 4, 15, 11, 66));

// Reads ANALS.DAT from its first record until the record of year `yy`. True when found: the
// record is then the work record and can be rewritten. The end of the file, a file that did
// not open and a read that fails all end the search without a record.
bool find_year(Program& program, AnalysisWork& work, std::string_view yy) {
    work.record_number = 0;
    if (!program.ANALS_FILE.is_open()) return false;
    for (;;) {
        if (!program.ANALS_FILE.read_next(work.record.data()).ok()) return false;
        ++work.record_number;
        if (work.record[files::ANL_YEAR] == yy) return true;
    }
}

// The message of a year without a record; waits for ENTER.
void show_year_not_found(Program& program) {
    program.screen.clear();
    program.screen.text(10, 20, "Requested Year not in File");
    program.screen.text(12, 20, "Assure System Date is current year.");
    program.screen.text(16, 25, "Press the ENTER key to continue.");
    program.screen.enter_wait();
}

}  // namespace

// Finds the record of the current year, takes its new value and rewrites it.
void analysis_update(Program& program, AnalysisWork& work) {
    const std::string_view yy = std::string_view(program.TODAY_DATE).substr(0, 2);
    // A rewrite that has to replace the whole file keeps the file it replaces (stdata undo).
    program.ANALS_FILE.keep_replaced_as("stupdt analysis rewrite");
    program.ANALS_FILE.open(files::OpenMode::InputOutput);
    if (!find_year(program, work, yy)) {
        show_year_not_found(program);
        program.ANALS_FILE.close();
        return;
    }
    // However the entry ends, the field's nine digits are written back, if the record is still
    // in the file as it was read.
    const files::AnalysisRecord as_read = work.record;
    std::array<screen::Value, 1> value{{{std::string(work.record[files::ANL_BOY_VALUE])}}};
    program.screen.show(kAnalysisScreen, value);
    work.record.set(files::ANL_BOY_VALUE, value[0].text);
    const files::FileStatus status =
        program.ANALS_FILE.rewrite_if_unchanged(as_read.data(), work.record.data());
    report_write(program, "REWRITE", files::ANALS_DAT, work.record_number, status);
    program.ANALS_FILE.close();
}

}  // namespace stupdt
