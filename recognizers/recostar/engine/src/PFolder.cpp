/*
 * Reads and changes the members of engine folders and collections, by name or by index. Members
 * found or created come back through TakeMember, which attaches them to the caller's object and
 * checks them. A call on an object that is no folder or collection mostly ends in NotValid, which
 * raises an error and returns false. When the engine itself refuses a call, false is returned with
 * no error raised here, and the caller's object is not attached anew.
 */
#include "tarn/recostar/PFolder.h"

#include <cstring>

#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/EngineMessages.h"
#include "tarn/recostar/InterfacePtr.h"

namespace RecoStar {

// Attaching comes first because IsValid judges what out holds. A null member leaves out empty and
// gives false without an error.
bool PFolder::TakeMember(stdapi::IObject* member, PObject& out) {
  out.Attach(member);
  return out.IsValid();
}

// Works in two lookups: the index picks a name from the folder's name list, and that name then
// fetches the member.
bool PFolder::GetMemberAt(int32_t index, PObject& out) {
  stdapi::IFolder* folder = Folder();
  if (folder == nullptr) return NotValid();
  InterfacePtr names;
  if (!folder->GetMemberNames(names.Out()) || !names || !names.Get()->IsKindOf(stdapi::kKindNameList)) {
    return false;
  }
  auto* list = names.As<stdapi::INameList>();
  // Select moves the list to the entry that GetSelectedName reads next, so it must come first and
  // succeed.
  if (!list->Select(index)) return false;
  const char* name = list->GetSelectedName();
  if (name == nullptr) return false;
  InterfacePtr member;
  if (!folder->GetMember(name, member.Out())) return false;
  return TakeMember(member.Get(), out);
}

bool PFolder::GetMember(const char* name, PObject& out) {
  stdapi::IFolder* folder = Folder();
  if (folder == nullptr) return NotValid();
  InterfacePtr member(out.GetObject());
  if (!folder->GetMember(name, member.Out())) return false;
  return TakeMember(member.Get(), out);
}

bool PFolder::AddMember(const char* name, PObject& item) {
  stdapi::IFolder* folder = Folder();
  if (folder == nullptr) return NotValid();
  InterfacePtr member(item.GetObject());
  if (!folder->InsertMember("", name, member.Out())) return false;
  // The engine may have written another pointer into member, so item takes over what is there now.
  // If it is the same object, Attach changes nothing.
  item.Attach(member.Get());
  return true;
}

bool PFolder::RemoveMember(const char* name) {
  MethodScope scope("PFolder::RemoveMember()", GetObject());
  stdapi::IFolder* folder = Folder();
  if (folder == nullptr) return NotValid();
  return folder->RemoveMember(name);
}

bool PFolder::InsertMember(const char* className, const char* name, PObject* out) {
  MethodScope scope("PFolder::InsertMember()", GetObject());
  stdapi::IFolder* folder = Folder();
  if (folder == nullptr) return NotValid();
  // A null out means the caller does not want the new member back, so there is nothing to attach
  // or check.
  if (out == nullptr) return folder->InsertMember(className, name, nullptr);
  InterfacePtr member(out->GetObject());
  if (!folder->InsertMember(className, name, member.Out())) return false;
  return TakeMember(member.Get(), *out);
}

// Null text or a failed load gives an empty folder rather than an error from here, so the caller
// must test the result before using it.
PFolder PFolder::FromString(const char* xml) {
  MethodScope scope("PFolder::FromString", nullptr);
  PFolder folder;
  if (xml == nullptr) return folder;
  InterfacePtr object;
  if (StdApiLoadFromMemory(xml, static_cast<int32_t>(std::strlen(xml)), object.Out())) {
    folder.Attach(object.Get());
  }
  return folder;
}

// An empty item is refused before the folder is touched, a check that PFolder::AddMember does not
// make.
bool PCollection::AddMember(const char* name, PObject& item) {
  if (!item.IsAttached()) return false;
  return PFolder::AddMember(name, item);
}

// Without a collection IndexOf gives -1 and raises nothing itself; RemoveAt then finds no
// collection either and reports it through NotValid.
bool PCollection::RemoveMember(const char* name) { return RemoveAt(IndexOf(name)); }

bool PCollection::GetAt(int32_t index, PObject& out) {
  stdapi::ICollection* collection = Collection();
  if (collection == nullptr) return NotValid();
  InterfacePtr element;
  if (!collection->GetAt(index, element.Out())) return false;
  return TakeMember(element.Get(), out);
}

bool PCollection::Add(const char* className) {
  stdapi::ICollection* collection = Collection();
  if (collection == nullptr) return NotValid();
  return collection->Add(className);
}

int32_t PCollection::IndexOf(const char* name) {
  stdapi::ICollection* collection = Collection();
  if (collection == nullptr) return -1;
  return collection->IndexOf(name);
}

bool PCollection::RemoveAt(int32_t index) {
  stdapi::ICollection* collection = Collection();
  if (collection == nullptr) return NotValid();
  return collection->RemoveAt(index);
}

bool PCollection::InsertMember(const char* className, const char* name, PObject* out) {
  stdapi::ICollection* collection = Collection();
  if (collection == nullptr) return NotValid();
  // Unlike PFolder::InsertMember, a null out is refused here, and nothing is inserted.
  if (out == nullptr) return false;
  InterfacePtr element;
  if (!collection->InsertMember(className, name, element.Out())) return false;
  return TakeMember(element.Get(), *out);
}

}  // namespace RecoStar
