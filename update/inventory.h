// The inventory record update (I): its work items, kept for the whole run, and its entry point.
#pragma once

namespace stupdt {

struct Program;

struct InventoryWork {};

// Runs the inventory record update (I); returns to the UPDATE MENU.
void inventory_update(Program& program);

}  // namespace stupdt
