// stdata backup, restore, undo and history on real files in temporary folders: a backup is the
// store's files with a manifest that verifies them; a restore checks the backup against it and
// as a store, and replaces the store's files as one set; every replacement keeps what it
// replaced, the last ten sets, and undo puts the last one back (and can itself be undone).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/child.h"
#include "tests/tools/store_fixture.h"
#include "tools/stdata/stdata.h"
#include "update/files/set_replace.h"
#include "update/files/sha256.h"

namespace {

using stdata_test::Store;

// The outcome of one stdata command line.
struct Ran {
    // Holds -1 until stdata::run has returned, a value apart from the statuses 0, 1 and 2 that the
    // tests compare with.
    int status = -1;
    std::string out, err;
};

// Runs stdata in-process with these arguments.
Ran stdata_run(std::vector<std::string> args) {
    // The views point into the strings of `args`, which is taken by value and so outlives the run.
    std::vector<std::string_view> views(args.begin(), args.end());
    // The input stream is empty: a command that reads from it meets the end at once instead of
    // waiting.
    std::istringstream in;
    std::ostringstream out, err;
    Ran r;
    r.status = stdata::run(views, in, out, err, {});
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The bytes of the store's nine files (and nothing else), by name.
std::map<std::string, std::string> store_files(const testsupport::TempDir& dir) {
    std::map<std::string, std::string> files;
    // Only the names in kStoreFiles are looked up, so the hidden folder .zorva never shows in a
    // comparison. A file that is missing gets no entry, not an empty one, so two maps also differ
    // when a file has come or gone.
    for (const files::FileSpec* f : files::kStoreFiles) {
        if (dir.exists(f->file_name)) files[std::string(f->file_name)] = dir.read(f->file_name);
    }
    return files;
}

// Each test gets two new temporary directories: the store, and one beside it for backups and CSV
// files. Keeping the second apart lets the tests count the names in the store folder. Neither
// becomes the current directory, so commands are given full paths.
class BackupRestore : public testing::Test {
  protected:
    void SetUp() override { Store::good().write(store_.path()); }
    std::string store() const { return store_.path().string(); }
    // Gives only a path; nothing is made there, so it is the backup command that has to create the
    // folder.
    std::string dest(std::string_view name = "b") const { return (elsewhere_ / name).string(); }
    // Imports a CSV text into one file of the store.
    Ran import(std::string_view file, std::string_view csv) {
        // The CSV stays in `elsewhere_` as in.csv after the call and is overwritten by the next
        // one; one test imports it a second time by that path.
        elsewhere_.write("in.csv", csv);
        // The argument joins target and source with "=", as in
        // <store>/STAFF.DAT=<elsewhere>/in.csv.
        return stdata_run(
            {"import", (store_ / file).string() + "=" + (elsewhere_ / "in.csv").string()});
    }

    testsupport::TempDir store_;
    testsupport::TempDir elsewhere_;
};

// One header line and one record with twelve signed eight-digit figures. The "+" at the end of the
// second-last piece is the sign of the ninth figure, whose digits begin the last piece. The tests
// need this record to differ from the STAFF.DAT of the good store, or an import would change
// nothing they could see.
const std::string kStaffCsv =
    "STF-PERSONAL-ID,STF-FIRST-NAME,STF-LAST-NAME,STF-FIGURES\n"
    "201,EVA,FRANK,+00000000+00000000+00000000+00000000+00000000+00000000+00000000+00000000+"
    "00000000+00000000+00000000+00000000\n";

// Needs no store, so it is a plain TEST. The 56-letter text matters for the padding: SHA-256 adds
// at least 9 bytes, and 56 + 9 = 65 no longer fits a 64-byte block, so a second block is needed.
TEST(Sha256, KnownDigests) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // With the processor's SHA instructions (where it has them) and in plain C++.
    for (const bool use_cpu : {true, false}) {
        for (const auto& [text, digest] : cases) {
            files::Sha256 whole(use_cpu);
            whole.add(text);
            EXPECT_EQ(whole.hex(), digest) << text.size() << " " << use_cpu;
            // The same in pieces of 7 bytes.
            files::Sha256 pieces(use_cpu);
            // Since 7 does not divide 64, pieces straddle the block boundary: the tenth covers
            // bytes 63 to 69. substr shortens the last piece, to 1 byte for the million letters.
            // For the empty text the loop does not run, and hex() is asked of an object that was
            // given nothing.
            for (std::size_t at = 0; at < text.size(); at += 7) {
                pieces.add(std::string_view(text).substr(at, 7));
            }
            EXPECT_EQ(pieces.hex(), digest) << text.size() << " " << use_cpu;
        }
    }
}

TEST_F(BackupRestore, BackupCopiesTheStoreWithAManifestAndChecksIt) {
    const Ran r = stdata_run({"backup", dest(), "--store", store()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("stdata check: " + dest() + ": no errors"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("9 files copied into " + dest() + " and verified"), std::string::npos);
    testsupport::TempDir& backup_dir = elsewhere_;
    std::map<std::string, std::string> copied;
    for (const auto& [name, bytes] : store_files(store_)) {
        // Read back from disk and kept, so that the manifest is checked below against the bytes in
        // the backup and not against the store.
        copied[name] = testsupport::read_file(backup_dir / "b" / name);
        EXPECT_EQ(copied[name], bytes) << name;
    }
    // Each file in the manifest with its size and digest, and the time.
    const std::string manifest = testsupport::read_file(backup_dir / "b" / "MANIFEST");
    // rfind with position 0 can match only at the very start, so a result of 0 means the manifest
    // begins with these words.
    EXPECT_EQ(manifest.rfind("zorva backup 1\ntime ", 0), 0u) << manifest;
    for (const auto& [name, bytes] : copied) {
        files::Sha256 digest;
        digest.add(bytes);
        // The size is in decimal and the digest is computed here afresh. A 14-byte VCTRL.DAT, for
        // example, would need the line "file VCTRL.DAT 14 " followed by its 64 hex digits.
        const std::string line =
            "file " + name + " " + std::to_string(bytes.size()) + " " + digest.hex() + "\n";
        EXPECT_NE(manifest.find(line), std::string::npos) << line << manifest;
    }
    // Nothing new beside the store's files.
    EXPECT_EQ(testsupport::directory_names(store_.path()).size(), 9u);
}

TEST_F(BackupRestore, ABackupOfAStoreWithFindingsIsSavedAndTheFindingsShown) {
    store_.write("VCTRL.DAT", "000001000009\r\n");  // past the key records in use
    const Ran r = stdata_run({"backup", dest(), "--store", store()});
    // Findings do not make the backup fail: the status stays 0 and they are reported on the normal
    // output. Restoring such a backup is what needs --force.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("VCTRL.DAT"), std::string::npos) << r.out;
    EXPECT_EQ(testsupport::read_file(elsewhere_ / "b" / "VCTRL.DAT"), "000001000009\r\n");
}

TEST_F(BackupRestore, ABackupIntoAFolderWithStoreFilesIsRefusedAndWritesNothing) {
    const struct {
        const char* name;
        std::string file;
        std::string words;
    } cases[] = {
        {"a store file", "VEND.DAT", "holds store files (VEND.DAT)"},
        {"a backup", "MANIFEST", "holds a backup already"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that the file of one case cannot cause the refusal of the
        // next.
        testsupport::TempDir target;
        target.write(c.file, "x");
        // Takes in every name in the folder, not just store files, so a manifest or a partial copy
        // left behind would show up in the comparison.
        const auto before = testsupport::directory_bytes(target.path());
        const Ran r = stdata_run({"backup", target.path().string(), "--store", store()});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("nothing copied"), std::string::npos) << r.err;
        EXPECT_EQ(testsupport::directory_bytes(target.path()), before) << c.name;
    }
}

TEST_F(BackupRestore, ABackupIntoAFolderTheUserMayNotWriteIsRefused) {
    // The store may be read by anyone; the folder for the backup may not be written.
    for (const auto& f : std::filesystem::directory_iterator(store_.path())) {
        // Adds the read bit and keeps the others. The folders need opening too, because mkdtemp
        // makes them with mode 0700, which lets only the owner in; without that the run would fail
        // on reading the store and not on making the backup folder.
        std::filesystem::permissions(f.path(), std::filesystem::perms::others_read,
                                     std::filesystem::perm_options::add);
    }
    ::chmod(store_.path().c_str(), 0755);
    ::chmod(elsewhere_.path().c_str(), 0755);
    std::filesystem::create_directory(elsewhere_ / "locked");
    const testsupport::UnwritableFolder locked(elsewhere_ / "locked");
    const std::string target = (elsewhere_ / "locked" / "b").string();
    // The callable hands its result back as one string, status first, so the comparison below
    // covers the exit status and the whole error message together.
    const std::string report = testsupport::as_unprivileged([&] {
        const Ran r = stdata_run({"backup", target, "--store", store()});
        return std::to_string(r.status) + " " + r.err;
    });
    EXPECT_EQ(report, "1 stdata backup: " + target + ": cannot make: " +
                          files::status_text(files::status::kPermanentError, EACCES) +
                          "; nothing copied\n");
    EXPECT_FALSE(std::filesystem::exists(target));
}

// The hidden folder takes the store folder's permissions: in a store that every user may
// change, a replacement by one user leaves a hidden folder the next user can use.
TEST_F(BackupRestore, AnotherUserCanReplaceAfterTheFirstMadeTheHiddenFolder) {
    ::chmod(store_.path().c_str(), 0777);
    // The other user must be able to write the files as well as create and rename entries in the
    // folder, hence 0666 here beside 0777 for the folder.
    for (const auto& f : std::filesystem::directory_iterator(store_.path())) {
        ::chmod(f.path().c_str(), 0666);
    }
    ::chmod(elsewhere_.path().c_str(), 0755);
    // This first import runs as the test's own user and makes the hidden folder. It also leaves
    // the in.csv that the other user imports below.
    ASSERT_EQ(import("STAFF.DAT", kStaffCsv).status, 0);
    ::chmod((elsewhere_ / "in.csv").c_str(), 0644);
    const std::string csv = (elsewhere_ / "in.csv").string();
    const std::string report = testsupport::as_unprivileged([&] {
        const Ran imported = stdata_run({"import", (store_ / "STAFF.DAT").string() + "=" + csv});
        const Ran undone = stdata_run({"undo", "--store", store()});
        return std::to_string(imported.status) + " " + std::to_string(undone.status) + " " +
               imported.err + undone.err;
    });
    // The first four characters are the two exit statuses with their spaces; what follows is error
    // text, shown if the check fails.
    EXPECT_EQ(report.substr(0, 4), "0 0 ") << report;
    // One set for each replacement: the first import, the other user's import and the undo, which
    // keeps what it replaced like the others.
    EXPECT_EQ(files::kept_sets(store()).size(), 3u);
}

TEST_F(BackupRestore, RestorePutsTheBackupBackAsOneSetAndUndoTakesItBack) {
    ASSERT_EQ(stdata_run({"backup", dest(), "--store", store()}).status, 0);
    const auto backed_up = store_files(store_);
    ASSERT_EQ(import("STAFF.DAT", kStaffCsv).status, 0);
    const auto changed = store_files(store_);
    // Guards the test itself: if the import had changed nothing, the comparisons after the restore
    // and the undos would hold without proving anything.
    ASSERT_NE(changed, backed_up);

    const Ran restored = stdata_run({"restore", dest(), "--store", store()});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(store_files(store_), backed_up);
    // All nine files count as replaced although only STAFF.DAT was imported since the backup: the
    // restore writes the set as a whole.
    EXPECT_NE(restored.out.find("9 files replaced"), std::string::npos) << restored.out;

    // Undo of the restore brings back the store as it was before it; undo again, the backup.
    ASSERT_EQ(stdata_run({"undo", "--store", store()}).status, 0);
    EXPECT_EQ(store_files(store_), changed);
    // The first undo kept the set it replaced, so the second one undoes the first and does not
    // step further back in the history.
    ASSERT_EQ(stdata_run({"undo", "--store", store()}).status, 0);
    EXPECT_EQ(store_files(store_), backed_up);
    EXPECT_EQ(testsupport::directory_names(store_.path()).size(), 10u);  // and .zorva
}

TEST_F(BackupRestore, RestoreRefusesABackupThatDoesNotMatchItsManifest) {
    const struct {
        const char* name;
        // Receives the folder of a finished backup and damages it in one way; `words` is what the
        // restore must then say.
        std::function<void(const std::filesystem::path&)> spoil;
        std::string words;
    } cases[] = {
        {"file missing", [](const auto& b) { std::filesystem::remove(b / "VENKEY.DAT"); },
         "VENKEY.DAT: missing (the manifest lists it)"},
        {"file changed",
         [](const auto& b) { testsupport::write_file(b / "STAFF.DAT", std::string(280, ' ')); },
         "STAFF.DAT: changed since the backup"},
        {"file extra",
         [](const auto& b) {
             std::filesystem::remove(b / "ANALS.DAT");
             std::string m = testsupport::read_file(b / "MANIFEST");
             // erase without a length cuts from the entry to the end of the manifest, so any entry
             // after it goes too. If the entry were not found, erase would throw and end the test.
             m.erase(m.find("file ANALS.DAT"));
             testsupport::write_file(b / "MANIFEST", m);
             testsupport::write_file(b / "ANALS.DAT", "0126000002000\r\n");
         },
         "ANALS.DAT: not in the manifest"},
        {"no manifest", [](const auto& b) { std::filesystem::remove(b / "MANIFEST"); },
         "(not a backup)"},
    };
    for (const auto& c : cases) {
        // Each case spoils a backup of its own. The store is shared, which works because every
        // restore here must leave it as it was.
        testsupport::TempDir backups;
        const std::string b = (backups / "b").string();
        ASSERT_EQ(stdata_run({"backup", b, "--store", store()}).status, 0);
        c.spoil(backups / "b");
        // directory_bytes also lists folders, so this shows that a refused restore does not even
        // leave a hidden folder behind; store_files would miss that.
        const auto before = testsupport::directory_bytes(store_.path());
        const Ran r = stdata_run({"restore", b, "--store", store()});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(testsupport::directory_bytes(store_.path()), before) << c.name;
    }
}

TEST_F(BackupRestore, RestoreOfABackupWithStoreErrorsNeedsForce) {
    store_.write("VCTRL.DAT", "000001000009\r\n");
    ASSERT_EQ(stdata_run({"backup", dest(), "--store", store()}).status, 0);
    // Makes the store good again after the backup, so that the store and the backup differ in
    // VCTRL.DAT and a refused restore can be told from one that went through.
    Store::good().write(store_.path());
    const auto before = store_files(store_);
    const Ran refused = stdata_run({"restore", dest(), "--store", store()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force restores it anyway"), std::string::npos) << refused.err;
    EXPECT_EQ(store_files(store_), before);
    // The backup still matches its manifest; --force is used here only against the errors found in
    // the store data.
    const Ran forced = stdata_run({"restore", dest(), "--store", store(), "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(store_.read("VCTRL.DAT"), "000001000009\r\n");
}

TEST_F(BackupRestore, RestoreWaitsForAnUpdateProgramOnlyWithWait) {
    ASSERT_EQ(stdata_run({"backup", dest(), "--store", store()}).status, 0);
    ASSERT_EQ(import("STAFF.DAT", kStaffCsv).status, 0);
    const auto changed = store_files(store_);
    // An update program holds VEND.DAT open with its "in use" lock.
    files::RecordFile held =
        files::make_record_file(files::VEND_DAT, (store_ / "VEND.DAT").string());
    ASSERT_TRUE(held.open(files::OpenMode::InputOutput).ok());
    // LockWait::Fail makes the test stop here if the lock cannot be had, since the refusal below
    // depends on holding it.
    ASSERT_TRUE(held.lock_in_use(files::LockWait::Fail).ok());
    const Ran refused = stdata_run({"restore", dest(), "--store", store()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("VEND.DAT is in use by another program; nothing written"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(store_files(store_), changed);

    // Closes the file after 1.5 seconds, while the main thread is inside the waiting restore. The
    // thread uses `held` by reference, so the main thread leaves it alone until join. No ASSERT
    // may stand between here and the join: returning early would destroy a running thread, which
    // ends the program.
    std::thread ends([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        held.close();
    });
    const Ran waited = stdata_run({"restore", dest(), "--store", store(), "--wait"});
    ends.join();
    EXPECT_EQ(waited.status, 0) << waited.err;
    // Shows that the waiting restore really replaced files after the lock was gone, and did not
    // merely return 0.
    EXPECT_NE(store_files(store_), changed);
}

TEST_F(BackupRestore, UndoOfAnImportThatMadeAFileRemovesItAgain) {
    // With the file gone, the import has nothing to replace, so its set must record that there was
    // none; undo can then only remove the new file.
    std::filesystem::remove(store_ / "STAFF.DAT");
    ASSERT_EQ(import("STAFF.DAT", kStaffCsv).status, 0);
    ASSERT_TRUE(store_.exists("STAFF.DAT"));
    const Ran history = stdata_run({"history", "--store", store()});
    EXPECT_NE(history.out.find("STAFF.DAT   none (the replacement made it)"), std::string::npos)
        << history.out;
    const Ran undone = stdata_run({"undo", "--store", store()});
    ASSERT_EQ(undone.status, 0) << undone.err;
    EXPECT_FALSE(store_.exists("STAFF.DAT"));
    // Undoing the undo makes the file again, from the set that the first undo kept.
    ASSERT_EQ(stdata_run({"undo", "--store", store()}).status, 0);
    EXPECT_TRUE(store_.exists("STAFF.DAT"));
}

TEST_F(BackupRestore, HistoryListsTheLastTenSetsNewestFirst) {
    EXPECT_NE(stdata_run({"history", "--store", store()}).out.find("no replaced files are kept"),
              std::string::npos);
    // With no set kept there is nothing to put back: undo fails with status 1, while history above
    // merely says so.
    EXPECT_EQ(stdata_run({"undo", "--store", store()}).status, 1);
    const std::string staff_before = store_.read("STAFF.DAT");
    // Twelve imports of the same text give twelve sets, even where the bytes do not change. Ten
    // are kept, those of imports 3 to 12. The set of import 1 held the original STAFF.DAT; the
    // later ones hold the imported file.
    for (int i = 0; i < 12; ++i) ASSERT_EQ(import("STAFF.DAT", kStaffCsv).status, 0);
    const Ran r = stdata_run({"history", "--store", store()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("10 sets of replaced files kept in " + store() + "/.zorva"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("1  "), std::string::npos);
    EXPECT_NE(r.out.find("10  "), std::string::npos);
    // The two spaces are part of the search: they mark a set number at the start of its entry, so
    // an eleventh set would be found here.
    EXPECT_EQ(r.out.find("11  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("replaced by stdata import " + store() + "/STAFF.DAT="), std::string::npos)
        << r.out;
    // Works together with the last check only because the imported STAFF.DAT and the original
    // differ in size; the size is what tells their sets apart in the listing.
    EXPECT_NE(
        r.out.find("STAFF.DAT   " + std::to_string(store_.read("STAFF.DAT").size()) + " bytes"),
        std::string::npos)
        << r.out;
    // The first import's set (the original file) has gone with the two oldest.
    EXPECT_EQ(r.out.find("STAFF.DAT   " + std::to_string(staff_before.size()) + " bytes"),
              std::string::npos)
        << r.out;
}

TEST_F(BackupRestore, CommandLineMistakesAreUsageErrors) {
    // In turn: no folder, one folder too many, an option that restore takes but backup does not,
    // no folder again, an argument undo does not take, and --store without its value.
    const std::vector<std::string> cases[] = {
        {"backup"},  {"backup", "a", "b"}, {"backup", "a", "--force"},
        {"restore"}, {"undo", "extra"},    {"history", "--store"},
    };
    for (const auto& args : cases) {
        const Ran r = stdata_run(args);
        // Status 2 is for a command line that cannot be understood; a command that was understood
        // but refused gives 1 in the other tests.
        EXPECT_EQ(r.status, 2) << args[0] << " " << r.err;
        EXPECT_EQ(r.err.rfind("stdata: " + args[0] + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("       stdata " + args[0]), std::string::npos) << r.err;
    }
}

}  // namespace
