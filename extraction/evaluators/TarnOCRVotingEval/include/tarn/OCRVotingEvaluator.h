// OCRVotingEvaluator: an extraction method that merges, character by
// character, what two recognisers read for the same piece of a document.
// Its definition is a list of records, each with a result sub-field name,
// two inputs ("locator.sub-field"), a minimum confidence per input and an
// evaluation type that settles disagreements (0 keep the better-trusted
// reading, 1 and 2 mark doubtful characters rejected; 2 also rejects
// agreements found only among recognition alternatives).
//
// Voting: the characters of the two inputs are paired by their boxes
// (relative to each reading's first character; two boxes pair when they
// overlap and their areas and the overlap differ from the first box's area
// by less than 10 %); characters without a partner form groups between the
// pairs. Groups whose texts agree (spaces removed, case ignored) keep the
// first reading with the better confidence of each character; otherwise
// the minimum confidences against the thresholds and the evaluation type
// decide which group is output and whether it is rejected (rejected
// characters get confidence 0). The result sub-field holds the voted
// characters, their text and least confidence, the first input's box, and
// as its StringTag an XML report:
//   <Tag Count="pairs"><Chars>...first group...</Chars><Chars>...second...</Chars>
//        ...per pair..., then one <Chars> per output group</Tag>
// (each <Chars> in the form XDocChars::Save writes). Cost: O(n x m) in the
// numbers of characters of the two inputs.
//
// Definition stream (Save, version 3), raw little-endian values: u32
// version, then the names, first inputs and second inputs (each a u32
// count and strings: u32 byte count 2 x units + 2, UTF-16LE, a zero unit),
// the two lists of minimum confidences (u32 count, doubles) and the
// evaluation types (u32 count, 32-bit values). Version 2 has no types (each
// record gets type 1), versions 1 and below only the version. A string of
// 512 UTF-16 units or more cannot be saved (BaseException 17), a byte count
// above 1024 is refused on reading (BaseException 17), a newer version or a
// count larger than the stream could hold throws LocatorException 305 "OCR
// Voting Evaluator", and a failed write FileIOException 2001.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/XDocRect.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XDocChars;

enum EvaluationType : int32_t {
  ET_Standard = 0,
  ET_RejectDoubtful = 1,
  ET_RejectAlternatives = 2,
};

class TARN_EXPORT OCRVotingEvaluator : public ExtractionMethod {
 public:
  static constexpr int32_t kVersion = 3;
  // Longest string a definition can hold, in UTF-16 units.
  static constexpr size_t kMaxStringUnits = 511;
  static const std::wstring& GetMethodName();
  static OCRVotingEvaluator* Create();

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
  bool SupportCharacterInfo() override;
  void StartTraining(bool) override {}
  void TrainDocument(XDocument*, uint32_t) override {}
  void StopTraining() override {}
  bool ValidateDefinition(std::wstring& message, eWarningType& level) override;
  void MarkPages(CDocument*, LocatorRegions*) override {}
  bool Command(eCommandName command, const std::wstring& first, const std::wstring& second,
               std::wstring& result) override;
  int32_t GetInputLocatorCount(int32_t index) override;
  std::wstring GetInputLocator(int32_t index, int32_t n, std::wstring& subName) override;

  void SetVotingLocators(const std::vector<std::wstring>& firstInputs, const std::vector<std::wstring>& secondInputs,
                         const std::vector<std::wstring>& names);
  void GetVotingLocators(std::vector<std::wstring>& firstInputs, std::vector<std::wstring>& secondInputs,
                         std::vector<std::wstring>& names) const;
  void SetMinConfidenceForLocators1(const std::vector<double>& values) { m_minConf1 = values; }
  void SetMinConfidenceForLocators2(const std::vector<double>& values) { m_minConf2 = values; }
  void SetEvaluationType(const std::vector<EvaluationType>& values) { m_types = values; }
  void GetMinConfidenceForLocators1(std::vector<double>& values) const;
  void GetMinConfidenceForLocators2(std::vector<double>& values) const;
  void GetEvaluationType(std::vector<EvaluationType>& values) const;

  // Whether two boxes (left, top, right, bottom) pair: they overlap, and
  // the second box's area and the overlap differ from the first box's area
  // by less than a tenth of it. A first box without area pairs with none.
  static bool IsOverlapped(const XDocRECT& r1, const XDocRECT& r2);

 protected:
  OCRVotingEvaluator();
  ~OCRVotingEvaluator() override;

 private:
  void GetInputLocatorName(int32_t index, std::wstring& first, std::wstring& second) const;
  bool ListsAligned() const;

  std::vector<std::wstring> m_names;
  std::vector<std::wstring> m_firstInputs;
  std::vector<std::wstring> m_secondInputs;
  std::vector<double> m_minConf1;
  std::vector<double> m_minConf2;
  std::vector<EvaluationType> m_types;
};

class TARN_EXPORT OCRVotingEvaluatorFactory : public ExtractionMethodFactory {
 public:
  static OCRVotingEvaluatorFactory* Create();
  static const std::wstring& GetFactoryName() { return OCRVotingEvaluator::GetMethodName(); }
  const std::wstring& GetName() const override;
  const std::wstring& GetDisplayName() const override;
  const std::wstring& GetDescription() const override;
  ExtractionMethod* CreateExtractionMethod() const override;

 protected:
  OCRVotingEvaluatorFactory() = default;
  ~OCRVotingEvaluatorFactory() override;
};

TARN_C_EXPORT void RegisterOCRVotingEval();
TARN_C_EXPORT void UnregisterOCRVotingEval();

}  // namespace Tarn
