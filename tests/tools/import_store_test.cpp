// stdata import and the store: the store as it would be with the new files is checked and
// nothing is written while it has errors (--force lets them through and lists them); emptying
// a file needs --allow-empty; several files in one run; a file another program holds is not
// written (--wait waits for it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/tools/store_fixture.h"
#include "tools/stdata/stdata.h"

namespace {

using stdata_test::key_entry;
using stdata_test::Store;

// A good store in a temporary folder, and imports into it from CSV files beside it.
class ImportStore : public testing::Test {
  protected:
    void SetUp() override { Store::good().write(dir_.path()); }

    std::string path(std::string_view name) const { return (dir_ / name).string(); }

    // The CSV of a store's file as export writes it.
    std::string csv_of(const files::FileSpec& file_spec, const stdata_test::Records& records) {
        testsupport::TempDir other;
        Store::write_file(other.path(), file_spec, records);
        std::ostringstream out, err;
        EXPECT_EQ(stdata::export_file((other / file_spec.file_name).string(), true, out, err), 0);
        return out.str();
    }

    // Imports the CSV texts into their files in one run; the exit status, `err` the messages.
    int import(const std::vector<std::pair<const files::FileSpec*, std::string>>& csvs,
               const stdata::ImportOptions& options = {}) {
        std::vector<stdata::ImportFile> files;
        for (const auto& [file_spec, csv] : csvs) {
            const std::string name = std::string(file_spec->file_name) + ".csv";
            dir_.write(name, csv);
            files.push_back({path(file_spec->file_name), path(name)});
        }
        std::istringstream in;
        std::ostringstream messages;
        const int status = stdata::import_files(files, options, in, messages);
        err = messages.str();
        return status;
    }

