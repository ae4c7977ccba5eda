// The staff record update (S): its work items, kept for the whole run, and its entry point.
#pragma once

#include <cstdint>
#include <string>

#include "update/files/records.h"

namespace stupdt {

struct Program;

struct StaffWork {
    // The R field of the request screen; set back to "N" each time the user leaves with it.
    char STF_RETURN_FLAG = 'N';
    // The personal ID asked for: "000" at start and after each rewrite, the typed ID after a
    // failed search.
    std::string STF_REQ_ID = "000";
    // The staff record read last with success; the rewrite writes it back whole.
    files::StaffRecord record;
    // Which record of the file that is (1 for the first), for a failure message.
    std::uint32_t record_number = 0;
    // The names as the update screen shows and takes them back.
    std::string first_name = std::string(files::STF_FIRST_NAME.width, ' ');
    std::string last_name = std::string(files::STF_LAST_NAME.width, ' ');
};

// Runs the staff record update (S) on its work record; returns to the UPDATE MENU with
// STAFF.DAT closed.
void staff_update(Program& program, StaffWork& work);

}  // namespace stupdt
