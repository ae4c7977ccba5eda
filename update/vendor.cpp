// The vendor record update (V) (not built yet: returns to the UPDATE MENU).
#include "update/vendor.h"

#include "update/program.h"

namespace stupdt {

void vendor_update(Program& program) {
    (void)program;
}

}  // namespace stupdt
