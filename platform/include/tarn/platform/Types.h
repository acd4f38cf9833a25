// The integer, text-pointer, handle and result types that the components use
// with their Windows names. The system's LONG and DWORD are 32 bits wide
// (int32_t / uint32_t), never the 64-bit long of this platform; wide
// characters are wchar_t, which holds UTF-32 here (see Text.h for the
// conversions at byte boundaries).
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Integers -------------------------------------------------------------
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using INT = int;
using UINT = unsigned int;
using SHORT = int16_t;
using USHORT = uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using FLOAT = float;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using SIZE_T = size_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// ---- Text pointers --------------------------------------------------------
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using PWSTR = wchar_t*;
using PCWSTR = const wchar_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using PSTR = char*;
using PCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPBOOL = BOOL*;

// ---- Handles --------------------------------------------------------------
using HANDLE = void*;
using HMODULE = void*;
using HINSTANCE = void*;
using HWND = void*;
// An entry point looked up by name; callers cast it to the entry's own type.
using FARPROC = void (*)();

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// ---- Results --------------------------------------------------------------
using HRESULT = int32_t;

#define S_OK (static_cast<HRESULT>(0x00000000))
#define S_FALSE (static_cast<HRESULT>(0x00000001))
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002u))
#define E_POINTER (static_cast<HRESULT>(0x80004003u))
#define E_ABORT (static_cast<HRESULT>(0x80004004u))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFFu))
#define E_ACCESSDENIED (static_cast<HRESULT>(0x80070005u))
#define E_HANDLE (static_cast<HRESULT>(0x80070006u))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// A Win32 error code (see Errors.h) carried as an HRESULT, as Windows does.
#define HRESULT_FROM_WIN32(x)                                                   \
  (static_cast<HRESULT>(x) <= 0                                                 \
       ? static_cast<HRESULT>(x)                                                \
       : static_cast<HRESULT>((static_cast<uint32_t>(x) & 0x0000FFFFu) | 0x80070000u))

// ---- 64-bit values in two halves ------------------------------------------
// The halves are named as on Windows; `QuadPart` is the whole value. The
// anonymous member struct is the one compiler extension these types need.
union LARGE_INTEGER {
  __extension__ struct {
    DWORD LowPart;
    LONG HighPart;
  };
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

union ULARGE_INTEGER {
  __extension__ struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

// A point in time as 100-nanosecond intervals since 1601-01-01 UTC, in two
// 32-bit halves (see Files.h for reading and setting a file's times).
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

static_assert(sizeof(LARGE_INTEGER) == 8, "LARGE_INTEGER is one 64-bit value");
static_assert(sizeof(FILETIME) == 8, "FILETIME is two 32-bit halves");

// The classic limit of a path, in characters, terminator included.
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
