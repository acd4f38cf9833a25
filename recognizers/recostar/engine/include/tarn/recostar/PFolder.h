// Client classes of the engine's folders (objects with named members) and
// collections (folders whose members are also reached by index).
#pragma once

#include <cstdint>

#include "tarn/recostar/PObject.h"

namespace RecoStar {

class PFolder : public PObject {
  RECOSTAR_ENGINE_TYPE("Folder")

 public:
  virtual bool GetMemberAt(int32_t index, PObject& out);
  virtual bool GetMember(const char* name, PObject& out);
  virtual bool AddMember(const char* name, PObject& item);
  virtual bool RemoveMember(const char* name);

  // Inserts a new member of the class under the name; with `out`, the new
  // member is taken by the look-up pattern.
  bool InsertMember(const char* className, const char* name, PObject* out);

  // An engine object built from XML text (no type check; an empty folder when
  // the engine refuses the text).
  static PFolder FromString(const char* xml);

 protected:
  stdapi::IFolder* Folder() const { return As<stdapi::IFolder>(stdapi::kKindFolder); }
  // The look-up pattern: `out` attaches the member and answers IsValid().
  static bool TakeMember(stdapi::IObject* member, PObject& out);
};

class PCollection : public PFolder {
  RECOSTAR_ENGINE_TYPE("_Collection")

 public:
  bool AddMember(const char* name, PObject& item) override;
  bool RemoveMember(const char* name) override;

  bool GetAt(int32_t index, PObject& out);
  bool Add(const char* className);
  int32_t IndexOf(const char* name);
  bool RemoveAt(int32_t index);
  bool InsertMember(const char* className, const char* name, PObject* out);

 private:
  stdapi::ICollection* Collection() const {
    return As<stdapi::ICollection>(stdapi::kKindCollection);
  }
};

}  // namespace RecoStar
