// Runs a piece of a test with the calling thread (and the threads it starts) allowed on one
// processor only, so that code that splits its work among threads where there are processors
// for them does it all on one: a test compares the two.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>

namespace testsupport {

// Runs `body` on the first processor this thread may use when `one`, else as it is; the
// processors it may use are given back after.
template <class Body>
void on_processors(bool one, Body body) {
    cpu_set_t was;
    ASSERT_EQ(::sched_getaffinity(0, sizeof was, &was), 0);
    if (one) {
        cpu_set_t first;
        CPU_ZERO(&first);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &was)) {
                CPU_SET(cpu, &first);
                break;
            }
        }
        ASSERT_EQ(::sched_setaffinity(0, sizeof first, &first), 0);
    }
    body();
    ASSERT_EQ(::sched_setaffinity(0, sizeof was, &was), 0);
}

}  // namespace testsupport
