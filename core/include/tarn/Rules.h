// The rules of a document class: ValidationRule (checks field values) and
// DocStructureRule (checks the structure of a document), with the structure
// rule's exception. Evaluating rules and their XML form belong to the
// project library; the system carries their data, accessors and copies.
// Owner pointers are not owned and copies keep them as they are.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class ClassNode;
class FolderDef;
class Project;
class Localizations;
class XmlNode;
class XDocument;

class TARN_EXPORT ValidationRule {
 public:
  ValidationRule() = default;
  ValidationRule(const ValidationRule&) = default;
  ValidationRule& operator=(const ValidationRule&) = default;

  const std::wstring& GetName() const { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  const std::wstring& GetTableName() const { return table_name_; }
  void SetTableName(const std::wstring& name) { table_name_ = name; }
  unsigned int GetValidationMethodCount() const {
    return static_cast<unsigned int>(validation_methods_.size());
  }
  unsigned int GetDependentFieldsCount() const {
    return static_cast<unsigned int>(dependent_fields_.size());
  }
  int32_t GetIndex() const { return index_; }
  void SetIndex(int32_t index) { index_ = index; }
  void SetOwnerClass(ClassNode* owner) { owner_class_ = owner; }
  void SetOwnerFolder(FolderDef* owner) { owner_folder_ = owner; }
  void SetOwnerProject(Project* owner) { owner_project_ = owner; }
  bool GetDerived() const { return derived_; }
  void SetDerived(bool derived) { derived_ = derived; }
  void SetActive(bool active) { active_ = active; }
  bool GetSingleFieldRule() const { return single_field_rule_; }
  bool GetMakeFieldValid() const { return make_field_valid_; }
  void SetMakeFieldValid(bool on) { make_field_valid_ = on; }
  bool GetIsTableRule() const { return table_rule_; }
  void SetIsTableRule(bool on) { table_rule_ = on; }

 private:
  std::wstring name_;
  std::wstring table_name_;
  std::vector<std::wstring> validation_methods_;
  std::vector<std::wstring> dependent_fields_;
  int32_t index_ = 0;
  ClassNode* owner_class_ = nullptr;      // not owned
  FolderDef* owner_folder_ = nullptr;     // not owned
  Project* owner_project_ = nullptr;      // not owned
  bool derived_ = false;
  bool active_ = true;
  bool single_field_rule_ = false;
  bool make_field_valid_ = false;
  bool table_rule_ = false;
};

// Abstract: a structure rule of one kind checks a document (CheckDocument);
// the XML form and the kind's name come from the derived rule.
class TARN_EXPORT DocStructureRule {
 public:
  virtual ~DocStructureRule();
  virtual int32_t AddRefCount();
  virtual int32_t Release();
  // Checks the document's structure; true when it is acceptable.
  virtual bool CheckDocument(XDocument* document) = 0;
  virtual XmlNode* SaveXML(const std::wstring& name) = 0;
  virtual void LoadXML(XmlNode* node, int version, int flags) = 0;
  virtual const std::wstring& GetType() = 0;

  std::wstring GetName() const { return name_; }
  void SetName(std::wstring name) { name_ = std::move(name); }
  const std::wstring& GetStructureMethod() const { return structure_method_; }
  void SetStructureMethod(const std::wstring& method) { structure_method_ = method; }
  bool GetConfirmAllowed() const { return confirm_allowed_; }
  void SetConfirmAllowed(bool allowed) { confirm_allowed_ = allowed; }
  Project* GetOwnerProject() const { return owner_project_; }
  void SetOwnerProject(Project* project) { owner_project_ = project; }
  Localizations* GetDescriptionLocalizations() const { return description_localizations_; }

 protected:
  DocStructureRule() = default;
  // Copies the rule's data; the reference count stays with each object.
  DocStructureRule(const DocStructureRule& other);
  DocStructureRule& operator=(const DocStructureRule& other);

 private:
  std::wstring name_;
  std::wstring structure_method_;
  bool confirm_allowed_ = false;
  Project* owner_project_ = nullptr;                     // not owned
  Localizations* description_localizations_ = nullptr;  // not owned
  int32_t ref_count_ = 1;
};

class TARN_EXPORT DocStructureRuleException : public BaseException {
 public:
  explicit DocStructureRuleException(int32_t errorId) : BaseException(errorId) {}
  DocStructureRuleException(int32_t errorId, const std::wstring& message) : BaseException(errorId, message) {}
  DocStructureRuleException(const DocStructureRuleException&) = default;
  DocStructureRuleException& operator=(const DocStructureRuleException&) = default;
  ~DocStructureRuleException() override;
  std::wstring GetErrorDescription() const override;
};

}  // namespace Tarn
