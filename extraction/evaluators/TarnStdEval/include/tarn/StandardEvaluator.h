// StandardEvaluator: an extraction method that picks its field's result
// from the alternatives of other locators of the class. Its definition is
// an ordered list of inputs (a locator, or "locator.sub-field") and a few
// settings:
//   type 0  pools the alternatives of all inputs and keeps the best
//           NumberOfReturns of them (the threshold does not apply);
//   type 1  takes the first input whose first usable alternative reaches
//           Threshold, and copies its alternatives in order while they do.
// When its inputs deliver tables (their methods name a table model) the
// evaluator is in table mode: it works on table alternatives and ranks them
// by their number of rows (type 1: the first alternative with at least
// MinNumOfRows rows). Cost: O(n log n) in the number of input alternatives.
//
// Definition stream (Save, version 5; StreamHelper's long, double, bool
// and string): version, Threshold, Distance, Type, the number of inputs,
// the inputs, NumberOfReturns (from version 2), IgnoreEmptyAlternatives
// (3), TableModelName (4), MinNumOfRows (5). Older streams keep the
// current values of what they lack; no version is refused. Each input read
// goes through AddLocator(entry, true). A negative count, or one larger than
// the stream could hold, throws BaseException 38.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XDocField;
class XDocFieldAlternative;

enum eStdEvalType : int32_t {
  SET_BestOfAll = 0,
  SET_FirstOverThreshold = 1,
};

class TARN_EXPORT StandardEvaluatorException : public BaseException {
 public:
  static constexpr int32_t kLocatorAlreadyAdded = 7150;
  static constexpr int32_t kTableWithoutModel = 7151;
  static constexpr int32_t kDifferentTableModels = 7152;
  static constexpr int32_t kTableModelMismatch = 7153;
  explicit StandardEvaluatorException(int32_t errorId) : BaseException(errorId) {}
  StandardEvaluatorException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  StandardEvaluatorException(const StandardEvaluatorException&) = default;
  StandardEvaluatorException& operator=(const StandardEvaluatorException&) = default;
  ~StandardEvaluatorException() override;
  std::wstring GetErrorDescription() const override;
};

class TARN_EXPORT StandardEvaluator : public ExtractionMethod {
 public:
  static constexpr int32_t kVersion = 5;
  static const std::wstring& GetMethodName();
  static StandardEvaluator* Create();

  const std::wstring& GetName() override;
  const std::wstring& GetDisplayName() override;
  const std::wstring& GetDescription() override;
  // 3 (a table) when a table model is set, else 1: what SetupLocatorDef sets.
  eExtractionFieldType GetRequiredFieldType() override;
  void SetupLocatorDef(LocatorDef* locatorDef) override;
  void Locate(XDocument* document, LocatorDef* locatorDef) override;
  bool CanLocate() override { return true; }
  bool CanExtract() override { return false; }
  bool CanEvaluate() override { return true; }
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;
  bool NeedsOCR() override { return true; }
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
  std::wstring GetTableModelName() override { return m_tableModelName; }

  double GetThreshold() const { return m_threshold; }
  void SetThreshold(double v) { m_threshold = v; }
  double GetDistance() const { return m_distance; }
  void SetDistance(double v) { m_distance = v; }
  eStdEvalType GetType() const { return m_type; }
  void SetType(eStdEvalType v) { m_type = v; }
  int32_t GetNumberOfReturns() const { return m_numberOfReturns; }
  void SetNumberOfReturns(int32_t v) { m_numberOfReturns = v; }
  int32_t GetMinNumOfRows() const { return m_minNumOfRows; }
  void SetMinNumOfRows(int32_t v) { m_minNumOfRows = v; }
  bool GetIgnoreEmptyAlternatives() const { return m_ignoreEmptyAlternatives; }
  void SetIgnoreEmptyAlternatives(bool v) { m_ignoreEmptyAlternatives = v; }
  bool IsTable() const { return !m_tableModelName.empty(); }

  int32_t GetLocatorCount() const { return static_cast<int32_t>(m_locators.size()); }
  std::wstring GetLocator(int32_t index) const;
  bool GetLocatorExists(const std::wstring& entry) const;
  void DeleteLocator(int32_t index);
  void SwapLocators(int32_t a, int32_t b);
  // Appends the entry after its checks: an entry already there (7150), a
  // table input without a table model (7151; while loading only when the
  // input does not come after the evaluator), a table input of another
  // model than the evaluator's (7153).
  void AddLocator(const std::wstring& entry, bool loading);

 protected:
  StandardEvaluator();
  ~StandardEvaluator() override;

 private:
  LocatorDef* InputDef(const std::wstring& entry);
  void SimpleSearch(XDocument* document, XDocField* result);
  void TableSearch(XDocument* document, XDocField* result);

  double m_threshold = 0.8;
  double m_distance = 0.1;
  bool m_ignoreEmptyAlternatives = false;
  int32_t m_numberOfReturns = 2;
  int32_t m_minNumOfRows = 1;
  eStdEvalType m_type = SET_BestOfAll;
  std::vector<std::wstring> m_locators;
  std::wstring m_tableModelName;
};

class TARN_EXPORT StdEvalFactory : public ExtractionMethodFactory {
 public:
  static StdEvalFactory* Create();
  static const std::wstring& GetFactoryName() { return StandardEvaluator::GetMethodName(); }
  const std::wstring& GetName() const override;
  const std::wstring& GetDisplayName() const override;
  const std::wstring& GetDescription() const override;
  ExtractionMethod* CreateExtractionMethod() const override;

 protected:
  StdEvalFactory() = default;
  ~StdEvalFactory() override;
};

TARN_C_EXPORT void RegisterStdEval();
TARN_C_EXPORT void UnregisterStdEval();

}  // namespace Tarn
