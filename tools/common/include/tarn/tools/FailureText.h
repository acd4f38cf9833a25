// The line a tool prints for a failure that the system's classes throw. A
// file error names the file as the native path it was read or written at and
// says why in plain words, keeping the system's error id behind it:
//
//   out/zoneloc/project/Project.xml: cannot be read: no such file or folder (File error 2004)
//
// where the system's own description ("File error 2004: path
// out\zoneloc\project") says neither which file nor why. An image that
// cannot be loaded is shown the same way, in the words of FileProblems.h:
//
//   scan.tif: cannot be read: no such file or folder (Image error 101)
//   notes.txt: cannot be read: not an image file (TIFF, PNG, JPEG or BMP) (Image error 102)
//   cut.png: cannot be read: the file is damaged (truncated or damaged PNG file) (Image error 101)
//
// Every other error is shown with its own description.
#pragma once

#include <string>

#include "tarn/Exceptions.h"

namespace tarn::tools {

std::string FailureText(const Tarn::BaseException& failure);

// The line for an image file at `path` (a native path) that did not load
// with the failure; page counts from 1 and is named only for a multi-page
// file (0: the file as a whole).
std::string ImageFailureText(const std::string& path, const Tarn::BaseException& failure, int page = 0);

// A path of the system's form (backslashes, a drive prefix) as the native
// path it stands for.
std::string ShownPath(const std::wstring& path);

}  // namespace tarn::tools
