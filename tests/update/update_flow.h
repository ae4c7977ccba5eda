// Running stupdt in-process for the parameter, staff and analysis tests: a temporary current
// directory for the data files, the in-memory console with a script of keys, and pictures of
// the screen taken each time the program waits for a chosen key.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"
#include "update/frame.h"

namespace flowtest {

// What the screen showed at one moment: its 25 lines (trailing blanks dropped, each ended by
// "\n") and the attributes of every row.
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
        Shot shot;
        for (int row = 0; row < pc::kRows; ++row) {
            std::string line = row_text(row);
            line.erase(line.find_last_not_of(' ') + 1);
            shot.text += line + "\n";
            shot.attrs.push_back(row_attrs(row));
        }
        return shot;
    }

    std::size_t queued_ = 0;
    std::size_t consumed_ = 0;
    std::deque<std::size_t> marks_;
};

// An attribute row: normal (07) everywhere except the highlighted (0F) spans, each given as
// (first column counted from 1, number of cells).
inline std::string attrs(std::initializer_list<std::pair<int, int>> highlighted = {}) {
    std::string out;
    for (int col = 1; col <= pc::kCols; ++col) {
        bool hi = false;
        for (auto [first, count] : highlighted) hi = hi || (col >= first && col < first + count);
        out += hi ? "0F" : "07";
    }
    return out;
}

// Lines in the file form of a line sequential file: each record followed by CR LF.
inline std::string lines(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) out += r + "\r\n";
    return out;
}

// A record of `length` characters: `text` filled with blanks (or cut).
inline std::string padded(std::string_view text, std::size_t length) {
    std::string out(text.substr(0, std::min(text.size(), length)));
    out.resize(length, ' ');
    return out;
}

using testsupport::as_unprivileged;

// The store directory as the current one, the console, and the run of stupdt on it.
class UpdateFlow : public ::testing::Test {
  protected:
    // Runs stupdt with the start-up date `today` until the script has been used up.
    int run(const std::string& today = "940615") {
        return stupdt::run(console, stupdt::RunOptions{today});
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

    testsupport::TempDir dir{true};
    pc::TextDisplay display;
    ShotConsole console{display};
};

// True when `text` holds `part`.
inline bool has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// True when the picture is the UPDATE MENU.
inline bool is_update_menu(const Shot& shot) {
    return shot.text.find("UPDATE MENU") != std::string::npos &&
           shot.text.find(")arameter File") != std::string::npos;
}

}  // namespace flowtest
