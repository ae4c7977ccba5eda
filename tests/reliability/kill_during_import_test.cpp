// A kill at every step of an import of three files: `stdata import` of a new VEND.DAT,
// VENKEY.DAT and VCTRL.DAT is killed as it enters each of its system calls in turn, and at
// random moments. After each kill the next program of the suite to run (stdata, or the update
// program's start-up) finishes what the kill left, and the three files are then all of the old
// set or all of the new one, with no new file beside the data files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/support.h"
#include "tests/reliability/syscall_kill.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_run.h"

namespace {

const std::string kStdata = ZORVA_BINARY_DIR "/bin/stdata";
const std::vector<std::string> kVendorFiles = {"VEND.DAT", "VENKEY.DAT", "VCTRL.DAT"};

// The new vendor files as CSV: two vendors instead of three, so all three files change.
constexpr std::string_view kVendCsv =
    "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,VEND-PHONE,"
    "VEND-RESERVED\n"
    "1,00000100,NEW ONE,2 HIGH ST,LAKETON,OH,440010000,2165550100,\n"
    "2,00000200,NEW TWO,3 HIGH ST,LAKETON,OH,440010000,2165550101,\n";
constexpr std::string_view kKeyCsv =
    "RECORD-NUMBER,VKEY-CODE,VKEY-RECNO\n1,00000100,000001\n"
    "2,00000200,000002\n";
constexpr std::string_view kControlCsv = "VCTL-FIRST-REC,VCTL-END-REC\n000001,000003\n";

// The three vendor files of a store, in one string for comparison.
std::string vendor_set(const testsupport::TempDir& dir) {
    std::string set;
    for (const std::string& f : kVendorFiles) set += f + ":" + dir.read(f) + "\n";
    return set;
}

// A store of its own with the CSVs of the new set in a folder beside it.
struct ImportCase {
    testsupport::TempDir store;
    testsupport::TempDir csv;
    ImportCase() {
        reliability::write_store(store.path());
        csv.write("v.csv", kVendCsv);
        csv.write("k.csv", kKeyCsv);
        csv.write("c.csv", kControlCsv);
    }
    std::vector<std::string> import_command() const {
        return {kStdata, "import", "VEND.DAT=" + (csv / "v.csv").string(),
                "VENKEY.DAT=" + (csv / "k.csv").string(), "VCTRL.DAT=" + (csv / "c.csv").string()};
    }
};

// The old and the new vendor set, as an import that is not killed leaves them.
struct Sets {
    std::string old_set, new_set;
};
Sets both_sets() {
    ImportCase c;
    Sets sets{vendor_set(c.store), ""};
    const reliability::TracedRun run =
        reliability::run_killed_at(c.import_command(), c.store.path(), 0);
    EXPECT_EQ(run.exit_code, 0);
    sets.new_set = vendor_set(c.store);
    EXPECT_NE(sets.old_set, sets.new_set);
    return sets;
}

// What a kill left, after the next program finished it: "old", "new" or what is wrong.
struct AfterKill {
    bool mixed_before = false;  // the store was neither set until the next program ran
    std::string outcome;
};

// The next program after the kill: stdata (any command) or the update program's start-up.
enum class Next { Stdata, UpdateProgram };

AfterKill finish_and_look(ImportCase& c, const Sets& sets, Next next) {
    AfterKill after;
    const std::string before = vendor_set(c.store);
    after.mixed_before = before != sets.old_set && before != sets.new_set;
    if (next == Next::Stdata) {
        reliability::run_killed_at({kStdata, "history"}, c.store.path(), 0);
    } else {
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(c.store.path());
        testsupport::UpdateRun<> session("E\r");
        session.run();
        std::filesystem::current_path(here);
    }
    const std::string now = vendor_set(c.store);
    after.outcome = now == sets.old_set ? "old" : now == sets.new_set ? "new" : "mixed: " + now;
    // Nothing new beside the data files: only the hidden folder, if it was made.
    for (const std::string& name : testsupport::directory_names(c.store.path())) {
        if (name != ".zorva" && name.find(".DAT") != name.size() - 4) after.outcome += " " + name;
    }
    return after;
}

TEST(KillDuringImport, AtEverySystemCallTheStoreIsTheOldSetOrTheNew) {
    const Sets sets = both_sets();
    long calls = 0;
    {
        ImportCase c;
        calls = reliability::run_killed_at(c.import_command(), c.store.path(), 0).system_calls;
    }
    ASSERT_GT(calls, 10);
    int old_count = 0, new_count = 0, mixed_before = 0;
    for (long k = 1; k <= calls; ++k) {
        ImportCase c;
        const reliability::TracedRun run =
            reliability::run_killed_at(c.import_command(), c.store.path(), k);
        ASSERT_TRUE(run.killed) << "kill at system call " << k;
        const AfterKill after =
            finish_and_look(c, sets, k % 2 ? Next::Stdata : Next::UpdateProgram);
        ASSERT_TRUE(after.outcome == "old" || after.outcome == "new")
            << "kill at system call " << k << " of " << calls << ": " << after.outcome;
        old_count += after.outcome == "old";
        new_count += after.outcome == "new";
        mixed_before += after.mixed_before;
    }
    std::printf(
        "import of three files killed at each of its %ld system calls: %d left the old set, %d the "
        "new set; %d stopped between two renames and were finished from the record\n",
        calls, old_count, new_count, mixed_before);
    EXPECT_GT(old_count, 0);
    EXPECT_GT(new_count, 0);
    EXPECT_GT(mixed_before, 0);  // the kills did fall between the renames
}

TEST(KillDuringImport, AtRandomMomentsTheStoreIsTheOldSetOrTheNew) {
    const Sets sets = both_sets();
    ImportCase timing;
    const auto start = std::chrono::steady_clock::now();
    reliability::run_killed_at(timing.import_command(), timing.store.path(), 0);
    const long us = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
    std::mt19937 random(22);
    std::uniform_int_distribution<long> delay(0, us);
    int old_count = 0, new_count = 0;
    for (int kill = 0; kill < 60; ++kill) {
        ImportCase c;
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(c.store.path().c_str()) != 0) ::_exit(126);
            const std::vector<std::string> argv = c.import_command();
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const AfterKill after =
            finish_and_look(c, sets, kill % 2 ? Next::Stdata : Next::UpdateProgram);
        ASSERT_TRUE(after.outcome == "old" || after.outcome == "new")
            << "kill " << kill << ": " << after.outcome;
        old_count += after.outcome == "old";
        new_count += after.outcome == "new";
    }
    std::printf(
        "import of three files killed at 60 random moments: %d left the old set, %d the new\n",
        old_count, new_count);
}

}  // namespace
