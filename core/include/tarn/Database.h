// Database: one database connection of a project, which locators and
// evaluators may query. Connecting and querying belong to the project
// library; no component of the system opens a connection, so this class
// carries the owner, the change callback and reference counting only (the
// connection settings have no reader in the system and are not kept).
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class Project;
class DatabaseChangeCallback;

class TARN_EXPORT Database {
 public:
  // Throws BaseException(5) when the object cannot be allocated; the new
  // database holds one reference and belongs to no project.
  static Database* Create();
  virtual ~Database();
  virtual int32_t AddRefCount();
  virtual int32_t Release();

  // Copies every member, pointers as they are; the reference count stays with
  // each object (a copy starts with one reference).
  Database(const Database& other);
  Database& operator=(const Database& other);

  bool HasProject() const { return project_ != nullptr; }
  void SetProject(Project* project) { project_ = project; }
  void SetDatabaseChangeCallback(DatabaseChangeCallback* callback) { change_callback_ = callback; }
  DatabaseChangeCallback* GetDatabaseChangeCallback() const { return change_callback_; }

 protected:
  Database();

 private:
  void CopyMembers(const Database& other);

  int32_t ref_count_ = 1;
  Project* project_ = nullptr;                         // not owned
  DatabaseChangeCallback* change_callback_ = nullptr;  // not owned
};

}  // namespace Tarn
