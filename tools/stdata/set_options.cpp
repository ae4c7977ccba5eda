// The options of backup, restore, undo and history.
#include "tools/stdata/set_options.h"

namespace stdata {

int read_set_options(const Invocation& call, std::size_t folders, SetOptions& options) {
    if (call.operands.size() < folders) return call.usage("which folder?");
    if (call.operands.size() > folders) {
        // The operands are counted from 0, so this index names the first one too many.
        return call.usage("unexpected argument \"" + std::string(call.operands[folders]) + "\"");
    }
    if (folders == 1) options.target = std::string(call.operands[0]);
    if (call.has("--store")) options.store = std::string(call.value("--store"));
    // Left out, --store keeps the default "."; an empty one would turn store + "/" + name into a
    // path at the root.
    if (options.store.empty()) return call.usage("--store needs a folder");
    options.wait = call.has("--wait");
    options.force = call.has("--force");
    // Exit statuses start at 0, so callers return on any status >= 0.
    return -1;
}

}  // namespace stdata
