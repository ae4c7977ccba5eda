// Several programs on one store: two update programs at two terminals (in-process, the second
// one run to its end while the first waits for a key on its update screen, each with its own
// open files and so its own locks), a whole-file replacement while an update program runs,
// another program holding a record locked, and a program that replaces the vendor files
// without locking them. Nothing written is lost silently: each change is written, or the
// terminal that could not write it says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/reliability/support.h"
#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_run.h"
#include "update/files/lock.h"
#include "update/files/replace.h"

namespace {

// One terminal: stupdt run in-process in the current directory, its console's script keys and
// actions in turn (an action runs once every key typed before it has been read: another
// terminal's whole session, say), every screen the program waited on kept.
struct Terminal : testsupport::UpdateRun<testsupport::ScriptConsole> {
    Terminal() { console.keep_screens(); }
};

// The keys that change the name of vendor `code` from the UPDATE MENU and go back to it.
std::string vendor_change(const std::string& code, const std::string& name) {
    return "V\r\t" + code + "\r\t\t" + name + "\rR\r";
}

class SharedStore : public testing::Test {
  protected:
    void SetUp() override { reliability::write_store(dir.path()); }
    std::string file(const char* name) const { return dir.read(name); }
    // Field `f` of vendor n.
    std::string vendor_field(std::size_t n, const files::Field& f) const {
        return testsupport::slot_record(file("VEND.DAT"), files::VEND_DAT.record_length, n)
            .substr(f.offset, f.width);
    }
    static std::string name(const std::string& text) {
        std::string out = text;
        out.resize(files::VEND_NAME.width, ' ');
        return out;
    }

