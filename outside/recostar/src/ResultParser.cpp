// StdApiResultParser.dll of the stand-in engine: the class factory
// "DocumentParser" and the parsers that walk a recognition result.
//
// A document parser is handed a result (SetResult) and answers its
// orientation and the region of its blocks. Every region covers positions 1
// to n of its n elements; a parser of a level reads the element at a position
// with a step of one unit. The context of a region (kept by the parser that
// gave it) hands out the parser of the next level: blocks, lines, words,
// characters and the characters' alternatives.
#include <memory>
#include <type_traits>
#include <vector>

#include "EngineLibraryExports.h"
#include "Factory.h"
#include "ResultParser.h"
#include "Script.h"
#include "tarn/platform/Export.h"

namespace tarn::recostar_standin {

namespace {

using Document = std::shared_ptr<const ScriptDocument>;

// Which children a context hands out.
enum class Level { Document, Block, Line, Word, Character };

// Declared ahead because parsers and contexts make each other: Region creates a Context, and a
// Context creates the parsers of the next level. Region is therefore defined only after Context is
// complete.
class Context;

// Selects the element at a position of 1..n; the step is one unit.
template <typename T>
int32_t StepTo(const std::vector<T>& items, int32_t position, const T*& selected) {
  // A position outside the list answers 0 and keeps the earlier selection. With three items,
  // position 3 selects items[2]; position 4 changes nothing, and the getters go on answering for
  // the element selected before.
  if (position < 1 || static_cast<size_t>(position) > items.size()) return 0;
  selected = &items[static_cast<size_t>(position - 1)];
  return 1;
}

// Parsers of every level that keep the contexts they hand out.
template <typename Interface>
class ParserBase : public ObjectBase<Interface> {
 public:
  ParserBase(const char* className, Document document)
      : ObjectBase<Interface>(className), document_(std::move(document)) {}

 protected:
  // A region over `count` elements whose context hands out `level`'s children.
  bool Region(Level level, const void* element, int32_t count, stdapi::ResultRegion* region);

  // This share keeps alive the vectors and elements that the derived parsers point into, even
  // after the result they came from is released.
  Document document_;
  // A region carries its context as a bare pointer, so the parser holds the reference. A context
  // stays valid for as long as the parser that gave it, through later steps as well.
  std::vector<Ref> contexts_;
};

// One class serves blocks, lines, words and characters. Each getter uses if constexpr to pick the
// element type it applies to, so the other branch is never compiled for types without that field,
// and answers 0 or false for them. Step must have selected an element before a getter has anything
// to tell.
template <typename T>
class ListParser : public ParserBase<stdapi::IResultParser> {
 public:
  // The items must lie inside the given document, as only the document is kept alive.
  ListParser(Document document, const std::vector<T>* items)
      : ParserBase("_ResultParser", std::move(document)), items_(items) {}

