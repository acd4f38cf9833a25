// The host's classifier and analyzer bases and the two factory platforms.
#include <new>
#include <string>
#include <vector>

#include "tarn/Classifier.h"
#include "tarn/ClassifierFactories.h"

namespace Tarn {

namespace {

RepTag DefaultTag() { return MakeRepTag("Dflt"); }

}  // namespace

Classifier::Classifier() : m_internalRepTag(DefaultTag()), m_resultRepTag(DefaultTag()) {}

// A copy has its own reference count; the settings are copied.
Classifier::Classifier(const Classifier& other)
    : m_maxResults(other.m_maxResults),
      m_callback(other.m_callback),
      m_viewName(other.m_viewName),
      m_internalRepTag(other.m_internalRepTag),
      m_resultRepTag(other.m_resultRepTag) {}

// The reference count is left alone, because it belongs to the holders of this object and not to
// its settings. Copying it would make later Release calls delete too early or not at all.
Classifier& Classifier::operator=(const Classifier& other) {
  m_maxResults = other.m_maxResults;
  m_callback = other.m_callback;
  m_viewName = other.m_viewName;
  m_internalRepTag = other.m_internalRepTag;
  m_resultRepTag = other.m_resultRepTag;
  return *this;
}

Classifier::~Classifier() = default;

int32_t Classifier::AddRefCount() { return ++m_refCount; }

int32_t Classifier::Release() {
  // The local copy allows the count to be returned after the object has deleted itself.
  const int32_t count = --m_refCount;
  if (count <= 0) delete this;
  return count;
}

Analyzer::Analyzer() : m_internalRepTag(DefaultTag()), m_resultRepTag(DefaultTag()) {}

Analyzer::Analyzer(const Analyzer& other)
    : m_callback(other.m_callback),
      m_internalRepTag(other.m_internalRepTag),
      m_resultRepTag(other.m_resultRepTag) {}

// As with Classifier, assignment changes the settings and leaves the target's own reference count
// as it is.
Analyzer& Analyzer::operator=(const Analyzer& other) {
  m_callback = other.m_callback;
  m_internalRepTag = other.m_internalRepTag;
  m_resultRepTag = other.m_resultRepTag;
  return *this;
}

Analyzer::~Analyzer() = default;

int32_t Analyzer::AddRefCount() { return ++m_refCount; }

int32_t Analyzer::Release() {
  const int32_t count = --m_refCount;
  if (count <= 0) delete this;
  return count;
}

// ---- platforms ----

namespace {

// The platforms' lists: one factory per key, the first one kept.
template <class Factory, class Key, class KeyOf>
void AddUnique(std::vector<Factory*>& factories, Factory* factory, KeyOf keyOf) {
  // The list takes over the caller's reference. A null factory is ignored; one whose key is
  // already present is released at once, so the caller must not rely on the pointer after the call
  // unless it holds another reference.
  if (factory == nullptr) return;
  for (Factory* registered : factories) {
    if (keyOf(registered) == keyOf(factory)) {
      factory->Release();
      return;
    }
  }
  factories.push_back(factory);
}

template <class Factory, class Key, class KeyOf>
Factory* FindByKey(const std::vector<Factory*>& factories, const Key& key, KeyOf keyOf) {
  // A linear search that returns the list's own pointer without adding a reference. It can become
  // invalid once the factory is removed; an unknown key gives null.
  for (Factory* factory : factories) {
    if (keyOf(factory) == key) return factory;
  }
  return nullptr;
}

template <class Factory, class Key, class KeyOf>
void RemoveByKey(std::vector<Factory*>& factories, const Key& key, KeyOf keyOf) {
  for (auto it = factories.begin(); it != factories.end(); ++it) {
    if (keyOf(*it) == key) {
      // The pointer is saved because erase invalidates the iterator. The entry leaves the list
      // before the release, so the list never holds a factory that may be destroyed.
      Factory* factory = *it;
      factories.erase(it);
      factory->Release();
      // Stopping here is enough, as AddUnique admits one factory per key, and needed, as the
      // iterator can no longer be advanced.
      return;
    }
  }
}

// These two supply the key for the list templates above, which lets both platforms share the same
// add, find and remove code.
const std::wstring& NameOf(const ClassifierFactory* factory) { return factory->GetClassifierName(); }
const std::string& TagNameOf(const ExternalRepFactory* factory) { return factory->GetRepTagName(); }

}  // namespace

ClsFactoryPlatform& ClsFactoryPlatform::GetFactoryPlatform() {
  // Made on the first call, so code that registers factories during static initialization finds it
  // ready whatever the order of the files. Since it is never destroyed, it can also still be used
  // while other statics are being torn down.
  static ClsFactoryPlatform* platform = new ClsFactoryPlatform();  // never destroyed
  return *platform;
}

void ClsFactoryPlatform::AddFactory(ClassifierFactory* factory) {
  // The template arguments are spelled out because Key appears in no parameter of AddUnique and
  // cannot be deduced; the find and remove helpers deduce it from their key argument.
  AddUnique<ClassifierFactory, std::wstring>(m_factories, factory, NameOf);
}

// Gives up the platform's reference; an unknown name does nothing.
void ClsFactoryPlatform::RemoveFactory(const std::wstring& name) { RemoveByKey(m_factories, name, NameOf); }

ClassifierFactory* ClsFactoryPlatform::GetFactoryByName(const std::wstring& name) const {
  return FindByKey(m_factories, name, NameOf);
}

ExternalRepFactoryPlatform& ExternalRepFactoryPlatform::GetFactoryPlatform() {
  static ExternalRepFactoryPlatform* platform = new ExternalRepFactoryPlatform();  // never destroyed
  return *platform;
}

void ExternalRepFactoryPlatform::AddFactory(ExternalRepFactory* factory) {
  // This list is separate from that of the classifier factories and is keyed by the narrow tag
  // name, so equal names in the two platforms do not collide.
  AddUnique<ExternalRepFactory, std::string>(m_factories, factory, TagNameOf);
}

void ExternalRepFactoryPlatform::RemoveFactory(const std::string& tagName) {
  RemoveByKey(m_factories, tagName, TagNameOf);
}

ExternalRepFactory* ExternalRepFactoryPlatform::GetFactoryByName(const std::string& tagName) const {
  // The caller gets a borrowed pointer, or null, and must add a reference to keep the factory
  // beyond its removal.
  return FindByKey(m_factories, tagName, TagNameOf);
}

}  // namespace Tarn
