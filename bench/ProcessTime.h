#pragma once
// The processor time the benchmarks report beside wall time: on a busy machine it says more.

#include <sys/resource.h>

namespace fl::bench {

// Processor seconds of the whole process so far, every thread of it (the software renderer and the
// tinting draw on threads of their own; a child process such as the archiver is not in it).
inline double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace fl::bench
