// Load: a store of 999,998 vendors and 999,998 items. Lookups at both ends, in the middle and
// of codes not on file (below the first, between two, past the last) find exactly the right
// record; 10,000 lookups and 10,000 updates in one run leave the memory the program holds as
// it was, and every update lands in its own record and nowhere else.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/reliability/big_store.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_run.h"

namespace {

// Under AddressSanitizer freed memory is held back in a quarantine, so the resident memory
// says nothing of the program's own; that build checks for leaks instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryMeansSomething = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryMeansSomething = false;
#else
constexpr bool kResidentMemoryMeansSomething = true;
#endif
#else
constexpr bool kResidentMemoryMeansSomething = true;
#endif

using reliability::big_code;
using reliability::kBigRecords;

class BigStore : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        reliability::write_big_store(dir_->path().string());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_->path());
    }
    void TearDown() override { std::filesystem::current_path(old_); }

    static testsupport::TempDir* dir_;
    std::filesystem::path old_;
};
testsupport::TempDir* BigStore::dir_ = nullptr;

// A lookup and what it must find: the record number (from 1), or 0 for not on file.
struct Lookup {
    std::string code;  // vendor code, or item element (category 0001, group 0002)
    std::uint32_t found;
};

const std::vector<Lookup> kLookups = {
    {big_code(1), 1},
    {big_code(2), 2},
    {big_code(kBigRecords / 2), kBigRecords / 2},
    {big_code(kBigRecords / 2 + 1), kBigRecords / 2 + 1},
    {big_code(kBigRecords - 1), kBigRecords - 1},
    {big_code(kBigRecords), kBigRecords},
    {"00000000", 0},
    {"00000005", 0},  // below the first
    {"00000015", 0},  // between the first two
    {"04999985", 0},  // in the middle, between two
    {"09999975", 0},  // between the last two
    {"09999990", 0},  // one step past the last
    {"99999999", 0},  // far past the last
};

// True when the screen shows vendor `found` on its update screen (or, for 0, the box).
bool shows_vendor(const pc::MemoryConsole& console, std::uint32_t found) {
    if (found == 0)
        return console.screen_text().find("Vendor Code not on file.") != std::string::npos;
    return console.row_text(7).find("[" + reliability::big_vendor_name(found)) != std::string::npos;
}
// The same for item `found`.
bool shows_item(const pc::MemoryConsole& console, std::uint32_t found) {
    if (found == 0) return console.screen_text().find("is not on file.") != std::string::npos;
    return console.screen_text().find(reliability::big_item_description(found)) !=
           std::string::npos;
}

TEST_F(BigStore, LookupsFindTheRightRecordAtBothEndsInTheMiddleAndNotOnFile) {
    for (const Lookup& l : kLookups) {
        {
            testsupport::UpdateRun<> session(reliability::vendor_lookup_keys(l.code));
            session.run();
            EXPECT_TRUE(shows_vendor(session.console, l.found)) << l.code << "\n"
                                                                << session.console.screen_text();
        }
        {
            testsupport::UpdateRun<> session(reliability::item_lookup_keys(l.code));
            session.run();
            EXPECT_TRUE(shows_item(session.console, l.found)) << l.code << "\n"
                                                              << session.console.screen_text();
        }
    }
}

// Steps of one run fed to the program as it asks for keys: each step checks the screen the
// keys before it led to, and types the next keys. The resident memory is taken at two steps.
class Steps {
  public:
    using Step = std::function<bool(pc::MemoryConsole&)>;  // false ends the typing
    explicit Steps(std::function<Step(int)> make, int count, int first_sample)
        : make_(std::move(make)), count_(count), first_sample_(first_sample) {}

    // Runs stupdt with the steps; returns the number of steps done.
    int run() {
        pc::TextDisplay display;
        testsupport::ScriptConsole console(display);
        console.feed([this](testsupport::ScriptConsole& c) {
            c.clear_sent();  // the bytes a test console keeps are no part of the program's memory
            if (done_ == first_sample_) rss_first = testsupport::resident_kb();
            if (done_ == count_) {
                rss_last = testsupport::resident_kb();
                return false;
            }
            return make_(done_++)(c);
        });
        rss_before_run = testsupport::resident_kb();
        testsupport::run_update(console);
        return done_;
    }

    long rss_before_run = 0, rss_first = 0, rss_last = 0;

  private:
    std::function<Step(int)> make_;
    int count_;
    int first_sample_;
    int done_ = 0;
};

// The step that types `keys` after checking `check` on the screen (none for the first).
Steps::Step step(std::function<bool(const pc::MemoryConsole&)> check, std::string keys,
                 int& failures) {
    return [check = std::move(check), keys = std::move(keys), &failures](pc::MemoryConsole& c) {
        if (check && !check(c)) ++failures;
        c.type(keys);
        return true;
    };
}

