// The configuration objects of the invoice header locator: keywords and
// keyword lists (the printed labels that announce a field), currencies, and
// the search and amount records its Locate works with.
//
// InvHeaderLocKeyword, KeywordList and Currency are reference counted:
// Create hands out one reference, AddRefCount adds one, the last Release
// deletes the object. They are not copyable. A KeywordList holds one
// reference of each keyword it lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

enum eKeywordList : int32_t {
  KL_InvoiceDate = 0,
  KL_InvoiceNumber = 1,
  KL_OrderDate = 2,
  KL_OrderNumber = 3,
};

class TARN_EXPORT InvHeaderLocKeyword {
 public:
  static InvHeaderLocKeyword* Create();
  static InvHeaderLocKeyword* Create(const std::wstring& keyword);
  InvHeaderLocKeyword(const InvHeaderLocKeyword&) = delete;
  InvHeaderLocKeyword& operator=(const InvHeaderLocKeyword&) = delete;
  int32_t AddRefCount();
  int32_t Release();

  std::wstring GetKeyword() const { return m_keyword; }
  void SetKeyword(const std::wstring& v) { m_keyword = v; }
  std::wstring GetDictionary() const { return m_dictionary; }
  void SetDictionary(const std::wstring& v) { m_dictionary = v; }
  double GetWeight() const { return m_weight; }
  void SetWeight(double v) { m_weight = v; }
  void Clear() {}

 private:
  InvHeaderLocKeyword() = default;
  ~InvHeaderLocKeyword() = default;
  std::wstring m_keyword;
  std::wstring m_dictionary;
  double m_weight = 1.0;
  int32_t m_refCount = 0;
};

class TARN_EXPORT KeywordList {
 public:
  static KeywordList* Create();
  KeywordList(const KeywordList&) = delete;
  KeywordList& operator=(const KeywordList&) = delete;
  int32_t AddRefCount();
  int32_t Release();

  unsigned int Count() const { return static_cast<unsigned int>(m_keywords.size()); }
  void Add(InvHeaderLocKeyword* keyword);
  // OutOfBoundsException 8 (index, count) for an index not below Count.
  InvHeaderLocKeyword* GetKeyword(unsigned int index) const;
  void Remove(unsigned int index);
  void Clear();

 private:
  KeywordList() = default;
  ~KeywordList();
  std::vector<InvHeaderLocKeyword*> m_keywords;
  int32_t m_refCount = 0;
};

class TARN_EXPORT Currency {
 public:
  static Currency* Create();
  static Currency* Create(std::wstring abbreviation, std::wstring result);
  Currency(const Currency&) = delete;
  Currency& operator=(const Currency&) = delete;
  int32_t AddRefCount();
  int32_t Release();

  std::wstring GetAbbreviation() const { return m_abbreviation; }
  void SetAbbreviation(const std::wstring& v) { m_abbreviation = v; }
  std::wstring GetResult() const { return m_result; }
  void SetResult(const std::wstring& v) { m_result = v; }
  // Working values of Locate; not stored with the definition.
  double GetConfidence() const { return m_confidence; }
  void SetConfidence(double v) { m_confidence = v; }
  int32_t GetHitCount() const { return m_hitCount; }
  void SetHitCount(int32_t v) { m_hitCount = v; }
  void Clear() {}

 private:
  Currency() = default;
  ~Currency() = default;
  std::wstring m_abbreviation;
  std::wstring m_result;
  double m_confidence = 0.0;
  int32_t m_hitCount = 0;
  int32_t m_refCount = 0;
};

// A keyword found on the document: the words it covers (document indexes),
// their texts joined by spaces, the union of their boxes, the page and
// text line of the word that started it, the summed search score, the
// position of the keyword in its list and the field ids the search
// reported for the first word. The currency pass uses lastWord for the
// currency's position in the currency list and textLine for the word's
// position within its text line.
struct SearchHit {
  int32_t firstWord = 0;
  int32_t lastWord = 0;
  std::wstring text;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t page = 0;
  int32_t textLine = 0;
  double score = 0.0;
  int32_t keywordIndex = 0;
  std::vector<uint16_t> fieldIds;
};

// One usable amount alternative.
struct CAmount {
  double confidence = 0.0;
  int32_t left = 0;
  int32_t width = 0;
  int32_t top = 0;
  int32_t height = 0;
  int32_t page = 0;
  int32_t line = 0;
  double value = 0.0;
  int32_t index = 0;
};

// Total = net + tax (indexes into the amount list) at a rate, as the source
// of the rate holds it (a fraction, or percent for the own tax list).
struct Triple {
  int32_t total = 0;
  int32_t net = 0;
  int32_t tax = 0;
  double rate = 0.0;
  double confidence = 0.0;
  int32_t page = 0;
};

// Total = net + tax + an untaxed extra amount.
struct Quadruple {
  int32_t total = 0;
  int32_t net = 0;
  int32_t tax = 0;
  int32_t extra = 0;
  double rate = 0.0;
  double confidence = 0.0;
  int32_t page = 0;
};

}  // namespace Tarn
