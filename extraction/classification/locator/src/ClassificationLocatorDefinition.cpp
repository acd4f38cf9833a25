// The classification locator's definition stream, the copy of the second
// project into the host project's folder, Export/Import and
// ValidateDefinition (see ClassificationLocator.h).
#include <cwctype>
#include <istream>
#include <ostream>

#include "internal/LocatorTexts.h"
#include "tarn/ClassificationLocator.h"
#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/StreamHelper.h"
#include "tarn/platform/Format.h"
#include "tarn/platform/Text.h"

namespace Tarn {

namespace {

// Writes and reads the locator's settings as a binary stream, and keeps a copy of another project
// in a numbered folder under the host project. Load reads the fields in the order in which Save
// writes them, rebuilds the absolute paths from the host folder, then either brings the copy up to
// date or goes by the stored flag. Load and CopyProject leave their outcome in projectReady_ and
// statusText_, which ValidateDefinition reports. LocalFolderIsOurs guards the steps that delete or
// fill the local folder, because its name can come from a stream.
constexpr int32_t kMaxStringBytes = 1024;
constexpr const wchar_t* kFolderPrefix = L"\\Data\\ClassificationLocator.";

void WriteString(std::ostream* stream, const std::wstring& text) {
  // A longer text could be written but not read back.
  if (tarn::platform::Utf16Length(text) > ClassificationLocator::kMaxStringCharacters) {
    throw BaseException(ErrorId::kNotSupported, L"Classification Locator");
  }
  StreamHelper::WriteString(stream, text);
}

std::wstring ReadString(std::istream* stream) {
  // The count includes a two-byte terminator, so an empty text has count 2 and the limit of 1024
  // leaves room for 511 UTF-16 units. It is checked before the buffer is allocated, so a damaged
  // count cannot ask for a huge one.
  const int32_t bytes = StreamHelper::ReadLong(stream);
  if (bytes > kMaxStringBytes) throw BaseException(ErrorId::kNotSupported);
  if (bytes < 2 || bytes % 2 != 0) throw FileIOException(ErrorId::kStreamRead);
  std::string data(static_cast<size_t>(bytes), '\0');
  if (!stream->read(data.data(), bytes)) throw FileIOException(ErrorId::kStreamRead);
  std::wstring text = tarn::platform::FromUtf16Le(data.data(), data.size() - 2);
  return text;
}

// "%03d" of n.
std::wstring Number(int n) {
  // 7 becomes "007", while 1000 keeps its four digits, so numbering can go on past 999.
  std::wstring digits = std::to_wstring(n);
  while (digits.size() < 3) digits.insert(digits.begin(), L'0');
  return digits;
}

}  // namespace

bool ClassificationLocator::Save(std::ostream* stream) {
  // The order of the writes is the format. A new field belongs at the end, with a higher
  // kStreamVersion and a matching version test in Load.
  StreamHelper::WriteLong(stream, kStreamVersion);
  WriteString(stream, projectImportFilename_);
  WriteString(stream, localProjectFileRel_);
  StreamHelper::WriteBool(stream, autoUpdate_);
  // This slot is the complete-or-lines flag that Load turns into a mode. From version 3 on the
  // mode written below replaces it, so a constant is enough here.
  StreamHelper::WriteBool(stream, true);
  StreamHelper::WriteDouble(stream, confMin_);
  StreamHelper::WriteBool(stream, projectCopied_);
  WriteString(stream, resultDefault_);
  StreamHelper::WriteBool(stream, modeSingleTopic_);
  StreamHelper::WriteLong(stream, resultsMax_);
  StreamHelper::WriteLong(stream, classificationMode_);
  StreamHelper::WriteBool(stream, increaseFinalResultConf_);
  return true;
}

bool ClassificationLocator::Load(std::istream* stream) {
  const int32_t version = StreamHelper::ReadLong(stream);
  if (version > kStreamVersion) throw LocatorException(kErrorStream, L"Classification Locator");
  projectImportFilename_ = ReadString(stream);
  localProjectFileRel_ = ReadString(stream);
  autoUpdate_ = StreamHelper::ReadBool(stream);
  classificationMode_ = StreamHelper::ReadBool(stream) ? CM_Complete : CM_Lines;
  confMin_ = StreamHelper::ReadDouble(stream);
  projectCopied_ = StreamHelper::ReadBool(stream);
  resultDefault_ = ReadString(stream);
  // Version 1 streams end before these two fields, so they are set here; otherwise a reused
  // locator would keep the values of its previous definition.
  modeSingleTopic_ = true;
  resultsMax_ = 5;
  if (version >= 2) {
    modeSingleTopic_ = StreamHelper::ReadBool(stream);
    resultsMax_ = StreamHelper::ReadLong(stream);
  }
  if (version >= 3) classificationMode_ = static_cast<eClassificationMode>(StreamHelper::ReadLong(stream));
  if (version >= 4) {
    increaseFinalResultConf_ = StreamHelper::ReadBool(stream);
  } else if (version == 3 && classificationMode_ == CM_Document) {
    // Version 3 had the document mode but no field for raising the final result, so such a
    // definition gets one result with its confidence unchanged, whatever maximum the stream holds.
    resultsMax_ = 1;
    increaseFinalResultConf_ = false;
  }
  // A project loaded under the previous definition must go before the paths below change.
  UnloadProject();
  SetProjectParentFolder(GetProject() != nullptr ? GetProject()->GetProjectPath() : std::wstring());
  sourceProjectFolder_ = projectImportFilename_.empty() ? std::wstring() : GetPathFolder(projectImportFilename_);
  if (!localProjectFileRel_.empty()) {
    localProjectFolderRel_ = GetPathFolder(localProjectFileRel_);
    // The stream holds just the relative name. Joining it to the current host folder lets a
    // definition work after the host project has moved.
    localProjectFile_ = projectParentFolder_ + localProjectFileRel_;
    localProjectFolder_ = GetPathFolder(localProjectFile_);
  } else {
    localProjectFolderRel_.clear();
    localProjectFile_.clear();
    localProjectFolder_.clear();
  }
  if (projectParentFolder_.empty() || projectImportFilename_.empty()) {
    projectReady_ = false;
    statusText_ = LocatorText(kTextNoProject);
    projectCopied_ = false;
  } else if (!localProjectFileRel_.empty() && !LocalFolderIsOurs()) {
    // The stream names a place that is not a copy of ours: use nothing there.
    localProjectFolderRel_.clear();
    // With the names emptied, a later CopyProject picks a new numbered folder instead of the
    // refused one.
    localProjectFileRel_.clear();
    localProjectFile_.clear();
    localProjectFolder_.clear();
    projectReady_ = false;
    statusText_ = LocatorText(kTextCopyFailed);
  } else if (autoUpdate_) {
    // Unforced, so an existing copy is replaced only when the source project file is newer.
    CopyProject(false);
  } else if (projectCopied_) {
    // Without auto-update the stored flag decides, and the disk is not looked at.
    projectReady_ = true;
    statusText_.clear();
  } else {
    projectReady_ = false;
    statusText_ = LocatorText(kTextCopyFailed);
  }
  return true;
}

bool ClassificationLocator::Export(std::ostream* stream, const std::wstring& folder) {
  if (!Save(stream)) return false;
  if (folder.empty()) return true;
  // An empty folder has already returned above with the stream alone written. Here the local names
  // must pass the check before files are taken from them.
  return LocalFolderIsOurs() && CopyFiles(localProjectFolder_, folder, L"*.*", true, true);
}

bool ClassificationLocator::Import(std::istream* stream, const std::wstring& folder) {
  if (!Load(stream)) return false;
  if (folder.empty()) return true;
  // Load has to come first, because it sets localProjectFolder_, the target of this copy.
  if (!LocalFolderIsOurs() || !CopyFiles(folder, localProjectFolder_, L"*.*", true, true)) {
    throw FileIOException(ErrorId::kFileCreate, folder);
  }
  return true;
}

bool ClassificationLocator::ValidateDefinition(std::wstring& message, eWarningType&) {
  if (!projectReady_) {
    message = statusText_;
    return false;
  }
  message.clear();
  // A locator without a definition has no subfields to check and passes.
  return GetLocatorDef() == nullptr || GetLocatorDef()->ValidateSubFields(message);
}

void ClassificationLocator::SetProjectImportFilename(const std::wstring& name) {
  UnloadProject();
  SetProjectParentFolder(GetProject() != nullptr ? GetProject()->GetProjectPath() : std::wstring());
  if (name != projectImportFilename_) {
    projectImportFilename_ = name;
    sourceProjectFolder_ = name.empty() ? std::wstring() : GetPathFolder(name);
  }
  // Forced even for an unchanged name, so setting the same name again refreshes the copy.
  CopyProject(true);
}

void ClassificationLocator::SetProjectParentFolder(const std::wstring& folder) {
  if (folder != projectParentFolder_) projectParentFolder_ = folder;
}

void ClassificationLocator::CreateLocalPathnames() {
  // Takes the lowest free number: with .000 and .001 present the result is .002. The folder is not
  // created here, so the name is not reserved until CopyProject makes it.
  for (int n = 0;; ++n) {
    localProjectFolderRel_ = kFolderPrefix + Number(n);
    localProjectFolder_ = projectParentFolder_ + localProjectFolderRel_;
    if (!TarnFolderExists(localProjectFolder_)) return;
  }
}

void ClassificationLocator::AdjustLocalFilenames() {
  const std::wstring name = GetPathFileName(projectImportFilename_);
  localProjectFileRel_ = localProjectFolderRel_ + L"\\" + name;
  localProjectFile_ = localProjectFolder_ + L"\\" + name;
}

// True when the local names are those of a copy of ours: the folder
// "\Data\ClassificationLocator.<digits>" directly below the host project
// folder, and a plain file name in it.
bool ClassificationLocator::LocalFolderIsOurs() const {
  const std::wstring prefix = kFolderPrefix;
  if (projectParentFolder_.empty() || localProjectFolderRel_.size() <= prefix.size() ||
      localProjectFolderRel_.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  // Digits alone may follow the prefix, which shuts out separators and "..": "000\.." fails at the
  // backslash.
  for (size_t i = prefix.size(); i < localProjectFolderRel_.size(); ++i) {
    if (!std::iswdigit(localProjectFolderRel_[i])) return false;
  }
  if (localProjectFolder_ != projectParentFolder_ + localProjectFolderRel_) return false;
  if (localProjectFileRel_.empty()) return true;
  const std::wstring folderPart = localProjectFolderRel_ + L"\\";
  if (localProjectFileRel_.compare(0, folderPart.size(), folderPart) != 0) return false;
  const std::wstring name = localProjectFileRel_.substr(folderPart.size());
  // The name must stay inside the folder, so dot names, separators and colons are refused.
  return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos &&
         localProjectFile_ == projectParentFolder_ + localProjectFileRel_;
}

void ClassificationLocator::CopyProject(bool force) {
  if (projectParentFolder_.empty() || projectImportFilename_.empty()) {
    projectReady_ = false;
    statusText_ = LocatorText(kTextNoProject);
    return;
  }
  if (localProjectFolderRel_.empty() || localProjectFileRel_.empty() || localProjectFolder_.empty() ||
      localProjectFile_.empty()) {
    CreateLocalPathnames();
  }
  // Runs even when the folder is kept, because the imported file may have a new name.
  AdjustLocalFilenames();
  // Must stay ahead of TarnDelTree below, which removes the whole folder.
  if (!LocalFolderIsOurs()) {
    projectReady_ = false;
    statusText_ = LocatorText(kTextCopyFailed);
    return;
  }
  if (!CreateFolder(localProjectFolder_)) {
    projectReady_ = false;
    statusText_ = LocatorText(kTextCreateFolder, localProjectFolder_);
    return;
  }
  bool copy = true;
  if (!force && projectCopied_) copy = FileIsNewerByDate(projectImportFilename_, localProjectFile_);
  if (copy) {
    bool ok = true;
    // Emptying the folder first keeps files of the previous copy from mixing with the new ones.
    if (TarnFolderExists(localProjectFolder_)) ok = TarnDelTree(localProjectFolder_);
    if (ok) ok = CreateFolder(localProjectFolder_);
    if (ok) ok = CopyFiles(sourceProjectFolder_, localProjectFolder_, L"*.dat", true, true);
    if (!TarnCopyFile(projectImportFilename_, localProjectFile_, false)) ok = false;
    if (ok && TarnFolderExists(sourceProjectFolder_ + L"\\Samples")) {
      ok = CopyFiles(sourceProjectFolder_ + L"\\Samples", localProjectFolder_ + L"\\Samples", L"*.*", true, true);
    }
    if (!ok) {
      projectReady_ = false;
      statusText_ = LocatorText(kTextCopyFailed);
      return;
    }
  }
  projectReady_ = true;
  statusText_.clear();
  projectCopied_ = true;
}

}  // namespace Tarn
