// The text-file representation factory and transformer.
#include "tarn/TextFileRepFactory.h"
#include "internal/ModuleStatics.h"

#include <new>

#include "tarn/TextRepresentation.h"

namespace Tarn {

// Makes text representations that stand for files, and has them read their file when they are
// transformed. CreateRepresentation only records the name, and DoTransform later triggers the
// reading, ignoring nodes of other types. The tag name is built once on first use and kept until
// ReleaseTextFileTagName.
TextFileTransformer* TextFileTransformer::Create() { return new (std::nothrow) TextFileTransformer(); }

void TextFileTransformer::DoTransform(Node* source, Node*) {
  if (auto* text = dynamic_cast<TextRepresentation*>(source); text != nullptr) text->ReadFile();
}

namespace {
const std::string* g_tagName = nullptr;  // made at load, given back at unload
}  // namespace

const std::string& TextFileRepFactory::GetTagName() {
  if (g_tagName == nullptr) {
    const RepTag tag = TextRepresentation::GetDefaultTag();
    // The explicit length of 4 means the tag's characters need no terminator.
    g_tagName = new std::string(tag.chars, 4);
  }
  return *g_tagName;
}

void ReleaseTextFileTagName() {
  delete g_tagName;
  g_tagName = nullptr;
}

TextFileRepFactory* TextFileRepFactory::Create() { return new (std::nothrow) TextFileRepFactory(); }

RepTag TextFileRepFactory::GetRepTag() const { return TextRepresentation::GetDefaultTag(); }

Node* TextFileRepFactory::CreateRepresentation(const std::wstring& fileName, Cache*) {
  TextRepresentation* text = nullptr;
  try {
    text = TextRepresentation::Create(static_cast<Node*>(nullptr));
  } catch (...) {
    // A failed creation is reported as null, so callers have to test the result.
    return nullptr;
  }
  text->SetFileName(fileName);
  return text;
}

}  // namespace Tarn
