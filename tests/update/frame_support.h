// A store for in-process runs of stupdt's frame: a temporary directory as the current one,
// store files written as raw bytes, the in-memory screen, and stand-ins for the five update
// functions that record each call.
#pragma once

#include <dirent.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/memory_console.h"
#include "tests/screen/picture.h"
#include "tests/support/temp_dir.h"
#include "update/frame.h"

namespace testsupport {

// The number of file descriptors this process holds open.
inline int open_descriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++count;
        ::closedir(dir);
    }
    return count;
}

// A relative-file slot holding a record: its bytes, then CR LF.
inline std::string slot(std::string_view record) {
    return std::string(record) + "\r\n";
}
// An empty relative-file slot of record length `length`.
inline std::string empty_slot(std::size_t length) {
    return std::string(length + 2, '\0');
}

// The UPDATE MENU as it shows with `selection` in its selection field.
inline Picture update_menu(std::string_view selection = " ") {
    Picture p = Picture::lines({
        "",
        "",
        "",
        "          ╔═════════════════════════════════════════════════════╗",
        "          ║                                                     ║",
        "          ║  Selection [ ]                   UPDATE MENU        ║",
        "          ║                                                     ║",
        "          ║               Change the (P)arameter File           ║",
        "          ║                                                     ║",
        "          ║         Change a Record in the (V)endor File        ║",
        "          ║                                                     ║",
        "          ║         Change a Record in the (I)nventory File     ║",
        "          ║                                                     ║",
        "          ║           Change a Record in the (S)taff File       ║",
        "          ║                                                     ║",
        "          ║   Change a Record in the Inventory (A)nalysis File  ║",
        "          ║                                                     ║",
        "          ║                  (E)nd the Program                  ║",
        "          ║                                                     ║",
        "          ╚═════════════════════════════════════════════════════╝",
    });
    p.at(6, 25, selection);
    return p;
}

// One in-process run of the frame in a fresh store.
class FrameStore {
  public:
    FrameStore() {
        options.today = "261222";
        options.functions.parameter = record("P");
        options.functions.vendor = record("V");
        options.functions.inventory = record("I");
        options.functions.staff = record("S");
        options.functions.analysis = record("A");
    }

    // Runs stupdt on the keys typed so far; returns the exit status.
    int run() { return stupdt::run(console, options); }

    // The stand-in of one update function: notes its letter, then runs `then`, if any.
    std::function<void(stupdt::Program&)> record(std::string letter) {
        return [this, letter](stupdt::Program& p) {
            calls.push_back(letter);
            if (const auto it = then.find(letter); it != then.end()) it->second(p);
        };
    }

    TempDir dir{true};
    pc::TextDisplay display;
    pc::MemoryConsole console{display};
    stupdt::RunOptions options;
    std::vector<std::string> calls;
    // What a stand-in does after noting its call, by letter.
    std::map<std::string, std::function<void(stupdt::Program&)>> then;
};

}  // namespace testsupport
