// The clocks: monotonic, with a positive frequency.
#include "tarn/platform/Timer.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerTest, PerformanceCounterIsMonotonic) {
  LARGE_INTEGER frequency;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_GT(frequency.QuadPart, 0);
  LARGE_INTEGER previous;
  ASSERT_TRUE(QueryPerformanceCounter(&previous));
  for (int i = 0; i < 10000; ++i) {
    LARGE_INTEGER now;
    ASSERT_TRUE(QueryPerformanceCounter(&now));
    // Two quick reads may return the same count, so equality is allowed here; only after the sleep
    // must the count have grown.
    ASSERT_GE(now.QuadPart, previous.QuadPart);
    previous = now;
  }
  LARGE_INTEGER after_sleep;
  Sleep(1);
  QueryPerformanceCounter(&after_sleep);
  EXPECT_GT(after_sleep.QuadPart, previous.QuadPart);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(TimerTest, TickCountsAreMonotonic) {
  const ULONGLONG first = GetTickCount64();
  Sleep(0);
  const ULONGLONG second = GetTickCount64();
  EXPECT_GE(second, first);
  // The 32-bit count is the low half of the 64-bit one.
  const DWORD low = GetTickCount();
  const ULONGLONG third = GetTickCount64();
  // Unsigned subtraction stays right when the 32-bit count wraps between the reads: 0x10 -
  // 0xFFFFFFF0 gives 32. The limit leaves a second for delays.
  EXPECT_LE(static_cast<DWORD>(third) - low, 1000u);
}

TEST(TimerTest, LargeIntegerHalvesAliasTheWhole) {
  LARGE_INTEGER value;
  // As 64 bits, -2 is 0xFFFFFFFFFFFFFFFE: the low half is 0xFFFFFFFE, and the high half, all ones,
  // reads as -1 because it is signed.
  value.QuadPart = -2;
  EXPECT_EQ(value.LowPart, 0xFFFFFFFEu);
  EXPECT_EQ(value.HighPart, -1);
  EXPECT_EQ(value.u.LowPart, 0xFFFFFFFEu);
}

}  // namespace
