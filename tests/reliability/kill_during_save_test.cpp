// A kill at the moment of a save: a child saves again and again, alternating between two
// contents, and is killed with SIGKILL at a random moment, many times over. Whenever it dies,
// the file is exactly the old contents or the new, never empty, cut or mixed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/reliability/support.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_run.h"

namespace {

constexpr int kKills = 300;

// The two changes a child alternates between, and the file they go to.
struct SaveCase {
    const char* name;
    const char* file;
    std::string first;   // keys of one save
    std::string second;  // keys of the other
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

// The keys that save the parameter file with this company name.
std::string parameter_save(const std::string& company) {
    return "P\r" + std::string(12, '\t') + "E\r" + "\t" + company + "\t\t\t\tE\r";
}
// The keys that rewrite vendor 2 with this name.
std::string vendor_rewrite(const std::string& name) {
    return "V\r\t00000002\r\t\t" + name + "\rR\r";
}

// Runs the keys in-process in the current directory.
void run_keys(const std::string& keys) {
    testsupport::UpdateRun<> session(keys);
    session.run();
}

// Sleeps for `us` microseconds.
void sleep_us(long us) {
    const timespec t{us / 1000000, (us % 1000000) * 1000};
    ::nanosleep(&t, nullptr);
}

class KillDuringSave : public testing::TestWithParam<SaveCase> {};

TEST_P(KillDuringSave, FileIsAlwaysTheOldOrTheNewContents) {
    const SaveCase& c = GetParam();
    testsupport::TempDir dir(true);
    reliability::write_store(dir.path().string());
    // The two contents, as the program itself writes them.
    run_keys(c.second);
    const std::string second = dir.read(c.file);
    run_keys(c.first);
    const std::string first = dir.read(c.file);
    ASSERT_NE(first, second);

    // The kills fall anywhere in the first two saves of each child: how long they take is
    // measured here (a sanitizer build is several times slower).
    const auto start = std::chrono::steady_clock::now();
    run_keys(c.second);
    run_keys(c.first);
    const long cycle_us = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                std::chrono::steady_clock::now() - start)
                                                .count());
    std::mt19937 random(8);
    std::uniform_int_distribution<long> delay(0, 2 * cycle_us);
    int saw_first = 0, saw_second = 0, mid_save = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        // Each child first saves the contents the file does not hold, then the other.
        const bool holds_first = dir.read(c.file) == first;
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;) {
                run_keys(holds_first ? c.second : c.first);
                run_keys(holds_first ? c.first : c.second);
            }
        }
        sleep_us(delay(random));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string now = dir.read(c.file);
        ASSERT_TRUE(now == first || now == second)
            << "after kill " << kill << ": " << testing::PrintToString(now);
        saw_first += now == first;
        saw_second += now == second;
        // A temporary file beside it means the kill came in the middle of a save; it is never
        // taken for the file, and is cleared away here for the next round.
        for (const std::string& name : testsupport::directory_names(dir.path().string())) {
            if (name.rfind(std::string(c.file) + ".tmp", 0) == 0) {
                ++mid_save;
                std::filesystem::remove(dir / name);
            }
        }
    }
    std::printf(
        "%s: %d kills over %ld us, %d left the first contents, %d the second, %d in the middle of "
        "a save\n",
        c.name, kKills, 2 * cycle_us, saw_first, saw_second, mid_save);
    RecordProperty("mid_save_kills", mid_save);
    // Both contents were seen: the kills came while the saves were going on.
    EXPECT_GT(saw_first, 0);
    EXPECT_GT(saw_second, 0);
}

// What a kill between naming the new file and renaming it leaves (POSPAR.DAT.tmp<pid>.<n>) is
// removed at the next save of that file, under its lock, when its process no longer runs; the
// temporary file of a process that runs stays, and so does every other name.
TEST(SaveLeftover, OfAKilledSaveIsRemovedAtTheNextSave) {
    testsupport::TempDir dir(true);
    reliability::write_store(dir.path().string());
    const pid_t killed = ::fork();
    if (killed == 0) {
        for (;;) ::pause();
    }
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    const std::string dead = "POSPAR.DAT.tmp" + std::to_string(killed) + ".0";
    const std::string live = "POSPAR.DAT.tmp" + std::to_string(::getppid()) + ".0";
    const std::string other = "POSPAR.DAT.tmp" + std::to_string(killed) + ".0.save";
    for (const std::string& name : {dead, live, other}) dir.write(name, "a save's leftover");
    run_keys(parameter_save("CHARLIE COMPANY"));
    EXPECT_FALSE(dir.exists(dead));
    EXPECT_TRUE(dir.exists(live));
    EXPECT_TRUE(dir.exists(other));
    EXPECT_NE(dir.read("POSPAR.DAT").find("CHARLIE COMPANY"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, KillDuringSave,
    testing::Values(SaveCase{"ParameterSave", "POSPAR.DAT", parameter_save("ALPHA COMPANY"),
                             parameter_save("BRAVO COMPANY")},
                    SaveCase{"VendorRewrite", "VEND.DAT", vendor_rewrite("ALPHA VENDOR"),
                             vendor_rewrite("BRAVO VENDOR")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
