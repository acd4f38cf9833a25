// Interlocked operations from several threads at once.
#include "tarn/platform/Interlocked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20000;

template <typename Body>
void RunThreads(Body&& body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&body, t] { body(t); });
  for (std::thread& thread : threads) thread.join();
}

TEST(InterlockedTest, IncrementAndDecrementLoseNoUpdate) {
  volatile LONG counter = 0;
  RunThreads([&](int) {
    for (int i = 0; i < kRounds; ++i) InterlockedIncrement(&counter);
  });
  EXPECT_EQ(counter, kThreads * kRounds);
  RunThreads([&](int) {
    for (int i = 0; i < kRounds; ++i) InterlockedDecrement(&counter);
  });
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(InterlockedIncrement(&counter), 1);  // the new value
  EXPECT_EQ(InterlockedDecrement(&counter), 0);
}

TEST(InterlockedTest, ExchangeAddHandsOutEveryValueOnce) {
  volatile LONG next = 0;
  std::vector<std::vector<LONG>> taken(kThreads);
  RunThreads([&](int t) {
    for (int i = 0; i < kRounds; ++i) taken[t].push_back(InterlockedExchangeAdd(&next, 1));
  });
  std::vector<LONG> all;
  for (const auto& values : taken) all.insert(all.end(), values.begin(), values.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kRounds));
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<LONG>(i));
}

TEST(InterlockedTest, CompareExchangeBuildsACounter) {
  volatile LONG counter = 0;
  RunThreads([&](int) {
    for (int i = 0; i < kRounds; ++i) {
      LONG seen;
      do {
        seen = counter;
      } while (InterlockedCompareExchange(&counter, seen + 1, seen) != seen);
    }
  });
  EXPECT_EQ(counter, kThreads * kRounds);
  // A failed comparison stores nothing and answers what was there.
  EXPECT_EQ(InterlockedCompareExchange(&counter, 5, -1), kThreads * kRounds);
  EXPECT_EQ(counter, kThreads * kRounds);
}

TEST(InterlockedTest, ExchangePassesOneTokenAround) {
  // Each thread swaps its own id in and keeps what it got out; every id
  // taken out is one that was put in, and exactly one id stays behind.
  volatile LONG slot = -1;
  std::vector<LONG> out(kThreads);
  RunThreads([&](int t) { out[t] = InterlockedExchange(&slot, t); });
  std::vector<LONG> all = out;
  all.push_back(static_cast<LONG>(slot));
  std::sort(all.begin(), all.end());
  for (int i = 0; i <= kThreads; ++i) EXPECT_EQ(all[i], i - 1);
}

TEST(InterlockedTest, PointerExchanges) {
  int a = 0, b = 0;
  void* volatile p = &a;
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b);  // no match: unchanged
  EXPECT_EQ(p, &b);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
  EXPECT_EQ(p, &a);
}

}  // namespace
