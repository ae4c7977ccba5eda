// A store of one's own: `stdata new` makes an empty store that checks and that the update program
// reads, `import --keys` adds and removes vendors and items with their key files and control
// records made from the master file, and a CSV with another separator is named as such and read
// with --separator.
#include "tools/stdata/new_store.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_run.h"
#include "tests/tools/stdata_run.h"

namespace {

using testsupport::control_file;
using testsupport::key_entry;
using testsupport::kHole;
using testsupport::lines;
using testsupport::relative_file;
using toolstest::ProgramRun;
using toolstest::stdata_in;

constexpr const char* kVendorHeader =
    "RECORD-NUMBER,VEND-CODE,VEND-NAME,VEND-ADDRESS,VEND-CITY,VEND-STATE,VEND-ZIP,VEND-PHONE\n";
constexpr const char* kNorthfield =
    "1,1040,NORTHFIELD TOOL CO,118 FOUNDRY ROAD,MILLBROOK,NY,125451104,9055550142\n";
constexpr const char* kAcorn = "3,50,ACORN HARDWARE DIST,1 MAIN ST,TOWN,NY,12345,5551234567\n";
constexpr const char* kItemHeader =
    "RECORD-NUMBER,INV-CAT,INV-GRP,INV-ELEMENT,INV-VENDOR-CODE,INV-STOCK-LIMIT,INV-ON-HAND,"
    "INV-MIN-LIMIT,INV-REORDER-FLAG,INV-UNIT-COST,INV-RETAIL-PRICE,INV-DESCRIPTION,"
    "INV-SOLD-TO-DATE,INV-SOLD-THIS-YEAR,INV-UNIT-MEASURE,INV-CONSIGNMENT\n";
constexpr const char* kFrame =
    "1,600,20,2002,1040,10,5,2,0,8.60,19.95,PICTURE FRAME,0,0,1,N\n";

// The two digits of this year on the local clock.
std::string this_year() {
    return stdata::two_digits(1900 + stdata::local_today().tm_year);
}

// The vendor record that kNorthfield stands for, and kAcorn.
std::string northfield() {
    return testsupport::vendor_record("00001040", "NORTHFIELD TOOL CO", "118 FOUNDRY ROAD",
                                      "MILLBROOK", "NY", "125451104", "9055550142", "");
}
std::string acorn() {
    return testsupport::vendor_record("00000050", "ACORN HARDWARE DIST", "1 MAIN ST", "TOWN", "NY",
                                      "000012345", "5551234567", "");
}

TEST(NewStore, IsEmptyButForWhatTheUpdateProgramNeedsAndChecks) {
    testsupport::TempDir dir;
    const ProgramRun r = stdata_in(dir, "new shops/corner");  // made when missing, with its parent
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("stdata: new store made in shops/corner\n")) << r.out;
    EXPECT_NE(r.out.find("\nstdata check: shops/corner: no errors\nNext:\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("stdata import shops/corner/VEND.DAT=VEND.csv --keys"), std::string::npos);

    testsupport::Analysis analysis;
    analysis.prefix = "00";
    analysis.year = this_year();
    std::string parameters;
    for (int type = 1; type <= 7; ++type)
        parameters += testsupport::parameter_record(type) + "\r\n";
    const std::string figures = [] {
        std::string f;
        for (int i = 0; i < 12; ++i) f += "+00000000";
        return f;
    }();
    const std::map<std::string, std::string> expected{
        {"VEND.DAT", ""},
        {"VENKEY.DAT", ""},
        {"VCTRL.DAT", control_file("000001", "000001")},
        {"INVEN.DAT", ""},
        {"INVKEY.DAT", ""},
        {"ICTRL.DAT", control_file("000001", "000001")},
        {"STAFF.DAT", testsupport::staff_record("001", "", "", figures)},
        {"POSPAR.DAT", parameters},
        {"ANALS.DAT", lines({testsupport::analysis_record(analysis)})},
    };
    EXPECT_EQ(testsupport::directory_bytes(dir / "shops/corner"), expected);
}

// make-sample and new share one rule: a folder that holds any store file is left alone.
TEST(NewStore, AFolderHoldingAnyStoreFileIsLeftAlone) {
    for (const char* command : {"new", "make-sample"}) {
        for (const files::FileSpec* file : files::kStoreFiles) {
            testsupport::TempDir dir;
            std::filesystem::create_directory(dir / "shop");
            dir.write("shop/" + std::string(file->file_name), "KEEP");
            const ProgramRun r = stdata_in(dir, std::string(command) + " shop");
            EXPECT_EQ(r.status, 1) << command << " " << file->file_name;
            EXPECT_EQ(r.err, "stdata: shop already holds store files (" +
                                 std::string(file->file_name) + "); nothing written\n");
            EXPECT_EQ(testsupport::directory_names(dir / "shop"),
                      std::vector<std::string>{std::string(file->file_name)});
        }
        testsupport::TempDir dir;
        dir.write("plain", "x");
        const ProgramRun r = stdata_in(dir, std::string(command) + " plain");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "stdata: plain: not a folder; nothing written\n");
        EXPECT_EQ(dir.read("plain"), "x");
    }
}

// Vendors and items added and removed by an edit of their CSV and one import each.
TEST(NewStore, ImportWithKeysWritesTheKeyFileAndControlRecordFromTheMasterFile) {
    testsupport::TempDir dir;
    ASSERT_EQ(stdata_in(dir, "new shop").status, 0);
    // Record numbers with a hole and not in code order: the keys are sorted by code.
    dir.write("VEND.csv", std::string(kVendorHeader) + kNorthfield + kAcorn);
    ProgramRun r = stdata_in(dir, "import shop/VEND.DAT=VEND.csv --keys");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "shop/VEND.DAT: 2 records written\nshop/VENKEY.DAT: 2 records written\n"
              "shop/VCTRL.DAT: 1 record written\n");
    EXPECT_EQ(dir.read("shop/VEND.DAT"), relative_file(100, {northfield(), kHole, acorn()}));
    EXPECT_EQ(dir.read("shop/VENKEY.DAT"), relative_file(14, {key_entry("00000050", "000003"),
                                                              key_entry("00001040", "000001")}));
    EXPECT_EQ(dir.read("shop/VCTRL.DAT"), control_file("000001", "000003"));

