// The inventory analysis update (A): its work items, kept for the whole run, and its entry point.
#pragma once

namespace stupdt {

struct Program;

struct AnalysisWork {};

// Runs the inventory analysis update (A); returns to the UPDATE MENU.
void analysis_update(Program& program);

}  // namespace stupdt