    testsupport::TempDir dir_;
    std::string err;
};

const std::string kVendHeader =
    "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,VEND-PHONE,"
    "VEND-RESERVED\n";

// A CSV with only its header line no longer empties VEND.DAT under the key file's feet.
TEST_F(ImportStore, AHeaderOnlyCsvEmptiesAFileOnlyWhenAskedAndWhenTheStoreAllowsIt) {
    const std::string before = dir_.read("VEND.DAT");
    EXPECT_EQ(import({{&files::VEND_DAT, kVendHeader}}), 1);
    EXPECT_EQ(err, path("VEND.DAT") +
                       ": the CSV holds no records and the file holds some; nothing written "
                       "(--allow-empty empties it)\n");
    EXPECT_EQ(dir_.read("VEND.DAT"), before);

    stdata::ImportOptions allow;
    allow.allow_empty = true;
    const std::string findings =
        "VENKEY.DAT: record 1: VKEY-RECNO: points at record 2 of VEND.DAT, an empty slot\n"
        "VENKEY.DAT: record 2: VKEY-RECNO: points at record 3 of VEND.DAT, an empty slot\n"
        "VENKEY.DAT: record 3: VKEY-RECNO: points at record 1 of VEND.DAT, an empty slot\n";
    EXPECT_EQ(import({{&files::VEND_DAT, kVendHeader}}, allow), 1);
    EXPECT_EQ(err, findings +
                       "stdata import: nothing written: the new files would bring 3 errors into "
                       "the store (--force imports them anyway)\n");
    EXPECT_EQ(dir_.read("VEND.DAT"), before);

    allow.force = true;
    EXPECT_EQ(import({{&files::VEND_DAT, kVendHeader}}, allow), 0);
    EXPECT_EQ(err, findings + "stdata import: --force: 3 errors let through (above)\n" +
                       path("VEND.DAT") + ": 0 records written\n");
    EXPECT_EQ(dir_.read("VEND.DAT"), "");
}

TEST_F(ImportStore, RemovingAVendorTakesTheMasterTheKeysAndTheControlRecordInOneRun) {
    // Vendor 00000200 (slot 3, key record 2) goes.
    Store s = Store::good();
    s.vend.pop_back();
    s.venkey =
        stdata_test::numbered({key_entry("00000100", "000002"), key_entry("00000300", "000001")});
    s.vctrl[0].bytes = "000001000003";
    const std::string vendors = csv_of(files::VEND_DAT, s.vend);
    const std::string before = dir_.read("VEND.DAT");

    EXPECT_EQ(import({{&files::VEND_DAT, vendors}}), 1);
    EXPECT_EQ(err,
              "VENKEY.DAT: record 2: VKEY-RECNO: points at record 3 of VEND.DAT, an empty slot\n"
              "stdata import: nothing written: the new files would bring 1 error into the store "
              "(--force imports them anyway)\n");
    EXPECT_EQ(dir_.read("VEND.DAT"), before);

    EXPECT_EQ(import({{&files::VCTRL_DAT, csv_of(files::VCTRL_DAT, s.vctrl)},
                      {&files::VENKEY_DAT, csv_of(files::VENKEY_DAT, s.venkey)},
                      {&files::VEND_DAT, vendors}}),
              0)
        << err;
    EXPECT_EQ(err, path("VCTRL.DAT") + ": 1 record written\n" + path("VENKEY.DAT") +
                       ": 2 records written\n" + path("VEND.DAT") + ": 2 records written\n");
    std::ostringstream out, check_err;
    EXPECT_EQ(stdata::check_store(dir_.path().string(), out, check_err, false), 0) << out.str();
}

TEST_F(ImportStore, FindingsOfFilesTheImportLeavesAloneAreNotItsBusiness) {
    // The store already has a staff ID twice and an unsorted item key file.
    Store s = Store::good();
    s.staff.push_back({3, stdata_test::staff("101", "EVA", "FORS")});
    s.invkey[0].bytes = key_entry("0001000100000003", "000002");
    s.write(dir_.path());
    EXPECT_EQ(import({{&files::VEND_DAT, csv_of(files::VEND_DAT, s.vend)}}), 0) << err;
    EXPECT_EQ(err, path("VEND.DAT") + ": 3 records written\n");
}

TEST_F(ImportStore, TheRulesOfCheckHoldForEveryFileImported) {
    // A record type the update program does not know stops its reading of POSPAR.DAT. It is
    // the store's own (the first record holds it now): a digit field carries that through.
    dir_.write("POSPAR.DAT", "X" + std::string(79, ' ') + "\r\n");
    const std::string parameters =
        "PAR-REC-TYPE,PAR-PROV-TAX-RATE,PAR-GST-RATE,PAR-RECEIPT-COPIES,PAR-QTR-FIGURE-1,"
        "PAR-QTR-FIGURE-2,PAR-QTR-FIGURE-3,PAR-QTR-BEGIN-DATE,PAR-QTR-END-DATE,PAR-CO-NAME,"
        "PAR-CO-ADDRESS,PAR-CO-CITY-STATE-ZIP,PAR-CO-PHONE,PAR-OTHER\n"
        "X,,,,,,,,,,,,,\n1,.070,.050,1,,,,,,,,,,\n";
    // Reorder flags, and a staff ID twice.
    Store s = Store::good();
    s.inven[0].bytes[files::INV_REORDER_FLAG.offset] = '0';
    s.staff.push_back({3, stdata_test::staff("102", "EVA", "FORS")});
    EXPECT_EQ(import({{&files::POSPAR_DAT, parameters},
                      {&files::INVEN_DAT, csv_of(files::INVEN_DAT, s.inven)},
                      {&files::STAFF_DAT, csv_of(files::STAFF_DAT, s.staff)}}),
              1);
    EXPECT_EQ(err,
              "INVEN.DAT: record 1: INV-REORDER-FLAG: \"0\" should be 1: INV-ON-HAND 0005 is not "
              "above INV-MIN-LIMIT 0010\n"
              "STAFF.DAT: record 3: STF-PERSONAL-ID: 102 is also the ID of record 2, the only one "
              "the update program finds\n"
              "POSPAR.DAT: record 1: PAR-REC-TYPE: \"X\" is not a type 1 to 7; the update program "
              "stops reading here\n"
              "POSPAR.DAT: record 2: PAR-REC-TYPE: comes after the record where the update "
              "program stops reading\n"
              "POSPAR.DAT: PAR-REC-TYPE: no record of type 1 is read by the update program\n"
              "POSPAR.DAT: PAR-REC-TYPE: no record of type 2 is read by the update program\n"
              "POSPAR.DAT: PAR-REC-TYPE: no record of type 3 is read by the update program\n"
              "POSPAR.DAT: PAR-REC-TYPE: no record of type 4 is read by the update program\n"
              "POSPAR.DAT: PAR-REC-TYPE: no record of type 5 is read by the update program\n"
              "POSPAR.DAT: PAR-REC-TYPE: no record of type 6 is read by the update program\n"
              "POSPAR.DAT: PAR-REC-TYPE: no record of type 7 is read by the update program\n"
              "stdata import: nothing written: the new files would bring 11 errors into the "
              "store (--force imports them anyway)\n");
}

// Fields the update program carries through take any bytes, and the check calls their
// non-digits a note.
TEST_F(ImportStore, CarriedFieldsTakeAnyBytesWithANote) {
    Store s = Store::good();
    s.anals[0].bytes.replace(files::ANL_PREFIX.offset, 2, "XX");
    s.anals[1].bytes.replace(files::ANL_FIGURE_4.offset, 3, "1 3");
    const std::string notes =
        "ANALS.DAT: record 1: ANL-PREFIX: note: \"XX\" is not digits; the update program carries "
        "it through unread\n"
        "ANALS.DAT: record 2: ANL-FIGURE-4: note: \"1 3\" is not digits; the update program "
        "carries it through unread\n";
    EXPECT_EQ(import({{&files::ANALS_DAT, csv_of(files::ANALS_DAT, s.anals)}}), 0) << err;
    EXPECT_EQ(err, notes + path("ANALS.DAT") + ": 2 records written\n");
    std::ostringstream out, check_err;
    EXPECT_EQ(stdata::check_store(dir_.path().string(), out, check_err, false), 0);
    EXPECT_EQ(out.str(),
              notes + "stdata check: " + dir_.path().string() + ": no errors (2 notes)\n");
}

TEST_F(ImportStore, AFileAnotherProgramHoldsIsNotWritten) {
    const std::string before = dir_.read("VEND.DAT");
    // An update program holds VEND.DAT open with its "in use" lock.
    files::RecordFile held = files::make_record_file(files::VEND_DAT, path("VEND.DAT"));
    ASSERT_TRUE(held.open(files::OpenMode::InputOutput).ok());
    ASSERT_TRUE(held.lock_in_use(files::LockWait::Fail).ok());
    const std::string vendors = csv_of(files::VEND_DAT, Store::good().vend);
    EXPECT_EQ(import({{&files::VEND_DAT, vendors}}), 1);
    EXPECT_EQ(err, path("VEND.DAT") + " is in use by another program; nothing written\n");
    // With another file first: that one is not written either.
    const std::string staff_before = dir_.read("STAFF.DAT");
    EXPECT_EQ(
        import({{&files::STAFF_DAT, csv_of(files::STAFF_DAT, {})}, {&files::VEND_DAT, vendors}},
               {.force = true, .allow_empty = true}),
        1);
    EXPECT_EQ(err, path("VEND.DAT") + " is in use by another program; nothing written\n");
    EXPECT_EQ(dir_.read("VEND.DAT"), before);
    EXPECT_EQ(dir_.read("STAFF.DAT"), staff_before);
}

TEST_F(ImportStore, WaitWaitsForTheOtherProgramToLetGo) {
    files::RecordFile held = files::make_record_file(files::VEND_DAT, path("VEND.DAT"));
    ASSERT_TRUE(held.open(files::OpenMode::InputOutput).ok());
    ASSERT_TRUE(held.lock_in_use(files::LockWait::Fail).ok());
    Store s = Store::good();
    s.vend[0].bytes.replace(files::VEND_NAME.offset, 5, "NEWER");
    dir_.write("vendors.csv", csv_of(files::VEND_DAT, s.vend));
    const std::string before = dir_.read("VEND.DAT");
    const std::string stdata = ZORVA_BINARY_DIR "/bin/stdata";
    const std::string target = path("VEND.DAT") + "=" + path("vendors.csv");
    const std::string messages = path("import.err");
    // The program, with a bound on its time, so that a wait that never ends fails the test.
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        const int fd = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::execl(stdata.c_str(), "stdata", "import", "--wait", target.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the bounded retry
    EXPECT_EQ(dir_.read("VEND.DAT"), before);
    held.close();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << dir_.read("import.err");
    EXPECT_EQ(dir_.read("import.err"), path("VEND.DAT") + ": 3 records written\n");
    EXPECT_EQ(dir_.read("VEND.DAT").substr(files::VEND_NAME.offset, 5), "NEWER");
}

}  // namespace
