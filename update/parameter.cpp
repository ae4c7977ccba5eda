// The parameter file update (P) (not built yet: returns to the UPDATE MENU).
#include "update/parameter.h"

#include "update/program.h"

namespace stupdt {

void parameter_update(Program& program) {
    program.POSPAR_FILE.close();
}

}  // namespace stupdt