    dir.write("INVEN.csv", std::string(kItemHeader) + kFrame);
    r = stdata_in(dir, "import shop/INVEN.DAT=INVEN.csv --keys");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("shop/INVKEY.DAT"),
              relative_file(22, {key_entry("0600002000002002", "000001")}));
    EXPECT_EQ(dir.read("shop/ICTRL.DAT"), control_file("000001", "000002"));
    EXPECT_EQ(stdata_in(dir, "check shop").out, "stdata check: shop: no errors\n");

    // A vendor removed: its line taken out of the CSV.
    dir.write("VEND.csv", std::string(kVendorHeader) + kNorthfield);
    r = stdata_in(dir, "import shop/VEND.DAT=VEND.csv --keys");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("shop/VENKEY.DAT"), relative_file(14, {key_entry("00001040", "000001")}));
    EXPECT_EQ(dir.read("shop/VCTRL.DAT"), control_file("000001", "000002"));
    // All of them: the key file without entries, the control record saying so.
    dir.write("VEND.csv", kVendorHeader);
    r = stdata_in(dir, "import shop/VEND.DAT=VEND.csv --keys --allow-empty");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("shop/VEND.DAT"), "");
    EXPECT_EQ(dir.read("shop/VENKEY.DAT"), "");
    EXPECT_EQ(dir.read("shop/VCTRL.DAT"), control_file("000001", "000001"));
}

