// LocatorDef: the definition of one locator of a class: its name, the
// sub-fields it fills, its region list and the extraction method that
// evaluates it (created through the method's factory, named by
// GetMethodName, and owned by the definition: SetLocatorMethod takes a
// reference, the definition gives it back when it is destroyed or given
// another method).
//
// ValidateSubFields accepts a list in which every sub-field has a name and
// no name occurs twice; otherwise it answers false and puts into the message
// the first offending position and name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tarn/ExtractionTypes.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class ExtractionMethod;
class LocatorRegions;

class TARN_EXPORT LocatorDef : public XmlSaxCallback {
 public:
  // The field type of a new definition: a simple field.
  static constexpr int32_t kSimpleFieldType = 1;

  static LocatorDef* Create(const std::wstring& name);

  // Copies share the method and the regions and own neither.
  LocatorDef(const LocatorDef& other);
  LocatorDef& operator=(const LocatorDef& other);
  ~LocatorDef() override;
  // The element events are not used: the host reads the project file as a
  // tree (see Project).
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                      const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

  const std::wstring& GetName() { return name_; }
  const std::wstring& GetDisplayName() { return displayName_; }
  void SetDisplayName(const std::wstring& name) { displayName_ = name; }
  const std::wstring& GetSourceLocator() { return sourceLocator_; }
  void SetSourceLocator(const std::wstring& name) { sourceLocator_ = name; }
  unsigned int GetSubFieldCount() { return static_cast<unsigned int>(subFieldNames_.size()); }
  int32_t GetIndex() { return index_; }
  void SetIndex(int32_t index) { index_ = index; }
  ExtractionMethod* GetLocatorMethod() { return locatorMethod_; }
  LocatorRegions* GetLocatorRegions() { return locatorRegions_; }
  bool GetDerived() { return derived_; }
  void SetDerived(bool derived) { derived_ = derived; }
  bool GetFireScriptEvent() { return fireScriptEvent_; }
  void SetFireScriptEvent(bool fire) { fireScriptEvent_ = fire; }
  void SetClassId(uint32_t classId) { classId_ = classId; }
  uint32_t GetClassId() { return classId_; }
  bool GetStateLogging() { return stateLogging_; }
  void SetStateLogging(bool logging) { stateLogging_ = logging; }

  // Sub-fields. A count above the current one appends empty names; a lower
  // one drops the names at the end. An index at or above the count throws
  // OutOfBoundsException 8 with the index and the count.
  void SetSubFieldCount(unsigned int count);
  void SetSubFieldName(unsigned int index, const std::wstring& name);
  std::wstring GetSubFieldName(unsigned int index);
  void ClearSubFields();
  bool SubFieldExists(const std::wstring& name);
  bool ValidateSubFields(std::wstring& message);
  eExtractionFieldType GetFieldType() { return fieldType_; }
  void SetFieldType(eExtractionFieldType type) { fieldType_ = type; }

  // The method and the factory name it was created from.
  void SetLocatorMethod(ExtractionMethod* method, const std::wstring& factoryName);
  const std::wstring& GetMethodName() { return methodName_; }
  void SetName(const std::wstring& name) { name_ = name; }
  // The definition stream as it was read from the project file; a
  // definition whose method factory is not registered keeps it, so saving
  // the project again does not lose it.
  const std::string& GetStoredDefinition() { return storedDefinition_; }
  void SetStoredDefinition(std::string bytes) { storedDefinition_ = std::move(bytes); }

 protected:
  explicit LocatorDef(const std::wstring& name);

 private:
  std::wstring name_;
  std::wstring displayName_;
  std::wstring sourceLocator_;
  std::vector<std::wstring> subFieldNames_;
  int32_t index_ = 0;
  ExtractionMethod* locatorMethod_ = nullptr;
  LocatorRegions* locatorRegions_ = nullptr;
  bool derived_ = false;
  bool fireScriptEvent_ = false;
  uint32_t classId_ = 0;
  bool stateLogging_ = false;
  // Host state.
  eExtractionFieldType fieldType_ = static_cast<eExtractionFieldType>(kSimpleFieldType);
  std::wstring methodName_;
  std::string storedDefinition_;
  bool owner_ = false;
};

}  // namespace Tarn
