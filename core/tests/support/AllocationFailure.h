// Allocation-failure injection for tests: the test program that links this
// library replaces the global operator new and delete (every form: plain,
// array, nothrow, aligned) by counting versions over malloc and free. Once
// armed with n, the n-th allocation from then on fails: the throwing forms
// throw std::bad_alloc, the nothrow forms answer null, as they do when
// memory runs out. Every later allocation succeeds again, so the code's
// clean-up runs as it would in a real shortage.
//
// The same counters give the number of blocks allocated through operator
// new and not yet deleted, the live-object count of the models' objects
// (each Create is one such block), which tells whether a failed run gave
// back everything it made.
//
// SweepAllocationFailures drives a piece of work once for every allocation
// it makes: n = 1, 2, 3, ... until a run completes without reaching the
// failing allocation. The counters are process-wide and atomic; work that
// allocates on other threads takes part in the count like the calling
// thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace tarn::testing {

// The n-th allocation from now on fails (n >= 1); 0 disarms.
void ArmAllocationFailure(uint64_t n);
void DisarmAllocationFailure();
// Whether the armed allocation was reached (and failed) since the arming.
bool AllocationFailureFired();
// Blocks allocated through operator new and not yet deleted.
int64_t LiveAllocations();

// The reference count of an object whose Release answers the count left.
template <typename T>
int32_t ReferenceCount(T* object) {
  object->AddRefCount();
  return object->Release();
}

// Arms the n-th allocation for the life of the object.
class FailingAllocation {
 public:
  explicit FailingAllocation(uint64_t n) { ArmAllocationFailure(n); }
  ~FailingAllocation() { DisarmAllocationFailure(); }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
};

// What a sweep found: the number of runs in which an allocation failed,
// whether the last run, which reached no failing allocation, completed, and
// the failing allocations after which blocks were left.
struct FailureSweep {
  uint64_t failedRuns = 0;
  bool completed = false;
  std::vector<uint64_t> leaking;
};

// Calls run(n) for n = 1, 2, ..., at most maxRuns times. Each run prepares
// its material, arms the n-th allocation (FailingAllocation) around the work
// under test only, checks what it needs to while its material is there,
// lets the material go and answers whether the work completed. The sweep
// ends after the first run whose armed allocation was never reached.
//
// The sweep counts the live blocks around each run: a run must leave none.
// A run that leaves some is run once more, because the first failure of its
// kind may make state that is made once (on the first use of an error road)
// and that the same failure run again does not add to; a leak leaves blocks
// every time, and n is listed as leaking.
FailureSweep SweepAllocationFailures(const std::function<bool(uint64_t n)>& run, uint64_t maxRuns);

// A sweep that reached its end after more than leastAllocations failing
// runs, none of which left blocks.
inline ::testing::AssertionResult SweptCleanly(const FailureSweep& sweep, uint64_t leastAllocations) {
  if (!sweep.completed) return ::testing::AssertionFailure() << "no run completed";
  if (sweep.failedRuns <= leastAllocations)
    return ::testing::AssertionFailure() << "only " << sweep.failedRuns << " allocations were reached";
  if (!sweep.leaking.empty())
    return ::testing::AssertionFailure() << sweep.leaking.size() << " of " << sweep.failedRuns
                                         << " runs leave blocks, the first at allocation " << sweep.leaking.front();
  return ::testing::AssertionSuccess();
}

}  // namespace tarn::testing
