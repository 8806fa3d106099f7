#pragma once
// A clock's reading in seconds, for the benchmarks' own timing.
#include <time.h>

inline double now(clockid_t clock = CLOCK_MONOTONIC) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
