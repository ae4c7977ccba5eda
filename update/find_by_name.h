// Finding a vendor by its name or an item by its description from a key field: the search, the
// pick list of the matches and the message when nothing matches.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stupdt {

struct Program;

// The vendors whose VEND-NAME holds `text` (CP437, not empty), in a pick list: the vendor code
// picked (eight digits), or nothing when the list was closed with Esc, when nothing matched (a
// message box has said so) or when a vendor file did not open (its message box was shown).
std::optional<std::string> pick_vendor(Program& program, std::string_view text);

// The items whose INV-DESCRIPTION holds `text`, of the category `cat` and the group `grp` when
// those are digits (four each; blanks for any), in a pick list: the item number picked (16
// digits), or nothing as for pick_vendor.
std::optional<std::string> pick_item(Program& program, std::string_view text, std::string_view cat,
                                     std::string_view grp);

}  // namespace stupdt
