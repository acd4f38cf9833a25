// The stand-in engine's objects. Every object implements exactly one engine
// interface chain (tarn/recostar/StdApi.h) and carries a Node: its class, its
// member name, its attributes, its members (for folders and collections) and
// its value (for parameters and zones). Slot 0 of every object, asked for
// kNodeKey, answers its Node, so that the stand-in's libraries can read each
// other's objects whatever library made them.
//
// The class catalogue says which classes exist, what types each answers to
// (IsKindOf) and which members a new object of the class starts with.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Script.h"
#include "tarn/recostar/StdApi.h"

namespace tarn::recostar_standin {

inline constexpr const char* kNodeKey = "tarn.recostar.standin.node";

enum class Shape { Plain, Folder, Operator, Collection, Parameter, Zone, Text };

struct ClassInfo {
  std::string name;
  Shape shape = Shape::Plain;
  std::vector<std::string> kinds;  // besides the class name itself and "Object"
  // Members that a new object of the class starts with: name and class.
  std::vector<std::pair<std::string, std::string>> members;
};

// The class of that name, or null.
const ClassInfo* FindClass(const std::string& name);
// A stable non-zero identity of a class name.
uint32_t ClassIdOf(const std::string& name);

// Holds one reference to an engine object.
class Ref {
 public:
  Ref() = default;
  explicit Ref(stdapi::IObject* object, bool addRef = true) : object_(object) {
    if (object_ != nullptr && addRef) object_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.object_) {}
  Ref& operator=(const Ref& other) {
    Ref copy(other);
    std::swap(object_, copy.object_);
    return *this;
  }
  ~Ref() {
    if (object_ != nullptr) object_->Release();
  }
  stdapi::IObject* get() const { return object_; }
  // Gives the reference away.
  stdapi::IObject* release() {
    stdapi::IObject* o = object_;
    object_ = nullptr;
    return o;
  }

 private:
  stdapi::IObject* object_ = nullptr;
};

struct Member {
  std::string name;
  Ref object;
};

struct Node {
  stdapi::IObject* self = nullptr;
  std::string className;
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<Member> members;
  bool isText = false;   // a text parameter
  int32_t intValue = 0;
  std::string textValue;  // UTF-8
  int32_t zone[5] = {0, 0, 0, 0, 0};
  // A recognition result: what the script returns, and the image it was made from.
  std::shared_ptr<const ScriptDocument> document;
  Ref image;
};

// The Node of a stand-in object, or null for anything else.
Node* NodeOf(stdapi::IObject* object);

// Sends a message to the registered error handlers. Only the object registry
// registers handlers; in the other libraries raising does nothing.
using RaiseHook = void (*)(int32_t category, stdapi::IObject* source, int32_t id, const char* text);
void SetRaiseHook(RaiseHook hook);
void Raise(int32_t category, stdapi::IObject* source, int32_t id, const std::string& text);

// Slots 0 to 8 of every stand-in object.
template <typename Interface>
class ObjectBase : public Interface {
 public:
  explicit ObjectBase(const std::string& className) {
    node_.self = this;
    node_.className = className;
  }
  ObjectBase(const ObjectBase&) = delete;
  ObjectBase& operator=(const ObjectBase&) = delete;
  virtual ~ObjectBase() = default;

  void* QueryInterface(const char* name) override;
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }
  uint32_t GetClassId() override { return ClassIdOf(node_.className); }
  bool IsKindOf(const char* typeName) override;
  const char* GetClassName() override { return node_.className.c_str(); }
  const char* GetName() override { return node_.name.c_str(); }

  Node& node() { return node_; }

 private:
  std::atomic<uint32_t> references_{1};
  Node node_;
};

template <typename Interface>
void* ObjectBase<Interface>::QueryInterface(const char* name) {
  if (name != nullptr && std::strcmp(name, kNodeKey) == 0) return &node_;
  return nullptr;
}

template <typename Interface>
bool ObjectBase<Interface>::IsKindOf(const char* typeName) {
  if (typeName == nullptr) return false;
  if (std::strcmp(typeName, "Object") == 0 || node_.className == typeName) return true;
  if (const ClassInfo* info = FindClass(node_.className)) {
    for (const std::string& kind : info->kinds) {
      if (kind == typeName) return true;
    }
  }
  return false;
}

// Makes a new object of the class with its starting members (one reference),
// or null for an unknown class (an error message is raised).
stdapi::IObject* CreateObject(const std::string& className);

// A plain object of a class that need not be in the catalogue (texts,
// messages, results and the like are made by their own makers below).
stdapi::IObject* CreatePlainObject(const std::string& className);

// A new empty engine text.
stdapi::IObject* CreateText();
// The text of an engine text object ("" for anything else).
std::string TextOf(stdapi::IObject* text);

// A new engine message.
stdapi::IObject* CreateMessage(int32_t category, stdapi::IObject* source, int32_t id,
                               const std::string& text);

// A recognition result over the script's document and the image of the run.
stdapi::IObject* CreateResult(std::shared_ptr<const ScriptDocument> document, stdapi::IObject* image);

// Gives `object` (one reference owned by the caller) to an out reference,
// dropping what the out reference held.
void GiveOut(stdapi::IObject** out, stdapi::IObject* object);

// What the registry's operators do when they are run; set by the registry.
struct OperatorHooks {
  bool (*checkRequirements)(stdapi::IObject* op) = nullptr;
  bool (*init)(stdapi::IObject* op) = nullptr;
  bool (*work)(stdapi::IObject* op, stdapi::IObject* input, stdapi::IObject** result) = nullptr;
};
void SetOperatorHooks(const OperatorHooks& hooks);

}  // namespace tarn::recostar_standin
