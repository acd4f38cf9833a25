// ClassificationLocator: the extraction method "Classification". It
// classifies a document, the text of its marked pages, or each marked text
// line with a second project (a copy of a project the user chose, kept in
// the host project's folder) and writes the class names and confidences as
// alternatives of its field.
//
// Modes: 0 the text of all marked pages in one classification; 1 one
// classification per marked text line (the alternative carries the line's
// rectangle and page); 2 the whole document through the second project's
// document classification, its final class first. Other modes do nothing.
//
// The copy: "\Data\ClassificationLocator.NNN" below the host project
// folder (the first free number, "%03d"), holding the project file under
// its own name, the source folder's "*.dat" files (the classifier model
// among them) and its "Samples" folder. The copy is made when a project is
// chosen and refreshed on Load when AutoUpdate is set and the source is
// newer. Before a folder is deleted for a fresh copy its name is checked:
// only "\Data\ClassificationLocator.<digits>" below the host project, as
// the locator itself names it; a definition stream that names any other
// place ("..", an absolute path, another folder) leaves the copy unusable
// ("Failed to copy project") and deletes nothing.
//
// Definition stream version 4 (little-endian): version, ProjectImportFilename,
// LocalProjectFileRel, AutoUpdate, a mode-complete byte (always 1 when
// written), ConfMin, ProjectCopied, ResultDefault, ModeSingleTopic (v2),
// ResultsMax (v2), ClassificationMode (v3), IncreaseFinalResultConf (v4).
// Strings are a byte count 2 x (characters + 1) and UTF-16 with its zero;
// a count above 1024 is refused on reading (BaseException 17), so Save
// refuses a string of more than 511 characters (BaseException 17) instead
// of writing a stream that cannot be read back. A version above 4 gives
// LocatorException 305 "Classification Locator".
//
// Copies of a locator share the loaded second project, each holding its own
// reference, so each may be destroyed in any order.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/ExtractionTypes.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class Project;
class XDocField;
class XDocTextLine;
class DocumentNode;

enum eClassificationMode : int32_t {
  CM_Complete = 0,
  CM_Lines = 1,
  CM_Document = 2,
};

class TARN_EXPORT ClassificationLocator : public ExtractionMethod {
 public:
  static constexpr int32_t kStreamVersion = 4;
  static constexpr size_t kMaxStringCharacters = 511;
  static constexpr int32_t kErrorStream = 305;

  // A new locator with one reference; BaseException 5 without memory.
  static ClassificationLocator* Create();
  static const std::wstring& GetMethodName();

  ClassificationLocator(const ClassificationLocator& other);
  ClassificationLocator& operator=(const ClassificationLocator& other);

  const std::wstring& GetName() override;
  const std::wstring& GetDisplayName() override;
  const std::wstring& GetDescription() override;
  eExtractionFieldType GetRequiredFieldType() override;
  void SetupLocatorDef(LocatorDef* locatorDef) override;
  void Locate(XDocument* document, LocatorDef* locatorDef) override;
  bool CanLocate() override { return true; }
  bool CanExtract() override { return false; }
  bool CanEvaluate() override { return false; }
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;
  bool NeedsOCR() override { return false; }
  bool Export(std::ostream* stream, const std::wstring& folder) override;
  bool Import(std::istream* stream, const std::wstring& folder) override;
  bool SupportTraining(int32_t) override { return false; }
  bool SupportCharacterInfo() override { return false; }
  void StartTraining(bool) override {}
  void TrainDocument(XDocument*, uint32_t) override {}
  void StopTraining() override {}
  bool ValidateDefinition(std::wstring& message, eWarningType& level) override;
  bool IsLocatorNeededInValidationScript() override { return false; }
  std::wstring GetLocatorSubType() override { return std::wstring(); }
  std::wstring GetTableModelName() override { return std::wstring(); }
  std::wstring GetDatabaseName() override { return std::wstring(); }

