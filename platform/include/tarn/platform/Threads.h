// Threads, thread-local storage and the waitable objects (mutexes, events)
// with their Windows names and results, over pthreads and the C++ library.
//
// - Thread-local storage: TlsAlloc hands out slot indices below
//   TLS_MINIMUM_AVAILABLE + 1024; a new slot reads null on every thread, also
//   on threads that used an earlier slot with the same index (each slot
//   carries a generation that a thread's stale value does not match).
// - Mutexes are owned by a thread and recursive, as on Windows: the owner
//   may wait again and must release as often. ReleaseMutex by a thread that
//   does not own it fails with ERROR_NOT_OWNER.
// - Events are manual-reset or automatic-reset (a satisfied wait clears an
//   automatic event). A named event is shared by name within this process
//   (a second CreateEventW of the name answers the same object and sets
//   ERROR_ALREADY_EXISTS); other processes do not see it.
// - Handles are counted: CloseHandle drops the caller's handle and the object
//   goes with its last one. A wait on a closed handle is undefined, as on
//   Windows.
// - _beginthread starts a detached thread and answers a non-zero value, or
//   (uintptr_t)-1 when no thread can be started; _endthread ends the calling
//   thread (its stack unwinds, so a thread procedure must not swallow the
//   unwinding with catch (...) around the call).
// - OutputDebugStringW/A: there is no debugger channel; the text goes to
//   standard error when the environment variable TARN_DEBUG_OUTPUT is set to
//   a value other than "" or "0", and nowhere otherwise.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

#define TLS_MINIMUM_AVAILABLE 64u
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define ERROR_NOT_OWNER 288u

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

TARN_C_EXPORT DWORD TlsAlloc();
TARN_C_EXPORT BOOL TlsFree(DWORD index);
// Null for a slot that this thread has not set; also sets the last error to
// 0 on success, so that a stored null can be told from a failure.
TARN_C_EXPORT LPVOID TlsGetValue(DWORD index);
TARN_C_EXPORT BOOL TlsSetValue(DWORD index, LPVOID value);

TARN_C_EXPORT HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner,
                                  LPCWSTR name);
TARN_C_EXPORT BOOL ReleaseMutex(HANDLE mutex);
TARN_C_EXPORT HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                                  BOOL initialState, LPCWSTR name);
TARN_C_EXPORT BOOL SetEvent(HANDLE event);
TARN_C_EXPORT BOOL ResetEvent(HANDLE event);
// WAIT_OBJECT_0 when the object was signalled (a mutex: now owned by the
// caller; WAIT_ABANDONED when its owner ended without releasing it),
// WAIT_TIMEOUT when the time ran out, WAIT_FAILED for a bad handle.
TARN_C_EXPORT DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
TARN_C_EXPORT BOOL CloseHandle(HANDLE object);

TARN_C_EXPORT DWORD GetCurrentThreadId();

TARN_C_EXPORT uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* argument);
TARN_C_EXPORT __attribute__((noreturn)) void _endthread();

TARN_C_EXPORT void OutputDebugStringW(LPCWSTR text);
TARN_C_EXPORT void OutputDebugStringA(LPCSTR text);
