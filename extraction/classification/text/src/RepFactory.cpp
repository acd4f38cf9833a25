// The representation and class-model pass over a document tree (see
// RepFactory.h).
#include "tarn/RepFactory.h"

#include "tarn/Cache.h"
#include "tarn/CallBack.h"
#include "tarn/QuadTransformer.h"
#include "tarn/TextRepresentation.h"

namespace Tarn {

namespace {

// A cancel request becomes an exception, so it leaves the tree walk at once and passes through the
// handlers in CreateNode that release the walker.
void Report(CallBack* progress, bool increment) {
  if (progress == nullptr) return;
  bool cancel = false;
  if (increment) {
    progress->Increment(1, &cancel);
  } else {
    progress->SetCurrent(0, &cancel);
  }
  if (cancel) throw UserCanceledException(ErrorId::kUserCanceled);
}

}  // namespace

uint32_t RepFactory::CountTextDocuments() {
  auto* root = dynamic_cast<DocumentNode*>(m_source);
  uint32_t count = 0;
  PreOrderTraverser<DocumentNode>* walk = PreOrderTraverser<DocumentNode>::Create(root);
  while (DocumentNode* node = walk->Next()) {
    if (node->GetRepresentationNode(TextRepresentation::GetDefaultTag()) != nullptr) ++count;
  }
  walk->Release();
  return count;
}

// Looks for the representation on the node first, then in the cache, and only then computes it
// from the text. Whatever is found or made ends up as a feature of the node, so a second pass over
// the same tree does no transforming. Null means that the node has no usable text.
QuadIntRep* RepFactory::Represent(DocumentNode* node, QuadClassRep* model) {
  QuadIntRep* representation = node->GetRepresentationAs<QuadIntRep>(QuadIntRep::GetDefaultTag());
  if (representation == nullptr) {
    auto* text = node->GetRepresentationAs<TextRepresentation>(TextRepresentation::GetDefaultTag());
    if (text != nullptr) {
      const bool cached = m_cache != nullptr && !text->GetFileName().empty();
      // The cache key is made from the file name alone, not from the text. Text without a file
      // name is transformed without touching the cache.
      const uint32_t id = cached ? m_cache->GetStringHash(text->GetFileName()) : 0;
      if (cached && m_cache->ItemExists(id)) {
        QuadIntRep* loaded = QuadIntRep::Create();
        if (m_cache->Load(id, loaded) && loaded->IsValid()) {
          node->AddFeature(loaded);
          representation = loaded;
        } else {
          loaded->Release();  // a broken item is made again below
        }
      }
      if (representation == nullptr) {
        m_transformer->DoTransform(text, node);
        representation = node->GetRepresentationAs<QuadIntRep>(QuadIntRep::GetDefaultTag());
        if (cached && representation != nullptr) m_cache->Save(id, representation);
      }
    }
  }
  // Progress comes before the model is updated, so a cancel here keeps this document out of the
  // class counts. Nodes without a representation do not advance the progress.
  if (representation != nullptr) Report(m_progress, true);
  if (m_makeClasses && model != nullptr && representation != nullptr) model->add(*representation);
  return representation;
}

// Without class models the results are features on the nodes and the return value is null, which
// is therefore no sign of failure. With them it returns the root of the model tree: the existing
// one, or a new one that carries one reference. Outside batch mode only the first node of the walk
// is handled.
Node* RepFactory::CreateNode() {
  if (m_transformer == nullptr) return nullptr;
  auto* root = dynamic_cast<DocumentNode*>(m_source);
  if (m_progress != nullptr) {
    m_progress->SetMaximum(m_batch ? CountTextDocuments() : 1);
    Report(m_progress, false);
  }
  if (root == nullptr) return nullptr;
  if (!m_makeClasses) {
    PreOrderTraverser<DocumentNode>* walk = PreOrderTraverser<DocumentNode>::Create(root);
    try {
      while (DocumentNode* node = walk->Next()) {
        Represent(node, nullptr);
        if (!m_batch) break;
      }
    } catch (...) {
      walk->Release();
      throw;
    }
    walk->Release();
    return nullptr;
  }
  QuadClassRep* result = nullptr;
  m_models.clear();
  if (m_existing != nullptr) {
    result = m_existing;
    // Indexes the existing models by class id, so documents add to them instead of starting new
    // ones. If two models share an id, emplace keeps the first. The map holds plain pointers that
    // count no reference.
    PreOrderTraverser<QuadClassRep>* models = PreOrderTraverser<QuadClassRep>::Create(result);
    while (QuadClassRep* model = models->Next()) m_models.emplace(model->GetClassId(), model);
    models->Release();
  } else {
    result = QuadClassRep::Create(m_alphabetSize, 0, nullptr);
    // The new root stands for class 0, so documents of class 0 are counted in the root itself.
    m_models[0] = result;
  }
  PreOrderTraverser<DocumentNode>* walk = PreOrderTraverser<DocumentNode>::Create(root);
  try {
    while (DocumentNode* node = walk->Next()) {
      QuadClassRep* model = nullptr;
      if (const auto found = m_models.find(node->GetClassId()); found != m_models.end()) {
        model = found->second;
      } else {
        // A new class hangs under the model of its parent document's class, or under the root if
        // that class has no model. Pre-order visits the parent document first, so its class is
        // already in the map: a document of class 5 below one of class 2 puts model 5 under model
        // 2.
        QuadClassRep* parent = result;
        if (DocumentNode* parentDocument = node->GetParentDocument(); parentDocument != nullptr) {
          if (const auto up = m_models.find(parentDocument->GetClassId()); up != m_models.end()) parent = up->second;
        }
        model = QuadClassRep::Create(m_alphabetSize, node->GetClassId(), parent);
        m_models.emplace(node->GetClassId(), model);
        parent->AddChild(model);
      }
      Represent(node, model);
      if (!m_batch) break;
    }
  } catch (...) {
    walk->Release();
    // Only a tree made in this call is given back. An existing tree keeps the models and counts
    // added before the failure.
    if (m_existing == nullptr) result->Release();
    throw;
  }
  walk->Release();
  return result;
}

}  // namespace Tarn
