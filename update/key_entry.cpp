// Reading a key field as a number or a name (key_entry.h).
#include "update/key_entry.h"

namespace stupdt {

namespace {

// True for "0" to "9".
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool holds_name(std::string_view field) {
    for (char c : field) {
        if (!is_digit(c) && c != ' ') return true;
    }
    return false;
}

std::string_view name_text(std::string_view field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = field.find_last_not_of(' ');
    return field.substr(first, last - first + 1);
}

// One run of digits with blanks around it moves to the right end.
std::string aligned_key(std::string_view field) {
    const std::string_view digits = name_text(field);
    if (digits.empty() || holds_name(digits) || digits.find(' ') != std::string_view::npos) {
        return std::string(field);
    }
    return std::string(field.size() - digits.size(), ' ') + std::string(digits);
}

// Aligned when typed into.
std::string key_field(std::string_view field, bool typed) {
    return typed ? aligned_key(field) : std::string(field);
}

}  // namespace stupdt
