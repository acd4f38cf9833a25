// The line a tool prints for a failure that the system's classes throw. A
// file error names the file as the native path it was read or written at and
// says why in plain words, keeping the system's error id behind it:
//
//   out/zoneloc/project/Project.xml: cannot be read: no such file or folder (File error 2004)
//
// where the system's own description ("File error 2004: path
// out\zoneloc\project") says neither which file nor why. Every other error
// is shown with its own description.
#pragma once

#include <string>

#include "tarn/Exceptions.h"

namespace tarn::tools {

std::string FailureText(const Tarn::BaseException& failure);

// A path of the system's form (backslashes, a drive prefix) as the native
// path it stands for.
std::string ShownPath(const std::wstring& path);

}  // namespace tarn::tools
