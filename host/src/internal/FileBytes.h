// Whole-file reading and writing for the document model's files, through the
// platform's file functions (Windows-style paths map to native ones there).
#pragma once

#include <string>

#include "tarn/platform/Files.h"

namespace Tarn::detail {

inline bool ReadFileBytes(const std::wstring& path, std::string& bytes) {
  return tarn::platform::ReadWholeFile(path, bytes);
}

inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  return tarn::platform::WriteWholeFile(path, bytes);
}

}  // namespace Tarn::detail
