// The man pages as built: groff formats each without a warning, each has the sections a reader
// looks for, and each carries the suite's version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/install/install_support.h"
#include "tests/support/tmux.h"

namespace {

using installtest::run;
using testsupport::sh_quote;

struct Page {
    const char* name;
    const char* title;  // the header's title
    // Headings this page must have on top of those in kEveryPage.
    std::vector<std::string> sections;
};

const std::vector<std::string> kEveryPage{"NAME",        "SYNOPSIS",    "DESCRIPTION", "FILES",
                                          "EXIT STATUS", "DIAGNOSTICS", "ENVIRONMENT", "SEE ALSO"};

class ManPage : public testing::TestWithParam<Page> {
  protected:
    // A skip here also keeps the test body from running, so a machine without groff reports
    // skipped tests, not failures.
    void SetUp() override {
        if (!installtest::have("groff")) GTEST_SKIP() << "groff is not installed";
    }
    std::string path() const { return ZORVA_BINARY_DIR "/man/" + std::string(GetParam().name); }
};

TEST_P(ManPage, FormatsWithoutWarnings) {
    // -ww: every warning; -z: no output, only the diagnostics.
    const auto checked = run("groff -ww -man -Tutf8 -z " + sh_quote(path()));
    EXPECT_EQ(checked.status, 0);
    // A warning alone need not change groff's exit status, so the output has to be empty as well.
    EXPECT_EQ(checked.output, "");
    if (installtest::have("man")) {
        // The formatted page is thrown away, which leaves only the diagnostics to compare;
        // MANWIDTH fixes the line width whatever the terminal.
        const auto shown = run("MANWIDTH=80 man --warnings -l " + sh_quote(path()) + " >/dev/null");
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.output, "");
    }
}

TEST_P(ManPage, HasItsSectionsAndTheSuitesVersion) {
    // The -P options go to grotty and turn off colour escapes, overstruck bold and underlining,
    // which would otherwise split the words searched for below.
    const auto text = run("groff -man -Tutf8 -P-cbou " + sh_quote(path()));
    ASSERT_EQ(text.status, 0) << text.output;
    std::vector<std::string> sections = kEveryPage;
    sections.insert(sections.end(), GetParam().sections.begin(), GetParam().sections.end());
    for (const std::string& section : sections) {
        // The line ends on both sides accept only a whole unindented line, so "FILES" within a
        // sentence does not count as the heading.
        EXPECT_NE(text.output.find("\n" + section + "\n"), std::string::npos) << section;
    }
    EXPECT_TRUE(text.output.starts_with(GetParam().title)) << text.output.substr(0, 80);
    EXPECT_NE(text.output.find("zorva " ZORVA_VERSION), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryPage, ManPage,
                         testing::Values(Page{"stmenu.1", "STMENU(1)", {"KEYS"}},
                                         Page{"stupdt.1", "STUPDT(1)", {"KEYS"}},
                                         Page{"stdata.1", "STDATA(1)", {"COMMANDS"}}),
                         [](const auto& info) {
                             // Test names may not contain a dot, so "stmenu.1" is cut at index 6
                             // to "stmenu".
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
