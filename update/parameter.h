// The parameter file update (P): its work items, kept for the whole run, and its entry point.
#pragma once

namespace stupdt {

struct Program;

struct ParameterWork {};

// Runs the parameter file update (P); returns to the UPDATE MENU.
void parameter_update(Program& program);

}  // namespace stupdt
