// The menu tests' in-memory console that keeps what the screen showed each time a key was read,
// and the check that a video memory was never written.
#pragma once

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/memory_console.h"
#include "tests/support/picture.h"

namespace menutest {

// True when every cell of a video memory is the power-on blank (0x20 in 0x07).
inline bool untouched(const pc::Cell* memory) {
    for (int i = 0; i < pc::kCells; ++i) {
        if (memory[i] != pc::make_cell(' ', 0x07)) return false;
    }
    return true;
}

// The in-memory console that also keeps what the screen showed each time a key was read.
class SnapshotConsole : public pc::MemoryConsole {
  public:
    using pc::MemoryConsole::MemoryConsole;

    struct Shot {
        std::string text;
        std::string attrs;
        pc::CursorShape shape;
        int row;
        int col;
    };

    int read_key() override {
        shots.push_back({screen_text(), testsupport::screen_attrs(*this), display().cursor_shape(),
                         display().cursor_row(), display().cursor_col()});
        return pc::MemoryConsole::read_key();
    }

    std::vector<Shot> shots;
};

}  // namespace menutest
