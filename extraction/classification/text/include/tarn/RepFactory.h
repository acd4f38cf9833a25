// RepFactory and PreOrderTraverser: the walks of the text classifier over
// a document tree.
//
// PreOrderTraverser<T> walks a tree depth first with a stack of its own: a
// node before its children, children in their stored order, each subtree
// whole before the next sibling; only children of kind T are walked.
//
// RepFactory gives every document of a tree its quad-gram representation
// ("Iqad", made by the QuadTransformer from the document's
// TextRepresentation, or read from the cache) and, with make classes,
// builds the tree of class models (QuadClassRep) that mirrors the class
// ids of the documents: one model per class id, made under the model of
// its parent document's class (or the root model), each document's counts
// added to its class's model; documents of class id 0 go to the root
// model. The cache key is the string hash of the text's file name; a text
// held as a string (no file name) is never cached, so two texts cannot
// share a key. Progress: the maximum is the number of text documents (1
// without batch), one step per represented document; a cancel gives
// UserCanceledException 20.
#pragma once

#include <cstdint>
#include <deque>
#include <map>

#include "tarn/DocumentNode.h"
#include "tarn/Exceptions.h"
#include "tarn/Iterator.h"
#include "tarn/Node.h"
#include "tarn/QuadRepresentations.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class Cache;
class CallBack;
class QuadTransformer;

template <class T>
class PreOrderTraverser {
 public:
  // A walk from root (empty for null); BaseException 5 without memory.
  static PreOrderTraverser* Create(T* root) {
    auto* walk = new (std::nothrow) PreOrderTraverser();
    if (walk == nullptr) throw BaseException(ErrorId::kOutOfMemory);
    if (root != nullptr) walk->m_stack.push_back(root);
    return walk;
  }
  PreOrderTraverser(const PreOrderTraverser&) = default;
  PreOrderTraverser& operator=(const PreOrderTraverser&) = default;

  // The next node, null at the end.
  T* Next() {
    if (m_stack.empty()) return nullptr;
    T* node = m_stack.back();
    m_stack.pop_back();
    PushChildren(node);
    return node;
  }
  bool Done() const { return m_stack.empty(); }
  void Release() { delete this; }

 private:
  PreOrderTraverser() = default;
  void PushChildren(T* node);

  std::deque<T*> m_stack;
};

template <>
inline void PreOrderTraverser<DocumentNode>::PushChildren(DocumentNode* node) {
  if (node->GetComposite() == nullptr) return;
  const std::vector<Node*>& children = node->GetChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (auto* child = dynamic_cast<DocumentNode*>(*it); child != nullptr) m_stack.push_back(child);
  }
}

template <>
inline void PreOrderTraverser<QuadClassRep>::PushChildren(QuadClassRep* node) {
  Iterator* iterator = node->CreateIterator();
  if (iterator == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  std::vector<QuadClassRep*> children;
  for (iterator->Start(); !iterator->Done(); iterator->Next()) {
    if (auto* child = dynamic_cast<QuadClassRep*>(iterator->Current()); child != nullptr) children.push_back(child);
  }
  iterator->Release();
  for (auto it = children.rbegin(); it != children.rend(); ++it) m_stack.push_back(*it);
}

class TARN_EXPORT RepFactory : public NodeFactory {
 public:
  RepFactory(Node* source, QuadTransformer* transformer, Cache* cache)
      : m_source(source), m_transformer(transformer), m_cache(cache) {}
  ~RepFactory() override = default;

  void SetMakeClasses(bool value) { m_makeClasses = value; }
  void SetBatch(bool value) { m_batch = value; }
  void SetAlphabetSize(const uint32_t* size) { m_alphabetSize = size; }
  void SetExistingModels(QuadClassRep* models) { m_existing = models; }
  void SetProgress(CallBack* progress) { m_progress = progress; }

  // With make classes the root class model (a new one with one reference,
  // or the existing models); otherwise null, after representing the
  // documents. Null as well without transformer or document source.
  Node* CreateNode() override;
  // Nodes of the source tree with a TextRepresentation.
  uint32_t CountTextDocuments();

 private:
  QuadIntRep* Represent(DocumentNode* node, QuadClassRep* model);

  bool m_makeClasses = false;
  bool m_batch = true;
  Node* m_source;
  QuadTransformer* m_transformer;
  Cache* m_cache;
  const uint32_t* m_alphabetSize = nullptr;
  QuadClassRep* m_existing = nullptr;
  std::map<uint32_t, QuadClassRep*> m_models;
  CallBack* m_progress = nullptr;
};

}  // namespace Tarn
