// Tests of the main menu in-process: its picture in the colour and the monochrome mode, the key
// loop, the start of the programs from the current directory, the start failures and the end.
#include "menu/menu.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "tests/menu/menu_picture.h"
#include "tests/menu/snapshot_console.h"
#include "tests/support/child.h"
#include "tests/support/picture.h"
#include "tests/support/temp_dir.h"

namespace {

using menutest::kMenuText;
using menutest::SnapshotConsole;
using testsupport::Picture;

// The menu's attributes: white on black around the frame, `normal` inside it, `high` on the
// instruction line and the hot letters.
std::string menu_attrs(std::uint8_t normal, std::uint8_t high) {
    Picture p(0x0F);
    p.zero_based().paint(5, 10, 14, 63, normal);
    p.zero_based().paint(15, 19, 1, 45, high);
    for (int row = 7; row <= 13; ++row) p.zero_based().paint(row, row == 11 ? 24 : 23, 1, 1, high);
    return p.attrs();
}

// The return prompt on the screen that the menu cleared before the program.
const Picture kPrompt =
    Picture(0x0F).zero_based().text(24, 20, "Press Any Key to Return to the Main Menu", 0x0F);

// The six programs' names in the order of the items.
const char* const kPrograms[] = {"stinit.exe", "sttran.exe", "stprnt.exe",
                                 "stutil.exe", "stcons.exe", "stupdt.exe"};

class MenuTest : public ::testing::Test {
  protected:
    // Each program of the store logs its name, its number of arguments and its directory.
    void install_programs() {
        for (const char* name : kPrograms) {
            store.write(name, "#!/bin/sh\necho \"$(basename \"$0\") $# $(pwd -P)\" >> calls.log\n");
            std::filesystem::permissions(store / name, std::filesystem::perms(0755));
        }
    }
    // The log line of a program started as it should be: no arguments, in the store.
    std::string call(const std::string& name) const {
        return name + " 0 " + std::filesystem::canonical(store.path()).string() + "\n";
    }
    int run() { return RunMenu(console); }

