// Clocks with their Windows names, over CLOCK_MONOTONIC.
#include "tarn/platform/Timer.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace {

// Serves the Windows clock calls from one nanosecond reading of CLOCK_MONOTONIC. The performance
// counter returns the reading unchanged, which fixes its frequency at one billion, and the tick
// counts divide it down to milliseconds. Sleep does not use the reading.
constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;

int64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) return FALSE;
  count->QuadPart = MonotonicNanoseconds();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) return FALSE;
  frequency->QuadPart = kNanosecondsPerSecond;
  return TRUE;
}

ULONGLONG GetTickCount64() {
  return static_cast<ULONGLONG>(MonotonicNanoseconds() / kNanosecondsPerMillisecond);
}

// The low 32 bits of the millisecond count, so it wraps as on Windows.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec rest;
  rest.tv_sec = static_cast<time_t>(milliseconds / 1000);
  // 1500 ms becomes 1 s and 500000000 ns; nanosleep refuses a tv_nsec of a full second or more.
  rest.tv_nsec = static_cast<long>(milliseconds % 1000) * kNanosecondsPerMillisecond;
  // An interrupted nanosleep writes the time left into rest, so the next round sleeps only the
  // remainder.
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}
