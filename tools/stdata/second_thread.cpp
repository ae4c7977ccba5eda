// A second thread that runs jobs handed to it one at a time.
#include "tools/stdata/second_thread.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace stdata {

namespace {

std::atomic<bool> held{false};  // a user holds the kept thread
SecondThread* kept = nullptr;   // made once, never ended
pid_t kept_by = 0;              // the process that made it

}  // namespace

unsigned processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return std::max(std::thread::hardware_concurrency(), 1u);
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

SecondThread::SecondThread() : thread_([this] { run(); }) {}

SecondThread::~SecondThread() {
    wait();
    state_.store(kStop, std::memory_order_release);
    state_.notify_one();
    thread_.join();
}

void SecondThread::start(std::function<void()> job) {
    job_ = std::move(job);
    state_.store(kBusy, std::memory_order_release);
    state_.notify_one();
}

void SecondThread::wait() {
    await_change(kBusy);
}

int SecondThread::await_change(int from) {
    // Spinning, looking at the clock every 256 looks, for up to a millisecond: ten jobs or so.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    for (unsigned spin = 1;; ++spin) {
        const int now = state_.load(std::memory_order_acquire);
        if (now != from) return now;
        if (spin % 256 == 0 && std::chrono::steady_clock::now() > until) break;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    for (;;) {
        state_.wait(from, std::memory_order_acquire);
        const int now = state_.load(std::memory_order_acquire);
        if (now != from) return now;
    }
}

// Runs each job handed to it until told to stop.
void SecondThread::run() {
    while (await_change(kIdle) == kBusy) {
        job_();
        job_ = nullptr;
        state_.store(kIdle, std::memory_order_release);
        state_.notify_one();
    }
}

HeldThread::HeldThread() {
    if (held.exchange(true, std::memory_order_acquire)) return;
    // A child made by fork(2) has only the thread that forked: it makes its own (the parent's
    // copy is left as it is).
    if (!kept || kept_by != ::getpid()) {
        kept = new SecondThread;
        kept_by = ::getpid();
    }
    thread_ = kept;
}

HeldThread::~HeldThread() {
    if (thread_) held.store(false, std::memory_order_release);
}

}  // namespace stdata