  const std::wstring& GetResultDefault() const { return resultDefault_; }
  void SetResultDefault(const std::wstring& text) { resultDefault_ = text; }
  eClassificationMode GetClassificationMode() const { return classificationMode_; }
  void SetClassificationMode(eClassificationMode mode) { classificationMode_ = mode; }
  bool GetModeComplete() const { return classificationMode_ == CM_Complete; }
  void SetModeComplete(bool complete) { classificationMode_ = complete ? CM_Complete : CM_Lines; }
  double GetConfMin() const { return confMin_; }
  void SetConfMin(double value) { confMin_ = value; }
  int32_t GetResultsMax() const { return resultsMax_; }
  void SetResultsMax(int32_t value) { resultsMax_ = value; }
  bool GetModeSingleTopic() const { return modeSingleTopic_; }
  void SetModeSingleTopic(bool value) { modeSingleTopic_ = value; }
  bool GetIncreaseFinalResultConf() const { return increaseFinalResultConf_; }
  void SetIncreaseFinalResultConf(bool value) { increaseFinalResultConf_ = value; }
  bool GetAutoUpdate() const { return autoUpdate_; }
  void SetAutoUpdate(bool value);
  const std::wstring& GetProjectImportFilename() const { return projectImportFilename_; }
  // Chooses the source project and copies it (called by the locator's
  // editor; the owner project must be set).
  void SetProjectImportFilename(const std::wstring& name);

  // State of the copy, for the editor and for tests.
  bool GetProjectReady() const { return projectReady_; }
  bool GetProjectCopied() const { return projectCopied_; }
  const std::wstring& GetStatusText() const { return statusText_; }
  const std::wstring& GetLocalProjectFile() const { return localProjectFile_; }
  const std::wstring& GetLocalProjectFileRel() const { return localProjectFileRel_; }
  const std::wstring& GetLocalProjectFolder() const { return localProjectFolder_; }
  const std::wstring& GetLocalProjectFolderRel() const { return localProjectFolderRel_; }
  Project* GetImportedProject() const { return importedProject_; }

 protected:
  ClassificationLocator();
  ~ClassificationLocator() override;

 private:
  void UnloadProject();
  void InitXDocLocField(XDocField* field);
  void ClassifyText(XDocField* field, const std::wstring& text, XDocTextLine* line);
  void ImportResults(XDocField* field, Project* project, DocumentNode* node, XDocTextLine* line);
  void ImportResults(XDocField* field, Project* project, XDocument* document);
  void SetProjectParentFolder(const std::wstring& folder);
  void CopyProject(bool force);
  void CreateLocalPathnames();
  void AdjustLocalFilenames();
  bool LocalFolderIsOurs() const;

  std::wstring projectImportFilename_;
  std::wstring localProjectFileRel_;
  std::wstring projectParentFolder_;
  std::wstring sourceProjectFolder_;
  std::wstring localProjectFile_;
  std::wstring localProjectFolder_;
  std::wstring localProjectFolderRel_;
  std::wstring resultDefault_;
  eClassificationMode classificationMode_ = CM_Complete;
  std::wstring statusText_;
  Project* importedProject_ = nullptr;
  double confMin_ = 0.7;
  int32_t resultsMax_ = 5;
  bool projectReady_ = false;
  bool modeSingleTopic_ = true;
  bool autoUpdate_ = false;
  bool projectCopied_ = false;
  bool increaseFinalResultConf_ = true;
};

class TARN_EXPORT ClassificationLocFactory : public ExtractionMethodFactory {
 public:
  // A new factory with one reference; BaseException 5 without memory.
  static ClassificationLocFactory* Create();
  static const std::wstring& GetFactoryName() { return ClassificationLocator::GetMethodName(); }

  const std::wstring& GetName() const override;
  const std::wstring& GetDisplayName() const override;
  const std::wstring& GetDescription() const override;
  ExtractionMethod* CreateExtractionMethod() const override { return ClassificationLocator::Create(); }

 protected:
  ClassificationLocFactory() = default;
  ~ClassificationLocFactory() override = default;
};

}  // namespace Tarn

TARN_C_EXPORT void RegisterClassificationLoc();
TARN_C_EXPORT void UnregisterClassificationLoc();
