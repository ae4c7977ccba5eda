// The staff record update (S) (not built yet: returns to the UPDATE MENU).
#include "update/staff.h"

#include "update/program.h"

namespace stupdt {

void staff_update(Program& program) {
    (void)program;
}

}  // namespace stupdt
