// RelationEvaluator: an extraction method that rates the results of one
// locator (Locator2, the candidates) by where they lie relative to the
// result of another (Locator1, the anchor: its first alternative, or that
// alternative's sub-field of a given name). Candidates on another page, on
// the wrong side of the anchor (Relation 0 left of, 1 right of, 2 above,
// 3 below), farther than Distance millimetres (with UseDistance) or off
// the anchor's line (SameLine, for left and right) are rejected; the
// others keep their confidence (ConfidenceType 0), take the distance factor
// 1 - d / page height (1) or are multiplied by it (2), and the best
// NumberOfReturns become the evaluator's alternatives. d is the distance of
// the two rectangles in pixels: the smaller vertical gap between top and
// bottom edges, combined with the horizontal gap when they do not overlap
// horizontally. Cost: O(n log n) in the number of candidates.
//
// Definition stream (Save, version 4; StreamHelper's long, double, bool and
// string): version, Relation, Distance, NumberOfReturns, Locator1,
// Locator2, ConfidenceType (from version 2), UseDistance (3), SameLine (4).
// Older streams keep the current values of what they lack.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XDocFieldAlternative;

enum eRelation : int32_t {
  REL_LeftOf = 0,
  REL_RightOf = 1,
  REL_Above = 2,
  REL_Below = 3,
};

enum eConfidenceType : int32_t {
  CT_Keep = 0,
  CT_DistanceFactor = 1,
  CT_ScaledByDistance = 2,
};

class TARN_EXPORT RelationEvaluator : public ExtractionMethod {
 public:
  static constexpr int32_t kVersion = 4;
  static const std::wstring& GetMethodName();
  static RelationEvaluator* Create();

  const std::wstring& GetName() override;
  const std::wstring& GetDisplayName() override;
  const std::wstring& GetDescription() override;
  eExtractionFieldType GetRequiredFieldType() override;
  void SetupLocatorDef(LocatorDef*) override {}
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

  const std::wstring& GetLocator1() const { return m_locator1; }
  void SetLocator1(const std::wstring& v) { m_locator1 = v; }
  const std::wstring& GetLocator2() const { return m_locator2; }
  void SetLocator2(const std::wstring& v) { m_locator2 = v; }
  eRelation GetRelation() const { return m_relation; }
  void SetRelation(eRelation v) { m_relation = v; }
  eConfidenceType GetConfidenceType() const { return m_confidenceType; }
  void SetConfidenceType(eConfidenceType v) { m_confidenceType = v; }
  double GetDistance() const { return m_distance; }
  void SetDistance(double v) { m_distance = v; }
  bool GetUseDistance() const { return m_useDistance; }
  void SetUseDistance(bool v) { m_useDistance = v; }
  bool GetSameLine() const { return m_sameLine; }
  void SetSameLine(bool v) { m_sameLine = v; }
  int32_t GetNumberOfReturns() const { return m_numberOfReturns; }
  void SetNumberOfReturns(int32_t v) { m_numberOfReturns = v; }

  // The distance value of two rectangles in pixels; -1 when either has a
  // negative left or top or no width or height.
  static double CalcDistanceValue(const XDocFieldAlternative* a, const XDocFieldAlternative* b);

 protected:
  RelationEvaluator();
  ~RelationEvaluator() override;

 private:
  std::wstring m_locator1;
  std::wstring m_locator2;
  eRelation m_relation = REL_RightOf;
  eConfidenceType m_confidenceType = CT_Keep;
  double m_distance = 2.0;
  bool m_useDistance = false;
  bool m_sameLine = false;
  int32_t m_numberOfReturns = 1;
};

class TARN_EXPORT RelationEvalFactory : public ExtractionMethodFactory {
 public:
  static RelationEvalFactory* Create();
  static const std::wstring& GetFactoryName() { return RelationEvaluator::GetMethodName(); }
  const std::wstring& GetName() const override;
  const std::wstring& GetDisplayName() const override;
  const std::wstring& GetDescription() const override;
  ExtractionMethod* CreateExtractionMethod() const override;

 protected:
  RelationEvalFactory() = default;
  ~RelationEvalFactory() override;
};

TARN_C_EXPORT void RegisterRelationEval();
TARN_C_EXPORT void UnregisterRelationEval();

}  // namespace Tarn
