// Clocks with their Windows names, over the monotonic clock of the system:
// the performance counter counts nanoseconds (frequency 1e9), GetTickCount
// milliseconds since an unspecified start, wrapping at 2^32 as on Windows.
#pragma once

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

TARN_C_EXPORT BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
TARN_C_EXPORT BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
TARN_C_EXPORT DWORD GetTickCount();
TARN_C_EXPORT ULONGLONG GetTickCount64();
// Suspends the calling thread for at least the time; 0 yields.
TARN_C_EXPORT void Sleep(DWORD milliseconds);
