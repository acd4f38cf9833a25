// ClassNode: one document class of the project's class tree, with its
// sub-classes (kept in name order), fields, locators, rules and
// classification settings.
//
// A class made by Create owns what it is given: its sub-classes (AddChild
// takes over the caller's reference and makes this class their parent) and
// its locator definitions (AddLocator takes them over); it gives them back
// when its last reference goes. Copies share these pointers and own nothing.
// Sub-class names are unique among siblings: AddChild refuses a second
// class of the same name with ClassNodeException kErrorDuplicateName and
// leaves the caller's reference with the caller.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tarn/ClsSettings.h"
#include "tarn/Node.h"
#include "tarn/XDocReclassifyCallback.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class Project;
class LocatorDef;
class FieldDef;
class ValidationRule;
class DocStructureRule;
class ExtractionEventCallback;
class Iterator;

class TARN_EXPORT ClassNode : public Composite, public XDocReclassifyCallback, public XmlSaxCallback {
 public:
  static constexpr int32_t kErrorDuplicateName = 1;
  static constexpr int32_t kErrorNotAClass = 2;

  // A new class with one reference for the caller; the root class has id 0.
  static ClassNode* Create(uint32_t classId, const std::wstring& name, Project* project);

  ClassNode(const ClassNode& other);
  ClassNode& operator=(const ClassNode& other);

  uint32_t GetClassId() { return classId_; }
  const std::wstring& GetName() { return name_; }
  const std::wstring& GetScriptCode() { return scriptCode_; }
  void SetScriptCode(const std::wstring& code) { scriptCode_ = code; }
  // A null pointer empties the script code.
  void SetScriptCode(const wchar_t* code) {
    if (code == nullptr) {
      scriptCode_.clear();
    } else {
      scriptCode_ = code;
    }
  }
  const std::wstring& GetDefaultTrainingFolder() { return defaultTrainingFolder_; }
  void SetDefaultTrainingFolder(const std::wstring& folder) { defaultTrainingFolder_ = folder; }
  ClassNode* GetParentClass() { return parent_; }
  void SetParentClass(ClassNode* parent) { parent_ = parent; }

  unsigned int ChildCount() const override { return static_cast<unsigned int>(subClasses_.size()); }
  // Null at or above the count; otherwise the class at that place in the
  // order of the class names.
  ClassNode* GetSubClassByIndex(unsigned int index);

  ClsClassSettings& GetClsSettings() { return clsSettings_; }
  unsigned int GetFieldCount() { return static_cast<unsigned int>(fields_.size()); }
  unsigned int GetLocatorCount() { return static_cast<unsigned int>(locators_.size()); }
  unsigned int GetValidationRuleCount() { return static_cast<unsigned int>(validationRules_.size()); }
  unsigned int GetDocStructureRuleCount() { return static_cast<unsigned int>(docStructureRules_.size()); }
  void SetExtrEventCallback(ExtractionEventCallback* callback) { extrEventCallback_ = callback; }
  uint32_t GetRequiredSubtreeClsId() { return requiredSubtreeClsId_; }
  void SetRequiredSubtreeClsId(uint32_t id) { requiredSubtreeClsId_ = id; }
  bool GetShowInKeyingModules() { return showInKeyingModules_; }
  void SetShowInKeyingModules(bool show) { showInKeyingModules_ = show; }
  int32_t GetPageRecogProfileId() { return pageRecogProfileId_; }
  void SetPageRecogProfileId(int32_t id) { pageRecogProfileId_ = id; }
  Project* GetProject() { return project_; }

  // Sub-classes. The child must be a ClassNode; anything else is refused
  // with kErrorNotAClass.
  void AddChild(Node* child) override;
  // An iterator over the sub-classes in name order.
  Iterator* CreateIterator() override;
  unsigned int OnReclassify(const std::wstring className) override;
  // The element events are not used: the host reads the project file as a
  // tree (see Project).
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                      const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

  // Locators, in the order they were added; null or false for an unknown
  // name.
  void AddLocator(LocatorDef* locator);
  LocatorDef* GetLocator(const std::wstring& name);
  LocatorDef* GetLocatorByIndex(unsigned int index);
  bool LocatorExists(const std::wstring& name);

  // This class and its sub-classes, depth first, in name order.
  ClassNode* FindClassById(uint32_t classId);
  void SetProject(Project* project);

 protected:
  ClassNode(uint32_t classId, const std::wstring& name, Project* project);
  ~ClassNode() override;

 private:
  uint32_t classId_ = 0;
  std::wstring name_;
  std::wstring scriptCode_;
  std::wstring defaultTrainingFolder_;
  ClassNode* parent_ = nullptr;
  std::map<std::wstring, ClassNode*> subClasses_;
  ClsClassSettings clsSettings_;
  std::vector<FieldDef*> fields_;
  std::vector<LocatorDef*> locators_;
  std::vector<ValidationRule*> validationRules_;
  std::vector<DocStructureRule*> docStructureRules_;
  ExtractionEventCallback* extrEventCallback_ = nullptr;
  uint32_t requiredSubtreeClsId_ = 0;
  bool showInKeyingModules_ = true;
  int32_t pageRecogProfileId_ = -1;
  Project* project_ = nullptr;
  // Host state: only the object made by Create owns its sub-classes and
  // locators; copies share them.
  bool owner_ = false;
};

}  // namespace Tarn
