// The host's members of Node and Composite: reference counting, feature
// nodes, visiting, and the stream forms of a composite's children.
#include "tarn/Node.h"

#include <istream>
#include <ostream>

#include "tarn/Iterator.h"

namespace Tarn {

namespace {

// Takes a reference on each feature of a copy, so both nodes may be released.
void ShareFeatures(const std::vector<Node*>& features) {
  for (Node* feature : features) feature->AddRefCount();
}

}  // namespace

Node::Node(const Node& other)
    : m_refCount(other.m_refCount), m_flags(other.m_flags), m_features(other.m_features) {
  ShareFeatures(m_features);
}

Node& Node::operator=(const Node& other) {
  if (this == &other) return *this;
  // The new features are referenced before the old ones are released. A feature in both lists
  // could otherwise reach zero and be deleted in between.
  ShareFeatures(other.m_features);
  for (Node* feature : m_features) feature->Release();
  m_refCount = other.m_refCount;
  m_flags = other.m_flags;
  m_features = other.m_features;
  return *this;
}

Node::~Node() {
  for (Node* feature : m_features) feature->Release();
}

// Takes over the caller's reference without adding one; the destructor releases it. Null is
// ignored, so the list holds no null entries.
void Node::AddFeature(Node* feature) {
  if (feature != nullptr) m_features.push_back(feature);
}

// Takes the feature added last and passes its reference to the caller, who must release it.
Node* Node::RemoveFeature() {
  if (m_features.empty()) return nullptr;
  Node* feature = m_features.back();
  m_features.pop_back();
  return feature;
}

// Shows the feature that RemoveFeature would take next, but the node keeps the reference.
Node* Node::GetFeature() { return m_features.empty() ? nullptr : m_features.back(); }

unsigned int Node::FeatureCount() const { return static_cast<unsigned int>(m_features.size()); }

Composite* Node::GetComposite() { return nullptr; }

// A null visitor is ignored, so a composite can pass it down its tree without a test.
void Node::Visit(Visitor* visitor) {
  if (visitor != nullptr) visitor->DoVisit(this);
}

int32_t Node::AddRefCount() { return ++m_refCount; }

int32_t Node::Release() {
  const int32_t count = --m_refCount;
  if (count <= 0) delete this;
  return count;
}

// Writes nothing; it only reports whether the stream can be used.
bool Node::Save(std::ostream* stream) { return stream != nullptr && stream->good(); }

bool Node::Load(std::istream* stream) { return stream != nullptr && stream->good(); }

void Composite::Visit(Visitor* visitor) {
  // The composite comes before its children, and children that are composites repeat this, so the
  // tree is walked depth first. The call is qualified because a plain Visit would call this method
  // again.
  Node::Visit(visitor);
  Iterator* iterator = CreateIterator();
  if (iterator == nullptr) return;
  for (iterator->Start(); !iterator->Done(); iterator->Next()) iterator->Current()->Visit(visitor);
  iterator->Release();
}

namespace {

// Runs `step` on every child in order; false as soon as one fails.
template <class Step>
bool ForEachChild(Composite* composite, Step step) {
  Iterator* iterator = composite->CreateIterator();
  // No iterator counts as failure here, while Visit just ends. A composite with no children
  // succeeds.
  if (iterator == nullptr) return false;
  bool ok = true;
  // ok is tested first, so the iterator does not move on after a failed child, and it is released
  // either way.
  for (iterator->Start(); ok && !iterator->Done(); iterator->Next()) ok = step(iterator->Current());
  iterator->Release();
  return ok;
}

}  // namespace

bool Composite::Save(std::ostream* stream) {
  if (!Node::Save(stream)) return false;
  return ForEachChild(this, [stream](Node* child) { return child->Save(stream); });
}

// Loads into the children already present, in the order Save wrote them; it creates none. The tree
// must therefore be built in the same shape beforehand.
bool Composite::Load(std::istream* stream) {
  if (!Node::Load(stream)) return false;
  return ForEachChild(this, [stream](Node* child) { return child->Load(stream); });
}

// This base stores no children: a node passed in is neither kept nor released.
void Composite::AddChild(Node*) {}

Node* Composite::RemoveChild(unsigned int) { return nullptr; }

unsigned int Composite::ChildCount() const { return 0; }

// The caller owns the iterator and must release it, as Visit and ForEachChild do.
Iterator* Composite::CreateIterator() { return new Iterator(); }

}  // namespace Tarn
