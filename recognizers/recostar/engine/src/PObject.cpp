/*
 * Holds one counted reference to an engine object and converts between typed holders. Copying,
 * assigning and taking over results all go through Attach, which keeps the count balanced with
 * Release and the destructor. The checks ask the engine object for its kind, and a failed check
 * leaves the holder empty.
 */
#include "tarn/recostar/PObject.h"

#include <string>

#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/EngineMessages.h"
#include "tarn/recostar/InterfacePtr.h"

namespace RecoStar {

namespace {
constexpr const char* kObjectType = "Object";
constexpr const char* kAnsiStringKind = stdapi::kKindAnsiString;
}

PObject::PObject(const PObject& other) { Attach(other.object_); }

PObject& PObject::operator=(const PObject& other) {
  Attach(other.object_);
  return *this;
}

PObject::~PObject() {
  if (object_ != nullptr) object_->Release();
}

void PObject::Release() {
  if (object_ != nullptr) {
    // The field is cleared before the object is released, so code that runs during the release
    // finds this holder already empty.
    stdapi::IObject* old = object_;
    object_ = nullptr;
    old->Release();
  }
}

bool PObject::IsValid() { return IsValidAs(kObjectType); }
// Passing by value keeps the object alive while TryAssignAs empties this holder. For
// a.TryAssign(a) with one reference, the copy makes it two, the release one, and the attach two
// again.
bool PObject::TryAssign(PObject other) { return TryAssignAs(other, kObjectType); }
bool PObject::Assign(PObject other) { return AssignAs(other, kObjectType); }

bool PObject::IsSameObject(const PObject& other) { return object_ == other.object_; }

bool PObject::Attach(stdapi::IObject* object) {
  // Without this test, attaching the object already held could release its last reference before
  // AddRef.
  if (object == object_) return true;
  Release();
  if (object != nullptr) object->AddRef();
  object_ = object;
  return true;
}

// Not a pure query: an object of the wrong type is reported and then let go. An empty holder gives
// false without an error.
bool PObject::IsValidAs(const char* typeName) {
  if (object_ == nullptr) return false;
  if (object_->IsKindOf(typeName)) return true;
  RaiseEngineError(nullptr, kMessageWrongType, (std::string("Object is not of type ") + typeName).c_str());
  Release();
  return false;
}

bool PObject::TryAssignAs(const PObject& other, const char* typeName) {
  Release();
  if (other.object_ == nullptr || !other.object_->IsKindOf(typeName)) return false;
  Attach(other.object_);
  return true;
}

bool PObject::AssignAs(const PObject& other, const char* typeName) {
  if (TryAssignAs(other, typeName)) return true;
  RaiseEngineError(nullptr, kMessageWrongType,
                   (std::string("Cannot use object. It is not of type ") + typeName).c_str());
  return false;
}

bool PObject::NotValid() {
  RaiseEngineError(nullptr, kMessageNotValid, "Object is not valid.");
  return false;
}

// The text is built in a new string object, so out keeps its old content unless every step
// succeeds.
bool PObject::SaveToString(PAnsiString& out) {
  if (object_ == nullptr) return NotValid();
  InterfacePtr text;
  if (!StdApiCreateAnsiString(text.Out()) || !text) return false;
  if (!text.Get()->IsKindOf(kAnsiStringKind)) return false;
  stdapi::IByteStream* stream = text.As<stdapi::IAnsiString>()->GetStream();
  if (stream == nullptr || !StdApiSaveToStream(object_, stream)) return false;
  return out.Attach(text.Get());
}

PAnsiString::PAnsiString() {
  InterfacePtr text;
  if (StdApiCreateAnsiString(text.Out()) && text) Attach(text.Get());
}

// The result can be null, for instance when the constructor could not create the string.
const char* PAnsiString::GetText() {
  auto* text = As<stdapi::IAnsiString>(kAnsiStringKind);
  return text != nullptr ? text->GetText() : nullptr;
}

}  // namespace RecoStar
