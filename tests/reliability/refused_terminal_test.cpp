// A terminal that cannot place the cursor (TERM=dumb, empty or unset): both programs end at
// once with one line on the standard error stream and exit status 1, before any screen is
// drawn and before any file is opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/reliability/support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminfo.h"
#include "tests/support/tmux.h"

extern char** environ;

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` in `dir` with TERM set to `term` (nullptr: TERM unset) and `more` added to
// the environment, its standard input, output and error streams pipes, and no controlling
// terminal to fall back on.
ProgramRun run_without_terminal(const std::string& dir, const std::string& program,
                                const char* term, const std::vector<std::string>& more = {}) {
    std::vector<std::string> env = more;
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("TERM=", 0) != 0) env.emplace_back(*e);
    }
    if (term) env.push_back(std::string("TERM=") + term);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);  // no controlling terminal
    const std::string script =
        "cd " + testsupport::sh_quote(dir) + " && exec " + testsupport::sh_quote(program);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    ProgramRun run;
    if (posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, envp.data()) == 0) {
        ::close(out[1]);
        ::close(err[1]);
        run.out = testsupport::read_file("/proc/self/fd/" + std::to_string(out[0]));
        run.err = testsupport::read_file("/proc/self/fd/" + std::to_string(err[0]));
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(out[0]);
    ::close(err[0]);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return run;
}

TEST(RefusedTerminal, NoCursorAddressingEndsAtOnceWithOneLineAndStatusOne) {
    const struct {
        const char* term;
        const char* shown;
    } terms[] = {{"dumb", "TERM=dumb"}, {"", "TERM is not set or empty"}, {nullptr, "TERM is not set or empty"}};
    for (const char* program : {"stmenu", "stupdt.exe"}) {
        for (const auto& t : terms) {
            SCOPED_TRACE(std::string(program) + " " + t.shown);
            testsupport::TempDir dir;
            const std::string root = dir.path().string();
            reliability::write_store(root);
            const std::map<std::string, std::string> before = testsupport::directory_bytes(root);

            const ProgramRun run =
                run_without_terminal(root, ZORVA_BINARY_DIR "/bin/" + std::string(program), t.term);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            const std::string name = std::string(program) == "stmenu" ? "stmenu" : "stupdt";
            EXPECT_EQ(run.err, name +
                                   ": needs a terminal that can place the cursor, such as "
                                   "xterm or tmux (" +
                                   t.shown + ")\n");
            EXPECT_EQ(testsupport::directory_bytes(root), before);
        }
    }
}

// A terminal whose database entry has no cursor addressing is refused as TERM=dumb is.
TEST(RefusedTerminal, AnEntryWithoutCursorAddressingIsRefused) {
    testsupport::TestTerminfo db;
    ASSERT_TRUE(db.ok()) << "tic could not compile the test entries";
    testsupport::TempDir dir;
    const ProgramRun run = run_without_terminal(dir.path().string(), ZORVA_BINARY_DIR "/bin/stmenu",
                                                "zorva-nocup", {"TERMINFO=" + db.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "stmenu: needs a terminal that can place the cursor, such as xterm or tmux "
              "(TERM=zorva-nocup)\n");
    EXPECT_TRUE(testsupport::directory_names(dir.path().string()).empty());
}

// On a real terminal: nothing but the line reaches it, and its mode is as it was.
TEST(RefusedTerminal, NothingButTheLineReachesTheTerminal) {
    testsupport::TempDir dir;
    testsupport::Tmux tmux(dir.path().string(),
                           testsupport::sh_quote(ZORVA_BINARY_DIR "/bin/stmenu"), "dumb");
    EXPECT_EQ(tmux.wait_exit(), 1);
    EXPECT_TRUE(tmux.terminal_restored());
    const std::string escaped = tmux.capture_escapes();
    EXPECT_EQ(escaped.find('\x1b'), std::string::npos) << escaped;
    EXPECT_EQ(tmux.capture().substr(0, 52), "stmenu: needs a terminal that can place the cursor, ");
}

}  // namespace
