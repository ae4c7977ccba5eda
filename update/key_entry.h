// What a key field typed by the user asks for (the vendor number, the three parts of an item
// number, an item's vendor code): a number, right-aligned when its digits were typed short, or
// a name to search for.
#pragma once

#include <string>
#include <string_view>

namespace stupdt {

// True when the field holds a character other than a digit or a blank: it asks for a search by
// name (vendors) or description (items).
bool holds_name(std::string_view field);

// The field as the lookup reads it, for a field the user typed into: one run of digits with
// only blanks around it ("1040    ", "  4711  ") moves to the right end, blanks before it
// ("    1040"); any other text (a field ending in a digit, a blank between digits, all blanks,
// a name) stays as it stands.
std::string aligned_key(std::string_view field);

// A key field as the user left it: aligned (aligned_key) when `typed`, else as it stands.
std::string key_field(std::string_view field, bool typed);

// The text searched for: the field without the blanks at both ends.
std::string_view name_text(std::string_view field);

}  // namespace stupdt
