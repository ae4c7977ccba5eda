// Runs a program under ptrace and kills it with SIGKILL as it enters its n-th system call, so a
// test can stop it at every step it takes and look at what each step left behind.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace reliability {

// How a traced run ended: the system calls it entered, and whether the kill came.
struct TracedRun {
    long system_calls = 0;
    bool killed = false;
    int exit_code = -1;  // when it ended by itself
};

// Runs `argv` (argv[0] the program's path) in the folder `cwd` with standard input, output and
// error on /dev/null, and kills it on entering system call number `kill_at` (from 1, counted
// from its exec); 0 runs it to its end and counts its system calls.
inline TracedRun run_killed_at(const std::vector<std::string>& argv, const std::string& cwd,
                               long kill_at) {
    TracedRun run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // The leak check of a sanitizer build stops the world with ptrace, which a traced
        // program cannot do: it would fail every run.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);  // stopped by its SIGSTOP
    ::ptrace(
        PTRACE_SETOPTIONS, pid, nullptr,
        reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC));
    bool executed = false, entering = true;
    int deliver = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
        deliver = 0;
        if (::waitpid(pid, &status, 0) != pid) break;
        if (WIFEXITED(status)) {
            run.exit_code = WEXITSTATUS(status);
            return run;
        }
        if (WIFSIGNALED(status)) return run;
        if (!WIFSTOPPED(status)) continue;
        const int sig = WSTOPSIG(status);
        if (sig == (SIGTRAP | 0x80)) {
            // A system call: entries and exits come in turn; only those after the exec count.
            if (executed && entering) {
                ++run.system_calls;
                if (run.system_calls == kill_at) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &status, 0);
                    run.killed = true;
                    return run;
                }
            }
            entering = !entering;
        } else if ((status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
            // The next stop is the exit of the execve itself.
            executed = true;
            entering = false;
        } else if (sig != SIGTRAP && sig != SIGSTOP) {
            deliver = sig;  // the program's own signals go on to it
        }
    }
    return run;
}

}  // namespace reliability
