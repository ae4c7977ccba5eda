// Letters of code page 437 compared without regard to case: each byte folded to its capital
// where code page 437 has one ("é" 0x82 to "É" 0x90, "a" to "A", "σ" to "Σ"); every other byte,
// letters without a capital ("â", "ß") among them, stands for itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace stupdt {

// The 256 folded bytes, built once from the glyphs of code page 437.
const std::array<std::uint8_t, 256>& cp437_fold_table();

// A CP437 text with every byte folded.
std::string cp437_folded(std::string_view text);

}  // namespace stupdt
