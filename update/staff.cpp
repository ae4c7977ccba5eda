// The staff record update (S): the request screen, the search of STAFF.DAT from its first
// record, the not-found box, the UPDATE STAFF RECORDS screen and the rewrite of the names.
#include "update/staff.h"

#include <array>

#include "update/files/digits.h"
#include "update/layout_check.h"
#include "update/program.h"

namespace stupdt {
namespace {

using screen::alnum;
using screen::hi;
using screen::lit;
using screen::numeric;

// ---- The staff request screen: a double frame 48 wide on rows 7 to 14 from column 18 ----
enum RequestField { kReqReturn, kReqId, kRequestFields };

constexpr screen::Item kRequestScreen[] = {
    screen::frame(7, 18, 14, 65),

    hi(8, 20, "                   "),
    hi(8, 41, "   "),
    lit(8, 44, "STAFF REQUEST SCREEN"),
    lit(9, 20, "["),
    alnum(9, 21, 1, kReqReturn),
    lit(9, 22, "] ("),
    hi(9, 25, "R"),
    lit(9, 26, ")eturn to Main Menu?"),
    lit(11, 33, "Personal ID"),
    numeric(11, 46, 3, kReqId),
    lit(13, 32, "Press "),
    hi(13, 38, "ENTER"),
    lit(13, 43, " to continue."),
    screen::help("STAFF REQUEST SCREEN\n"
                 "Type the three-digit Personal ID and press ENTER to show\n"
                 "the names. R in the first field and ENTER: back to the\n"
                 "UPDATE MENU.\n"),
};
static_assert(rows_fill(kRequestScreen, 7, 14, 18, 65));

// ---- The UPDATE STAFF RECORDS screen: a double frame 48 wide on rows 6 to 15 ----
enum UpdateField { kUpdId, kUpdFirst, kUpdLast, kUpdateFields };

constexpr screen::Item kUpdateScreen[] = {
    screen::frame(6, 15, 15, 62),

    hi(7, 30, "           "),
    lit(7, 41, "UPDATE STAFF RECORDS"),
    lit(10, 24, "Personal ID Number"),
    lit(10, 45, "["),
    alnum(10, 46, 3, kUpdId),
    lit(10, 49, "]"),
    lit(12, 24, "First Name ["),
    alnum(12, 36, 12, kUpdFirst),
    lit(12, 48, "]"),
    lit(13, 25, "Last Name ["),
    alnum(13, 36, 15, kUpdLast),
    lit(13, 51, "]"),
    screen::help("UPDATE STAFF RECORDS\n"
                 "Change the first and the last name; ENTER writes them.\n"
                 "The Personal ID is not changed here.\n"),
};
static_assert(rows_fill(kUpdateScreen, 6, 15, 15, 62));

// ---- The not-found box: a double frame 44 wide on rows 10 to 18 from column 20 ----

constexpr screen::Item kNotFoundBox[] = {
    screen::frame(10, 20, 18, 63),

    lit(12, 28, "Personal ID"),    alnum(12, 40, 3, 0),
    lit(12, 44, "not found."),     lit(14, 24, "Verify the number before reentering."),
    lit(16, 29, "Press "),         hi(16, 35, "ENTER"),
    lit(16, 40, " to continue."),
};
static_assert(rows_fill(kNotFoundBox, 10, 18, 20, 63));

// Reads STAFF.DAT from its first record until the personal ID asked for. True when found:
// the record is then the held one and can be rewritten. The end of the file and a read that
// fails both end the search without a record.
bool find_staff(Program& program, StaffWork& work) {
    work.record_number = 0;
    for (;;) {
        files::StaffRecord read;
        if (!program.STAFF_FILE.read_next(read.data()).ok()) return false;
        work.record = read;
        ++work.record_number;
        if (work.record[files::STF_PERSONAL_ID] == work.STF_REQ_ID) return true;
    }
}

// The not-found box with the ID asked for; waits for ENTER.
void show_not_found(Program& program, const StaffWork& work) {
    std::array<screen::Value, 1> id{{{work.STF_REQ_ID}}};
    program.screen.display(kNotFoundBox, id);
    program.screen.enter_wait();
}

// Shows the record found on the update screen and rewrites it with the names entered; the
// personal ID, the figures and the filler go back as they were read. The record is written
// only if it is still in the file as it was read; false when another program came between
// (a message box has said so).
bool update_staff(Program& program, StaffWork& work) {
    files::StaffRecord& rec = work.record;
    const files::StaffRecord as_read = rec;
    work.first_name = rec[files::STF_FIRST_NAME];
    work.last_name = rec[files::STF_LAST_NAME];

    std::array<screen::Value, kUpdateFields> values;
    values[kUpdId].text = work.STF_REQ_ID;
    values[kUpdFirst].text = work.first_name;
    values[kUpdLast].text = work.last_name;
    program.screen.show(kUpdateScreen, values);
    // The ID field is taken back as digits; it never reaches the record.
    work.STF_REQ_ID = files::low_nibble_digits(values[kUpdId].text);
    work.first_name = values[kUpdFirst].text;
    work.last_name = values[kUpdLast].text;

    rec.set(files::STF_FIRST_NAME, work.first_name);
    rec.set(files::STF_LAST_NAME, work.last_name);
    const files::FileStatus status =
        program.STAFF_FILE.rewrite_if_unchanged(as_read.data(), rec.data());
    return report_write(program, "REWRITE", files::STAFF_DAT, work.record_number, status) !=
           WriteReport::NotWritten;
}

}  // namespace

// Request, search, update and rewrite, until R in the return field.
void staff_update(Program& program, StaffWork& work) {
    for (;;) {
        std::array<screen::Value, kRequestFields> values;
        values[kReqReturn].text = std::string(1, work.STF_RETURN_FLAG);
        values[kReqId].text = work.STF_REQ_ID;
        program.screen.show(kRequestScreen, values);
        work.STF_RETURN_FLAG = screen::flag_of(values[kReqReturn]);
        work.STF_REQ_ID = values[kReqId].text;

        if (is_return(work.STF_RETURN_FLAG)) {
            work.STF_RETURN_FLAG = 'N';
            return;
        }
        // A file that does not open fails on its first read: the ID is reported not found.
        program.STAFF_FILE.open(files::OpenMode::InputOutput);
        if (!find_staff(program, work)) {
            program.STAFF_FILE.close();
            show_not_found(program, work);
            continue;
        }
        const std::string asked = work.STF_REQ_ID;
        // A change that was not written leaves the ID asked for, to look it up again.
        work.STF_REQ_ID = update_staff(program, work) ? "000" : asked;
        work.first_name.assign(files::STF_FIRST_NAME.width, ' ');
        work.last_name.assign(files::STF_LAST_NAME.width, ' ');
        program.STAFF_FILE.close();
    }
}

}  // namespace stupdt