// What --keys refuses, with nothing written: each case's status and first line.
TEST(NewStore, ImportWithKeysRefusesWhatCannotBeKeyedAndWritesNothing) {
    const struct {
        const char* name;
        const char* csv;
        const char* args;
        int status;
        const char* message;
    } cases[] = {
        {"a code given twice", "2,1040,SECOND,,,,1,1\n", "import shop/VEND.DAT=VEND.csv --keys", 1,
         "shop/VEND.DAT: record 2: VEND-CODE: 00001040 is also the code of record 1; a key file "
         "names each code once"},
        // Refused as every value that is not digits (the file does not hold it now).
        {"a code that is not digits", "2,12 4ABCD,DAMAGED,,,,1,1\n",
         "import shop/VEND.DAT=VEND.csv --keys", 1,
         "shop/VEND.DAT: line 3, field VEND-CODE: \"12 4ABCD\" is not digits: give 1 to 8 digits"},
        {"the key file given too", "", "import shop/VEND.DAT=VEND.csv shop/VENKEY.DAT=k.csv --keys",
         2, "stdata: import: --keys writes VENKEY.DAT from VEND.DAT; leave it out"},
        {"no master file", "", "import shop/STAFF.DAT=VEND.csv --keys", 2,
         "stdata: import: --keys writes the key files of VEND.DAT or INVEN.DAT; give one of them"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        ASSERT_EQ(stdata_in(dir, "new shop").status, 0);
        dir.write("VEND.csv", std::string(kVendorHeader) + kNorthfield + c.csv);
        const auto before = testsupport::directory_bytes(dir / "shop");
        const ProgramRun r = stdata_in(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message) << c.name;
        EXPECT_EQ(testsupport::directory_bytes(dir / "shop"), before) << c.name;
    }
}

// The update program finds the vendor and the item that were added by CSV to a new store.
TEST(NewStore, TheUpdateProgramFindsAVendorAndAnItemAddedByCsv) {
    testsupport::StoreRun<> run;
    ASSERT_EQ(stdata_in(run.dir, "new .").status, 0);
    run.dir.write("VEND.csv", std::string(kVendorHeader) + kNorthfield);
    run.dir.write("INVEN.csv", std::string(kItemHeader) + kFrame);
    ASSERT_EQ(stdata_in(run.dir, "import VEND.DAT=VEND.csv --keys").status, 0);
    ASSERT_EQ(stdata_in(run.dir, "import INVEN.DAT=INVEN.csv --keys").status, 0);
    run.console.type("V\r\t00001040\r");
    run.run();
    EXPECT_NE(run.row(8).find("[NORTHFIELD TOOL CO  ]"), std::string::npos) << run.picture();

    testsupport::StoreRun<> items;
    for (const auto& [name, bytes] : testsupport::directory_bytes(run.dir.path())) {
        if (name != ".zorva") items.dir.write(name, bytes);  // the store's files only
    }
    items.console.type("I\r\t0600\t0020\t00002002\r");
    items.run();
    EXPECT_NE(items.picture().find("PICTURE FRAME"), std::string::npos) << items.picture();
}

// A CSV with ';' between values is named as such, and --separator reads it.
TEST(NewStore, ACsvWithAnotherSeparatorIsNamedAndReadWithSeparator) {
    testsupport::TempDir dir;
    ASSERT_EQ(stdata_in(dir, "new shop").status, 0);
    std::string semicolons = std::string(kVendorHeader) + kNorthfield;
    std::string tabs = semicolons;
    for (char& c : semicolons) c = c == ',' ? ';' : c;
    for (char& c : tabs) c = c == ',' ? '\t' : c;
    dir.write("semi.csv", semicolons);
    dir.write("tabs.csv", tabs);
    const auto before = testsupport::directory_bytes(dir / "shop");
    ProgramRun r = stdata_in(dir, "import shop/VEND.DAT=semi.csv --keys");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "shop/VEND.DAT: line 1: this CSV uses ';' between values; stdata reads ',' "
              "(--separator ';' reads it)");
    r = stdata_in(dir, "import shop/VEND.DAT=tabs.csv");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "shop/VEND.DAT: line 1: this CSV uses a tab between values; stdata reads ',' "
              "(--separator tab reads it)");
    EXPECT_EQ(testsupport::directory_bytes(dir / "shop"), before);

    for (const char* args : {"import shop/VEND.DAT=semi.csv --keys --separator ';'",
                             "import --separator=';' shop/VEND.DAT=semi.csv --keys",
                             "import shop/VEND.DAT=tabs.csv --keys --separator tab"}) {
        r = stdata_in(dir, args);
        EXPECT_EQ(r.status, 0) << args << r.err;
        EXPECT_EQ(dir.read("shop/VEND.DAT"), relative_file(100, {northfield()})) << args;
    }
    for (const char* bad : {"';;'", "'\"'", ""}) {
        r = stdata_in(dir, std::string("import shop/VEND.DAT=semi.csv --separator ") + bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_TRUE(r.err.starts_with("stdata: import: --separator ")) << r.err;
    }
}

// The line of a text that starts with `start` (without its end), "" when there is none.
std::string line_starting(const std::string& text, const std::string& start) {
    const std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) return "";
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// The recipe of docs/stdata.md, its commands and its example lines as they stand there: a new
// store, its header lines from an export, one vendor and one item added with --keys.
TEST(NewStore, TheDocsRecipeMakesAStoreWithOneVendorAndOneItem) {
    const std::string docs = testsupport::read_file(ZORVA_SOURCE_DIR "/docs/stdata.md");
    const std::string vendor = line_starting(docs, "    1,1040,");
    const std::string item = line_starting(docs, "    1,0600,");
    ASSERT_NE(vendor, "");
    ASSERT_NE(item, "");
    testsupport::TempDir dir;
    ASSERT_EQ(stdata_in(dir, "new shop").status, 0);
    for (const auto& [file, line] : {std::pair{"VEND", vendor}, std::pair{"INVEN", item}}) {
        const std::string name(file);
        const ProgramRun header = stdata_in(dir, "export shop/" + name + ".DAT --csv");
        dir.write(name + ".csv", header.out + line.substr(4) + "\n");
        const ProgramRun r = stdata_in(dir, "import shop/" + name + ".DAT=" + name + ".csv --keys");
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(stdata_in(dir, "check shop").out, "stdata check: shop: no errors\n");
}

}  // namespace
