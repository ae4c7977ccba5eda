// Sets of files replaced as one (update/files/set_replace.h): a committed set and the files it
// kept, and what finish_interrupted_sets() makes of the work folders a killed process leaves:
// a complete record of renames is finished, an incomplete one cleared away, and the folder of
// a process at work left alone.
#include "update/files/set_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

// The id of a process that has ended.
pid_t ended_process() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Replaces the files of `dir` named with the new contents as one set; the outcome.
files::SetOutcome replace(const TempDir& dir,
                          const std::vector<std::pair<std::string, std::string>>& news,
                          const std::string& command) {
    std::vector<std::unique_ptr<files::Replacement>> owned;
    std::vector<files::Replacement*> replacements;
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : news) {
        owned.push_back(std::make_unique<files::Replacement>());
        replacements.push_back(owned.back().get());
        paths.push_back((dir / name).string());
    }
    const files::SetOutcome taken = files::begin_set(replacements, paths, files::LockWait::Fail);
    if (!taken.ok()) return taken;
    std::vector<files::SetFile> set;
    for (std::size_t i = 0; i < news.size(); ++i) {
        replacements[i]->append(news[i].second);
        set.push_back({replacements[i], news[i].first});
    }
    return files::commit_set(dir.path().string(), set, command);
}

TEST(SetReplace, ReplacesTheFilesAndKeepsWhatTheyReplaced) {
    TempDir dir;
    dir.write("VEND.DAT", "old vendors");
    const files::SetOutcome done =
        replace(dir, {{"VEND.DAT", "new vendors"}, {"STAFF.DAT", "new staff"}}, "a test");
    ASSERT_TRUE(done.ok()) << done.status.str();
    EXPECT_EQ(dir.read("VEND.DAT"), "new vendors");
    EXPECT_EQ(dir.read("STAFF.DAT"), "new staff");
    const std::vector<files::KeptSet> sets = files::kept_sets(dir.path().string());
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, "a test");
    ASSERT_EQ(sets[0].files.size(), 2u);
    EXPECT_EQ(sets[0].files[0].name, "VEND.DAT");
    EXPECT_TRUE(sets[0].files[0].present);
    EXPECT_EQ(sets[0].files[0].size, 11);
    EXPECT_FALSE(sets[0].files[1].present);  // STAFF.DAT was made
    EXPECT_EQ(testsupport::read_file(sets[0].folder + "/VEND.DAT"), "old vendors");
    // Nothing beside the files but the hidden folder, and in it nothing but the kept sets.
    EXPECT_EQ(testsupport::directory_names(dir.path()),
              (std::vector<std::string>{".zorva", "STAFF.DAT", "VEND.DAT"}));
    EXPECT_EQ(testsupport::directory_names(dir / ".zorva"), std::vector<std::string>{"kept"});
}

TEST(SetReplace, KeepsTheLastTenSets) {
    TempDir dir;
    for (int i = 0; i < 13; ++i) {
        ASSERT_TRUE(replace(dir, {{"VEND.DAT", "contents " + std::to_string(i)}},
                            "replacement " + std::to_string(i))
                        .ok());
    }
    const std::vector<files::KeptSet> sets = files::kept_sets(dir.path().string());
    ASSERT_EQ(sets.size(), files::kKeptSets);
    EXPECT_EQ(sets.front().command, "replacement 3");
    EXPECT_EQ(sets.back().command, "replacement 12");
    EXPECT_EQ(testsupport::read_file(sets.back().folder + "/VEND.DAT"), "contents 11");
}

// A work folder as a process leaves it: VEND.DAT already renamed, VENKEY.DAT still waiting,
// the kept set and a record of renames that ends in `end` or is cut short.
std::string make_work_folder(const TempDir& dir, pid_t owner, bool complete) {
    const std::filesystem::path work = dir / ".zorva" / ("work-" + std::to_string(owner) + "-0");
    std::filesystem::create_directories(work / "kept");
    dir.write("VEND.DAT", "new vendors");
    dir.write("VENKEY.DAT", "old keys");
    testsupport::write_file(work / "VENKEY.DAT", "new keys");
    testsupport::write_file(work / "kept" / "VEND.DAT", "old vendors");
    testsupport::write_file(work / "kept" / "VENKEY.DAT", "old keys");
    testsupport::write_file(work / "kept" / "SET",
                            "time 2026-12-31 23:00:00\ncommand stdata import\nfile VEND.DAT 11\n"
                            "file VENKEY.DAT 8\n");
    std::string journal =
        "zorva set 1\nset 20261231T230000.000000000-1\ncommand stdata import\n"
        "put VEND.DAT\t" +
        (dir / "VEND.DAT").string() + "\nput VENKEY.DAT\t" + (dir / "VENKEY.DAT").string() + "\n";
    if (complete) journal += "end\n";
    testsupport::write_file(work / "JOURNAL", journal);
    return work.string();
}

TEST(FinishInterruptedSets, FinishesTheRenamesOfACompleteRecord) {
    TempDir dir;
    make_work_folder(dir, ended_process(), true);
    const std::vector<std::string> finished = files::finish_interrupted_sets(dir.path().string());
    EXPECT_EQ(finished, std::vector<std::string>{"VEND.DAT VENKEY.DAT of stdata import"});
    EXPECT_EQ(dir.read("VEND.DAT"), "new vendors");
    EXPECT_EQ(dir.read("VENKEY.DAT"), "new keys");
    const std::vector<files::KeptSet> sets = files::kept_sets(dir.path().string());
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(testsupport::read_file(sets[0].folder + "/VENKEY.DAT"), "old keys");
    EXPECT_EQ(testsupport::directory_names(dir / ".zorva"), std::vector<std::string>{"kept"});
}

TEST(FinishInterruptedSets, ClearsAwayARecordCutShort) {
    TempDir dir;
    make_work_folder(dir, ended_process(), false);
    EXPECT_TRUE(files::finish_interrupted_sets(dir.path().string()).empty());
    EXPECT_EQ(dir.read("VENKEY.DAT"), "old keys");  // nothing renamed from it
    EXPECT_TRUE(files::kept_sets(dir.path().string()).empty());
    EXPECT_TRUE(testsupport::directory_names(dir / ".zorva").empty());
}

TEST(FinishInterruptedSets, LeavesTheSetOfAProcessAtWorkAlone) {
    TempDir dir;
    const std::string work = make_work_folder(dir, ::getpid(), true);
    // The process at work holds its record locked, on a descriptor of its own.
    const int held = ::open((work + "/JOURNAL").c_str(), O_RDWR);
    ASSERT_EQ(files::lock_range(held, true, 0, files::kToEndOfFile, files::LockWait::Fail), 0);
    EXPECT_TRUE(files::finish_interrupted_sets(dir.path().string()).empty());
    EXPECT_EQ(dir.read("VENKEY.DAT"), "old keys");
    EXPECT_TRUE(std::filesystem::exists(work + "/VENKEY.DAT"));
    ::close(held);
}

}  // namespace
