// TextClassifier ("TextClassifier"): learns one quad-gram model per class of
// a class tree (QuadClassRep) and decides by naive Bayes (BayesClassifier)
// with the models' mean log probabilities; TextClassifierFactory makes it
// for the classifier platform.
//
// Train: every document gets its "Iqad" representation, the class models
// are built, every valid model gets its log table and its energy range over
// all training documents, and Bayes learns the models. Retrain extends the
// current models (new classes get new ones) and keeps the wider of the old
// and new energy range. Classify writes a SparseResult under the result tag
// to the documents (the root only without batch), normalised, with at most
// GetMaxResults() classes.
//
// Stream version 1: version (32-bit), has-model byte, then the root model's
// stream. A copy of a classifier shares the model and the transformer,
// each kept alive by its own reference, so every copy may be released in
// any order.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "tarn/BayesClassifier.h"
#include "tarn/Classifier.h"
#include "tarn/ClassifierFactories.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class QuadTransformer;
class QuadClassRep;

class TARN_EXPORT TextClassifier : public Classifier {
 public:
  static constexpr int32_t kStreamVersion = 1;
  static constexpr int32_t kErrorVersion = 18;

  static const std::wstring& GetName();
  // A new classifier with one reference; BaseException 5 without memory.
  static TextClassifier* Create();

  TextClassifier(const TextClassifier& other);
  TextClassifier& operator=(const TextClassifier& other);
  ~TextClassifier() override;

  const std::wstring& GetClassifierName() const override { return GetName(); }
  RepTag GetExternalRepTag() const override;
  RepTag GetDefaultInternalRepTag() const override;
  void Train(DocumentNode* root, Cache* cache) override;
  void Retrain(DocumentNode* root, DocumentNode* second, Cache* cache, bool batch) override;
  void Classify(DocumentNode* root, Cache* cache, bool batch) override;
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;

  // The root of the class models (no new reference), null when untrained.
  QuadClassRep* GetQuadClassRep() const { return m_model; }

 protected:
  TextClassifier();

 private:
  QuadTransformer* Transformer();
  void SetModel(QuadClassRep* model);
  void Learn();

  BayesClassifier m_bayes;
  std::shared_ptr<QuadTransformer> m_transformer;
  QuadClassRep* m_model = nullptr;
};

class TARN_EXPORT TextClassifierFactory : public ClassifierFactory {
 public:
  static const std::wstring& GetFactoryName() { return TextClassifier::GetName(); }
  // Null without memory.
  static TextClassifierFactory* Create();
  TextClassifierFactory() = default;
  TextClassifierFactory(const TextClassifierFactory&) = default;
  ~TextClassifierFactory() override = default;

  const std::wstring& GetClassifierName() const override { return TextClassifier::GetName(); }
  Classifier* CreateClassifier() override { return TextClassifier::Create(); }
};

}  // namespace Tarn
