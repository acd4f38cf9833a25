// The host's Project: creation, reference counting, ownership of the class
// tree and profile lists, lookups, and the project folder (see Project.h).
#include <new>

#include "internal/ProjectFile.h"
#include "internal/ReleaseBody.h"
#include "tarn/ClassNode.h"
#include "tarn/ColorConversion.h"
#include "tarn/Exceptions.h"
#include "tarn/ImageCleanupProfiles.h"
#include "tarn/LoadWarning.h"
#include "tarn/Project.h"
#include "tarn/RecogProfiles.h"
#include "tarn/platform/Files.h"

namespace Tarn {

Project::Project()
    : recogProfiles_(RecogProfiles::Create()),
      imageCleanupProfiles_(ImageCleanupProfiles::Create()),
      colorConversion_(new ColorConversion()) {}

Project::~Project() {
  // The tree, warnings and formatters go first, while the two profile lists that Clear also
  // empties still exist; the lists themselves are released afterwards.
  Clear();
  recogProfiles_->Release();
  imageCleanupProfiles_->Release();
  delete colorConversion_;
}

Project* Project::Create() { TARN_CREATE_BODY(Project); }

int32_t Project::AddRefCount() { return detail::AddRef(refCount_); }
int32_t Project::Release() { TARN_RELEASE_BODY(); }

// Returns the id of the class with this name, the root's id when no class matches, and 0 when
// there is no tree.
unsigned int Project::OnReclassify(const std::wstring className) {
  if (root_ == nullptr) return 0;
  if (root_->GetName() == className) return root_->GetClassId();
  // Depth first over the tree, by name.
  std::vector<ClassNode*> pending{root_};
  while (!pending.empty()) {
    ClassNode* node = pending.back();
    pending.pop_back();
    if (node->GetName() == className) return node->GetClassId();
    // Children are pushed in index order and popped from the back, so the last child's branch is
    // searched first. That decides which id comes back if two branches hold the same name.
    for (unsigned int i = 0; i < node->ChildCount(); ++i) pending.push_back(node->GetSubClassByIndex(i));
  }
  return root_->GetClassId();
}

void Project::DatabaseChanged(const std::wstring /*databaseName*/) {}

void Project::OnStartElement(XmlSaxParser*, const unsigned char*, const unsigned char**) {}
void Project::OnEndElement(XmlSaxParser*, const unsigned char*) {}

void Project::ClearLoadWarnings() {
  for (LoadWarning* warning : loadWarnings_) warning->Release();
  loadWarnings_.clear();
}

// The pointer is lent without an extra reference, so it is good until ClearLoadWarnings unless the
// caller adds its own.
LoadWarning* Project::GetLoadWarning(unsigned int index) {
  return index < loadWarnings_.size() ? loadWarnings_[index] : nullptr;
}

void Project::Clear() {
  UnloadClassifier();
  SetRootClass(nullptr);
  recogProfiles_->Clear();
  imageCleanupProfiles_->Clear();
  ClearLoadWarnings();
  ClearFormatters();
  ClearCountrySettingsAndDictionaries();
}

ClassNode* Project::GetClassByID(uint32_t classId) {
  return root_ == nullptr ? nullptr : root_->FindClassById(classId);
}

// Takes over the caller's reference instead of adding one. Passing the current root must return
// early, or the release below could destroy the node that is then stored again.
void Project::SetRootClass(ClassNode* root) {
  if (root == root_) return;
  if (root_ != nullptr) root_->Release();
  root_ = root;
  if (root_ != nullptr) {
    root_->SetParentClass(nullptr);
    root_->SetProject(this);
  }
}

bool Project::Load(const std::wstring& path) {
  const std::wstring file = ProjectFile::FilePath(path);
  std::string bytes;
  if (!tarn::platform::ReadWholeFile(file, bytes)) return false;
  ProjectFile::Read(*this, bytes, file);
  UnloadClassifier();
  // Set last, so an exception while reading leaves the previous folder in place.
  projectPath_ = ProjectFile::FolderOf(file);
  return true;
}

void Project::Save(const std::wstring& path) {
  const std::wstring file = ProjectFile::FilePath(path);
  const std::wstring folder = ProjectFile::FolderOf(file);
  // The whole text is built before the disk is touched, so an exception here leaves an existing
  // file as it was.
  const std::string bytes = ProjectFile::Write(*this);
  // An empty folder string skips the check and the creation.
  if (!folder.empty() && !tarn::platform::FolderExists(folder) && !tarn::platform::CreateFolders(folder)) {
    throw FileIOException(ErrorId::kFileCreate, folder);
  }
  if (!tarn::platform::WriteWholeFile(file, bytes)) throw FileIOException(ErrorId::kStreamWrite, file);
  // A save that throws does not reach this line, and the project keeps its earlier folder.
  projectPath_ = folder;
}

}  // namespace Tarn
