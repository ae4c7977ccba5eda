// stupdt run in-process, for tests and benchmarks: the in-memory console with the keys of a
// script, the run with a fixed start-up date in the current directory, stand-ins for the five
// update functions when a test wants them, and the screen read back by row and cell (counted
// from 1, as the program's screens are described). StoreRun adds the store: a temporary
// directory that is the current one while the run lives. No test framework here: the
// benchmarks run stupdt with it too.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/memory_console.h"
#include "tests/support/picture.h"
#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "update/frame.h"

namespace testsupport {

// The start-up date (YYMMDD) of the in-process runs that do not give their own.
inline constexpr std::string_view kRunDate = "261222";

// Runs stupdt in-process on `console` in the current directory with the start-up date
// `today`, until the keys of the script have been used up; the exit status.
inline int run_update(pc::Console& console, std::string_view today = kRunDate) {
    return stupdt::run(console, stupdt::RunOptions{std::string(today)});
}

// The in-memory console of runs that go step by step. Its script is keys and actions in turn:
// an action runs when the program asks for a key and every key typed before it has been read
// (another terminal's whole session, say). Or `feed` makes the keys: it is called each time
// the program has read every key typed so far, until it says there is nothing more. With
// keep_screens() every screen the program waited for a key on is kept.
class ScriptConsole : public pc::MemoryConsole {
  public:
    using pc::MemoryConsole::MemoryConsole;

    ScriptConsole& keys(std::string text) {
        steps_.push_back({std::move(text), {}});
        return *this;
    }
    ScriptConsole& then(std::function<void()> action) {
        steps_.push_back({{}, std::move(action)});
        return *this;
    }
    // `next` types more keys and returns true, or returns false when there is nothing more.
    ScriptConsole& feed(std::function<bool(ScriptConsole&)> next) {
        next_ = std::move(next);
        return *this;
    }
    ScriptConsole& keep_screens() {
        keep_ = true;
        return *this;
    }

    int read_key() override {
        while (keys_left() == 0 && !steps_.empty()) {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            if (step.action) {
                step.action();
            } else {
                type(step.keys);
            }
        }
        if (keys_left() == 0 && next_ && !fed_out_) fed_out_ = !next_(*this);
        if (keep_) {
            flush();
            std::string screen = screen_text();
            if (screens.empty() || screens.back() != screen) screens.push_back(std::move(screen));
        }
        return pc::MemoryConsole::read_key();
    }

    // True when some screen kept held `text`.
    bool showed(std::string_view text) const {
        for (const std::string& screen : screens) {
            if (screen.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Every screen kept, one after the other, for a failure message.
    std::string all_screens() const {
        std::string out;
        for (const std::string& screen : screens) out += screen + "----\n";
        return out;
    }
    // The screens kept (keep_screens), each in the form of MemoryConsole::screen_text.
    std::vector<std::string> screens;

  private:
    struct Step {
        std::string keys;
        std::function<void()> action;
    };
    std::deque<Step> steps_;
    std::function<bool(ScriptConsole&)> next_;
    bool fed_out_ = false;
    bool keep_ = false;
};

// One in-process run of stupdt: the in-memory screen, its console `C` (a MemoryConsole or one
// derived from it), the run options with the fixed date, and the screen read back.
template <typename C = pc::MemoryConsole>
class UpdateRun {
  public:
    UpdateRun() = default;
    // With these keys in the script already.
    explicit UpdateRun(std::string_view keys) { console.type(keys); }
    UpdateRun(const UpdateRun&) = delete;
    UpdateRun& operator=(const UpdateRun&) = delete;

    // Runs stupdt on the keys of the script in the current directory; the exit status.
    int run() { return stupdt::run(console, options); }

    // Puts stand-ins in the place of the five update functions: each notes its letter in
    // `calls`, then runs what `then` holds for that letter, if anything.
    void stand_in_functions() {
        options.functions.parameter = stand_in("P");
        options.functions.vendor = stand_in("V");
        options.functions.inventory = stand_in("I");
        options.functions.staff = stand_in("S");
        options.functions.analysis = stand_in("A");
    }

    // The screen as the expected pictures are written (trimmed lines).
    std::string picture() const { return trimmed(console.screen_text()); }
    // One row (from 1) of the screen, 80 characters.
    std::string row(int n) const { return console.row_text(n - 1); }
    // `count` cells of the screen from a row and column (both from 1).
    std::string cells_at(int row, int col, int count) const {
        return cells(console, row, col, count);
    }

    pc::TextDisplay display;
    C console{display};
    stupdt::RunOptions options{std::string(kRunDate)};
    // The stand-ins' calls by letter, in order, and what each does after noting its call.
    std::vector<std::string> calls;
    std::map<std::string, std::function<void(stupdt::Program&)>> then;

  private:
    std::function<void(stupdt::Program&)> stand_in(std::string letter) {
        return [this, letter](stupdt::Program& p) {
            calls.push_back(letter);
            if (const auto it = then.find(letter); it != then.end()) it->second(p);
        };
    }
};

// A run in a store of its own: a temporary directory, the current one while this lives, that
// the test fills with store files.
template <typename C = pc::MemoryConsole>
class StoreRun : public UpdateRun<C> {
  public:
    // Writes VEND.DAT, VENKEY.DAT and VCTRL.DAT: the vendor records, the key entries (kHole for
    // an empty slot) and the control record.
    void vendor_files(const std::vector<std::string>& vendors, const std::vector<std::string>& keys,
                      std::string_view first, std::string_view end) {
        write_vendor_files(dir.path(), vendors, keys, first, end);
    }
    // Writes INVEN.DAT, INVKEY.DAT and ICTRL.DAT the same way.
    void inventory_files(const std::vector<std::string>& items,
                         const std::vector<std::string>& keys, std::string_view first,
                         std::string_view end) {
        write_inventory_files(dir.path(), items, keys, first, end);
    }

    TempDir dir{true};
};

}  // namespace testsupport
