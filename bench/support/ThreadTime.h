#pragma once

#include <ctime>

namespace brantle::bench {

// The time type clock_gettime fills, as its declaration names it.
template <typename Time>
Time filledBy(int (*)(clockid_t, Time*));
using ClockReading = decltype(filledBy(&clock_gettime));

// Processor time the calling thread has spent: unlike the wall clock, it does not count the time
// a shared machine gave to other processes. The thread's CPU clock is read, not getrusage: the
// kernel derives getrusage's user and system times from sampled ticks and holds them back to keep
// them monotonic, so a short interval could read as nothing or as several milliseconds.
inline double threadSeconds() {
    ClockReading now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace brantle::bench
