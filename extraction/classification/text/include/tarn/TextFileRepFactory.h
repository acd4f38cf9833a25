// TextFileRepFactory and TextFileTransformer: how the project library
// represents a document by the text file that holds its text. The
// factory's representation is a TextRepresentation naming the file; the
// transformer reads the named file into it.
#pragma once

#include <string>

#include "tarn/ClassifierFactories.h"
#include "tarn/Node.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT TextFileTransformer : public Transformer {
 public:
  // Null without memory.
  static TextFileTransformer* Create();
  TextFileTransformer() = default;
  TextFileTransformer(const TextFileTransformer&) = default;
  ~TextFileTransformer() override = default;
  // Reads the file that a TextRepresentation source names; others do nothing.
  void DoTransform(Node* source, Node* target) override;
};

class TARN_EXPORT TextFileRepFactory : public ExternalRepFactory {
 public:
  // The four characters of TextRepresentation's tag.
  static const std::string& GetTagName();
  // Null without memory.
  static TextFileRepFactory* Create();
  TextFileRepFactory() = default;
  TextFileRepFactory(const TextFileRepFactory&) = default;
  ~TextFileRepFactory() override = default;

  const std::string& GetRepTagName() const override { return GetTagName(); }
  RepTag GetRepTag() const override;
  // A TextRepresentation naming the file (one reference); the cache is not
  // used.
  Node* CreateRepresentation(const std::wstring& fileName, Cache* cache) override;
  Transformer* CreateTransformer() override { return TextFileTransformer::Create(); }
};

}  // namespace Tarn
