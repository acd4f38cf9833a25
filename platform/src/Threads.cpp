// Threads, thread-local storage, mutexes and events (see Threads.h).
#include "tarn/platform/Threads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "tarn/platform/Errors.h"
#include "tarn/platform/Text.h"

namespace {

// ---- Thread-local storage --------------------------------------------------

constexpr DWORD kTlsSlots = TLS_MINIMUM_AVAILABLE + 1024;

// The process-wide state of the slot indexes, guarded by lock. A generation counts how often its
// index has been handed out, and a thread's value carries the generation it was stored under.
// Freeing and reallocating an index thus makes the old values of all threads stale at once,
// without visiting those threads.
struct TlsSlots {
  std::mutex lock;
  bool used[kTlsSlots] = {};
  uint64_t generation[kTlsSlots] = {};
};

TlsSlots& Slots() {
  static TlsSlots* slots = new TlsSlots;  // outlives every thread
  return *slots;
}

// One thread's value for one slot, valid only while its generation equals the slot's. The 0 a new
// thread starts with matches no slot in use, because TlsAlloc raises the generation to at least 1.
struct ThreadValue {
  void* value;
  uint64_t generation;
};
thread_local ThreadValue t_values[kTlsSlots];

// The generation of a slot in use, or 0 when the slot is free.
uint64_t GenerationOf(DWORD index) {
  if (index >= kTlsSlots) return 0;
  TlsSlots& slots = Slots();
  std::lock_guard<std::mutex> guard(slots.lock);
  return slots.used[index] ? slots.generation[index] : 0;
}

// ---- Waitable objects -------------------------------------------------------

using Clock = std::chrono::steady_clock;

// What a handle from CreateMutexW or CreateEventW points to. lock guards the fields that change;
// kind and name are fixed before the handle is given out and are read without it.
struct Object {
  enum class Kind { kMutex, kEvent } kind;
  std::mutex lock;
  std::condition_variable changed;
  // CreateNamed adds one when it finds the object by name; CloseHandle deletes the object when the
  // count reaches 0.
  int handles = 1;
  std::wstring name;
  // Mutex: the owning thread and how often it has waited; an owner id of
  // 0 means not owned.
  DWORD owner = 0;
  int recursion = 0;
  // Event.
  bool manualReset = false;
  bool signalled = false;

