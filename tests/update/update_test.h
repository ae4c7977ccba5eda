// The fixtures of the update program's tests, on the in-process runner of tests/support: a
// store in a temporary current directory and stupdt run on the in-memory console. StoreTest
// for the vendor and inventory updates; UpdateFlow for the parameter, staff and analysis
// updates, whose console takes pictures of the screen each time the program waits for a chosen
// key.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "tests/support/child.h"
#include "tests/support/picture.h"
#include "tests/support/update_run.h"

namespace updatetest {

// A store and the run of stupdt on it, with the date of every in-process run.
class StoreTest : public ::testing::Test, public testsupport::StoreRun<> {};

// Cells shown highlighted: a row and first column (both from 1) and the number of cells.
struct Highlight {
    int row;
    int col;
    int count;
};

// Checks every row of the screen: normal (07) except the highlighted cells (0F); and that the
// cursor stands on (row, col), both from 1, where the entry or the ENTER wait takes the key.
inline void expect_attributes_and_cursor(const pc::MemoryConsole& con,
                                         const std::vector<Highlight>& highlighted, int row,
                                         int col) {
    for (int r = 1; r <= pc::kRows; ++r) {
        std::string want = testsupport::attrs();
        for (const Highlight& h : highlighted) {
            if (h.row == r) want = testsupport::attr_row(want, h.col, h.count, "0F");
        }
        EXPECT_EQ(con.row_attrs(r - 1), want) << "row " << r;
    }
    EXPECT_EQ(con.display().cursor_row() + 1, row);
    EXPECT_EQ(con.display().cursor_col() + 1, col);
}

// What the screen showed at one moment: its 25 lines in the form of testsupport::trimmed and
// the attributes of every row.
struct Shot {
    std::string text;
    std::vector<std::string> attrs;  // 25 rows, two hex digits per cell
};

// The in-memory console that also takes a picture of the screen when the program asks for
// the key at a marked place of the script.
class ShotConsole : public pc::MemoryConsole {
  public:
    explicit ShotConsole(pc::TextDisplay& display) : MemoryConsole(display) {}

    // Keys of the script: a text's characters, one key each ("\r" is ENTER).
    void keys(std::string_view text) {
        type(text);
        queued_ += text.size();
    }
    // Extended keys of the script (Tab is a normal key: "\t").
    void up() { extended(pc::key::kUp); }
    void del() { extended(pc::key::kDel); }
    // Marks the place reached so far: the screen is taken when the program reads the next key
    // (or finds the script at its end).
    void shoot() { marks_.push_back(queued_); }

    int read_key() override {
        while (!marks_.empty() && marks_.front() == consumed_) {
            marks_.pop_front();
            shots.push_back(take());
        }
        ++consumed_;
        return MemoryConsole::read_key();
    }

    // The pictures taken, in order.
    std::vector<Shot> shots;

  private:
    // Queues an extended key: 0, then its second code.
    void extended(int code) {
        ext(code);
        queued_ += 2;
    }
    // The screen as it is now.
    Shot take() const {
        Shot shot{testsupport::trimmed(screen_text()), {}};
        for (int row = 0; row < pc::kRows; ++row) shot.attrs.push_back(row_attrs(row));
        return shot;
    }

    std::size_t queued_ = 0;
    std::size_t consumed_ = 0;
    std::deque<std::size_t> marks_;
};

// The store, the console that takes pictures, and the run of stupdt with the date these
// updates are tested with.
class UpdateFlow : public ::testing::Test, public testsupport::StoreRun<ShotConsole> {
  protected:
    // Runs stupdt with the start-up date `today` until the script has been used up.
    int run(const std::string& today = "940615") {
        options.today = today;
        return StoreRun::run();
    }
    // The picture taken n-th (from 0); fails the test when there are fewer.
    const Shot& shot(std::size_t n) const {
        static const Shot kNone{"(no picture)\n", std::vector<std::string>(pc::kRows)};
        EXPECT_LT(n, console.shots.size()) << "picture " << n << " was not taken";
        return n < console.shots.size() ? console.shots[n] : kNone;
    }
    // The text of one row (from 1) of the n-th picture.
    std::string shot_row(std::size_t n, int row) const {
        const std::string& text = shot(n).text;
        std::size_t start = 0;
        for (int r = 1; r < row && start != std::string::npos; ++r) {
            start = text.find('\n', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos) return {};
        return text.substr(start, text.find('\n', start) - start);
    }
    // Lets the unprivileged user of a permission case into the store directory.
    void open_directory_to_all() const {
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    }
};

using testsupport::as_unprivileged;

// True when `text` holds `part`.
inline bool has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// True when the picture is the UPDATE MENU.
inline bool is_update_menu(const Shot& shot) {
    return shot.text.find("UPDATE MENU") != std::string::npos &&
           shot.text.find(")arameter File") != std::string::npos;
}

}  // namespace updatetest
