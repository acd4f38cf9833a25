// The engine client's walk of a recognition result, over the stand-in's
// parsers of a document that the input describes in the stand-in's script
// format: every level is enumerated and every accessor read, the boxes
// transformed by the document's angle.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "Objects.h"
#include "ResultParser.h"
#include "Script.h"
#include "tarn/recostar/ResultDocument.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

void Walk(RecoStar::ResultDocument& document) {
  RecoStar::ResultTransform transform;
  RecoStar::MakeResultTransform(document.GetOrientation(), 1000, 2000, transform);
  RecoStar::BlockEnumerator blocks(document.GetBlocks());
  while (blocks.Next()) {
    blocks.Current().GetSkip();
    RecoStar::LineEnumerator lines(blocks.Current().GetLines());
    while (lines.Next()) {
      RecoStar::ItemEnumerator words(lines.Current().GetWords());
      while (words.Next()) {
        words.Current().GetKind();
        RecoStar::ItemEnumerator chars(words.Current().GetCharacters());
        while (chars.Next()) {
          RecoStar::ResultItem& c = chars.Current();
          RecoStar::ResultBox box;
          RecoStar::TransformBox(transform, c.GetBox(box));
          c.GetCode();
          c.GetConfidence();
          c.IsRejected();
          RecoStar::AlternativeEnumerator alternatives(c.GetAlternatives());
          while (alternatives.Next()) {
            alternatives.Current().GetCode();
            alternatives.Current().GetConfidence();
          }
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  using namespace tarn::recostar_standin;
  Script script;
  if (!ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), script)) return 0;
  auto document = std::make_shared<const ScriptDocument>(script.document);
  Ref parser(CreateDocumentParserFor(document), false);
  RecoStar::ResultDocument walked = RecoStar::ResultDocument::OverParser(parser.get());
  Walk(walked);
  return 0;
}
