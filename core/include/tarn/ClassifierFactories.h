// The factories through which the project library finds the classification
// modules, and the two process-wide platforms that keep them.
//
// A module's init entry (for example InitTextLibrary) hands new factories
// to the platforms with AddFactory; the platform owns them from then on and
// deletes them (through their Release) when RemoveFactory names them. The
// process-wide platforms are never destroyed, so a module can still remove
// its factories while it is unloaded at process end; copies share the
// factories and own none. A second factory under a name that is already registered is
// refused and released, so pointers handed out earlier stay valid. A
// classifier factory is named by its classifier name, an external
// representation factory by its tag name. Registration happens while the
// host loads its modules; the lists take no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/Representation.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class Classifier;
class Cache;
class Node;
class Transformer;

class TARN_EXPORT ClassifierFactory {
 public:
  ClassifierFactory() = default;
  ClassifierFactory(const ClassifierFactory&) = default;
  ClassifierFactory& operator=(const ClassifierFactory&) = default;
  virtual void Release() { delete this; }
  virtual const std::wstring& GetClassifierName() const = 0;
  // A new classifier with one reference.
  virtual Classifier* CreateClassifier() = 0;
  virtual ~ClassifierFactory() = default;
};

class TARN_EXPORT ExternalRepFactory {
 public:
  ExternalRepFactory() = default;
  ExternalRepFactory(const ExternalRepFactory&) = default;
  ExternalRepFactory& operator=(const ExternalRepFactory&) = default;
  virtual ~ExternalRepFactory() = default;
  virtual void Release() { delete this; }
  virtual const std::string& GetRepTagName() const = 0;
  virtual RepTag GetRepTag() const = 0;
  // A representation of the document held in that file, with one reference.
  virtual Node* CreateRepresentation(const std::wstring& fileName, Cache* cache) = 0;
  virtual Transformer* CreateTransformer() = 0;
};

class TARN_EXPORT ClsFactoryPlatform {
 public:
  ClsFactoryPlatform() = default;
  ClsFactoryPlatform(const ClsFactoryPlatform&) = default;
  ClsFactoryPlatform& operator=(const ClsFactoryPlatform&) = default;

  static ClsFactoryPlatform& GetFactoryPlatform();
  uint32_t GetFactoryCount() const { return static_cast<uint32_t>(m_factories.size()); }
  ClassifierFactory* GetFactory(uint32_t i) const {
    return i < m_factories.size() ? m_factories[i] : nullptr;
  }
  // Takes over the factory; null is ignored.
  void AddFactory(ClassifierFactory* factory);
  void RemoveFactory(const std::wstring& name);
  ClassifierFactory* GetFactoryByName(const std::wstring& name) const;

 private:
  std::vector<ClassifierFactory*> m_factories;
};

class TARN_EXPORT ExternalRepFactoryPlatform {
 public:
  ExternalRepFactoryPlatform() = default;
  ExternalRepFactoryPlatform(const ExternalRepFactoryPlatform&) = default;
  ExternalRepFactoryPlatform& operator=(const ExternalRepFactoryPlatform&) = default;

  static ExternalRepFactoryPlatform& GetFactoryPlatform();
  uint32_t GetFactoryCount() const { return static_cast<uint32_t>(m_factories.size()); }
  ExternalRepFactory* GetFactory(uint32_t i) const {
    return i < m_factories.size() ? m_factories[i] : nullptr;
  }
  void AddFactory(ExternalRepFactory* factory);
  void RemoveFactory(const std::string& tagName);
  ExternalRepFactory* GetFactoryByName(const std::string& tagName) const;

 private:
  std::vector<ExternalRepFactory*> m_factories;
};

}  // namespace Tarn
