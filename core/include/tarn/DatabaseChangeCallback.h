// DatabaseChangeCallback: how a database tells its project that it changed.
#pragma once

#include <string>

namespace Tarn {

class DatabaseChangeCallback {
 public:
  DatabaseChangeCallback() = default;
  DatabaseChangeCallback(const DatabaseChangeCallback&) = default;
  DatabaseChangeCallback& operator=(const DatabaseChangeCallback&) = default;
  virtual void DatabaseChanged(const std::wstring databaseName) = 0;
};

}  // namespace Tarn
