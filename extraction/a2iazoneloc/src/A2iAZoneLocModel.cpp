/*
 * Implements zones, sub-fields and the mappings between them, together with the lists that hold
 * them. Objects come from the Create functions, which return them with one reference already
 * counted for the caller. A zone may be tied to a table: its setters store the new value and then
 * hand the zone to that table, and removing a zone by id or name takes its sections out of the
 * table too. Sub-fields have no such tie, but their list can be filled with a fixed set for a
 * check or a deposit ticket.
 */
#include "tarn/A2iAZoneLocModel.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "tarn/A2iATable.h"

namespace Tarn {

namespace {
// Turns the null of a failed nothrow allocation into an exception and counts the first reference,
// which the caller then owns and must release.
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

// Does nothing unless updates are enabled and a table is set. SetName passes the name from before
// the change, the other setters the current one.
void A2iAZoneLocZone::WriteThrough(const std::wstring& name) {
  if (m_enableUpdate && m_table != nullptr) m_table->SetValues(this, name);
}

void A2iAZoneLocZone::SetName(const std::wstring& name) {
  // Copied first, because m_name already holds the new name by the time the table is told.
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
// Tying a zone to a table also writes its present values there if updates are enabled; null merely
// detaches it.
void A2iAZoneLocZone::SetA2iATable(A2iATable* table) {
  m_table = table;
  WriteThrough(m_name);
}

A2iAZoneLocZones* A2iAZoneLocZones::Create(A2iATable* table) {
  return Made(new (std::nothrow) A2iAZoneLocZones(table));
}

void A2iAZoneLocZones::RemoveItemById(int32_t id) {
  A2iAZoneLocZone* zone = GetItemById(id);
  // The sections go first, while the zone is still in the list.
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

namespace Tarn {
namespace {

struct Predefined {
  int32_t id;
  const wchar_t* name;
};
constexpr Predefined kCheck[] = {
    {20000, L"CheckAmount"},        {20001, L"CheckCurrency"},
    {20002, L"CheckDate"},          {20003, L"CheckPayeeName"},
    {20004, L"CheckNumber"},        {20005, L"CheckCodeline"},
    {20006, L"CheckMemoline"},      {20007, L"CheckSignature"},
    {20008, L"CheckLine1_comp"},    {20009, L"CheckLine1_bank"},
    {20010, L"CheckLine1_agency"},  {20011, L"CheckLine1_dv"},
    {20012, L"CheckLine1_c1"},      {20013, L"CheckLine1_c1_complementary"},
    {20014, L"CheckLine1_account"}, {20015, L"CheckLine1_account_complementary"},
    {20016, L"CheckLine1_c2"},      {20017, L"CheckLine1_serial"},
    {20018, L"CheckLine1_checkNumber"}, {20019, L"CheckLine1_c3"}};
constexpr Predefined kDepositTicket[] = {{20100, L"DTAmount"}, {20101, L"DTCurrency"}};

}  // namespace

bool A2iAZoneLocSubfields::ItemExistsByPredefId(int32_t id) const {
  for (unsigned int i = 0; i < GetCount(); ++i)
    if (GetItem(static_cast<int32_t>(i))->GetPredefId() == id) return true;
  return false;
}

std::wstring A2iAZoneLocSubfields::GetPredefName(int32_t id) {
  for (const Predefined& p : kCheck)
    if (p.id == id) return p.name;
  for (const Predefined& p : kDepositTicket)
    if (p.id == id) return p.name;
  return std::wstring();
}

// With remove set, sub-fields of class 1 are dropped first, whatever document type they were made
// for. Missing ones for docType are then added, so a second call without remove changes nothing.
// Other document types add none.
void A2iAZoneLocSubfields::CreatePredefinedSubfields(A2iAZoneLocDocType docType, bool remove,
                                                     A2iAZoneLocMappings* mappings) {
  if (remove) {
    // Runs backwards so that a removal does not shift the items still to be visited.
    for (int32_t i = static_cast<int32_t>(GetCount()) - 1; i >= 0; --i) {
      A2iAZoneLocSubfield* sub = GetItem(i);
      if (sub->GetClass() != 1) continue;
      const int32_t id = sub->GetId();
      // Without mappings the index starts at -1 and the loop is skipped; otherwise the mappings to
      // this sub-field go before it does, so none is left pointing at a missing id.
      for (int32_t m = mappings == nullptr ? -1 : static_cast<int32_t>(mappings->GetCount()) - 1; m >= 0; --m)
        if (mappings->GetItem(m)->GetSubfieldId() == id) mappings->RemoveItem(m);
      RemoveItem(i);
    }
  }
  const Predefined* list = docType == kA2iADocCheck ? kCheck : docType == kA2iADocDepositTicket ? kDepositTicket : nullptr;
  const size_t count = docType == kA2iADocCheck          ? std::size(kCheck)
                       : docType == kA2iADocDepositTicket ? std::size(kDepositTicket)
                                                          : 0;
  for (size_t i = 0; i < count; ++i) {
    if (ItemExistsByPredefId(list[i].id)) continue;
    A2iAZoneLocSubfield* sub = A2iAZoneLocSubfield::Create();
    sub->SetId(GetNextId(true));
    sub->SetClass(1);
    sub->SetPredefId(list[i].id);
    sub->SetName(list[i].name);
    try {
      // Predefined sub-fields go to the front in table order. With one custom sub-field in the
      // list, a deposit ticket puts DTAmount at 0 and DTCurrency at 1, and the custom one moves to
      // 2.
      InsertItem(static_cast<int32_t>(std::min<size_t>(i, GetCount())), sub);
    } catch (...) {
      sub->Release();
      throw;
    }
    // Gives back the reference from Create; the catch branch does the same when the insertion
    // throws.
    sub->Release();
  }
}

}  // namespace Tarn
