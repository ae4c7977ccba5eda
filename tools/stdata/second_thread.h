// A second thread for work that splits in two: it runs one job at a time handed to it while
// the thread that handed it goes on with its own share, and is there for the next job after.
// Jobs come every tenth of a millisecond or so: each side spins a little before it sleeps, as
// waking a sleeping thread can take as long as a job.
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

}  // namespace stdata
