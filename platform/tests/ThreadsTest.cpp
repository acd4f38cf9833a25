// Thread-local storage, mutexes, events and threads.
#include "tarn/platform/Threads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "tarn/platform/Errors.h"

namespace {

TEST(ThreadsTest, TlsValuesBelongToTheirThreadAndAFreshSlotReadsNull) {
  const DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 1;
  ASSERT_TRUE(TlsSetValue(slot, &mine));
  // Starts out non-null, so a null seen later must come from TlsGetValue in the other thread.
  void* seenByOther = &mine;
  std::thread([&] {
    seenByOther = TlsGetValue(slot);
    int theirs = 2;
    TlsSetValue(slot, &theirs);
  }).join();
  EXPECT_EQ(seenByOther, nullptr);
  EXPECT_EQ(TlsGetValue(slot), &mine);

  // Freed and handed out again: the old value is gone on every thread.
  ASSERT_TRUE(TlsFree(slot));
  EXPECT_FALSE(TlsFree(slot));
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  // A null value alone is ambiguous; the last error tells a freed slot (ERROR_INVALID_PARAMETER)
  // from a live one that holds null (ERROR_SUCCESS).
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const DWORD again = TlsAlloc();
  // The check for a stale value means something only if the same slot number comes back, hence the
  // assert.
  ASSERT_EQ(again, slot);
  EXPECT_EQ(TlsGetValue(again), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  TlsFree(again);
}

TEST(ThreadsTest, MutexIsRecursiveOwnedAndExcludesOtherThreads) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // again, by its owner
  // Both start with values that differ from the expected ones, so the thread has to change them
  // for the checks to pass.
  DWORD otherWait = 0;
  BOOL otherRelease = TRUE;
  std::thread([&] {
    // The timeout must be zero: this test owns the mutex while it waits in join, so an endless
    // wait would deadlock.
    otherWait = WaitForSingleObject(mutex, 0);
    otherRelease = ReleaseMutex(mutex);
  }).join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT);
  EXPECT_FALSE(otherRelease);
  // Two successful waits need two releases; the third finds no ownership left. Until both are
  // done, the counting threads below could not get the mutex.
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  // Counting under the mutex from several threads loses nothing.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        WaitForSingleObject(mutex, INFINITE);
        // The counter is a plain int that only the mutex protects; 8 threads of 2000 rounds must
        // give 16000.
        ++counter;
        ReleaseMutex(mutex);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 16000);
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST(ThreadsTest, EventsResetAsCreated) {
  struct Case {
    BOOL manualReset;
    DWORD secondWait;
  };
  // A manual-reset event stays signalled after a wait, so the second wait succeeds too. An
  // auto-reset event is used up by the first wait, and the second times out.
  for (const Case& c : {Case{TRUE, WAIT_OBJECT_0}, Case{FALSE, WAIT_TIMEOUT}}) {
    HANDLE event = CreateEventW(nullptr, c.manualReset, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
  }
}

TEST(ThreadsTest, NamedEventsAreSharedUnnamedOnesAreNot) {
  HANDLE first = CreateEventW(nullptr, TRUE, FALSE, L"TarnThreadsTest");
  ASSERT_NE(first, nullptr);
  HANDLE second = CreateEventW(nullptr, TRUE, FALSE, L"TarnThreadsTest");
  // Opening an existing name succeeds like creating one, and only the last error tells them apart,
  // so it is read before any other call.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The handles are equal, yet each successful create needs its own CloseHandle.
  EXPECT_EQ(first, second);
  HANDLE unnamedA = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE unnamedB = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_NE(unnamedA, unnamedB);
  // The object stays while one handle remains.
  CloseHandle(first);
  ASSERT_TRUE(SetEvent(second));
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  CloseHandle(second);
  // The old event was left signalled, so a fresh one that times out shows that the last close
  // really ended the object and freed its name.
  HANDLE fresh = CreateEventW(nullptr, TRUE, FALSE, L"TarnThreadsTest");
  EXPECT_NE(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
  CloseHandle(fresh);
  CloseHandle(unnamedA);
  CloseHandle(unnamedB);
}

// Lives on the test's stack and is used by the thread through a pointer, so the test has to wait
// for started before it returns.
struct ThreadRun {
  HANDLE started;
  HANDLE proceed;
  bool afterEnd = false;
  DWORD threadId = 0;
};

void ThreadBody(void* raw) {
  auto* run = static_cast<ThreadRun*>(raw);
  // Written before started is signalled, so the test can read it once its wait on started has
  // succeeded.
  run->threadId = GetCurrentThreadId();
  WaitForSingleObject(run->proceed, INFINITE);
  SetEvent(run->started);
  _endthread();
  run->afterEnd = true;  // never reached
}

TEST(ThreadsTest, BeginThreadRunsTheProcedureAndEndThreadEndsIt) {
  ThreadRun run{CreateEventW(nullptr, FALSE, FALSE, nullptr),
                CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  const uintptr_t thread = _beginthread(ThreadBody, 0, &run);
  ASSERT_NE(thread, static_cast<uintptr_t>(-1));
  // The thread signals started only after proceed, so waiting for started first would never end.
  SetEvent(run.proceed);
  ASSERT_EQ(WaitForSingleObject(run.started, INFINITE), WAIT_OBJECT_0);
  EXPECT_NE(run.threadId, GetCurrentThreadId());
  EXPECT_EQ(_beginthread(nullptr, 0, nullptr), static_cast<uintptr_t>(-1));
  CloseHandle(run.started);
  CloseHandle(run.proceed);
  EXPECT_FALSE(run.afterEnd);
}

TEST(ThreadsTest, DebugOutputGoesToStandardErrorOnlyWhenSwitchedOn) {
  for (const char* value : {"", "0", "1"}) {
    // The value changes within one process, so OutputDebugStringW must not hold on to the first
    // setting it saw; of these three only "1" lets the text through, as UTF-8.
    setenv("TARN_DEBUG_OUTPUT", value, 1);
    testing::internal::CaptureStderr();
    OutputDebugStringW(L"trace \u00e9\n");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, std::string(value) == "1" ? "trace \xc3\xa9\n" : "") << value;
  }
}

}  // namespace
