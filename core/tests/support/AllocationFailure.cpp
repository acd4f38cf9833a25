// The counting replacements of the global operator new and delete and the
// failure sweep (see AllocationFailure.h). A replacement must not allocate
// through operator new itself: it takes its blocks from malloc, and the
// bookkeeping is three atomics.
#include "AllocationFailure.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Allocations left before the failing one, counting it; 0: disarmed.
std::atomic<uint64_t> g_countdown{0};
// Stays set after disarming, so the outcome can be asked for once the work is over.
std::atomic<bool> g_fired{false};
// Successful allocations less deletions of non-null blocks. It is signed because a difference
// between two readings can be negative.
std::atomic<int64_t> g_live{0};

// Counts one allocation down; true for the armed one, which disarms.
bool ThisAllocationFails() {
  // A failed exchange loads the current count into left, so the loop tries again with it, or ends
  // if another thread has brought it to 0. Armed with 3, the calls go 3 to 2, 2 to 1 and 1 to 0,
  // and only the one that took 1 fails. The 0 it leaves is the disarmed state.
  uint64_t left = g_countdown.load(std::memory_order_relaxed);
  while (left != 0) {
    if (g_countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
      if (left != 1) return false;
      g_fired.store(true, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

void* Allocate(std::size_t size, std::size_t alignment, bool mayThrow) {
  // Null stands for an injected failure as well as a real one, so both take the same way out
  // below.
  void* block = nullptr;
  if (!ThisAllocationFails()) {
    // operator new must give a non-null pointer for size 0, but malloc(0) may answer null, which
    // would count as a failure here.
    if (size == 0) size = 1;
    // malloc aligns for any type up to max_align_t; stricter alignments need posix_memalign. Its
    // result is set to null on failure because the pointer cannot be relied on then.
    if (alignment <= alignof(std::max_align_t))
      block = std::malloc(size);
    else if (posix_memalign(&block, alignment, size) != 0)
      block = nullptr;
  }
  if (block == nullptr) {
    if (mayThrow) throw std::bad_alloc();
    return nullptr;
  }
  // Counted only once the block exists, so a failed allocation leaves the balance unchanged.
  g_live.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void Deallocate(void* block) noexcept {
  // Deleting null is legal and was never counted, so it must not lower the balance.
  if (block == nullptr) return;
  g_live.fetch_sub(1, std::memory_order_relaxed);
  // free takes blocks from malloc and from posix_memalign alike, so one function serves every form
  // of delete.
  std::free(block);
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, kPlain, true); }
void* operator new[](std::size_t size) { return Allocate(size, kPlain, true); }
// The nothrow forms pass false: an exception leaving a noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, kPlain, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, kPlain, false); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, std::size_t(a), true); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, std::size_t(a), true); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, std::size_t(a), false);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, std::size_t(a), false);
}

void operator delete(void* block) noexcept { Deallocate(block); }
void operator delete[](void* block) noexcept { Deallocate(block); }
// The size, like the alignment in the forms below, is ignored because free needs neither.
void operator delete(void* block, std::size_t) noexcept { Deallocate(block); }
void operator delete[](void* block, std::size_t) noexcept { Deallocate(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Deallocate(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Deallocate(block); }
void operator delete(void* block, std::align_val_t) noexcept { Deallocate(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Deallocate(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Deallocate(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Deallocate(block); }
// The nothrow deletes are called when a constructor throws inside a nothrow new expression; they
// keep the balance right in that case.
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Deallocate(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Deallocate(block); }

namespace tarn::testing {

void ArmAllocationFailure(uint64_t n) {
  // Cleared before the countdown starts, so a failure right after arming is not wiped out.
  g_fired.store(false, std::memory_order_relaxed);
  g_countdown.store(n, std::memory_order_relaxed);
}

void DisarmAllocationFailure() { g_countdown.store(0, std::memory_order_relaxed); }

bool AllocationFailureFired() { return g_fired.load(std::memory_order_relaxed); }

int64_t LiveAllocations() { return g_live.load(std::memory_order_relaxed); }

namespace {

// One run of the sweep: whether the work completed, whether its armed
// allocation was reached, and the blocks it left.
struct SweepRun {
  bool completed = false;
  bool fired = false;
  int64_t left = 0;
};

SweepRun RunArmed(const std::function<bool(uint64_t n)>& run, uint64_t n) {
  SweepRun result;
  // Does not arm anything itself: run does that around the work under test, so its preparations do
  // not use up the countdown.
  const int64_t live = LiveAllocations();
  // Needed in case run never arms; otherwise the flag of an earlier run would be taken for this
  // one's.
  g_fired.store(false, std::memory_order_relaxed);
  result.completed = run(n);
  // If run left the countdown armed, the failure would hit an allocation of the sweep itself, such
  // as the growth of its list.
  DisarmAllocationFailure();
  result.fired = AllocationFailureFired();
  result.left = LiveAllocations() - live;
  return result;
}

}  // namespace

FailureSweep SweepAllocationFailures(const std::function<bool(uint64_t n)>& run, uint64_t maxRuns) {
  FailureSweep sweep;
  // Work with three allocations fails at n = 1, 2 and 3 and runs through at n = 4, which ends the
  // sweep with failedRuns at 3.
  for (uint64_t n = 1; n <= maxRuns; ++n) {
    const SweepRun first = RunArmed(run, n);
    if (!first.fired) {
      sweep.completed = first.completed;
      if (first.left != 0) sweep.leaking.push_back(n);
      return sweep;
    }
    ++sweep.failedRuns;
    // The second run happens only when the first left blocks, and n is listed only if blocks
    // remain again.
    if (first.left != 0 && RunArmed(run, n).left != 0) sweep.leaking.push_back(n);
  }
  // Reached when maxRuns was used up with every run still failing an allocation; completed is then
  // still false.
  return sweep;
}

}  // namespace tarn::testing
