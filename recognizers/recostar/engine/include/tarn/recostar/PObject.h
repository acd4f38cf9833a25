// The base of the engine client classes: a client object holds at most one
// reference to an engine object and checks that object's engine type.
//
// Every client class has the same three type-check operations with its own
// engine type name T (RECOSTAR_ENGINE_TYPE below):
//   IsValid()         no object: false, silently; object of type T: true;
//                     otherwise message 14 "Object is not of type T", the
//                     object is released, false.
//   TryAssign(other)  releases the held object; takes other's object when it
//                     is of type T; false otherwise, without a message.
//   Assign(other)     as TryAssign, but a failure raises message 14
//                     "Cannot use object. It is not of type T".
// `other` is passed by value: a copy with its own reference for the call.
//
// The look-ups of the derived classes let the engine fill an out reference and
// then Attach the result to the caller's out object and answer its IsValid(),
// so a member of the wrong type gives false, message 14 and an empty object.
#pragma once

#include <string>

#include "tarn/recostar/StdApi.h"

namespace RecoStar {

class PAnsiString;

class PObject {
 public:
  PObject() = default;
  PObject(const PObject& other);
  PObject& operator=(const PObject& other);
  ~PObject();

  virtual void Release();
  virtual bool IsValid();
  virtual bool TryAssign(PObject other);
  virtual bool Assign(PObject other);
  virtual bool IsSameObject(const PObject& other);

  // Holds `object` (one more reference); the object already held stays.
  bool Attach(stdapi::IObject* object);
  bool IsAttached() const { return object_ != nullptr; }
  bool Holds(stdapi::IObject* object) const { return object_ == object; }
  stdapi::IObject* GetObject() const { return object_; }

  // The engine object's XML description as an engine text.
  bool SaveToString(PAnsiString& out);

 protected:
  // The held object through the engine interface of objects of `kind`; null
  // when nothing is held or the object is not of that kind, so that a client
  // object never calls an interface that its engine object lacks.
  template <typename Interface>
  Interface* As(const char* kind) const {
    if (object_ == nullptr || !object_->IsKindOf(kind)) return nullptr;
    return static_cast<Interface*>(object_);
  }
  bool IsValidAs(const char* typeName);
  bool TryAssignAs(const PObject& other, const char* typeName);
  bool AssignAs(const PObject& other, const char* typeName);
  // Message 4 "Object is not valid." and false.
  static bool NotValid();

 private:
  stdapi::IObject* object_ = nullptr;
};

// Declares a client class's three type-check operations for engine type T.
#define RECOSTAR_ENGINE_TYPE(T)                                                           \
 public:                                                                                  \
  static constexpr const char* kEngineType = T;                                           \
  bool IsValid() override { return IsValidAs(kEngineType); }                              \
  bool TryAssign(::RecoStar::PObject other) override { return TryAssignAs(other, kEngineType); } \
  bool Assign(::RecoStar::PObject other) override { return AssignAs(other, kEngineType); }

// An engine text.
class PAnsiString : public PObject {
 public:
  // Creates a new empty engine text; holds nothing when that fails.
  PAnsiString();
  // The text's characters; null without object.
  const char* GetText();
};

}  // namespace RecoStar
