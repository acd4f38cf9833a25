// A class factory of the stand-in engine: a name and a creator that makes new
// objects through a function.
#pragma once

#include <atomic>
#include <string>

#include "Objects.h"

namespace tarn::recostar_standin {

// Reference-counted factory that passes object creation to a plain function and hands out a
// creator that has no life of its own. It starts with one reference, owned by whoever made it, and
// deletes itself when the last one is released, so a creator pointer is valid only while the
// factory is held.
template <typename Interface = stdapi::IClassFactory>
class Factory : public Interface {
 public:
  using Make = stdapi::IObject* (*)();

  Factory(std::string name, Make make) : name_(std::move(name)), creator_(make) {}
  Factory(const Factory&) = delete;
  Factory& operator=(const Factory&) = delete;
  virtual ~Factory() = default;

  void* QueryInterface(const char*) override { return nullptr; }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }
  const char* GetFactoryName() override { return name_.c_str(); }
  stdapi::ICreator* GetCreator() override { return &creator_; }

 private:
  class Creator : public stdapi::ICreator {
   public:
    explicit Creator(Make make) : make_(make) {}
    void* QueryInterface(const char*) override { return nullptr; }
    uint32_t AddRef() override { return 1; }  // lives as long as its factory
    uint32_t Release() override { return 1; }
    // A false return leaves the caller's slot untouched. On success GiveOut releases what the slot
    // held, so it must start as null or as an owned reference.
    bool CreateObject(stdapi::IObject** object) override {
      if (object == nullptr) return false;
      stdapi::IObject* made = make_();
      if (made == nullptr) return false;
      GiveOut(object, made);
      return true;
    }

   private:
    Make make_;
  };

  std::atomic<uint32_t> references_{1};
  std::string name_;
  Creator creator_;
};

}  // namespace tarn::recostar_standin