TEST_F(BigStore, TenThousandLookupsInOneRunKeepTheMemoryFlat) {
    constexpr int kCount = 10'000;
    std::mt19937 random(8);
    std::uniform_int_distribution<std::uint32_t> any(1, kBigRecords);
    int failures = 0;
    std::uint32_t expected = 0;
    bool vendor_step = true;
    // Two steps a lookup: the lookup keys; then, on its result, the keys back to the menu.
    Steps steps(
        [&](int n) -> Steps::Step {
            if (n % 2 == 0) {
                const std::uint32_t i = any(random);
                const bool on_file = n % 3 != 0;
                expected = on_file ? i : 0;
                vendor_step = n % 4 == 0;
                const std::string code = on_file ? big_code(i) : big_code(i).substr(0, 7) + "5";
                return step(nullptr,
                            vendor_step ? reliability::vendor_lookup_keys(code)
                                        : reliability::item_lookup_keys(code),
                            failures);
            }
            const std::uint32_t want = expected;
            const bool vendor = vendor_step;
            return step(
                [want, vendor](const pc::MemoryConsole& c) {
                    return vendor ? shows_vendor(c, want) : shows_item(c, want);
                },
                want ? "R\r" : "\rR\r", failures);
        },
        2 * kCount, 2 * 1'000);
    ASSERT_EQ(steps.run(), 2 * kCount);
    EXPECT_EQ(failures, 0);
    std::printf("RSS before the run %ld kB, after 1,000 lookups %ld kB, after 10,000 %ld kB\n",
                steps.rss_before_run, steps.rss_first, steps.rss_last);
    // Nothing of the files is held: the big store is 263 MB, the program's growth a few pages.
    if (kResidentMemoryMeansSomething) {
        EXPECT_LT(steps.rss_last - steps.rss_first, 256) << "kB grown over 9,000 lookups";
        EXPECT_LT(steps.rss_last - steps.rss_before_run, 4096) << "kB grown in the whole run";
    }
}

TEST_F(BigStore, TenThousandUpdatesInOneRunLandEachInItsOwnRecord) {
    constexpr int kCount = 10'000;
    const std::string vend_before = testsupport::read_file("VEND.DAT");
    const std::string inven_before = testsupport::read_file("INVEN.DAT");
    // Update k changes a vendor (k even) or an item, 199 records apart over the whole file.
    const auto record_of = [](int k) {
        return static_cast<std::uint32_t>(1 + (k / 2) * 199 + (k % 2));
    };
    const auto new_text = [](int k) {
        return "UPDATE " + testsupport::digits(static_cast<std::uint64_t>(k), 5);
    };
    int failures = 0;
    Steps steps(
        [&](int k) -> Steps::Step {
            const std::uint32_t i = record_of(k);
            if (k % 2 == 0) {
                return step(
                    nullptr,
                    reliability::vendor_lookup_keys(big_code(i)) + "\t\t" + new_text(k) + "\rR\r",
                    failures);
            }
            return step(
                nullptr,
                reliability::item_lookup_keys(big_code(i)) + "\t\t\t\t\t" + new_text(k) + "\rR\r",
                failures);
        },
        kCount, 1'000);
    ASSERT_EQ(steps.run(), kCount);
    std::printf("RSS before the run %ld kB, after 1,000 updates %ld kB, after 10,000 %ld kB\n",
                steps.rss_before_run, steps.rss_first, steps.rss_last);
    if (kResidentMemoryMeansSomething) {
        EXPECT_LT(steps.rss_last - steps.rss_first, 256) << "kB grown over 9,000 updates";
    }

    // Every updated record holds its new text; every other byte of both files is as it was.
    std::string vend_want = vend_before, inven_want = inven_before;
    for (int k = 0; k < kCount; ++k) {
        const std::size_t slot = record_of(k) - 1;
        const std::string text = new_text(k);
        if (k % 2 == 0) {
            vend_want.replace(slot * 102 + 8, 20, text + std::string(20 - text.size(), ' '));
        } else {
            // The description field shows 15 of its 16 characters; the 16th is carried.
            inven_want.replace(slot * 121 + 51, 15, text + std::string(15 - text.size(), ' '));
        }
    }
    const std::string vend_after = testsupport::read_file("VEND.DAT");
    const std::string inven_after = testsupport::read_file("INVEN.DAT");
    EXPECT_TRUE(vend_after == vend_want) << "VEND.DAT differs from the 5,000 updates";
    EXPECT_TRUE(inven_after == inven_want) << "INVEN.DAT differs from the 5,000 updates";
    EXPECT_EQ(failures, 0);
    // The store is left as the other tests expect it.
    testsupport::write_file("VEND.DAT", vend_before);
    testsupport::write_file("INVEN.DAT", inven_before);
}

}  // namespace
