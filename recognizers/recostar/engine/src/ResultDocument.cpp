/*
 * Reads an engine recognition result level by level: document, blocks, lines, words, characters
 * and alternatives. Each element holds an engine parser; its list getters ask that parser for the
 * region of the children and the region's context for a parser that reads them, and keep both in a
 * ResultList. Number getters return 0 when the parser is absent or of the wrong kind, so callers
 * can't tell that from a real 0. The first parser comes from an engine class factory, whose
 * library is loaded on demand.
 */
#include "tarn/recostar/ResultDocument.h"

#include "tarn/Exceptions.h"
#include "tarn/recostar/EngineEntryPoints.h"

namespace RecoStar {

namespace {

constexpr const char* kDocumentParserFactory = "DocumentParser";
constexpr const char* kResultParserLibrary = "StdApiResultParser";
constexpr const wchar_t* kResultParserMissing =
    L"Installation error: Library 'StdApiResultParser.dll' is missing.";

// Holds one reference to a class factory.
class FactoryRef {
 public:
  FactoryRef() = default;
  // A copy would release the same reference a second time.
  FactoryRef(const FactoryRef&) = delete;
  FactoryRef& operator=(const FactoryRef&) = delete;
  ~FactoryRef() { Reset(); }
  void Reset() {
    if (factory_ != nullptr) factory_->Release();
    factory_ = nullptr;
  }
  // Drops the held reference first, so the same holder can be passed to a second lookup without
  // leaking the first factory.
  stdapi::IClassFactory** Out() {
    Reset();
    return &factory_;
  }
  stdapi::IClassFactory* Get() const { return factory_; }

