// The text-file representation factory and transformer.
#include "tarn/TextFileRepFactory.h"

#include <new>

#include "tarn/TextRepresentation.h"

namespace Tarn {

TextFileTransformer* TextFileTransformer::Create() { return new (std::nothrow) TextFileTransformer(); }

void TextFileTransformer::DoTransform(Node* source, Node*) {
  if (auto* text = dynamic_cast<TextRepresentation*>(source); text != nullptr) text->ReadFile();
}

const std::string& TextFileRepFactory::GetTagName() {
  static const std::string* name = [] {
    const RepTag tag = TextRepresentation::GetDefaultTag();
    return new std::string(tag.chars, 4);
  }();
  return *name;
}

TextFileRepFactory* TextFileRepFactory::Create() { return new (std::nothrow) TextFileRepFactory(); }

RepTag TextFileRepFactory::GetRepTag() const { return TextRepresentation::GetDefaultTag(); }

Node* TextFileRepFactory::CreateRepresentation(const std::wstring& fileName, Cache*) {
  TextRepresentation* text = nullptr;
  try {
    text = TextRepresentation::Create(static_cast<Node*>(nullptr));
  } catch (...) {
    return nullptr;
  }
  text->SetFileName(fileName);
  return text;
}

}  // namespace Tarn
