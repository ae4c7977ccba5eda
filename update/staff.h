// The staff record update (S): its work items, kept for the whole run, and its entry point.
#pragma once

namespace stupdt {

struct Program;

struct StaffWork {};

// Runs the staff record update (S); returns to the UPDATE MENU.
void staff_update(Program& program);

}  // namespace stupdt
