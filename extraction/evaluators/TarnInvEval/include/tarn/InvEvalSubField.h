// The definition objects of the invoice evaluator: an output sub-field
// (InvEvalSubField) with its three input locator entries and its ordered
// evaluation steps (InvEvalEvalStep), each step with one step loc per input
// slot (InvEvalEvalStepLoc) that says whether the slot's input takes part,
// from which confidence on and which kinds of alternatives it admits.
//
// All three are reference counted: Create gives one reference, AddRefCount
// adds one, Release deletes the object when the count falls below 1. A list
// that holds an object holds one reference on it, taken when the object is
// added or inserted and given back when it is removed. Index errors throw
// OutOfBoundsException 8 with the offending index and the count (negative
// indexes included).
//
// Streams (Save/Load), each record starting with its version; the readers
// take the older versions too:
//   sub-field v2: long version, raw u32 step count and u32 entry count,
//                 string Name, the steps, the entries, string FormatterName
//                 (v1: no FormatterName)
//   step v2:      long version, raw u32 step-loc count, bool Use, double
//                 OutputConf, bool OverwriteOutputConf, the step locs
//                 (v1: no Use)
//   step loc v2:  long version, long InputLocAlg, double InputThreshold,
//                 bool Check (v1: no InputLocAlg, which stays 7)
// long, double, bool and string are StreamHelper's; raw counts are written
// straight, least significant byte first. A version outside the accepted
// ones throws BaseException 38 "InvEvalExtraction". A count larger than the
// stream could hold, a sub-field with other than three entries, or a stream
// that fails within a record throws FileIOException 2004.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class InvEvalSubField;

// Kinds of alternatives an input admits, by their source.
enum eInvEvalInputLocAlg : int32_t {
  IELA_RulesBased = 1,  // rules-based and database alternatives
  IELA_Specific = 2,
  IELA_Generic = 4,
  IELA_All = 7,
};

class TARN_EXPORT InvEvalEvalStepLoc {
 public:
  static constexpr int32_t kVersion = 2;
  static InvEvalEvalStepLoc* Create();
  int32_t AddRefCount();
  int32_t Release();

  bool GetCheck() const { return m_check; }
  void SetCheck(bool v) { m_check = v; }
  double GetInputThreshold() const { return m_inputThreshold; }
  void SetInputThreshold(double v) { m_inputThreshold = v; }
  int32_t GetInputLocAlg() const { return m_inputLocAlg; }
  void SetInputLocAlg(int32_t v) { m_inputLocAlg = v; }
  void ResetInputLocAlg() { m_inputLocAlg = IELA_All; }

  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 protected:
  InvEvalEvalStepLoc() = default;
  ~InvEvalEvalStepLoc() = default;

 private:
  int32_t m_refCount = 0;
  bool m_check = false;
  double m_inputThreshold = static_cast<double>(0.6f);
  int32_t m_inputLocAlg = IELA_All;
};

class TARN_EXPORT InvEvalEvalStep {
 public:
  static constexpr int32_t kVersion = 2;
  static constexpr int32_t kStepLocCount = 3;
  // A step with three default step locs.
  static InvEvalEvalStep* Create();
  int32_t AddRefCount();
  int32_t Release();

  bool GetUse() const { return m_use; }
  void SetUse(bool v) { m_use = v; }
  double GetOutputConf() const { return m_outputConf; }
  void SetOutputConf(double v) { m_outputConf = v; }
  bool GetOverwriteOutputConf() const { return m_overwriteOutputConf; }
  void SetOverwriteOutputConf(bool v) { m_overwriteOutputConf = v; }
  // The owning sub-field; not counted.
  void SetSubField(InvEvalSubField* owner) { m_owner = owner; }
  InvEvalSubField* GetSubField() const { return m_owner; }

  int32_t GetEvalStepLocsCount() const { return static_cast<int32_t>(m_stepLocs.size()); }
  InvEvalEvalStepLoc* GetEvalStepLoc(int32_t index) const;
  void AppendEvalStepLoc(InvEvalEvalStepLoc* loc);
  // Inserts before the entry at the index and takes a reference.
  void InsertEvalStepLoc(int32_t index, InvEvalEvalStepLoc* loc);
  // Removes the entry and gives back the list's reference.
  void RemoveEvalStepLoc(int32_t index);

  // Position of this step in its owner's list; -1 when it is not there.
  int32_t GetIndex() const;
  // What the step does, as the designer shows it.
  std::wstring GetTooltip() const;

  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 protected:
  friend class InvEvalSubField;  // reads steps into new, empty ones
  InvEvalEvalStep() = default;
  ~InvEvalEvalStep();

 private:
  void ClearStepLocs();

  int32_t m_refCount = 0;
  bool m_use = true;
  double m_outputConf = static_cast<double>(0.6f);
  bool m_overwriteOutputConf = false;
  std::vector<InvEvalEvalStepLoc*> m_stepLocs;
  InvEvalSubField* m_owner = nullptr;
};

class TARN_EXPORT InvEvalSubField {
 public:
  static constexpr int32_t kVersion = 2;
  static constexpr int32_t kInputLocatorCount = 3;
  // "New SubField" with three empty entries and one default step.
  static InvEvalSubField* Create();
  int32_t AddRefCount();
  int32_t Release();

  const std::wstring& GetName() const { return m_name; }
  // Refuses a name with "." (BaseException 1, string 401) and an empty one
  // (BaseException 1, string 402).
  void SetName(const std::wstring& name);
  const std::wstring& GetFormatterName() const { return m_formatterName; }
  void SetFormatterName(const std::wstring& name) { m_formatterName = name; }

  int32_t InputLocatorCount() const { return static_cast<int32_t>(m_inputLocators.size()); }
  int32_t DefinedInputLocatorCount() const;
  std::wstring GetInputLocatorName(int32_t index) const;
  // Sets the entry; the slot's InputLocAlg goes back to 7 in every step,
  // and an empty name also unchecks the slot.
  void SetInputLocatorName(int32_t index, const std::wstring& name);

  void AppendEvalStep(InvEvalEvalStep* step);
  int32_t EvalStepCount() const { return static_cast<int32_t>(m_steps.size()); }
  InvEvalEvalStep* GetEvalStep(int32_t index) const;
  void RemoveEvalStep(int32_t index);
  void MoveEvalStep(int32_t from, int32_t to);

  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 protected:
  InvEvalSubField();
  ~InvEvalSubField();

 private:
  void ClearSteps();

  int32_t m_refCount = 0;
  std::wstring m_name = L"New SubField";
  std::vector<std::wstring> m_inputLocators;
  std::vector<InvEvalEvalStep*> m_steps;
  std::wstring m_formatterName;
};

}  // namespace Tarn
