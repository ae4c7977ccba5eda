// stdata_man_page IN OUT: writes the man page stdata(1) from its source, with the synopsis
// made from stdata's table of commands in place of the marker line, so that the man page and
// `stdata --help` always list the same commands and options.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/stdata/commands.h"

namespace {

// The line of the man page's source that the synopsis replaces.
constexpr std::string_view kMarker = ".\\\" The synopsis: made from the table of commands.";

}  // namespace

// Copies IN to OUT with the synopsis in place of the marker; status 1 when the marker is
// missing or a file cannot be read or written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: stdata_man_page IN OUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::ostringstream page;
    bool replaced = false;
    for (std::string line; std::getline(in, line);) {
        if (line == kMarker) {
            page << stdata::synopsis_roff();
            replaced = true;
        } else {
            page << line << '\n';
        }
    }
    if (!in.eof() || !replaced) {
        std::cerr << argv[1] << ": cannot read, or no synopsis marker\n";
        return 1;
    }
    std::ofstream out(argv[2]);
    out << page.str();
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}
