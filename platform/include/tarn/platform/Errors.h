// The calling thread's last Windows error code and the codes the platform
// functions set. Every platform function that fails sets the code, as its
// Windows namesake does; a success leaves it alone unless said otherwise.
#pragma once

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

#define ERROR_SUCCESS 0u
#define NO_ERROR 0u
#define ERROR_INVALID_FUNCTION 1u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_OUTOFMEMORY 14u
#define ERROR_NOT_READY 21u
#define ERROR_NOT_SAME_DEVICE 17u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_HANDLE_EOF 38u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_DISK_FULL 112u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_INVALID_NAME 123u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_DIR_NOT_EMPTY 145u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_BAD_EXE_FORMAT 193u
#define ERROR_ENVVAR_NOT_FOUND 203u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_DIRECTORY 267u
#define ERROR_NO_UNICODE_TRANSLATION 1113u

// The calling thread's last error code (thread-local; 0 in a new thread).
TARN_C_EXPORT DWORD GetLastError();
TARN_C_EXPORT void SetLastError(DWORD code);

namespace tarn::platform {

// The Windows error code that stands for a C library errno value, for the
// file and module functions (ENOENT -> ERROR_FILE_NOT_FOUND, EACCES ->
// ERROR_ACCESS_DENIED, ...; anything unknown -> ERROR_INVALID_FUNCTION).
TARN_EXPORT DWORD ErrorFromErrno(int error_number);

}  // namespace tarn::platform
