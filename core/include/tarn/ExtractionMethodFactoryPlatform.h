// ExtractionMethodFactoryPlatform: the process-wide list of registered
// extraction method factories.
//
// AddFactory takes over the caller's reference on the factory; the platform
// keeps it until RemoveFactory is called with its name, which gives that
// reference back. Factories are handed out by index or by name. A second
// factory under a name that is already registered is refused: its reference
// is given back and the registered one stays, so pointers handed out earlier
// stay valid. Registration happens while a host loads its plug-ins; the list
// itself takes no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class ExtractionMethodFactory;

class TARN_EXPORT ExtractionMethodFactoryPlatform {
 public:
  ExtractionMethodFactoryPlatform() = default;
  ExtractionMethodFactoryPlatform(const ExtractionMethodFactoryPlatform& other) = default;
  ExtractionMethodFactoryPlatform& operator=(const ExtractionMethodFactoryPlatform& other) = default;

  static ExtractionMethodFactoryPlatform& GetFactoryPlatform();

  uint32_t GetFactoryCount() const { return static_cast<uint32_t>(factories_.size()); }
  // Null when the index is at or above the count.
  const ExtractionMethodFactory* GetFactory(uint32_t index) const {
    return index < factories_.size() ? factories_[index] : nullptr;
  }

  // Returns the index under which the factory (or the one already
  // registered under its name) is found. A null factory is ignored and
  // answers the count.
  uint32_t AddFactory(ExtractionMethodFactory* factory);
  // Removes and releases the factory of that name; an unknown name changes
  // nothing.
  void RemoveFactory(const std::wstring& name);
  // The factory registered under the name, or null.
  const ExtractionMethodFactory* GetFactoryByName(const std::wstring& name) const;

 private:
  std::vector<ExtractionMethodFactory*> factories_;
};

}  // namespace Tarn