  explicit Object(Kind k) : kind(k) {}
};

// Finds named objects; an entry does not count as a handle, and CloseHandle erases it together
// with the last one. Where both locks are needed, this one is taken before the object's.
struct Registry {
  std::mutex lock;
  std::map<std::wstring, Object*> named;
};

Registry& Objects() {
  static Registry* registry = new Registry;
  return *registry;
}

Object* ToObject(HANDLE handle) { return static_cast<Object*>(handle); }

// The caller holds object.lock. A mutex is also ready for the thread that owns it, which lets that
// thread wait again without blocking itself.
bool Ready(const Object& object, DWORD self) {
  if (object.kind == Object::Kind::kMutex) return object.owner == 0 || object.owner == self;
  return object.signalled;
}

// Must run under the same hold of the lock as the Ready test that allowed it, or two threads could
// take one object. Clearing an auto-reset event here lets one waiter through per signal; a
// manual-reset event stays signalled.
void Take(Object& object, DWORD self) {
  if (object.kind == Object::Kind::kMutex) {
    object.owner = self;
    ++object.recursion;
  } else if (!object.manualReset) {
    object.signalled = false;
  }
}

// Returns a new object, or the existing one of that name with one more handle and
// ERROR_ALREADY_EXISTS as the last error. For an existing object setup does not run, so the later
// caller's initial state or ownership request has no effect. A null or empty name gives an unnamed
// object.
HANDLE CreateNamed(Object::Kind kind, LPCWSTR name, void (*setup)(Object&, const void*),
                   const void* setupArgument) {
  if (name != nullptr && *name != L'\0') {
    Registry& registry = Objects();
    // Held from the search to the insertion, so two threads that create the same name end up with
    // one object.
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto found = registry.named.find(name);
    if (found != registry.named.end()) {
      if (found->second->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      {
        std::lock_guard<std::mutex> objectGuard(found->second->lock);
        ++found->second->handles;
      }
      SetLastError(ERROR_ALREADY_EXISTS);
      return found->second;
    }
    Object* object = new (std::nothrow) Object(kind);
    if (object == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    object->name = name;
    // Runs before the object enters the map, so no other thread can find it half set up.
    setup(*object, setupArgument);
    registry.named.emplace(object->name, object);
    // Clears an older error, so the caller can tell a new object from an existing one by the last
    // error.
    SetLastError(ERROR_SUCCESS);
    return object;
  }
  Object* object = new (std::nothrow) Object(kind);
  if (object == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  setup(*object, setupArgument);
  SetLastError(ERROR_SUCCESS);
  return object;
}

// Carries both flags through the single pointer CreateNamed passes on. It can live on the stack of
// CreateEventW because setup runs before CreateNamed returns.
struct EventSetup {
  bool manualReset;
  bool initialState;
};

// ---- Threads ----------------------------------------------------------------

struct ThreadStart {
  void (*start)(void*);
  void* argument;
};

// Takes ownership of raw. It is copied and deleted before start runs, because start may end the
// thread through _endthread and not come back here.
void* ThreadMain(void* raw) {
  const ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  start.start(start.argument);
  return nullptr;
}

// Anything but an unset, empty or "0" variable turns output on. It is read anew on each call.
bool DebugOutputOn() {
  const char* value = std::getenv("TARN_DEBUG_OUTPUT");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

DWORD TlsAlloc() {
  TlsSlots& slots = Slots();
  std::lock_guard<std::mutex> guard(slots.lock);
  for (DWORD index = 0; index < kTlsSlots; ++index) {
    if (!slots.used[index]) {
      slots.used[index] = true;
      ++slots.generation[index];
      return index;
    }
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  TlsSlots& slots = Slots();
  std::lock_guard<std::mutex> guard(slots.lock);
  if (index >= kTlsSlots || !slots.used[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The values threads stored stay where they are but cannot be reached: GenerationOf gives 0
  // until TlsAlloc hands the index out again under a higher generation.
  slots.used[index] = false;
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  const uint64_t generation = GenerationOf(index);
  if (generation == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Null may be a stored value or mean that this thread has set none, so the last error is what
  // tells success from a bad index.
  SetLastError(ERROR_SUCCESS);
  const ThreadValue& slot = t_values[index];
  return slot.generation == generation ? slot.value : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  const uint64_t generation = GenerationOf(index);
  if (generation == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t_values[index] = ThreadValue{value, generation};
  return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  const bool owned = initialOwner != FALSE;
  return CreateNamed(
      Object::Kind::kMutex, name,
      [](Object& object, const void* argument) {
        if (*static_cast<const bool*>(argument)) {
          object.owner = GetCurrentThreadId();
          // Counts as one wait by the creating thread, which therefore owes one ReleaseMutex.
          object.recursion = 1;
        }
      },
      &owned);
}

BOOL ReleaseMutex(HANDLE handle) {
  Object* object = ToObject(handle);
  if (object == nullptr || object->kind != Object::Kind::kMutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(object->lock);
  if (object->owner != GetCurrentThreadId()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  // Each release undoes one wait; other threads are woken only when the last one is undone.
  if (--object->recursion == 0) {
    object->owner = 0;
    object->changed.notify_all();
  }
  return TRUE;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  const EventSetup setup{manualReset != FALSE, initialState != FALSE};
  return CreateNamed(
      Object::Kind::kEvent, name,
      [](Object& object, const void* argument) {
        const auto* values = static_cast<const EventSetup*>(argument);
        object.manualReset = values->manualReset;
        object.signalled = values->initialState;
      },
      &setup);
}

static BOOL SetEventState(HANDLE handle, bool state) {
  Object* object = ToObject(handle);
  if (object == nullptr || object->kind != Object::Kind::kEvent) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(object->lock);
  object->signalled = state;
  // The woken threads test Ready again one at a time under the lock. For an auto-reset event the
  // first clears the signal in Take and the others go back to waiting.
  if (state) object->changed.notify_all();
  return TRUE;
}

BOOL SetEvent(HANDLE handle) { return SetEventState(handle, true); }
BOOL ResetEvent(HANDLE handle) { return SetEventState(handle, false); }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  Object* object = ToObject(handle);
  if (object == nullptr || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  const DWORD self = GetCurrentThreadId();
  std::unique_lock<std::mutex> guard(object->lock);
  const auto ready = [&] { return Ready(*object, self); };
  if (milliseconds == INFINITE) {
    // The wait gives the lock up while it sleeps and holds it again on return, so ready and the
    // Take below see the same state.
    object->changed.wait(guard, ready);
  } else if (!object->changed.wait_until(guard, Clock::now() + std::chrono::milliseconds(milliseconds),
                                         ready)) {
    return WAIT_TIMEOUT;
  }
  Take(*object, self);
  return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE handle) {
  Object* object = ToObject(handle);
  if (object == nullptr || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool last = false;
  if (!object->name.empty()) {
    Registry& registry = Objects();
    // Covers both the decrement and the erase; otherwise CreateNamed could find the object after
    // its count reached 0 and return a pointer about to be deleted.
    std::lock_guard<std::mutex> guard(registry.lock);
    std::lock_guard<std::mutex> objectGuard(object->lock);
    last = --object->handles == 0;
    if (last) registry.named.erase(object->name);
  } else {
    std::lock_guard<std::mutex> objectGuard(object->lock);
    last = --object->handles == 0;
  }
  // Done after the guards have gone out of scope, since the object's own mutex must not be
  // destroyed while it is locked.
  if (last) delete object;
  return TRUE;
}

// Linux thread ids are never 0, which leaves 0 free to mean an unowned mutex.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* argument) {
  if (start == nullptr) return static_cast<uintptr_t>(-1);
  auto* context = new (std::nothrow) ThreadStart{start, argument};
  if (context == nullptr) return static_cast<uintptr_t>(-1);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // A detached thread frees its resources when it ends, and the value returned below cannot be
  // used to join it.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackSize != 0) pthread_attr_setstacksize(&attributes, stackSize);
  pthread_t thread;
  const int result = pthread_create(&thread, &attributes, ThreadMain, context);
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    // No thread started, so ThreadMain will not free the context.
    delete context;
    return static_cast<uintptr_t>(-1);
  }
  return static_cast<uintptr_t>(thread);
}

void _endthread() { pthread_exit(nullptr); }

void OutputDebugStringW(LPCWSTR text) {
  if (text == nullptr || !DebugOutputOn()) return;
  const std::string bytes = tarn::platform::ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

void OutputDebugStringA(LPCSTR text) {
  if (text == nullptr) return;
  // The temporary wide string lives until the end of the whole statement, so the pointer stays
  // valid during the call.
  OutputDebugStringW(tarn::platform::FromAnsi(text).c_str());
}
