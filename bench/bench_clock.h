// The clocks the benchmarks time with: wall seconds, a thread's CPU seconds
// and a finished child's CPU seconds.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <chrono>

namespace zov::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The CPU seconds the calling thread has used so far.
inline double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// User and system CPU seconds of a finished process.
inline double cpuSeconds(const rusage& usage) {
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace zov::bench
