// The client of the engine's result documents: a small tree of classes, one
// per level of a recognition result (document, block, line, word or
// character, alternative), read through the engine's document parser
// ("DocumentParser" of the result-parser library "StdApiResultParser.dll").
//
// Each element holds a parser object, which answers the element's accessors,
// and a context object. A list accessor asks the parser for the region of the
// element's children and the region's context for the parser of the next
// level; an enumerator made from the list then steps through the region: the
// parser reads the element at the current position and answers how many units
// it used, and the enumerator's element answers for the element just read.
// An element without parser object answers 0 and leaves its lists untouched.
//
// A result-parser library that cannot be loaded is an installation error of
// the engine: opening a document then throws Tarn::BaseException 3002 with the
// text "Installation error: Library 'StdApiResultParser.dll' is missing.", the
// failure of a recognition pass, which the recognizers' entries catch.
#pragma once

#include <cstdint>

#include "tarn/recostar/InterfacePtr.h"
#include "tarn/recostar/PObject.h"
#include "tarn/recostar/ResultBox.h"
#include "tarn/recostar/StdApi.h"

namespace RecoStar {

// The error id of a failed recognition pass.
constexpr int32_t kRecognizeFailed = 3002;

// A region of the result and the parser of its elements; zeroed and empty at start.
struct ResultList {
  stdapi::ResultRegion region{};
  InterfacePtr child;
};

class ResultElement {
 public:
  bool HasParser() const { return static_cast<bool>(m_parser); }
  stdapi::IObject* ParserObject() const { return m_parser.Get(); }
  void SetParser(stdapi::IObject* parser, stdapi::IObject* context) {
    m_parser = parser;
    m_context = context;
  }

 protected:
  stdapi::IResultParser* Parser() const;
  // Fills `list` from the region that `ask` gives and the child parser that
  // `child` gets from the region's context; nothing without parser object.
  template <typename Ask, typename Child>
  ResultList& FillList(ResultList& list, Ask ask, Child child);

  InterfacePtr m_parser;
  InterfacePtr m_context;
};

class ResultDocument : public ResultElement {
 public:
  // Makes the engine's document parser (none when its factory or creator fails).
  ResultDocument();
  // A document over the engine object of a recognition result; without parser
  // object when the parser cannot be made or refuses the result.
  static ResultDocument Open(const PObject& result);
  // A document over a parser object that already holds a result.
  static ResultDocument OverParser(stdapi::IObject* parser);

  int32_t GetOrientation();
  ResultList& GetBlocks();

 private:
  struct NoParser {};
  explicit ResultDocument(NoParser) {}

  ResultList m_lists[3];
};

class ResultBlock : public ResultElement {
 public:
  int32_t GetSkip();
  ResultList& GetLines();

 private:
  ResultList m_lists[8];
};

class ResultLine : public ResultElement {
 public:
  ResultList& GetWords();

 private:
  ResultList m_lists[4];
};

// A word or a character.
class ResultItem : public ResultElement {
 public:
  int32_t GetKind();
  ResultList& GetCharacters();
  int32_t GetCode();
  ResultBox& GetBox(ResultBox& out);
  uint8_t IsRejected();
  int32_t GetConfidence();
  ResultList& GetAlternatives();

 private:
  ResultList m_list;
};

class ResultAlternative : public ResultElement {
 public:
  int32_t GetConfidence();
  int32_t GetCode();

 private:
  stdapi::IAlternativeParser* AlternativeParser() const;
};

// Steps through one list's region.
template <typename Element>
class ResultEnumerator {
 public:
  explicit ResultEnumerator(const ResultList& list)
      : m_start(list.region.start), m_end(list.region.end), m_current(list.region.start) {
    m_element.SetParser(list.child.Get(), list.region.context);
  }

  // Reads the next element; false at the end of the region.
  bool Next();
  Element& Current() { return m_element; }

 private:
  Element m_element;
  int32_t m_start;
  int32_t m_end;
  int32_t m_current;
};

using BlockEnumerator = ResultEnumerator<ResultBlock>;
using LineEnumerator = ResultEnumerator<ResultLine>;
using ItemEnumerator = ResultEnumerator<ResultItem>;
using AlternativeEnumerator = ResultEnumerator<ResultAlternative>;

// The parser's step at a position: how many units the element there used.
int32_t StepResultParser(stdapi::IObject* parser, int32_t position, int32_t remaining);

template <typename Element>
bool ResultEnumerator<Element>::Next() {
  if (m_current == 0 || m_current > m_end) return false;
  const int32_t step = StepResultParser(m_element.ParserObject(), m_current, m_end - m_current);
  if (step <= 0) {
    m_current = m_end;
    return false;
  }
  // A step past the region's end ends it after this element; 0 marks the end
  // so that no position beyond the 32-bit range is ever formed.
  const int64_t next = static_cast<int64_t>(m_current) + step;
  m_current = next > m_end ? 0 : static_cast<int32_t>(next);
  return true;
}

}  // namespace RecoStar
