// A terminal database of the test's own: a few made-up entries compiled with tic into a
// temporary directory, for TERMINFO to point at.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace testsupport {

class TestTerminfo {
  public:
    // zorva-colour: cursor addressing, 16 colours, erasing in the background colour (bce, ech);
    // zorva-twocolour: cursor addressing, 2 colours, bce without ech; zorva-nocup: 16 colours
    // but no cursor addressing.
    TestTerminfo() {
        dir_.write("zorva.src",
                   "zorva-colour|test terminal with cursor addressing and 16 colours,\n"
                   "\tbce, colors#16, cols#80, lines#25, bel=^G, cr=\\r, ech=\\E[%p1%dX,\n"
                   "\tcup=\\E[%i%p1%d;%p2%dH,\n"
                   "zorva-twocolour|test terminal with cursor addressing and 2 colours,\n"
                   "\tbce, colors#2, cols#80, lines#25, bel=^G, cr=\\r,\n"
                   "\tcup=\\E[%i%p1%d;%p2%dH,\n"
                   "zorva-nocup|test terminal without cursor addressing,\n"
                   "\tcolors#16, cols#80, lines#25, bel=^G, cr=\\r,\n");
        const std::string db = (dir_ / "db").string();
        ok_ = std::system(("tic -o " + sh_quote(db) + " " +
                           sh_quote((dir_ / "zorva.src").string()) + " 2>&1")
                              .c_str()) == 0;
    }
    // True when tic compiled the entries.
    bool ok() const { return ok_; }
    // The directory to give as TERMINFO.
    std::string path() const { return (dir_ / "db").string(); }

  private:
    TempDir dir_;
    bool ok_ = false;
};

}  // namespace testsupport
