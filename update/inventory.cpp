// The inventory record update (I) (not built yet: returns to the UPDATE MENU).
#include "update/inventory.h"

#include "update/program.h"

namespace stupdt {

void inventory_update(Program& program) {
    (void)program;
}

}  // namespace stupdt