    testsupport::TempDir store{true};
    pc::TextDisplay display;
    SnapshotConsole console{display};
};

TEST_F(MenuTest, InTheColourModeWhiteOnBlueWithYellowLettersAndInstruction) {
    ASSERT_EQ(run(), 0);
    ASSERT_GE(console.shots.size(), 1u);
    EXPECT_EQ(console.shots[0].text, kMenuText);
    EXPECT_EQ(console.shots[0].attrs, menu_attrs(0x1F, 0x1E));
    EXPECT_EQ(console.shots[0].shape, pc::CursorShape::Hidden);
}

TEST(MenuMonochromeTest, InMode7AllWhiteOnBlackInTheMonochromeMemory) {
    testsupport::TempDir store(true);
    pc::TextDisplay display;
    SnapshotConsole console(display, false);
    ASSERT_EQ(display.mode(), 7);
    ASSERT_EQ(RunMenu(console), 0);
    ASSERT_GE(console.shots.size(), 1u);
    EXPECT_EQ(console.shots[0].text, kMenuText);
    EXPECT_EQ(console.shots[0].attrs, menu_attrs(0x0F, 0x0F));
    EXPECT_TRUE(menutest::untouched(display.memory(pc::kColourSegment)));
}

TEST_F(MenuTest, EachLetterInEitherCaseStartsItsProgramAndOtherKeysAreIgnored) {
    install_programs();
    struct Case {
        std::string keys;  // the selection, or an ignored key
        const char* program;
    };
    const std::vector<Case> cases = {
        {"i", "stinit.exe"}, {"I", "stinit.exe"}, {"u", "stupdt.exe"}, {"U", "stupdt.exe"},
        {"x", nullptr},      {"s", "sttran.exe"}, {"S", "sttran.exe"}, {"p", "stprnt.exe"},
        {"P", "stprnt.exe"}, {"1", nullptr},      {"t", "stutil.exe"}, {"T", "stutil.exe"},
        {"\r", nullptr},     {"c", "stcons.exe"}, {"C", "stcons.exe"}, {"\x1B", nullptr},
        {" ", nullptr},      {"\x03", nullptr},
    };
    std::string expected;
    for (const Case& c : cases) {
        console.type(c.keys);
        if (c.program) {
            console.type("z");  // ends the return prompt
            expected += call(c.program);
        }
    }
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(store.read("calls.log"), expected);
    EXPECT_EQ(console.keys_left(), 0u);
}

TEST_F(MenuTest, AnExtendedKeyCountsByItsSecondCode) {
    install_programs();
    struct Case {
        int code;
        const char* program;
    };
    const Case cases[] = {
        {pc::key::kDown, "stprnt.exe"},  // 0x50 is "P"
        {pc::key::kPgUp, "stinit.exe"},  // 0x49 is "I"
        {pc::key::kDel, "sttran.exe"},   // 0x53 is "S"
        {pc::key::kUp, nullptr},        {pc::key::kLeft, nullptr}, {pc::key::kRight, nullptr},
        {pc::key::kHome, nullptr},      {pc::key::kEnd, nullptr},  {pc::key::kPgDn, nullptr},
        {pc::key::kIns, nullptr},       {pc::key::kF1, nullptr},   {pc::key::kF10, nullptr},
        {pc::key::kShiftTab, nullptr},
    };
    std::string expected;
    for (const Case& c : cases) {
        console.ext(c.code);
        if (c.program) {
            console.type("z");
            expected += call(c.program);
        }
    }
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(store.read("calls.log"), expected);
}

// Keys as the terminal sends them: an extended key whose second code is one of the letters
// selects that item, as on the PC; sequences that are no key, and keys whose code is no
// letter, start nothing.
TEST_F(MenuTest, TerminalKeysSelectByTheSecondCodeAndSequencesStartNothing) {
    install_programs();
    struct Case {
        const char* name;
        std::string bytes;
        const char* program;
    };
    const Case cases[] = {
        {"down_0x50_is_P", "\x1b[B", "stprnt.exe"},
        {"shift_f1_0x54_is_T", "\x1b[1;2P", "stutil.exe"},
        {"shift_f2_0x55_is_U", "\x1b[1;2Q", "stupdt.exe"},
        {"f9_0x43_is_C", "\x1b[20~", "stcons.exe"},
        {"ctrl_f6_0x63_is_c", "\x1b[17;5~", "stcons.exe"},
        {"alt_f2_0x69_is_i", "\x1b[1;3Q", "stinit.exe"},
        {"alt_f9_0x70_is_p", "\x1b[20;3~", "stprnt.exe"},
        {"ctrl_left_0x73_is_s", "\x1b[1;5D", "sttran.exe"},
        {"ctrl_right_0x74_is_t", "\x1b[1;5C", "stutil.exe"},
        {"ctrl_end_0x75_is_u", "\x1b[1;5F", "stupdt.exe"},
        {"f11", "\x1b[23~", nullptr},
        {"f12", "\x1b[24~", nullptr},
        {"alt_a",
         "\x1b"
         "a",
         nullptr},
        {"alt_e_is_no_letter_code",
         "\x1b"
         "e",
         nullptr},
        {"keypad_5", "\x1b[E", nullptr},
        {"keypad_5_application", "\x1bOu", nullptr},
        {"keypad_5_ss3", "\x1bOE", nullptr},
        {"focus_in", "\x1b[I", nullptr},
        {"bracketed_paste_of_x", "\x1b[200~x\x1b[201~", nullptr},
        {"unknown_sequence", "\x1b[99~", nullptr},
        {"mouse_report", "\x1b[M ui", nullptr},
    };
    std::string expected;
    for (const Case& c : cases) {
        console.terminal_bytes(c.bytes);
        if (c.program) {
            console.type("z");
            expected += call(c.program);
        }
    }
    // Ctrl-F8 (0x65, "e") ends the menu, also when it comes after the return prompt.
    console.type("c");
    console.terminal_bytes("\x1b[19;5~");
    console.type("c");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(store.read("calls.log"), expected + call("stcons.exe"));
    EXPECT_EQ(console.keys_left(), 1u);  // the last "c" was never read
}

TEST_F(MenuTest, ThePromptEndsOnTheFirstCodeOfAnExtendedKeyAndTheLoopReadsTheSecond) {
    install_programs();
    console.type("c");
    console.ext(pc::key::kDown);  // ends the prompt with 0; then 0x50 selects Print
    console.type("z");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(store.read("calls.log"), call("stcons.exe") + call("stprnt.exe"));

    // Shots: menu, prompt, menu, prompt, menu.
    ASSERT_EQ(console.shots.size(), 5u);
    for (int i : {1, 3}) {
        EXPECT_EQ(console.shots[i].text, kPrompt.text());
        EXPECT_EQ(console.shots[i].attrs, kPrompt.attrs());
        EXPECT_EQ(console.shots[i].shape, pc::CursorShape::Underline);
    }
    for (int i : {2, 4}) {
        EXPECT_EQ(console.shots[i].text, kMenuText);
        EXPECT_EQ(console.shots[i].attrs, menu_attrs(0x1F, 0x1E));
    }
}

TEST_F(MenuTest, AMissingProgramIsReportedOnStderrThenThePromptAndTheMenu) {
    console.type("uz");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error Calling Update Function: No such file or directory\n");
    ASSERT_EQ(console.shots.size(), 3u);
    EXPECT_EQ(console.shots[1].text, kPrompt.text());
    EXPECT_EQ(console.shots[2].text, kMenuText);
}

// Start failures, in a child process held to permission bits (as root it drops to an
// unprivileged user: root would be let through permission bits that a user's account is held
// to).
TEST_F(MenuTest, StartFailuresGiveTheItemsMessageAndTheSystemsReason) {
    store.write("stinit.exe", "#!/bin/sh\necho ran >> calls.log\n");  // not executable
    std::filesystem::permissions(store / "stinit.exe", std::filesystem::perms(0644));
    store.write("sttran.exe", "not a program\n");  // executable, but of no known format
    std::filesystem::permissions(store / "sttran.exe", std::filesystem::perms(0755));
    std::filesystem::permissions(store.path(), std::filesystem::perms(0777));
    console.type("izuzsz");

    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(pipe_fds[1], STDERR_FILENO);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        if (!testsupport::become_unprivileged()) ::_exit(2);
        ::_exit(run() == 0 ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string errors;
    char buf[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) errors.append(buf, n);
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(errors,
              "Error Calling Initialize Function: Permission denied\n"
              "Error Calling Update Function: No such file or directory\n"
              "Error Calling Transaction Program: Exec format error\n");
    EXPECT_FALSE(store.exists("calls.log"));
}

TEST_F(MenuTest, ExecSelIgnoresCodesOutsideNineToFifteen) {
    install_programs();
    VideoAttach(console);
    GetVideoType();
    DrawMenu();
    for (std::int16_t code : {-1, 0, 8, 16, 0x49, 0x50}) ExecSel(code);
    EXPECT_EQ(console.screen_text(), kMenuText);
    EXPECT_FALSE(store.exists("calls.log"));
    delete bx;
    bx = nullptr;
}

TEST_F(MenuTest, EEndsWithStatusZeroOnAClearedScreenWithTheCursorShown) {
    for (const char* key : {"e", "E"}) {
        SCOPED_TRACE(key);
        console.type(key);
        console.type("u");  // never read
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(console.keys_left(), 1u);
        EXPECT_EQ(console.screen_text(), Picture(0x0F).text());
        EXPECT_EQ(testsupport::screen_attrs(console), Picture(0x0F).attrs());
        EXPECT_EQ(display.cursor_shape(), pc::CursorShape::Underline);
        EXPECT_EQ(display.cursor_row(), 0);
        EXPECT_EQ(display.cursor_col(), 0);
        EXPECT_EQ(bx, nullptr);
        console.discard_input();
    }
}

TEST_F(MenuTest, TheEndOfInputEndsTheMenuCleanlyAtTheMenuAndAtThePrompt) {
    install_programs();
    for (const char* keys : {"", "c"}) {
        SCOPED_TRACE(keys);
        console.type(keys);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(console.screen_text(), Picture(0x0F).text());
        EXPECT_EQ(testsupport::screen_attrs(console), Picture(0x0F).attrs());
        EXPECT_EQ(display.cursor_shape(), pc::CursorShape::Underline);
    }
    EXPECT_EQ(store.read("calls.log"), call("stcons.exe"));
}

}  // namespace