 private:
  stdapi::IClassFactory* factory_ = nullptr;
};

// The factory is known by name once its library is loaded, so the lookup is tried first and
// repeated after loading. A library that won't load throws; one that loads without offering the
// factory gives false.
bool GetDocumentParserFactory(FactoryRef& factory) {
  if (StdApiGetClassFactoryByName(kDocumentParserFactory, factory.Out()) && factory.Get()) {
    return true;
  }
  if (!StdApiLoadLibrary(kResultParserLibrary)) {
    throw Tarn::BaseException(kRecognizeFailed, kResultParserMissing);
  }
  return StdApiGetClassFactoryByName(kDocumentParserFactory, factory.Out()) && factory.Get();
}

}  // namespace

// The two parser kinds have separate interfaces, each with its own Step, so the kind decides the
// cast. Null or any other kind gives 0.
int32_t StepResultParser(stdapi::IObject* parser, int32_t position, int32_t remaining) {
  if (parser == nullptr) return 0;
  if (parser->IsKindOf(stdapi::kKindResultParser)) {
    return static_cast<stdapi::IResultParser*>(parser)->Step(position, remaining);
  }
  if (parser->IsKindOf(stdapi::kKindAlternativeParser)) {
    return static_cast<stdapi::IAlternativeParser*>(parser)->Step(position, remaining);
  }
  return 0;
}

// The kind is checked first because static_cast does no check at run time. The pointer is borrowed
// from m_parser and must not be released by the caller.
stdapi::IResultParser* ResultElement::Parser() const {
  stdapi::IObject* parser = m_parser.Get();
  if (parser == nullptr || !parser->IsKindOf(stdapi::kKindResultParser)) return nullptr;
  return static_cast<stdapi::IResultParser*>(parser);
}

// Shared by all list getters: ask fetches the region of the children, child fetches the parser for
// them from the region's context. The list is written only after ask succeeds, so on an early
// return it still holds what an earlier call put there. A region without a result context is
// stored with an empty child parser. The returned reference is to the list passed in, so a later
// fill of that list changes what the caller sees.
template <typename Ask, typename Child>
ResultList& ResultElement::FillList(ResultList& list, Ask ask, Child child) {
  stdapi::IResultParser* parser = Parser();
  if (parser == nullptr) return list;
  stdapi::ResultRegion region{};
  if (!ask(parser, &region)) return list;
  InterfacePtr childParser;
  stdapi::IObject* context = region.context;
  if (context != nullptr && context->IsKindOf(stdapi::kKindResultContext)) {
    child(static_cast<stdapi::IResultContext*>(context), childParser.Out());
  }
  list.region = region;
  list.child = childParser;
  return list;
}

// Leaves m_parser empty if the factory, its creator or the new object is not available, but lets
// the exception for a missing library pass through.
ResultDocument::ResultDocument() {
  FactoryRef factory;
  if (!GetDocumentParserFactory(factory)) return;
  stdapi::ICreator* creator = factory.Get()->GetCreator();
  if (creator == nullptr) return;
  InterfacePtr parser;
  if (creator->CreateObject(parser.Out()) && parser) m_parser = parser;
}

// Works with two documents: made owns a fresh parser, and document starts without one and takes it
// over only when the parser accepts the result. A refused result therefore yields a document whose
// getters answer with 0 or unfilled lists.
ResultDocument ResultDocument::Open(const PObject& result) {
  ResultDocument made;
  ResultDocument document(NoParser{});
  if (stdapi::IResultParser* parser = made.Parser()) {
    if (parser->SetResult(result.GetObject())) document.m_parser = made.m_parser;
  }
  return document;
}

// Wraps a parser that already exists; NoParser selects the constructor that does not go through
// the class factory.
ResultDocument ResultDocument::OverParser(stdapi::IObject* parser) {
  ResultDocument document(NoParser{});
  document.m_parser = parser;
  return document;
}

int32_t ResultDocument::GetOrientation() {
  stdapi::IResultParser* parser = Parser();
  return parser != nullptr ? parser->GetOrientation() : 0;
}

// Blocks and lines are asked for with the element's own parser as context, whereas words,
// characters and alternatives pass m_context.
ResultList& ResultDocument::GetBlocks() {
  stdapi::IObject* self = m_parser.Get();
  return FillList(
      m_lists[0], [self](stdapi::IResultParser* p, stdapi::ResultRegion* r) { return p->GetBlocks(self, r); },
      [](stdapi::IResultContext* c, stdapi::IObject** out) { return c->GetBlockParser(out); });
}

int32_t ResultBlock::GetSkip() {
  stdapi::IResultParser* parser = Parser();
  return parser != nullptr ? parser->GetSkip() : 0;
}

ResultList& ResultBlock::GetLines() {
  stdapi::IObject* self = m_parser.Get();
  return FillList(
      m_lists[0], [self](stdapi::IResultParser* p, stdapi::ResultRegion* r) { return p->GetLines(self, r); },
      [](stdapi::IResultContext* c, stdapi::IObject** out) { return c->GetLineParser(out); });
}

ResultList& ResultLine::GetWords() {
  stdapi::IObject* context = m_context.Get();
  return FillList(
      m_lists[1],
      [context](stdapi::IResultParser* p, stdapi::ResultRegion* r) { return p->GetWords(context, r); },
      [](stdapi::IResultContext* c, stdapi::IObject** out) { return c->GetWordParser(out); });
}

int32_t ResultItem::GetKind() {
  stdapi::IResultParser* parser = Parser();
  return parser != nullptr ? parser->GetKind() : 0;
}

ResultList& ResultItem::GetCharacters() {
  stdapi::IObject* context = m_context.Get();
  return FillList(
      m_list,
      [context](stdapi::IResultParser* p, stdapi::ResultRegion* r) { return p->GetCharacters(context, r); },
      [](stdapi::IResultContext* c, stdapi::IObject** out) { return c->GetCharacterParser(out); });
}

int32_t ResultItem::GetCode() {
  stdapi::IResultParser* parser = Parser();
  return parser != nullptr ? parser->GetCode() : 0;
}

// Without a parser, out keeps the caller's values. Otherwise it is overwritten from an array that
// starts as zeros, so no uninitialized number can reach it.
ResultBox& ResultItem::GetBox(ResultBox& out) {
  stdapi::IResultParser* parser = Parser();
  if (parser == nullptr) return out;
  int32_t values[6] = {0, 0, 0, 0, 0, 0};
  parser->GetBox(values);
  out = ResultBox{values[0], values[1], values[2], values[3], values[4], values[5]};
  return out;
}

uint8_t ResultItem::IsRejected() {
  stdapi::IResultParser* parser = Parser();
  return parser != nullptr ? parser->IsRejected() : 0;
}

int32_t ResultItem::GetConfidence() {
  stdapi::IResultParser* parser = Parser();
  return parser != nullptr ? parser->GetConfidence() : 0;
}

// Uses the same m_list as GetCharacters, so calling one replaces the list returned by the other.
ResultList& ResultItem::GetAlternatives() {
  stdapi::IObject* context = m_context.Get();
  return FillList(
      m_list,
      [context](stdapi::IResultParser* p, stdapi::ResultRegion* r) { return p->GetAlternatives(context, r); },
      [](stdapi::IResultContext* c, stdapi::IObject** out) { return c->GetAlternativeParser(out); });
}

// Alternatives have their own interface, for which Parser() would return null, so they need this
// separate kind check.
stdapi::IAlternativeParser* ResultAlternative::AlternativeParser() const {
  stdapi::IObject* parser = m_parser.Get();
  if (parser == nullptr || !parser->IsKindOf(stdapi::kKindAlternativeParser)) return nullptr;
  return static_cast<stdapi::IAlternativeParser*>(parser);
}

int32_t ResultAlternative::GetConfidence() {
  stdapi::IAlternativeParser* parser = AlternativeParser();
  return parser != nullptr ? parser->GetAlternativeConfidence() : 0;
}

int32_t ResultAlternative::GetCode() {
  stdapi::IAlternativeParser* parser = AlternativeParser();
  return parser != nullptr ? parser->GetAlternativeCode() : 0;
}

}  // namespace RecoStar
