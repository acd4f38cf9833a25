// The quad-gram text classifier (see TextClassifier.h).
#include "tarn/TextClassifier.h"
#include "internal/ModuleStatics.h"

#include <istream>
#include <new>
#include <ostream>

#include "tarn/CallBack.h"
#include "tarn/Exceptions.h"
#include "tarn/QuadRepresentations.h"
#include "tarn/QuadTransformer.h"
#include "tarn/RepFactory.h"
#include "tarn/Result.h"
#include "tarn/StreamHelper.h"
#include "tarn/TextRepresentation.h"

namespace Tarn {

namespace {

// Trains a tree of quad-gram class models from a document tree, classifies documents against it,
// and stores it in streams. Train, Retrain and Load each end in Learn, which hands the finished
// tree to m_bayes, and Classify then works through m_bayes alone. The classifier holds one counted
// reference to the tree and replaces it through SetModel, while the transformer is made on first
// use and shared between copies. The model tree has to be complete before Learn runs.
void ReleaseTransformer(QuadTransformer* transformer) {
  if (transformer != nullptr) transformer->Release();
}

}  // namespace

namespace {
const std::wstring* g_classifierName = nullptr;  // made at load, given back at unload
}  // namespace

// The test and the allocation are not synchronised, so the first call has to come before several
// threads can ask. The reference stays valid until ReleaseTextClassifierName.
const std::wstring& TextClassifier::GetName() {
  if (g_classifierName == nullptr) g_classifierName = new std::wstring(L"TextClassifier");
  return *g_classifierName;
}

void ReleaseTextClassifierName() {
  delete g_classifierName;
  g_classifierName = nullptr;
}

TextClassifier::TextClassifier() { SetClsResultRepTag(SparseResult::GetDefaultTag()); }

TextClassifier* TextClassifier::Create() {
  TextClassifier* classifier = new (std::nothrow) TextClassifier();
  if (classifier == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  classifier->AddRefCount();
  return classifier;
}

// The copy shares the model tree instead of cloning it, so changes to its nodes through one object
// show in the other. The reference added here is the one this object's destructor gives back.
TextClassifier::TextClassifier(const TextClassifier& other)
    : Classifier(other), m_bayes(other.m_bayes), m_transformer(other.m_transformer), m_model(other.m_model) {
  if (m_model != nullptr) m_model->AddRefCount();
}

TextClassifier& TextClassifier::operator=(const TextClassifier& other) {
  if (this == &other) return *this;
  Classifier::operator=(other);
  m_bayes = other.m_bayes;
  m_transformer = other.m_transformer;
  if (other.m_model != nullptr) other.m_model->AddRefCount();
  SetModel(other.m_model);
  return *this;
}

TextClassifier::~TextClassifier() { SetModel(nullptr); }

// Takes over a reference the caller holds.
void TextClassifier::SetModel(QuadClassRep* model) {
  // A null argument just gives up the held tree, which is how Train, Load and the destructor empty
  // the classifier.
  if (m_model != nullptr && m_model != model) m_model->Release();
  m_model = model;
}

RepTag TextClassifier::GetExternalRepTag() const { return TextRepresentation::GetDefaultTag(); }

// Train, Retrain and Classify name the quad-gram tag directly, so a different tag returned here
// would not reach them.
RepTag TextClassifier::GetDefaultInternalRepTag() const { return QuadIntRep::GetDefaultTag(); }

QuadTransformer* TextClassifier::Transformer() {
  if (!m_transformer) {
    QuadTransformer* made = new (std::nothrow) QuadTransformer();
    if (made == nullptr) throw BaseException(ErrorId::kOutOfMemory);
    // The transformer is reference counted, so the last owner has to call Release instead of
    // delete. Copies made after this point share it.
    m_transformer = std::shared_ptr<QuadTransformer>(made, ReleaseTransformer);
  }
  return m_transformer.get();
}

void TextClassifier::Learn() {
  BayesControl control;
  control.SetDoLearn(true);
  control.SetClassTag(QuadClassRep::GetDefaultTag());
  control.SetRootClass(m_model);
  m_bayes.DoAlgorithm(&control);
}

void TextClassifier::Train(DocumentNode* root, Cache* cache) {
  QuadTransformer* transformer = Transformer();
  // A null root leaves the present model as it was, because nothing has been dropped yet.
  if (root == nullptr) return;
  uint32_t alphabet = transformer->GetAlphabetSize();
  // The old state goes before the pass, so a cancelled or failed training leaves a classifier
  // without a model.
  SetModel(nullptr);
  m_bayes = BayesClassifier();
  RepFactory factory(root, transformer, cache);
  factory.SetMakeClasses(true);
  factory.SetBatch(true);
  factory.SetAlphabetSize(&alphabet);
  factory.SetProgress(GetCallBack());
  auto* model = dynamic_cast<QuadClassRep*>(factory.CreateNode());
  if (model == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  SetModel(model);
  PreOrderTraverser<QuadClassRep>* walk = PreOrderTraverser<QuadClassRep>::Create(m_model);
  while (QuadClassRep* node = walk->Next()) {
    // A model without quad-grams is not valid and keeps the energies it was created with.
    if (!node->IsValid()) continue;
    node->CalculateLogRepresentation();
    // Scores the documents with the log table made just before, so the two calls can't change
    // places. It sets the maximum energy as well as the minimum.
    node->CalculateMinimumEnergy(root, QuadIntRep::GetDefaultTag());
  }
  walk->Release();
  Learn();
}

void TextClassifier::Retrain(DocumentNode* root, DocumentNode*, Cache* cache, bool batch) {
  QuadTransformer* transformer = Transformer();
  if (root == nullptr) return;
  uint32_t alphabet = transformer->GetAlphabetSize();
  RepFactory factory(root, transformer, cache);
  factory.SetMakeClasses(true);
  factory.SetBatch(batch);
  factory.SetAlphabetSize(&alphabet);
  factory.SetExistingModels(m_model);
  Node* made = factory.CreateNode();
  // The factory may extend the tree it was given and return that same tree, in which case m_model
  // already points at it.
  if (auto* model = dynamic_cast<QuadClassRep*>(made); model != nullptr && model != m_model) SetModel(model);
  if (m_model == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  PreOrderTraverser<QuadClassRep>* walk = PreOrderTraverser<QuadClassRep>::Create(m_model);
  walk->Next();  // the root model keeps its range
  while (QuadClassRep* node = walk->Next()) {
    const double oldMinimum = node->GetMinimumEnergy(), oldMaximum = node->GetMaximumEnergy();
    node->CalculateLogRepresentation();
    node->CalculateMinimumEnergy(root, QuadIntRep::GetDefaultTag());
    // The range may only widen, and 0.0 counts as not yet set. With an old range of -3.0 to -1.0
    // and a new one of -2.5 to -1.5, the result is -3.0 to -1.0.
    if (oldMinimum != 0.0 && oldMinimum < node->GetMinimumEnergy()) node->SetMinimumEnergy(oldMinimum);
    if (oldMaximum != 0.0) {
      if (oldMaximum > node->GetMaximumEnergy()) node->SetMaximumEnergy(oldMaximum);
    } else if (node->GetMaximumEnergy() == node->GetMinimumEnergy()) {
      // Minimum and maximum coincide when, say, one document was scored. Energies are negative, so
      // halving raises the maximum: -2.0 and -2.0 become -2.0 and -1.0.
      node->SetMaximumEnergy(node->GetMinimumEnergy() * 0.5);
    }
  }
  walk->Release();
  Learn();
}

void TextClassifier::Classify(DocumentNode* root, Cache* cache, bool batch) {
  QuadTransformer* transformer = Transformer();
  if (root == nullptr) return;
  RepFactory factory(root, transformer, cache);
  factory.SetBatch(batch);
  factory.SetProgress(GetCallBack());
  // Called for its effect of attaching quad-gram representations to the document nodes. No class
  // models are asked for, so there is no result to keep.
  factory.CreateNode();
  BayesControl control;
  control.SetResultTag(GetClsResultRepTag());
  control.SetDoClassify(true);
  control.SetDoBatch(batch);
  control.SetDoNormalize(true);
  control.SetMaxResults(GetMaxResults());
  control.SetDocumentTag(QuadIntRep::GetDefaultTag());
  control.SetRootDocument(root);
  if (CallBack* callback = GetCallBack(); callback != nullptr) {
    bool cancel = false;
    // Restarts the progress for the second phase and gives the user a chance to cancel between the
    // two.
    callback->SetCurrent(0, &cancel);
    if (cancel) throw UserCanceledException(ErrorId::kUserCanceled);
  }
  // The callback is lent for this run only. Both the normal and the throwing path take it back, so
  // m_bayes never keeps a pointer past the call.
  m_bayes.SetCallBack(GetCallBack());
  try {
    m_bayes.DoAlgorithm(&control);
  } catch (...) {
    m_bayes.SetCallBack(nullptr);
    throw;
  }
  m_bayes.SetCallBack(nullptr);
}

bool TextClassifier::Save(std::ostream* stream) {
  if (stream == nullptr) throw BaseException(ErrorId::kMissingObject);
  StreamHelper::WriteLong(stream, kStreamVersion);
  StreamHelper::WriteBool(stream, m_model != nullptr);
  // An untrained classifier still leaves a readable stream, which Load accepts as one without a
  // model, but the result here is false.
  if (m_model == nullptr) return false;
  return m_model->Save(stream);
}

bool TextClassifier::Load(std::istream* stream) {
  if (stream == nullptr) throw BaseException(ErrorId::kMissingObject);
  // The old model goes first, so a refused stream leaves the classifier empty and not half
  // replaced.
  SetModel(nullptr);
  m_bayes = BayesClassifier();
  if (StreamHelper::ReadLong(stream) != kStreamVersion) throw BaseException(kErrorVersion, L"TextClassifier");
  if (StreamHelper::ReadBool(stream)) {
    // An empty shell that Load fills. Until SetModel takes it over, this function owns it and must
    // release it on both failing paths.
    QuadClassRep* model = QuadClassRep::Create(static_cast<const uint32_t*>(nullptr), 0, nullptr);
    bool loaded = false;
    try {
      loaded = model->Load(stream);
    } catch (...) {
      model->Release();
      throw;
    }
    if (!loaded) {
      model->Release();
      return false;
    }
    SetModel(model);
    // The stream holds only the models, so what m_bayes derives from them is worked out again.
    Learn();
  }
  return true;
}

}  // namespace Tarn
