// The host's classifier and analyzer bases and the two factory platforms.
#include <new>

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
  const int32_t count = --m_refCount;
  if (count <= 0) delete this;
  return count;
}

Analyzer::Analyzer() : m_internalRepTag(DefaultTag()), m_resultRepTag(DefaultTag()) {}

Analyzer::Analyzer(const Analyzer& other)
    : m_callback(other.m_callback),
      m_internalRepTag(other.m_internalRepTag),
      m_resultRepTag(other.m_resultRepTag) {}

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

ClsFactoryPlatform& ClsFactoryPlatform::GetFactoryPlatform() {
  static ClsFactoryPlatform* platform = new ClsFactoryPlatform();  // never destroyed
  return *platform;
}

void ClsFactoryPlatform::AddFactory(ClassifierFactory* factory) {
  if (factory == nullptr) return;
  if (GetFactoryByName(factory->GetClassifierName()) != nullptr) {
    factory->Release();
    return;
  }
  m_factories.push_back(factory);
}

void ClsFactoryPlatform::RemoveFactory(const std::wstring& name) {
  for (auto it = m_factories.begin(); it != m_factories.end(); ++it) {
    if ((*it)->GetClassifierName() == name) {
      ClassifierFactory* factory = *it;
      m_factories.erase(it);
      factory->Release();
      return;
    }
  }
}

ClassifierFactory* ClsFactoryPlatform::GetFactoryByName(const std::wstring& name) const {
  for (ClassifierFactory* factory : m_factories) {
    if (factory->GetClassifierName() == name) return factory;
  }
  return nullptr;
}

ExternalRepFactoryPlatform& ExternalRepFactoryPlatform::GetFactoryPlatform() {
  static ExternalRepFactoryPlatform* platform = new ExternalRepFactoryPlatform();  // never destroyed
  return *platform;
}

void ExternalRepFactoryPlatform::AddFactory(ExternalRepFactory* factory) {
  if (factory == nullptr) return;
  if (GetFactoryByName(factory->GetRepTagName()) != nullptr) {
    factory->Release();
    return;
  }
  m_factories.push_back(factory);
}

void ExternalRepFactoryPlatform::RemoveFactory(const std::string& tagName) {
  for (auto it = m_factories.begin(); it != m_factories.end(); ++it) {
    if ((*it)->GetRepTagName() == tagName) {
      ExternalRepFactory* factory = *it;
      m_factories.erase(it);
      factory->Release();
      return;
    }
  }
}

ExternalRepFactory* ExternalRepFactoryPlatform::GetFactoryByName(const std::string& tagName) const {
  for (ExternalRepFactory* factory : m_factories) {
    if (factory->GetRepTagName() == tagName) return factory;
  }
  return nullptr;
}

}  // namespace Tarn
