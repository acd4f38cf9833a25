// DocumentNode and VectorIterator: the tree that classifiers and analyzers
// work on. A document node is a composite that carries a class id, the
// document it was made from (its parent document) and, as features, the
// representations of that document (a text, a quad-gram count, a result),
// each found by its tag.
//
// Ownership: AddChild takes over the caller's reference on the child and
// makes this node its parent document when the child has none;
// AddRepresentation takes over the reference on the representation. A
// copy shares the children (it takes a reference on each) and the
// representations (see Node).
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/Iterator.h"
#include "tarn/Node.h"
#include "tarn/Representation.h"
#include "tarn/platform/Export.h"

namespace Tarn {

// An iterator over a vector of nodes that it does not own; the vector must
// outlive the iterator and not change while it is used.
class TARN_EXPORT VectorIterator : public Iterator {
 public:
  explicit VectorIterator(std::vector<Node*>& nodes) : m_nodes(&nodes) {}
  VectorIterator(const VectorIterator&) = default;
  VectorIterator& operator=(const VectorIterator&) = default;
  ~VectorIterator() override = default;
  // Null when no memory is left.
  static VectorIterator* Create(std::vector<Node*>& nodes);

  void Start() override { m_position = 0; }
  void Next() override { ++m_position; }
  bool Done() override { return m_position >= m_nodes->size(); }
  Node* Current() override { return Done() ? nullptr : (*m_nodes)[m_position]; }

 private:
  std::vector<Node*>* m_nodes;
  size_t m_position = 0;
};

class TARN_EXPORT DocumentNode : public Composite {
 public:
  // A new node with one reference; BaseException 5 without memory.
  static DocumentNode* Create();

  DocumentNode(const DocumentNode& other);
  DocumentNode& operator=(const DocumentNode& other);

  void SetClassId(uint32_t classId) { m_classId = classId; }
  uint32_t GetClassId() const { return m_classId; }
  void SetParentDocument(DocumentNode* parent) { m_parentDocument = parent; }
  DocumentNode* GetParentDocument() const { return m_parentDocument; }

  void AddChild(Node* child) override;
  // Hands the child's reference to the caller; null outside the list.
  Node* RemoveChild(unsigned int index) override;
  unsigned int ChildCount() const override { return static_cast<unsigned int>(m_children.size()); }
  Iterator* CreateIterator() override { return GetVectorIterator(); }
  // An iterator over the children positioned at the first; null without memory.
  VectorIterator* GetVectorIterator();
  std::vector<Node*>& GetChildren() { return m_children; }

  // Representations: the features of the node that are representations.
  void AddRepresentation(Node* representation) { AddFeature(representation); }
  // The representation added last under that tag, or null.
  Node* GetRepresentationNode(int32_t tagId) const;
  Node* GetRepresentationNode(RepTag tag) const { return GetRepresentationNode(tag.id); }
  // The same, taken as the given kind; null when it is another kind.
  template <class T>
  T* GetRepresentationAs(RepTag tag) const {
    return dynamic_cast<T*>(GetRepresentationNode(tag.id));
  }

 protected:
  DocumentNode() = default;
  ~DocumentNode() override;

 private:
  uint32_t m_classId = 0;
  DocumentNode* m_parentDocument = nullptr;
  std::vector<Node*> m_children;
};

}  // namespace Tarn
