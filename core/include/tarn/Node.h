// The reference-counted node tree of the base library: Node (a tree element
// that may carry feature nodes), Composite (a node with children), and the
// small interfaces that walk or build such trees: Visitor, NodeFactory and
// Transformer.
//
// A node starts with no reference; its static Create takes the first one.
// Release() deletes the node when the count drops to 0 or below. A node owns
// the feature nodes handed to AddFeature (it takes over the caller's
// reference) and gives them back when it is destroyed.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class Composite;
class Iterator;
class Visitor;

class TARN_EXPORT Node {
 public:
  Node() = default;
  Node(const Node& other);
  Node& operator=(const Node& other);

  // Feature nodes, kept as a stack: GetFeature and RemoveFeature act on the
  // one added last. RemoveFeature hands the node's reference to the caller.
  virtual void AddFeature(Node* feature);
  virtual Node* RemoveFeature();
  virtual Node* GetFeature();
  virtual unsigned int FeatureCount() const;
  // The feature at that position (0 = added first), null outside the list.
  Node* GetFeatureAt(unsigned int index) const {
    return index < m_features.size() ? m_features[index] : nullptr;
  }
  virtual Composite* GetComposite();
  // Calls visitor->DoVisit(this).
  virtual void Visit(Visitor* visitor);
  // Both return the new reference count.
  virtual int32_t AddRefCount();
  virtual int32_t Release();
  // A plain node stores nothing of its own: both succeed at once.
  virtual bool Save(std::ostream* stream);
  virtual bool Load(std::istream* stream);

 protected:
  virtual ~Node();

 private:
  int32_t m_refCount = 0;
  int32_t m_flags = 0;  // kept for derived formats; copied, never read here
  std::vector<Node*> m_features;
};

class TARN_EXPORT Composite : public Node {
 public:
  Composite() = default;
  Composite(const Composite& other) = default;
  Composite& operator=(const Composite& other) = default;

  Composite* GetComposite() override { return this; }
  // Visits the node itself, then every child in order.
  void Visit(Visitor* visitor) override;
  // Save and Load the children in order, each with its own stream form.
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;

  // A composite that keeps no children of its own: adding is refused (the
  // node is not taken), there is nothing to remove, and its iterator is empty.
  virtual void AddChild(Node* child);
  virtual Node* RemoveChild(unsigned int index);
  virtual unsigned int ChildCount() const;
  // A new iterator that the caller gives back with Iterator::Release().
  virtual Iterator* CreateIterator();

 protected:
  ~Composite() override = default;
};

class TARN_EXPORT Visitor {
 public:
  virtual ~Visitor() = default;
  virtual void DoVisit(Node*) {}
};

class TARN_EXPORT NodeFactory {
 public:
  virtual ~NodeFactory() = default;
  virtual Node* CreateNode() { return nullptr; }
};

class TARN_EXPORT Transformer {
 public:
  virtual ~Transformer() = default;
  virtual void Release() { delete this; }
  virtual void DoTransform(Node* /*source*/, Node* /*target*/) {}
};

}  // namespace Tarn
