// The vendor record update (V): its work items, kept for the whole run, and its entry point.
#pragma once

namespace stupdt {

struct Program;

struct VendorWork {};

// Runs the vendor record update (V); returns to the UPDATE MENU.
void vendor_update(Program& program);

}  // namespace stupdt
