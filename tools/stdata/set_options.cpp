// The options of backup, restore, undo and history.
#include "tools/stdata/set_options.h"

#include <algorithm>
#include <ostream>

#include "tools/stdata/stdata.h"

namespace stdata {

bool parse_set_options(std::string_view command, std::span<const std::string_view> rest,
                       std::initializer_list<std::string_view> allowed, int folders,
                       SetOptions& options, std::ostream& err) {
    const auto usage = [&](const std::string& message) {
        err << "stdata: " << command << ": " << message << "\n"
            << "usage: stdata " << command << (folders == 1 ? " DIR" : "") << " [--store DIR]"
            << (std::find(allowed.begin(), allowed.end(), "--wait") != allowed.end() ? " [--wait]"
                                                                                     : "")
            << (std::find(allowed.begin(), allowed.end(), "--force") != allowed.end() ? " [--force]"
                                                                                      : "")
            << "\n";
        return false;
    };
    int given = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string_view a = rest[i];
        const bool known = std::find(allowed.begin(), allowed.end(), a) != allowed.end();
        if (a == "--store" && known) {
            if (i + 1 == rest.size()) return usage("--store needs a folder");
            options.store = std::string(rest[++i]);
        } else if (a == "--wait" && known) {
            options.wait = true;
        } else if (a == "--force" && known) {
            options.force = true;
        } else if (a.starts_with("-") || given == folders) {
            return usage("unexpected argument \"" + std::string(a) + "\"");
        } else {
            options.target = std::string(a);
            ++given;
        }
    }
    if (given < folders) return usage("which folder?");
    return true;
}

}  // namespace stdata