  int32_t Step(int32_t position, int32_t) override { return StepTo(*items_, position, selected_); }
  // Only characters have a box. The caller provides room for six numbers, and nothing is written
  // when the answer is false.
  bool GetBox(int32_t* six) override {
    if constexpr (std::is_same_v<T, ScriptCharacter>) {
      if (selected_ == nullptr || six == nullptr) return false;
      for (int i = 0; i < 6; ++i) six[i] = selected_->box[i];
      return true;
    }
    return false;
  }
  int32_t GetKind() override {
    if constexpr (std::is_same_v<T, ScriptWord>) return selected_ != nullptr ? selected_->kind : 0;
    return 0;
  }
  int32_t GetConfidence() override {
    if constexpr (std::is_same_v<T, ScriptCharacter>) {
      return selected_ != nullptr ? selected_->confidence : 0;
    }
    return 0;
  }
  uint8_t IsRejected() override {
    if constexpr (std::is_same_v<T, ScriptCharacter>) {
      return selected_ != nullptr && selected_->rejected ? 1 : 0;
    }
    return 0;
  }
  int32_t GetCode() override {
    if constexpr (std::is_same_v<T, ScriptCharacter>) return selected_ != nullptr ? selected_->code : 0;
    return 0;
  }
  bool GetAlternatives(stdapi::IObject*, stdapi::ResultRegion* region) override {
    if constexpr (std::is_same_v<T, ScriptCharacter>) {
      if (selected_ != nullptr) {
        // The context gets the address of the selected element, not of this parser's selection, so
        // stepping on does not change what a region handed out earlier refers to.
        return Region(Level::Character, selected_,
                      static_cast<int32_t>(selected_->alternatives.size()), region);
      }
    }
    return false;
  }
  bool GetCharacters(stdapi::IObject*, stdapi::ResultRegion* region) override {
    if constexpr (std::is_same_v<T, ScriptWord>) {
      if (selected_ != nullptr) {
        return Region(Level::Word, selected_, static_cast<int32_t>(selected_->characters.size()),
                      region);
      }
    }
    return false;
  }
  int32_t GetOrientation() override { return 0; }
  int32_t GetSkip() override {
    if constexpr (std::is_same_v<T, ScriptBlock>) return selected_ != nullptr && selected_->skip ? 1 : 0;
    return 0;
  }
  bool GetWords(stdapi::IObject*, stdapi::ResultRegion* region) override {
    if constexpr (std::is_same_v<T, ScriptLine>) {
      // A line without words still answers true with a count of 0; false means that nothing is
      // selected or the region is null.
      if (selected_ != nullptr) {
        return Region(Level::Line, selected_, static_cast<int32_t>(selected_->words.size()), region);
      }
    }
    return false;
  }
  bool SetResult(stdapi::IObject*) override { return false; }
  bool GetBlocks(stdapi::IObject*, stdapi::ResultRegion*) override { return false; }
  bool GetLines(stdapi::IObject*, stdapi::ResultRegion* region) override {
    if constexpr (std::is_same_v<T, ScriptBlock>) {
      if (selected_ != nullptr) {
        return Region(Level::Block, selected_, static_cast<int32_t>(selected_->lines.size()), region);
      }
    }
    return false;
  }

 private:
  const std::vector<T>* items_;
  // Null until the first successful Step.
  const T* selected_ = nullptr;
};

// Alternatives have an interface of their own, so they cannot be one more ListParser type, but
// they are selected by the same StepTo rules.
class AlternativeParser : public ParserBase<stdapi::IAlternativeParser> {
 public:
  AlternativeParser(Document document, const std::vector<ScriptAlternative>* items)
      : ParserBase("_AlternativeParser", std::move(document)), items_(items) {}

  int32_t Step(int32_t position, int32_t) override { return StepTo(*items_, position, selected_); }
  int32_t GetAlternativeConfidence() override { return selected_ != nullptr ? selected_->confidence : 0; }
  int32_t GetAlternativeCode() override { return selected_ != nullptr ? selected_->code : 0; }

 private:
  const std::vector<ScriptAlternative>* items_;
  const ScriptAlternative* selected_ = nullptr;
};

// Links one level to the next. The level says what the untyped element really is, and each getter
// checks it before casting, so a context answers for exactly one kind of parser. Its own share of
// the document keeps the element valid even if the parser that made it is given another result.
class Context : public ObjectBase<stdapi::IResultContext> {
 public:
  Context(Document document, Level level, const void* element)
      : ObjectBase("_ResultContext"), document_(std::move(document)), level_(level), element_(element) {}

  bool GetBlockParser(stdapi::IObject** parser) override {
    if (level_ != Level::Document) return false;
    // The top level reads the blocks from the document itself and has no need of the element
    // pointer. Each call makes a fresh parser with nothing selected yet.
    return Give(parser, new ListParser<ScriptBlock>(document_, &document_->blocks));
  }
  bool GetLineParser(stdapi::IObject** parser) override {
    if (level_ != Level::Block) return false;
    return Give(parser, new ListParser<ScriptLine>(document_, &As<ScriptBlock>()->lines));
  }
  bool GetWordParser(stdapi::IObject** parser) override {
    if (level_ != Level::Line) return false;
    return Give(parser, new ListParser<ScriptWord>(document_, &As<ScriptLine>()->words));
  }
  bool GetCharacterParser(stdapi::IObject** parser) override {
    if (level_ != Level::Word) return false;
    return Give(parser, new ListParser<ScriptCharacter>(document_, &As<ScriptWord>()->characters));
  }
  bool GetAlternativeParser(stdapi::IObject** parser) override {
    if (level_ != Level::Character) return false;
    return Give(parser, new AlternativeParser(document_, &As<ScriptCharacter>()->alternatives));
  }

