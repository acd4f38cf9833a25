// ClassFolderPath: the class path of a document class as folders of the
// project: "\" and the name of each class from the outermost one below the
// root down to the class itself (the root, class id 0, adds nothing), as the
// locators put it between "<project>\Samples" and a sample's file name.
//
// Class names come from the project file, which is outside input: a name
// becomes a folder only when it names exactly one folder below its parent
// (not empty, not "." or "..", no "\", "/" or ":", no control character).
// Otherwise there is no class path, so that no name such as "..\..\.." can
// steer a sample, reference or registration file out of the project.
// Cost: one step per level of the class tree.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/ClassNode.h"
#include "tarn/Project.h"

namespace Tarn {

// Whether the class name may become one folder of a class path.
inline bool IsClassFolderName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (c == L'\\' || c == L'/' || c == L':' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The class path of the class into `path` (empty without a project or for
// the root); false, with `path` empty, when a class name on the way is not
// a folder name.
inline bool BuildClassFolderPath(Project* project, uint32_t classId, std::wstring& path) {
  path.clear();
  if (project == nullptr) return true;
  std::wstring built;
  for (ClassNode* node = project->GetClassByID(classId); node != nullptr && node->GetClassId() != 0;
       node = node->GetParentClass()) {
    if (!IsClassFolderName(node->GetName())) return false;
    built = L"\\" + node->GetName() + built;
  }
  path = built;
  return true;
}

}  // namespace Tarn
