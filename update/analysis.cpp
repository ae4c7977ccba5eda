// The inventory analysis update (A) (not built yet: returns to the UPDATE MENU).
#include "update/analysis.h"

#include "update/program.h"

namespace stupdt {

void analysis_update(Program& program) {
    (void)program;
}

}  // namespace stupdt
