// tests/report-skipped, which ./run-tests runs after its builds: each skipped test once, with
// GoogleTest's reason and the build folders it was skipped in, read from ctest's logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/install/install_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using testsupport::sh_quote;

// The output of one test in ctest's LastTest.log, as GoogleTest prints it; `skip_reason` empty
// for a test that passed.
std::string logged_test(const std::string& name, const std::string& skip_reason) {
    std::string out =
        "Output:\n"
        "----------------------------------------------------------\n"
        "Note: Google Test filter = " +
        name + "\n[ RUN      ] " + name + "\n";
    if (skip_reason.empty()) return out + "[       OK ] " + name + " (0 ms)\n<end of output>\n";
    return out + "/src/tests/a_test.cpp:12: Skipped\n" + skip_reason + "\n[  SKIPPED ] " + name +
           " (0 ms)\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] " + name +
           "\n<end of output>\nTest Pass Reason:\nSkip regular expression found in output.\n";
}

// Writes the ctest log of build folder `build`.
void write_log(const std::filesystem::path& build, const std::string& log) {
    std::filesystem::create_directories(build / "Testing/Temporary");
    testsupport::write_file(build / "Testing/Temporary/LastTest.log", log);
}

TEST(ReportSkipped, NamesEachSkippedTestOnceWithItsReasonAndItsBuilds) {
    testsupport::TempDir dir;
    // A reason over two lines; a test skipped in both builds; one only in the first; a test
    // that passed; a folder without a log.
    write_log(dir / "build", logged_test("Package.Lintian", "lintian is not installed") +
                                 logged_test("Disk.Full",
                                             "needs root to mount a tmpfs;\nthe "
                                             "cases under a limit cover it") +
                                 logged_test("Install.Runs", ""));
    write_log(dir / "build-asan",
              logged_test("Install.Runs", "") + logged_test("Disk.Full",
                                                            "needs root to mount a "
                                                            "tmpfs;\nthe cases "
                                                            "under a limit cover it"));
    const auto report = installtest::run("cd " + sh_quote(dir.path().string()) + " && " +
                                         sh_quote(ZORVA_SOURCE_DIR "/tests/report-skipped") +
                                         " build build-asan build-fuzz");
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.output,
              "skipped: Disk.Full: needs root to mount a tmpfs; the cases under a limit cover it "
              "(build, build-asan)\n"
              "skipped: Package.Lintian: lintian is not installed (build)\n");
}

TEST(ReportSkipped, SaysNothingWhenNoTestWasSkipped) {
    testsupport::TempDir dir;
    write_log(dir / "build", logged_test("Install.Runs", ""));
    const auto report = installtest::run(sh_quote(ZORVA_SOURCE_DIR "/tests/report-skipped") + " " +
                                         sh_quote((dir / "build").string()));
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.output, "");
}

}  // namespace
