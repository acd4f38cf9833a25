// The six lists of the definition model and their stream layout (see
// AdvZoneLocLists.h).
#include "tarn/AdvZoneLocLists.h"

#include <new>

#include "tarn/Exceptions.h"
#include "tarn/Held.h"
#include "tarn/StreamHelper.h"

namespace Tarn {
namespace {

// Stores and restores the six lists of the definition model and manages the references their
// copies hold. Each Save and Load goes through one of two shared layouts: lists with ids write
// version, next id, count and records, while mappings and blank-out regions leave out the next id.
// With three items and next id 7, the first layout starts 1, 7, 3 and the second 1, 3. Loading
// replaces the list's content, and the records read and write themselves.
constexpr int32_t kListVersion = 1;

// Turns the null that a nothrow new gives on failure into an exception, then counts the reference
// that the caller of Create receives and has to release.
template <class L>
L* CountedList(L* list) {
  if (list == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  list->AddRefCount();
  return list;
}

// Adds one reference per entry, so an item that appears twice in the list is counted twice,
// matching the one Release per entry on assignment.
template <class Items>
void TakeReferences(const Items& items) {
  for (auto* item : items) item->AddRefCount();
}

// The count goes first because LoadItems needs it to know how many records follow; nothing marks
// the end of the list.
template <class L>
void SaveItems(L& list, std::ostream* stream) {
  StreamHelper::WriteLong(stream, static_cast<int32_t>(list.GetCount()));
  for (unsigned int i = 0; i < list.GetCount(); ++i) list.GetItem(static_cast<int32_t>(i))->Save(stream);
}

// Reads count records; false at the first one that refuses its version,
// with the records read before kept in the list.
template <class Item, class L>
bool LoadItems(L& list, std::istream* stream) {
  const int32_t count = StreamHelper::ReadLong(stream);
  // A count of zero or below reads no records and still succeeds, leaving the list empty.
  for (int32_t i = 0; i < count; ++i) {
    Held<Item> item(Item::Create());
    if (!item->Load(stream)) return false;
    list.AppendItem(item.object);
  }
  return true;
}

// Reads what SaveIdList wrote, in the same order. The list is cleared before the version is
// checked, so a refused version leaves it empty rather than with its former items.
template <class Item, class L>
bool LoadIdList(L& list, std::istream* stream) {
  list.Clear();
  // Only versions above 1 are refused; the check sets no lower bound.
  if (StreamHelper::ReadLong(stream) > kListVersion) return false;
  // Restores the stored counter instead of deriving it from the items, so numbering continues
  // where the saved list stood even if its highest ids had been removed.
  list.SetNextId(StreamHelper::ReadLong(stream));
  return LoadItems<Item>(list, stream);
}

// Same as LoadIdList but without the next id; using it on a stream from SaveIdList would take the
// next id for the count.
template <class Item, class L>
bool LoadPlainList(L& list, std::istream* stream) {
  list.Clear();
  if (StreamHelper::ReadLong(stream) > kListVersion) return false;
  return LoadItems<Item>(list, stream);
}

template <class L>
bool SaveIdList(L& list, std::ostream* stream) {
  StreamHelper::WriteLong(stream, kListVersion);
  // Passes false, whereas the code that gives an item a new id passes true.
  StreamHelper::WriteLong(stream, list.GetNextId(false));
  SaveItems(list, stream);
  return true;
}

template <class L>
bool SavePlainList(L& list, std::ostream* stream) {
  StreamHelper::WriteLong(stream, kListVersion);
  SaveItems(list, stream);
  return true;
}

}  // namespace

// Copies: the base copies the pointers; each copy then holds its own
// reference on every item. An assignment first gives back the references of
// the items it held.
#define TARN_ADVZONELOC_LIST_COPIES(List, Base)        \
  List::List(const List& other) : Base(other) { TakeReferences(this->m_items); } \
  List& List::operator=(const List& other) {            \
    if (this != &other) {                               \
      TakeReferences(other.m_items);                    \
      for (auto* item : this->m_items) item->Release(); \
      Base::operator=(other);                           \
    }                                                   \
    return *this;                                       \
  }

// Each expansion defines a list's copy constructor and assignment. The old items must be released
// before the base assignment, which overwrites the only pointers to them. An item held by both
// lists with two references goes to three, then back to two. Assigning a list to itself changes
// nothing.
TARN_ADVZONELOC_LIST_COPIES(AdvZoneLocZones, CollectionEx<AdvZoneLocZone>)
TARN_ADVZONELOC_LIST_COPIES(AdvZoneLocSubfields, CollectionEx<AdvZoneLocSubfield>)
TARN_ADVZONELOC_LIST_COPIES(AdvZoneLocAnchorZones, CollectionEx<AdvZoneLocAnchorZone>)
TARN_ADVZONELOC_LIST_COPIES(AdvZoneLocMappings, Collection<AdvZoneLocMapping>)
TARN_ADVZONELOC_LIST_COPIES(AdvZoneLocAnchorMappings, Collection<AdvZoneLocAnchorMapping>)
TARN_ADVZONELOC_LIST_COPIES(AdvZoneLocBlankoutRegions, Collection<AdvZoneLocBlankoutRegion>)
#undef TARN_ADVZONELOC_LIST_COPIES

AdvZoneLocZones* AdvZoneLocZones::Create() { return CountedList(new (std::nothrow) AdvZoneLocZones()); }
bool AdvZoneLocZones::Save(std::ostream* stream) { return SaveIdList(*this, stream); }
bool AdvZoneLocZones::Load(std::istream* stream) { return LoadIdList<AdvZoneLocZone>(*this, stream); }

AdvZoneLocSubfields* AdvZoneLocSubfields::Create() { return CountedList(new (std::nothrow) AdvZoneLocSubfields()); }
bool AdvZoneLocSubfields::Save(std::ostream* stream) { return SaveIdList(*this, stream); }
bool AdvZoneLocSubfields::Load(std::istream* stream) { return LoadIdList<AdvZoneLocSubfield>(*this, stream); }

AdvZoneLocAnchorZones* AdvZoneLocAnchorZones::Create() {
  return CountedList(new (std::nothrow) AdvZoneLocAnchorZones());
}
bool AdvZoneLocAnchorZones::Save(std::ostream* stream) { return SaveIdList(*this, stream); }
bool AdvZoneLocAnchorZones::Load(std::istream* stream) { return LoadIdList<AdvZoneLocAnchorZone>(*this, stream); }

AdvZoneLocMappings* AdvZoneLocMappings::Create() { return CountedList(new (std::nothrow) AdvZoneLocMappings()); }
bool AdvZoneLocMappings::Save(std::ostream* stream) { return SavePlainList(*this, stream); }
bool AdvZoneLocMappings::Load(std::istream* stream) { return LoadPlainList<AdvZoneLocMapping>(*this, stream); }

// Searches in list order and returns the first match, so a second mapping for the same zone is not
// found here; null means the zone has no mapping. No reference is added to the result.
AdvZoneLocMapping* AdvZoneLocMappings::GetItemByZoneId(int32_t zoneId) const {
  for (AdvZoneLocMapping* mapping : m_items)
    if (mapping->GetZoneId() == zoneId) return mapping;
  return nullptr;
}

// The reverse lookup, from sub-field to zone, with the same first-match and null rules.
AdvZoneLocMapping* AdvZoneLocMappings::GetItemBySubfieldId(int32_t subfieldId) const {
  for (AdvZoneLocMapping* mapping : m_items)
    if (mapping->GetSubfieldId() == subfieldId) return mapping;
  return nullptr;
}

AdvZoneLocAnchorMappings* AdvZoneLocAnchorMappings::Create() {
  return CountedList(new (std::nothrow) AdvZoneLocAnchorMappings());
}
bool AdvZoneLocAnchorMappings::Save(std::ostream* stream) { return SavePlainList(*this, stream); }
bool AdvZoneLocAnchorMappings::Load(std::istream* stream) {
  return LoadPlainList<AdvZoneLocAnchorMapping>(*this, stream);
}

// Returns the first anchor mapping for the zone, or null if it has none, without adding a
// reference.
AdvZoneLocAnchorMapping* AdvZoneLocAnchorMappings::GetItemByZoneId(int32_t zoneId) const {
  for (AdvZoneLocAnchorMapping* mapping : m_items)
    if (mapping->GetZoneId() == zoneId) return mapping;
  return nullptr;
}

// If several zones share an anchor zone, only the first such mapping in list order is returned.
AdvZoneLocAnchorMapping* AdvZoneLocAnchorMappings::GetItemByAnchorZoneId(int32_t anchorZoneId) const {
  for (AdvZoneLocAnchorMapping* mapping : m_items)
    if (mapping->GetAnchorZoneId() == anchorZoneId) return mapping;
  return nullptr;
}

AdvZoneLocBlankoutRegions* AdvZoneLocBlankoutRegions::Create() {
  return CountedList(new (std::nothrow) AdvZoneLocBlankoutRegions());
}
bool AdvZoneLocBlankoutRegions::Save(std::ostream* stream) { return SavePlainList(*this, stream); }
// Returns false on a refused version, either the list's own or a region's; in the latter case the
// regions before it stay in the list.
bool AdvZoneLocBlankoutRegions::Load(std::istream* stream) {
  return LoadPlainList<AdvZoneLocBlankoutRegion>(*this, stream);
}

}  // namespace Tarn
