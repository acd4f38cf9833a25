// The client's holder of one reference to an engine object. Setting it to
// another object adds a reference to the new one first and then drops the old
// one (so that setting it to the object it holds is safe); destroying it drops
// its reference. `Out()` hands the engine an out reference: the engine may
// replace the held object, dropping the old reference and giving a new one.
#pragma once

#include "tarn/recostar/StdApi.h"

namespace RecoStar {

class InterfacePtr {
 public:
  InterfacePtr() = default;
  explicit InterfacePtr(stdapi::IObject* object) { Set(object); }
  InterfacePtr(const InterfacePtr& other) { Set(other.object_); }
  InterfacePtr& operator=(const InterfacePtr& other) {
    Set(other.object_);
    return *this;
  }
  InterfacePtr& operator=(stdapi::IObject* object) {
    Set(object);
    return *this;
  }
  ~InterfacePtr() { Set(nullptr); }

  void Set(stdapi::IObject* object) {
    if (object != nullptr) object->AddRef();
    stdapi::IObject* old = object_;
    object_ = object;
    if (old != nullptr) old->Release();
  }
  // Takes over a reference that the caller already owns.
  void Adopt(stdapi::IObject* object) {
    stdapi::IObject* old = object_;
    object_ = object;
    if (old != nullptr) old->Release();
  }

  stdapi::IObject* Get() const { return object_; }
  stdapi::IObject** Out() { return &object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // The held object seen through one of its engine interfaces; the caller has
  // checked the object's type.
  template <typename Interface>
  Interface* As() const {
    return static_cast<Interface*>(object_);
  }

 private:
  stdapi::IObject* object_ = nullptr;
};

}  // namespace RecoStar
