// Backups of a live store: an update program rewrites a vendor again and again (its name and
// address both carry a counter) while stdata backup is taken over and over. Every backup is
// verified and consistent, holds the record whole (name and address of one rewrite), and holds
// a rewrite no older than the last one acknowledged before the backup began and no newer
// than the one under way when it ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/reliability/support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_run.h"

namespace {

const std::string kStdata = ZORVA_BINARY_DIR "/bin/stdata";
constexpr int kBackups = 30;

// The name and the address of rewrite n.
std::string name_of(int n) {
    char text[24];
    std::snprintf(text, sizeof text, "NAME %06d", n);
    return text;
}
std::string address_of(int n) {
    char text[24];
    std::snprintf(text, sizeof text, "%06d ADDRESS ROAD", n);
    return text;
}

// The counter of the vendor 2 record in VEND.DAT bytes: -1 when the name and the address are
// not of one rewrite, 0 for the record as the store was made.
int counter_in(const std::string& vend) {
    const std::string slot =
        vend.substr(102 + files::VEND_NAME.offset, 100 - files::VEND_NAME.offset);
    const std::string name = slot.substr(0, files::VEND_NAME.width);
    const std::string address = slot.substr(files::VEND_ADDRESS.offset - files::VEND_NAME.offset,
                                            files::VEND_ADDRESS.width);
    if (name.rfind("TWO", 0) == 0) return 0;
    const int n = std::atoi(name.c_str() + 5);
    if (name.rfind(name_of(n), 0) != 0 || address.rfind(address_of(n), 0) != 0) return -1;
    return n;
}

// The last rewrite acknowledged, as the rewriting child notes it in `acked`.
int last_acked(int fd) {
    char text[16] = {};
    if (::pread(fd, text, sizeof text - 1, 0) <= 0) return 0;
    return std::atoi(text);
}

TEST(BackupDuringRewrites, EveryBackupIsConsistentAndHoldsEachAcknowledgedRewrite) {
    testsupport::TempDir store(true);
    reliability::write_store(store.path());
    testsupport::TempDir elsewhere;
    const std::string acked_path = (elsewhere / "acked").string();
    const int acked = ::open(acked_path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(acked, 0);

    const pid_t rewriter = ::fork();
    if (pid_t{0} == rewriter) {
        for (int n = 1;; ++n) {
            testsupport::UpdateRun<> session("V\r\t00000002\r\t\t" + name_of(n) + "\t" +
                                             address_of(n) + "\rR\rE\r");
            session.run();
            // Acknowledged: the program wrote it (a refused rewrite shows its box instead).
            if (counter_in(testsupport::read_file("VEND.DAT")) == n) {
                const std::string text = std::to_string(n) + "          ";
                if (::pwrite(acked, text.data(), 12, 0) != 12) ::_exit(3);
            }
        }
    }
    int newest = 0;
    for (int b = 0; b < kBackups; ++b) {
        const int before = last_acked(acked);
        const std::string dest = (elsewhere / ("b" + std::to_string(b))).string();
        const std::string command =
            kStdata + " backup " + dest + " --store " + store.path().string() + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        const int after = last_acked(acked);
        ASSERT_EQ(WEXITSTATUS(status), 0) << "backup " << b;
        const int in_backup = counter_in(testsupport::read_file(dest + "/VEND.DAT"));
        ASSERT_GE(in_backup, before) << "backup " << b << " misses an acknowledged rewrite";
        ASSERT_LE(in_backup, after + 1) << "backup " << b;
        // The backup is a store without findings, and restores as one.
        const std::string check = kStdata + " check " + dest + " >/dev/null 2>&1";
        ASSERT_EQ(WEXITSTATUS(std::system(check.c_str())), 0) << "backup " << b;
        newest = std::max(newest, in_backup);
    }
    ::kill(rewriter, SIGKILL);
    ::waitpid(rewriter, nullptr, 0);
    ::close(acked);
    std::printf(
        "%d backups taken while vendor 2 was rewritten %d times; the newest rewrite in a "
        "backup was %d\n",
        kBackups, last_acked(::open(acked_path.c_str(), O_RDONLY)), newest);
    EXPECT_GT(newest, 0);  // the rewrites went on during the backups
}

}  // namespace
