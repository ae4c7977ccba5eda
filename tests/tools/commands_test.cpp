// The table of stdata's commands and what is made from it: each command's own help, "--" ending
// the options, and the same commands and options in --help, the man page and the README.
#include "tools/stdata/commands.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/tools/stdata_run.h"

namespace {

using toolstest::ProgramRun;
using toolstest::stdata_in;

// The part of a text after the first `from` and before the next `to`.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return "";
    const std::size_t end = text.find(to, start + from.size());
    return text.substr(start + from.size(),
                       end == std::string::npos ? end : end - start - from.size());
}

// A name as the man page's source writes it ("make\-sample").
std::string roff_name(std::string_view name) {
    std::string roff;
    for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    return roff;
}

// True when a line of the roff text, after a .TP line, starts with a font macro and `name`.
bool has_entry(const std::string& roff, const std::string& name) {
    for (const char* macro : {".B ", ".BI ", ".BR "}) {
        const std::string entry = ".TP\n" + std::string(macro) + name;
        for (std::size_t at = roff.find(entry); at != std::string::npos;
             at = roff.find(entry, at + 1)) {
            const char after = at + entry.size() < roff.size() ? roff[at + entry.size()] : '\n';
            if (after == ' ' || after == '\n' || after == '"') return true;
        }
    }
    return false;
}

// Every way of asking for a command's help gives that help, on standard output, status 0.
TEST(Commands, EachCommandHasItsOwnHelp) {
    testsupport::TempDir dir;
    const struct {
        const char* args;
        const char* command;
    } cases[] = {
        {"help check", "check"},
        {"check --help", "check"},
        {"check store --help", "check"},
        {"export --help", "export"},
        {"export -h", "export"},
        {"help export", "export"},
        {"import VEND.DAT --help", "import"},
        {"help make-sample", "make-sample"},
        {"make-sample --help", "make-sample"},
        {"help help", "help"},
        {"new --help", "new"},
        {"help new", "new"},
        {"import --keys --separator ';' --help", "import"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = stdata_in(dir, c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.err, "") << c.args;
        EXPECT_EQ(r.out, stdata::command_help(*stdata::find_command(c.command))) << c.args;
        EXPECT_TRUE(r.out.starts_with("usage: stdata " + std::string(c.command))) << r.out;
    }
    EXPECT_TRUE(testsupport::directory_names(dir.path()).empty());
}

// A command's help names each of its options with a line of words.
TEST(Commands, ACommandsHelpListsItsOptions) {
    for (const stdata::Command& command : stdata::commands()) {
        const std::string help = stdata::command_help(command);
        for (const stdata::Option& option : command.options) {
            if (option.name.empty()) break;
            EXPECT_NE(help.find("\n  " + std::string(option.name)), std::string::npos)
                << command.name << " " << option.name;
            EXPECT_NE(help.find(option.help), std::string::npos) << option.name;
        }
        EXPECT_NE(stdata::general_help().find("\n  " + std::string(command.name) + " "),
                  std::string::npos)
            << command.name;
    }
}

TEST(Commands, HelpOfACommandThatIsNotThereIsAUsageError) {
    testsupport::TempDir dir;
    const ProgramRun r = stdata_in(dir, "help show");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "stdata: help: there is no command \"show\"\n" + stdata::usage_text());
}

// After "--" every word is a file or folder, also one that starts with "-".
TEST(Commands, DoubleDashEndsTheOptions) {
    testsupport::TempDir dir;
    ProgramRun r = stdata_in(dir, "make-sample -- -store");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.exists("-store/VEND.DAT"));
    EXPECT_EQ(stdata_in(dir, "check -- -store").status, 0);
    const ProgramRun exported = stdata_in(dir, "export --csv -- -store/VEND.DAT");
    ASSERT_EQ(exported.status, 0) << exported.err;
    dir.write("-x.csv", exported.out);
    r = stdata_in(dir, "import -- -store/VEND.DAT=-x.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "-store/VEND.DAT: 12 records written\n");
    // "--help" after "--" is a word like any other.
    r = stdata_in(dir, "check -- --help");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "stdata: check: --help: no such folder");
    // Before "--" a word that starts with "-" is an option.
    r = stdata_in(dir, "check -store");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "stdata: check: unexpected argument \"-store\"");
}

// The man page's synopsis is the one made from the table, and its COMMANDS and OPTIONS
// sections have an entry for every command and option of the table.
TEST(Commands, TheManPageHasTheTablesCommandsAndOptions) {
    const std::string page = testsupport::read_file(ZORVA_BINARY_DIR "/man/stdata.1");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(between(page, ".SH SYNOPSIS\n", ".SH "), stdata::synopsis_roff());
    const std::string commands = between(page, ".SH COMMANDS\n", ".SH ");
    const std::string options = between(page, ".SH OPTIONS\n", ".SH ");
    for (const stdata::Command& command : stdata::commands()) {
        EXPECT_TRUE(has_entry(commands, roff_name(command.name))) << command.name;
        for (const stdata::Option& option : command.options) {
            if (option.name.empty()) break;
            EXPECT_TRUE(has_entry(options, roff_name(option.name))) << option.name;
        }
    }
}

// The README's stdata section shows the usage lines as --help prints them.
TEST(Commands, TheReadmeShowsTheUsageLines) {
    const std::string readme = testsupport::read_file(ZORVA_SOURCE_DIR "/README.md");
    std::string block;
    const std::string usage = stdata::usage_text();
    for (std::size_t at = 0; at < usage.size();) {
        const std::size_t end = usage.find('\n', at);
        block += "    " + usage.substr(at, end + 1 - at);
        at = end + 1;
    }
    EXPECT_NE(readme.find(block), std::string::npos) << block;
}

}  // namespace
