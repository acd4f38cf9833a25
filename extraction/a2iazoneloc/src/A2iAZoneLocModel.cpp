#include "tarn/A2iAZoneLocModel.h"

#include <new>

#include "tarn/A2iATable.h"

namespace Tarn {

namespace {
template <typename T, typename... Args>
T* Made(T* made) {
  if (made == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  made->AddRefCount();
  return made;
}
}  // namespace

A2iAZoneLocZone* A2iAZoneLocZone::Create(A2iATable* table) {
  return Made(new (std::nothrow) A2iAZoneLocZone(table));
}

void A2iAZoneLocZone::WriteThrough(const std::wstring& name) {
  if (m_enableUpdate && m_table != nullptr) m_table->SetValues(this, name);
}

void A2iAZoneLocZone::SetName(const std::wstring& name) {
  const std::wstring old = m_name;
  m_name = name;
  WriteThrough(old);
}
void A2iAZoneLocZone::SetPageNr(int32_t page) {
  m_pageNr = page;
  WriteThrough(m_name);
}
void A2iAZoneLocZone::SetLeft(double v) {
  m_left = v;
  WriteThrough(m_name);
}
void A2iAZoneLocZone::SetTop(double v) {
  m_top = v;
  WriteThrough(m_name);
}
void A2iAZoneLocZone::SetWidth(double v) {
  m_width = v;
  WriteThrough(m_name);
}
void A2iAZoneLocZone::SetHeight(double v) {
  m_height = v;
  WriteThrough(m_name);
}
void A2iAZoneLocZone::SetType(int32_t type) {
  m_type = type;
  WriteThrough(m_name);
}
void A2iAZoneLocZone::SetA2iATable(A2iATable* table) {
  m_table = table;
  WriteThrough(m_name);
}

A2iAZoneLocZones* A2iAZoneLocZones::Create(A2iATable* table) {
  return Made(new (std::nothrow) A2iAZoneLocZones(table));
}

void A2iAZoneLocZones::RemoveItemById(int32_t id) {
  A2iAZoneLocZone* zone = GetItemById(id);
  if (m_table != nullptr) m_table->RemoveSections(zone);
  CollectionEx<A2iAZoneLocZone>::RemoveItemById(id);
}

void A2iAZoneLocZones::RemoveItemByName(const std::wstring& name) {
  A2iAZoneLocZone* zone = GetItemByName(name);
  if (m_table != nullptr) m_table->RemoveSections(zone);
  CollectionEx<A2iAZoneLocZone>::RemoveItemByName(name);
}

A2iAZoneLocSubfield* A2iAZoneLocSubfield::Create() { return Made(new (std::nothrow) A2iAZoneLocSubfield()); }
A2iAZoneLocSubfields* A2iAZoneLocSubfields::Create() { return Made(new (std::nothrow) A2iAZoneLocSubfields()); }
A2iAZoneLocMapping* A2iAZoneLocMapping::Create() { return Made(new (std::nothrow) A2iAZoneLocMapping()); }
A2iAZoneLocMappings* A2iAZoneLocMappings::Create() { return Made(new (std::nothrow) A2iAZoneLocMappings()); }

bool A2iAZoneLocMappings::ItemExistsBySubfieldId(int32_t id) const {
  for (unsigned int i = 0; i < GetCount(); ++i)
    if (GetItem(static_cast<int32_t>(i))->GetSubfieldId() == id) return true;
  return false;
}

}  // namespace Tarn
