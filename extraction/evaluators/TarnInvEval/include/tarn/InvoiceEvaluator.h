// InvoiceEvaluator: an extraction method that recognises nothing itself. It
// builds one result field with named sub-fields (totals, tax rates, dates,
// numbers) out of what the locators before it in the class put into the
// document. Each output sub-field (InvEvalSubField) names up to three
// inputs, a locator or "locator.sub-field", and an ordered list of
// evaluation steps; the first step that yields candidates wins.
//
// Locate, per output sub-field and step: every checked input gives the
// alternatives (or their named sub-fields) that reach its threshold and
// pass its source filter, formatted by the sub-field's formatter (a text
// the formatter refuses is dropped). With more than one checked input only
// texts found by all of them stay; equal texts without coordinates merge,
// and equal texts at the same place merge into one candidate whose LongTag
// counts them. A candidate with coordinates then gets LongTag / k times its
// confidence (k: the number of checked inputs), the candidates are ranked,
// optionally rescaled so that the best has the step's output confidence,
// and named after the output sub-field. Finally alternative a of the result
// field holds the a-th candidate of every output sub-field, or a
// placeholder where a sub-field has fewer. With state logging each
// candidate records where it came from and how its confidence changed.
// Cost: per step O(n^2) in the number n of candidates of its inputs.
//
// Definition stream (Save, version 3): long version, raw u32 counts of
// sub-fields, custom names and predefined names (one 12-byte write), the
// sub-field records (see InvEvalSubField.h), the custom names, the
// predefined names (strings). Version 1 carries only the sub-field count
// and the sub-fields, version 2 adds the custom names. Load adds to a new
// evaluator; a version outside 1..3 throws BaseException 38
// "InvEvalExtraction" before anything else is read, and counts larger than
// the stream could hold throw FileIOException 2004.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/InvEvalSubField.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class ClassNode;
class FieldFormatter;
class XDocField;
class XDocFieldAlternative;
class XDocSubField;

class TARN_EXPORT InvoiceEvaluatorException : public BaseException {
 public:
  static constexpr int32_t kLocatorAlreadyAdded = 7150;
  explicit InvoiceEvaluatorException(int32_t errorId) : BaseException(errorId) {}
  InvoiceEvaluatorException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  InvoiceEvaluatorException(const InvoiceEvaluatorException&) = default;
  InvoiceEvaluatorException& operator=(const InvoiceEvaluatorException&) = default;
  ~InvoiceEvaluatorException() override;
  std::wstring GetErrorDescription() const override;
};

class TARN_EXPORT InvoiceEvaluator : public ExtractionMethod {
 public:
  static constexpr int32_t kVersion = 3;
  static constexpr int32_t kPredefinedCount = 34;
  static const std::wstring& GetMethodName();

  static InvoiceEvaluator* Create();

  const std::wstring& GetName() override;
  const std::wstring& GetDisplayName() override;
  const std::wstring& GetDescription() override;
  eExtractionFieldType GetRequiredFieldType() override;
  void SetupLocatorDef(LocatorDef* locatorDef) override;
  void Locate(XDocument* document, LocatorDef* locatorDef) override;
  bool CanLocate() override { return true; }
  bool CanExtract() override { return false; }
  bool CanEvaluate() override { return true; }
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;
  bool NeedsOCR() override { return false; }
  bool SupportTraining(int32_t) override { return false; }
  bool SupportCharacterInfo() override { return false; }
  void StartTraining(bool) override {}
  void TrainDocument(XDocument*, uint32_t) override {}
  void StopTraining() override {}
  bool ValidateDefinition(std::wstring& message, eWarningType& level) override;
  void MarkPages(CDocument*, LocatorRegions*) override {}
  bool Command(eCommandName command, const std::wstring& first, const std::wstring& second,
               std::wstring& result) override;
  int32_t GetInputLocatorCount(int32_t index) override;
  std::wstring GetInputLocator(int32_t index, int32_t n, std::wstring& subName) override;

  virtual int32_t GetSubFieldCount();
  // Whether a sub-field's name equals the name, ignoring case.
  virtual bool SubFieldExists(const std::wstring& name);
  // Refuses an empty name (BaseException 1, string 402) and a name that
  // exists in any case (BaseException 1, string 403); takes a reference.
  virtual void AppendSubField(InvEvalSubField* subField);
  virtual void RemoveSubFieldByIndex(int32_t index);
  // Removes the sub-field whose name equals the name ignoring case (the
  // first such); none: BaseException 1.
  virtual void RemoveSubFieldByName(const std::wstring& name);
  virtual InvEvalSubField* GetSubFieldByIndex(int32_t index);
  // The first sub-field of exactly that name; none: BaseException 1.
  virtual InvEvalSubField* GetSubFieldByName(const std::wstring& name);
  virtual void MoveSubField(int32_t from, int32_t to);

  // Names of sub-fields kept with the definition for the designer.
  int32_t PredefinedSubFieldsCount() const { return static_cast<int32_t>(m_predefined.size()); }
  std::wstring PredefinedSubFieldsItemByIndex(int32_t index) const;
  int32_t CustomSubFieldsCount() const { return static_cast<int32_t>(m_custom.size()); }
  std::wstring CustomSubFieldsItemByIndex(int32_t index) const;
  void CustomSubFieldsAppend(const std::wstring& name) { m_custom.push_back(name); }
  void CustomSubFieldsRemoveByIndex(int32_t index);
  bool CustomSubFieldsExists(const std::wstring& name) const;

 protected:
  InvoiceEvaluator();
  ~InvoiceEvaluator() override;

 private:
  using Candidates = std::vector<XDocSubField*>;
  void SetupPredefinedSubFields();
  void FilterAltMinConf(Candidates& list, const std::wstring& inputName, const InvEvalEvalStepLoc& stepLoc,
                        XDocument* document, FieldFormatter* formatter);
  bool FormatSubField(XDocSubField* candidate, FieldFormatter* formatter);
  void EvaluateSubField(InvEvalSubField& subField, XDocument* document, bool logging, Candidates& result);

  std::vector<InvEvalSubField*> m_subFields;
  std::vector<std::wstring> m_predefined;
  std::vector<std::wstring> m_custom;
};

class TARN_EXPORT InvEvalFactory : public ExtractionMethodFactory {
 public:
  static InvEvalFactory* Create();
  static const std::wstring& GetFactoryName() { return InvoiceEvaluator::GetMethodName(); }
  const std::wstring& GetName() const override;
  const std::wstring& GetDisplayName() const override;
  const std::wstring& GetDescription() const override;
  ExtractionMethod* CreateExtractionMethod() const override;

 protected:
  InvEvalFactory() = default;
  ~InvEvalFactory() override;
};

// Registration with the host's factory platform. They throw nothing.
TARN_C_EXPORT void RegisterInvEval();
TARN_C_EXPORT void UnregisterInvEval();

}  // namespace Tarn
