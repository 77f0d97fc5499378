#pragma once

#include <sys/resource.h>

namespace brantle::bench {

// Processor time the calling thread has spent: unlike the wall clock, it does not count the time
// a shared machine gave to other processes.
inline double threadSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& value) {
        return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace brantle::bench
