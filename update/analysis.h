// The inventory analysis update (A): its work items, kept for the whole run, and its entry point.
#pragma once

#include <cstdint>

#include "update/files/records.h"

namespace stupdt {

struct Program;

struct AnalysisWork {
    // The record read last; the rewrite writes the one of the current year back whole.
    files::AnalysisRecord record;
    // Which record of the file that is (1 for the first), for a failure message.
    std::uint32_t record_number = 0;
};

// Runs the inventory analysis update (A) on its work record; returns to the UPDATE MENU with
// ANALS.DAT closed.
void analysis_update(Program& program, AnalysisWork& work);

}  // namespace stupdt