 private:
  // An unchecked cast, valid only after the caller has matched the level: Block for ScriptBlock,
  // Line for ScriptLine and so on.
  template <typename T>
  const T* As() const {
    return static_cast<const T*>(element_);
  }
  // Takes over the new parser's single reference. With no out reference to receive it, the parser
  // is released at once, which deletes it.
  static bool Give(stdapi::IObject** out, stdapi::IObject* parser) {
    if (out == nullptr) {
      parser->Release();
      return false;
    }
    GiveOut(out, parser);
    return true;
  }

  Document document_;
  Level level_;
  const void* element_;
};

template <typename Interface>
bool ParserBase<Interface>::Region(Level level, const void* element, int32_t count,
                                   stdapi::ResultRegion* region) {
  if (region == nullptr) return false;
  // The new context's first reference is adopted here; storing the Ref below adds a second, and
  // the local one goes away on return. The parser's list then holds the only reference, and the
  // caller gets none of its own.
  Ref context(new Context(document_, level, element), false);
  *region = stdapi::ResultRegion{0, 1, count, context.get()};
  contexts_.push_back(context);
  return true;
}

// The root of the walk: it takes a result and leads to the blocks, while everything that needs a
// selected element answers 0 or false. Before SetResult succeeds there is no document, so the
// orientation is 0 and GetBlocks answers false.
class DocumentParser : public ParserBase<stdapi::IResultParser> {
 public:
  DocumentParser() : ParserBase("_ResultParser", nullptr) {}

  int32_t Step(int32_t, int32_t) override { return 0; }
  bool GetBox(int32_t*) override { return false; }
  int32_t GetKind() override { return 0; }
  int32_t GetConfidence() override { return 0; }
  uint8_t IsRejected() override { return 0; }
  int32_t GetCode() override { return 0; }
  bool GetAlternatives(stdapi::IObject*, stdapi::ResultRegion*) override { return false; }
  bool GetCharacters(stdapi::IObject*, stdapi::ResultRegion*) override { return false; }
  int32_t GetOrientation() override { return document_ != nullptr ? document_->orientation : 0; }
  int32_t GetSkip() override { return 0; }
  bool GetWords(stdapi::IObject*, stdapi::ResultRegion*) override { return false; }
  // Sharing the document lets the caller release the result afterwards. When the call is refused,
  // a document set earlier stays in place.
  bool SetResult(stdapi::IObject* result) override {
    Node* node = NodeOf(result);
    if (node == nullptr || node->document == nullptr) return false;
    if (LoadScript().FailureFor("SetResult") != nullptr) return false;
    document_ = node->document;
    return true;
  }
  bool GetBlocks(stdapi::IObject*, stdapi::ResultRegion* region) override {
    if (document_ == nullptr) return false;
    return Region(Level::Document, document_.get(), static_cast<int32_t>(document_->blocks.size()),
                  region);
  }
  bool GetLines(stdapi::IObject*, stdapi::ResultRegion*) override { return false; }
};

// A scripted failure shows only as a null object; no message is raised from here.
stdapi::IObject* MakeDocumentParser() {
  if (LoadScript().FailureFor("ParserCreate") != nullptr) return nullptr;
  return new DocumentParser();
}

}  // namespace

// Wraps the document in a short-lived result so that it enters the parser through SetResult like
// any other. The wrapper goes away on return, while the parser keeps its share of the document and
// its one reference passes to the caller.
stdapi::IObject* CreateDocumentParserFor(std::shared_ptr<const ScriptDocument> document) {
  Ref result(CreateResult(std::move(document), nullptr), false);
  auto* parser = new DocumentParser();
  parser->SetResult(result.get());
  return parser;
}

}  // namespace tarn::recostar_standin

TARN_C_EXPORT int32_t StdApiStandInFactoryCount() { return 1; }

TARN_C_EXPORT stdapi::IClassFactory* StdApiStandInFactory(int32_t index) {
  using tarn::recostar_standin::Factory;
  if (index != 0) return nullptr;
  return new Factory<>("DocumentParser", &tarn::recostar_standin::MakeDocumentParser);
}
