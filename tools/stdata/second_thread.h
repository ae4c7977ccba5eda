// A second thread for work that splits in two: it runs one job at a time handed to it while
// the thread that handed it goes on with its own share, and is there for the next job after.
// Jobs come every few hundredths of a millisecond: each side spins a little before it sleeps,
// as waking a sleeping thread can take as long as a job.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace stdata {

// The processors this process may run on (at least 1).
unsigned processors();
// True when this process may run on at least two processors.
inline bool two_processors() {
    return processors() > 1;
}

class SecondThread {
  public:
    SecondThread();
    // Waits for the job it runs, then ends the thread.
    ~SecondThread();
    SecondThread(const SecondThread&) = delete;
    SecondThread& operator=(const SecondThread&) = delete;

    // Hands the thread a job (it has none: wait() came after the last).
    void start(std::function<void()> job);
    // Returns when the job handed last is done.
    void wait();
    // True when the job handed last is done.
    bool idle() const { return state_.load(std::memory_order_acquire) == kIdle; }

  private:
    enum State : int { kIdle, kBusy, kStop };
    void run();
    // Waits until the state is no longer `from`, and returns it.
    int await_change(int from);

    std::atomic<int> state_{kIdle};
    std::function<void()> job_;
    std::thread thread_;
};

// The process's second thread, held by one user at a time while this lives (none when another
// holds it). It is made at the first use and kept, waiting, until the process ends: a thread
// that ends runs the C library's clean-up of each thread, whose code lies in pieces through the
// library and would add some 200 KiB to the process's peak memory.
class HeldThread {
  public:
    HeldThread();
    // Gives the thread back (it has no job then).
    ~HeldThread();
    HeldThread(const HeldThread&) = delete;
    HeldThread& operator=(const HeldThread&) = delete;

    // The thread; nullptr when another user held it.
    SecondThread* get() const { return thread_; }

  private:
    SecondThread* thread_ = nullptr;
};

}  // namespace stdata