    testsupport::TempDir dir{true};
};

// Both terminals change vendor 2: the one that read it first and writes it last is told that
// it was changed at the other terminal, and writes nothing; the other's change stays. The
// request box then shows the number again, for a new look at the record.
TEST_F(SharedStore, TheSameVendorChangedAtTwoTerminals) {
    Terminal second;
    second.console.keys(vendor_change("00000002", "FROM SECOND") + "E\r");
    Terminal first;
    first.console.keys("V\r\t00000002\r")
        .then([&] { second.run(); })
        .keys("\t\tFROM FIRST\r")
        .keys("\r")  // the message box
        .keys("\r")  // the request box: look vendor 2 up again
        .keys("R\rE\r");
    first.run();
    EXPECT_EQ(vendor_field(2, files::VEND_NAME), name("FROM SECOND"));
    EXPECT_TRUE(first.console.showed("RECORD CHANGED AT ANOTHER TERMINAL"))
        << first.console.all_screens();
    EXPECT_TRUE(first.console.showed("VEND.DAT, record number 000002, was changed at"));
    EXPECT_TRUE(first.console.showed("screen. This change was not written."));
    // The second look shows the other terminal's change.
    EXPECT_TRUE(first.console.showed("FROM SECOND"));
    EXPECT_FALSE(second.console.showed("CHANGED"));
}

// Two update programs hold their files side by side and each writes its own vendor.
TEST_F(SharedStore, TwoUpdateProgramsChangeTwoVendors) {
    Terminal second;
    second.console.keys(vendor_change("00000003", "FROM SECOND") + "E\r");
    Terminal first;
    first.console.keys("V\r\t00000001\r")
        .then([&] { second.run(); })
        .keys("\t\tFROM FIRST\rR\rE\r");
    first.run();
    EXPECT_EQ(vendor_field(1, files::VEND_NAME), name("FROM FIRST"));
    EXPECT_EQ(vendor_field(3, files::VEND_NAME), name("FROM SECOND"));
    EXPECT_FALSE(first.console.showed("CHANGED"));
}

// The other interleavings of one record: the other terminal looked at it and left without a
// change (nothing written), or wrote it back as it was (ENTER without a change): the first
// terminal's change is written.
TEST_F(SharedStore, AVendorLookedAtOrWrittenBackUnchangedAtTheOtherTerminal) {
    for (const std::string& other :
         {std::string("V\r\t00000002\rR\rE\r"), std::string("V\r\t00000002\r\rR\rE\r")}) {
        Terminal second;
        second.console.keys(other);
        Terminal first;
        first.console.keys("V\r\t00000002\r")
            .then([&] { second.run(); })
            .keys("\t\tFROM FIRST\rR\rE\r");
        first.run();
        EXPECT_EQ(vendor_field(2, files::VEND_NAME), name("FROM FIRST"));
        EXPECT_FALSE(first.console.showed("CHANGED"));
    }
}

// The same item, staff record and analysis record changed at two terminals: the later write
// is refused with the message, the earlier one stays.
TEST_F(SharedStore, TheSameItemStaffAndAnalysisRecordChangedAtTwoTerminals) {
    struct Case {
        const char* name;
        std::string open;    // up to the update screen
        std::string change;  // the rest: the change, entered
        std::string leave;   // after the message box, back to the UPDATE MENU
        const char* file;
        std::function<std::string(const std::string&)> record;  // of the file's bytes
        const char* message;
    };
    const std::vector<Case> cases = {
        {"item", "I\r\t0001\t0002\t00000002\r", "\t\t\t\t\t", "R\r", "INVEN.DAT",
         [](const std::string& f) { return f.substr(121 + 51, 15); },
         "INVEN.DAT, record number 000002, was changed at"},
        {"staff", "S\r\t002\r", "\t", "R\r", "STAFF.DAT",
         [](const std::string& f) { return f.substr(140 + 3, 12); },
         "STAFF.DAT, record number 000002, was changed at"},
        {"analysis", "A\r", "", "", "ANALS.DAT",
         [](const std::string& f) { return f.substr(82 + 4, 9); },
         "ANALS.DAT, record number 000002, was changed at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reliability::write_store(dir.path().string());
        const bool analysis = std::string(c.name) == "analysis";
        Terminal second;
        second.console.keys(c.open + c.change + (analysis ? "222222222\r" : "SECOND\r") + c.leave +
                            "E\r");
        Terminal first;
        first.console.keys(c.open)
            .then([&] { second.run(); })
            .keys(c.change + (analysis ? "111111111\r" : "FIRST\r"))
            .keys("\r" + c.leave + "E\r");
        first.run();
        const std::string record = c.record(file(c.file));
        EXPECT_EQ(record.substr(0, analysis ? 9 : 6), analysis ? "222222222" : "SECOND");
        EXPECT_TRUE(first.console.showed("RECORD CHANGED AT ANOTHER TERMINAL"))
            << first.console.all_screens();
        EXPECT_TRUE(first.console.showed(c.message));
    }
}

// Two parameter updates: the one that saves last read the file before the other's save, so
// its save would write back the other's old values; it writes nothing and says so.
TEST_F(SharedStore, TwoParameterUpdatesTheLaterSaveIsRefused) {
    const auto save = [](const std::string& company) {
        return std::string(12, '\t') + "E\r" + "\t" + company + "\t\t\t\tE\r";
    };
    Terminal second;
    second.console.keys("P\r" + save("SECOND COMPANY") + "E\r");
    Terminal first;
    first.console.keys("P\r").then([&] { second.run(); }).keys(save("FIRST COMPANY")).keys("\rE\r");
    first.run();
    const std::string pospar = file("POSPAR.DAT");
    EXPECT_NE(pospar.find("SECOND COMPANY"), std::string::npos);
    EXPECT_EQ(pospar.find("FIRST COMPANY"), std::string::npos);
    EXPECT_TRUE(first.console.showed("FILE CHANGED AT ANOTHER TERMINAL"))
        << first.console.all_screens();
    EXPECT_TRUE(first.console.showed("POSPAR.DAT was changed at another"));
    // Choosing P again reads the file as it is now, and the save goes through.
    Terminal again;
    again.console.keys("P\r" + save("FIRST COMPANY") + "E\r");
    again.run();
    EXPECT_NE(file("POSPAR.DAT").find("FIRST COMPANY"), std::string::npos);
    EXPECT_FALSE(again.console.showed("CHANGED"));
}

// While an update program runs it holds its four files in use: a whole-file replacement (the
// data tool's import) is refused at once and after the bounded retry, the files it does not
// hold are not; a record lock on VEND.DAT is still free (F_OFD_GETLK). After the end every
// replacement goes through.
TEST_F(SharedStore, AReplacementIsRefusedWhileAnUpdateProgramRuns) {
    std::string refused;
    Terminal first;
    first.console.keys("V\r")
        .then([&] {
            for (const char* name : {"VEND.DAT", "VENKEY.DAT", "INVEN.DAT", "INVKEY.DAT",
                                     "STAFF.DAT", "POSPAR.DAT", "ANALS.DAT"}) {
                files::Replacement r;
                refused += std::string(name) + " " + r.begin(name, files::LockWait::Fail).str();
                r.abort();
                refused += " " + r.begin(name, files::LockWait::Retry).str() + ";";
            }
            const int fd = ::open("VEND.DAT", O_RDWR | O_CLOEXEC);
            refused += files::lock_conflicts(fd, true, 0, files::kToEndOfFile) ? "whole " : "";
            refused += files::lock_conflicts(fd, true, 102, 102) ? "record" : "";
            ::close(fd);
        })
        .keys("R\rE\r");
    first.run();
    EXPECT_EQ(refused,
              "VEND.DAT 61 61;VENKEY.DAT 61 61;INVEN.DAT 61 61;INVKEY.DAT 61 61;"
              "STAFF.DAT 00 00;POSPAR.DAT 00 00;ANALS.DAT 00 00;whole ");
    files::Replacement after;
    EXPECT_EQ(after.begin("VEND.DAT", files::LockWait::Fail).str(), "00");
}

// Another program holds vendor 2's record locked (or the whole file, as a replacement would):
// the update program tries for about a second, then says the file is in use and writes
// nothing; once the lock is gone the same change goes through.
TEST_F(SharedStore, ALockedRecordIsNotWrittenAndTheUserIsTold) {
    const std::string before = file("VEND.DAT");
    int fd = -1;
    Terminal first;
    first.console.keys("V\r\t00000002\r")
        .then([&] {
            fd = ::open("VEND.DAT", O_RDWR | O_CLOEXEC);
            ASSERT_EQ(files::lock_range(fd, true, 102, 102, files::LockWait::Fail), 0);
        })
        .keys("\t\tFROM FIRST\r")
        .keys("\r")  // the message box
        .then([&] { ::close(fd); })
        .keys("\r\t\tFROM FIRST\rR\rE\r");
    first.run();
    EXPECT_TRUE(first.console.showed("FILE IN USE BY ANOTHER PROGRAM"))
        << first.console.all_screens();
    EXPECT_TRUE(first.console.showed("VEND.DAT, record number 000002, is in use by"));
    EXPECT_EQ(vendor_field(2, files::VEND_NAME), name("FROM FIRST"));
    EXPECT_EQ(file("VEND.DAT").substr(0, 102), before.substr(0, 102));
}

// A program that does not lock replaces the vendor files while the update program shows a
// vendor: the update program writes nothing (the old file is no longer the store's), says
// so, opens the three files again and reads the new control record, and goes back to the
// UPDATE MENU; the next lookup finds the new files' vendors.
TEST_F(SharedStore, VendorFilesReplacedByAnotherProgramAreOpenedAgain) {
    for (const char* replaced : {"VEND.DAT", "VENKEY.DAT", "VCTRL.DAT"}) {
        SCOPED_TRACE(replaced);
        reliability::write_store(dir.path().string());
        Terminal first;
        first.console.keys("V\r\t00000002\r")
            .then([&] {
                // The new store: four vendors, vendor 2 renamed; written beside the old files
                // and renamed over them, one of the three or all of them.
                testsupport::TempDir fresh;
                testsupport::write_vendor_store(fresh.path().string(),
                                                {reliability::vendor("00000001", "ONE"),
                                                 reliability::vendor("00000002", "NEW TWO"),
                                                 reliability::vendor("00000003", "THREE"),
                                                 reliability::vendor("00000004", "FOUR")});
                for (const char* name : {"VEND.DAT", "VENKEY.DAT", "VCTRL.DAT"}) {
                    std::filesystem::copy_file(fresh / name, dir / (std::string(name) + ".new"));
                    if (std::string(name) == replaced || std::string(replaced) == "VCTRL.DAT") {
                        std::filesystem::rename(dir / (std::string(name) + ".new"), dir / name);
                    } else {
                        std::filesystem::remove(dir / (std::string(name) + ".new"));
                    }
                }
            })
            .keys("\t\tFROM FIRST\r")
            .keys("\r")  // the message box; then the UPDATE MENU
            .keys("V\r\t00000004\rR\rE\r");
        first.run();
        EXPECT_TRUE(first.console.showed("FILES REPLACED BY ANOTHER PROGRAM"))
            << first.console.all_screens();
        EXPECT_TRUE(first.console.showed("VEND.DAT, VENKEY.DAT or VCTRL.DAT"));
        EXPECT_EQ(file("VEND.DAT").find("FROM FIRST"), std::string::npos);
        EXPECT_TRUE(first.console.screens.size() > 3);
        // The UPDATE MENU came after the message box.
        bool menu_after_box = false;
        for (std::size_t i = 1; i < first.console.screens.size(); ++i) {
            menu_after_box =
                menu_after_box ||
                (first.console.screens[i - 1].find("FILES REPLACED") != std::string::npos &&
                 first.console.screens[i].find("UPDATE MENU") != std::string::npos);
        }
        EXPECT_TRUE(menu_after_box);
        if (std::string(replaced) == "VCTRL.DAT") {
            // All three new: vendor 4 is in the new key range.
            EXPECT_TRUE(first.console.showed("FOUR")) << first.console.all_screens();
        }
        EXPECT_FALSE(first.console.showed("READ ERROR"));
    }
}

}  // namespace
