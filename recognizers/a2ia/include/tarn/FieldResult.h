// FieldResult: the result of one predefined cheque or deposit-ticket field
// (text, confidence, the field's characters with its box, page index), and
// FieldResultMap, the predefined results of the last recognition by field id.
//
// A FieldResult counts its references plainly (not interlocked): it belongs
// to the process-wide CheckReader wrapper, which recognises one request at a
// time under its engine mutex. The result owns one reference of its
// characters collection and releases it when it is deleted.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class XDocChars;

class TARN_EXPORT FieldResult {
 public:
  // A result holding one reference. The caller's reference of `characters`
  // passes to the result. BaseException 5 when no memory is left.
  static FieldResult* Create(const std::wstring& text, double confidence, XDocChars* characters,
                             int pageIndex);

  FieldResult(const FieldResult& other) = default;
  FieldResult& operator=(const FieldResult& other) = default;

  void AddRefCount() { ++m_refCount; }
  // At a count below 1 the result deletes itself.
  void Release();

  std::wstring GetText() const { return m_text; }
  double GetConfidence() const { return m_confidence; }
  // No reference is added.
  XDocChars* GetWord() const { return m_characters; }
  int GetPageIndex() const { return m_pageIndex; }

 protected:
  virtual ~FieldResult();

 private:
  FieldResult(const std::wstring& text, double confidence, XDocChars* characters, int pageIndex)
      : m_text(text), m_confidence(confidence), m_characters(characters), m_pageIndex(pageIndex) {}

  int32_t m_refCount = 1;
  std::wstring m_text;
  double m_confidence = 0.0;
  XDocChars* m_characters = nullptr;
  int m_pageIndex = 0;
};

// Field id to result; one reference per stored result.
class TARN_EXPORT FieldResultMap : public std::map<int32_t, FieldResult*> {
 public:
  FieldResultMap() = default;
  // A copy holds references of its own.
  FieldResultMap(const FieldResultMap& other);
  FieldResultMap& operator=(const FieldResultMap& other);
  virtual ~FieldResultMap();

  // Releases every stored result and empties the map.
  void Clear();
  // Stores `result` under `id` (taking over its reference), releasing what
  // was stored there.
  void Put(int32_t id, FieldResult* result);
};

}  // namespace Tarn
