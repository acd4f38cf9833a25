// Classification results: what a classification writes for a document, as
// a representation attached to the document node.
//
// Model followed here: a result holds (class id, confidence, type) items.
// The type says how the item was decided: kResultNone (no result),
// kResultFinal (the class the document was given) and kResultCandidate
// (a class as it came from the classifier; new items get it). The final
// classes of a result are its items of type kResultFinal in item order.
// SparseResult keeps the items in a list, best first as they were written;
// FullResult keeps one item per class id and answers the best ones sorted
// by falling confidence (ties by rising class id).
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/Node.h"
#include "tarn/Representation.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

enum eResultType : int32_t {
  kResultNone = 0,
  kResultFinal = 1,
  kResultCandidate = 2,
};

class TARN_EXPORT IndexedResult {
 public:
  IndexedResult() = default;
  IndexedResult(uint32_t index, float value, eResultType type = kResultCandidate)
      : m_index(index), m_value(value), m_type(type) {}
  void Set(uint32_t index, float value) { Set(index, value, kResultCandidate); }
  void Set(uint32_t index, float value, eResultType type) {
    m_index = index;
    m_value = value;
    m_type = type;
  }
  void SetIndex(uint32_t index) { m_index = index; }
  uint32_t GetIndex() const { return m_index; }
  void SetValue(float value) { m_value = value; }
  float GetValue() const { return m_value; }
  void SetResType(eResultType type) { m_type = type; }
  eResultType GetResType() const { return m_type; }

 private:
  uint32_t m_index = 0;
  float m_value = 0.0f;
  eResultType m_type = kResultCandidate;
};

class TARN_EXPORT FullResultItem {
 public:
  FullResultItem() = default;
  void Set(float value, eResultType type) {
    m_value = value;
    m_type = type;
  }
  void SetValue(float value) { m_value = value; }
  float GetValue() const { return m_value; }
  void SetResType(eResultType type) { m_type = type; }
  eResultType GetResType() const { return m_type; }

 private:
  float m_value = 0.0f;
  eResultType m_type = kResultCandidate;
};

class TARN_EXPORT Result : public Node, public Representation {
 public:
  explicit Result(RepTag tag) : Representation(tag) {}
  Result(const Result&) = default;
  Result& operator=(const Result&) = default;

  virtual float GetResult(uint32_t classId) const = 0;
  virtual std::vector<IndexedResult> GetBestResults(uint32_t count) const = 0;
  virtual eResultType GetResultType(uint32_t classId) const = 0;
  virtual void SetResultItem(uint32_t classId, float value, eResultType type) = 0;
  virtual uint32_t GetFinalClassCount() const;
  // The class id of the i-th final class; 0 when there is none.
  virtual uint32_t GetFinalClassId(uint32_t i) const;
  // A copy with one reference.
  virtual Result* Clone() const = 0;

 protected:
  ~Result() override = default;
};

class TARN_EXPORT SparseResult : public Result, public XmlSaxCallback {
 public:
  // "Sres".
  static RepTag GetDefaultTag();
  // New results with one reference; BaseException 5 without memory.
  static SparseResult* Create();
  static SparseResult* Create(RepTag tag);

  SparseResult(const SparseResult&) = default;
  SparseResult& operator=(const SparseResult&) = default;

  float GetResult(uint32_t classId) const override;
  // All held items, whatever the count.
  std::vector<IndexedResult> GetBestResults(uint32_t count) const override;
  eResultType GetResultType(uint32_t classId) const override;
  // Changes the item of that class id, or appends one.
  void SetResultItem(uint32_t classId, float value, eResultType type) override;
  Result* Clone() const override;
  const std::vector<IndexedResult>& GetResults() const { return m_results; }
  void SetResults(const std::vector<IndexedResult>& results) { m_results = results; }
  bool IsValid() const override { return !m_results.empty(); }

  void OnStartElement(XmlSaxParser*, const unsigned char*, const unsigned char**) override {}
  void OnEndElement(XmlSaxParser*, const unsigned char*) override {}

 protected:
  SparseResult() : Result(GetDefaultTag()) {}
  explicit SparseResult(RepTag tag) : Result(tag) {}
  ~SparseResult() override = default;

 private:
  std::vector<IndexedResult> m_results;
};

class TARN_EXPORT FullResult : public Result, public XmlSaxCallback {
 public:
  // "Fres".
  static RepTag GetDefaultTag();
  static FullResult* Create();
  static FullResult* Create(RepTag tag);

  FullResult(const FullResult&) = default;
  FullResult& operator=(const FullResult&) = default;

  // 0 (and type 0) for a class id at or beyond the items.
  float GetResult(uint32_t classId) const override;
  std::vector<IndexedResult> GetBestResults(uint32_t count) const override;
  eResultType GetResultType(uint32_t classId) const override;
  // Grows the items up to the class id (new ones 0, kResultNone).
  void SetResultItem(uint32_t classId, float value, eResultType type) override;
  Result* Clone() const override;
  const std::vector<FullResultItem>& GetResults() const { return m_items; }
  void SetResults(const std::vector<FullResultItem>& items) { m_items = items; }
  bool IsValid() const override { return !m_items.empty(); }

  void OnStartElement(XmlSaxParser*, const unsigned char*, const unsigned char**) override {}
  void OnEndElement(XmlSaxParser*, const unsigned char*) override {}

 protected:
  FullResult() : Result(GetDefaultTag()) {}
  explicit FullResult(RepTag tag) : Result(tag) {}
  ~FullResult() override = default;

 private:
  std::vector<FullResultItem> m_items;
  std::vector<IndexedResult> m_best;  // working list of GetBestResults
};

// Holds one reference on a result; copies take their own.
class TARN_EXPORT ResultRef {
 public:
  ResultRef() = default;
  ResultRef(const ResultRef& other) : m_result(other.m_result) {
    if (m_result != nullptr) m_result->AddRefCount();
  }
  ResultRef& operator=(const ResultRef& other) {
    Reset(other.m_result);
    return *this;
  }
  ~ResultRef() { Reset(nullptr); }
  // Takes a reference on the new result and gives back the old one.
  void Reset(Result* result) {
    if (result != nullptr) result->AddRefCount();
    if (m_result != nullptr) m_result->Release();
    m_result = result;
  }
  Result* Get() const { return m_result; }

 private:
  Result* m_result = nullptr;
};

}  // namespace Tarn
