// ExtractionMethod: the interface of every locator and evaluator plug-in.
//
// The host creates a method through its ExtractionMethodFactory, hands it the
// project, the class id and the locator definition (SetProject, SetClassId,
// SetLocatorDef), and then drives it through the virtual operations below:
// definition set-up, locating, saving and loading its private definition
// stream, training, commands and knowledge bases. The order of the virtual
// operations is fixed: plug-ins built against it rely on it. A plug-in
// overrides what it supports; the base answers of the others are what the
// host sees from it.
//
// Knowledge bases: UseKnowledgeBase adds a path (once; its name is the file
// name without folder and extension), RemoveKnowledgeBase takes it out, and
// GetUsedKnBaseName/Path answer by position (an empty text outside the
// list). The base GetUsedKnBaseCount answers 0: a method that supports
// knowledge bases overrides it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "tarn/ExtractionTypes.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class Project;
class LocatorDef;
class LocatorRegions;
class XDocument;
class CDocument;
class KnowledgeBaseAlgorithm;

class TARN_EXPORT ExtractionMethod {
 public:
  // Error id and text of the default GetInputLocator.
  static constexpr int32_t kErrorNotSupported = 17;
  static const wchar_t* const kInputLocatorNotSupported;

  ExtractionMethod(const ExtractionMethod& other);
  ExtractionMethod& operator=(const ExtractionMethod& other);

  Project* GetProject() { return project_; }
  void SetProject(Project* project) { project_ = project; }
  uint32_t GetClassId() { return classId_; }
  void SetClassId(uint32_t classId) { classId_ = classId; }
  LocatorDef* GetLocatorDef() { return locatorDef_; }
  void SetLocatorDef(LocatorDef* locatorDef) { locatorDef_ = locatorDef; }

  // Reference counting: a plug-in's static Create calls AddRefCount once
  // right after construction; the last Release deletes the method.
  int32_t AddRefCount();
  int32_t Release();

 protected:
  ExtractionMethod();
  virtual ~ExtractionMethod();

 public:
  virtual const std::wstring& GetName() = 0;
  virtual const std::wstring& GetDisplayName() = 0;
  virtual const std::wstring& GetDescription() = 0;
  virtual eExtractionFieldType GetRequiredFieldType() = 0;
  virtual void SetupLocatorDef(LocatorDef* locatorDef) = 0;
  virtual void Locate(XDocument* document, LocatorDef* locatorDef) = 0;
  virtual bool CanLocate() = 0;
  virtual bool CanExtract() = 0;
  virtual bool CanEvaluate();
  virtual bool Save(std::ostream* stream) = 0;
  virtual bool Load(std::istream* stream) = 0;
  virtual bool NeedsOCR() = 0;
  virtual bool SupportsColor();
  virtual bool Export(std::ostream* stream, const std::wstring& path);
  virtual bool Import(std::istream* stream, const std::wstring& path);
  virtual bool SupportTraining(int32_t mode) = 0;
  virtual bool SupportCharacterInfo() = 0;
  virtual void StartTraining(bool incremental) = 0;
  virtual void TrainDocument(XDocument* document, uint32_t classId) = 0;
  virtual void StopTraining() = 0;
  virtual bool ValidateDefinition(std::wstring& message, eWarningType& level) = 0;
  virtual void MarkPages(CDocument* document, LocatorRegions* regions);
  virtual bool IsLocatorNeededInValidationScript();
  virtual bool ValidateTrainingDocument(XDocument* document, uint32_t classId, std::wstring& message);
  virtual std::wstring GetLocatorSubType();
  virtual bool Command(eCommandName command, const std::wstring& first, const std::wstring& second,
                       std::wstring& result);
  virtual int32_t GetInputLocatorCount(int32_t kind);
  virtual std::wstring GetInputLocator(int32_t kind, int32_t index, std::wstring& detail);
  virtual std::wstring GetTableModelName();
  virtual std::wstring GetDatabaseName();
  virtual void DetectKeywords(XDocument* document, uint32_t classId, int32_t page);
  virtual bool SupportKnowledgeBase(eKnowledgeBaseAlgo algorithm);
  virtual void UseKnowledgeBase(const std::wstring& path);
  virtual void RemoveKnowledgeBase(const std::wstring& path);
  virtual int32_t GetUsedKnBaseCount();
  virtual const std::wstring& GetUsedKnBaseName(int32_t index);
  virtual const std::wstring& GetUsedKnBasePath(int32_t index);
  virtual std::wstring GetDefaultKBFileExtension();
  virtual std::wstring GetKBTypeDisplayName();
  virtual KnowledgeBaseAlgorithm* CreateKnowledgeBaseAlgorithm(eKnowledgeBaseAlgo algorithm);

 private:
  Project* project_ = nullptr;
  uint32_t classId_ = 0;
  LocatorDef* locatorDef_ = nullptr;
  int32_t refCount_ = 0;
  // Host state: the knowledge bases in use (name, path), in the order they
  // were added; copies start without any.
  std::vector<std::pair<std::wstring, std::wstring>> knowledgeBases_;
};

}  // namespace Tarn
