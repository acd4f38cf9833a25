// The zone, sub-field and mapping records and lists of the A2iA zone
// locator's definition stream (see tarn/A2iAZoneLocModel.h).
#include "tarn/A2iAZoneLocModel.h"
#include "tarn/StreamHelper.h"

namespace Tarn {
namespace {

using S = StreamHelper;

// Reads `count` records into a collection that was cleared, each created
// by `make`; false as soon as one refuses its record.
template <typename Collection, typename Make>
bool LoadItems(std::istream* stream, Collection& items, int32_t count, Make&& make) {
  // A count of zero or less reads nothing and succeeds. When a record is refused, the items before
  // it stay in the collection.
  for (int32_t i = 0; i < count; ++i) {
    auto* item = make();
    bool read = false;
    try {
      read = item->Load(stream);
      if (read) items.AppendItem(item);
    } catch (...) {
      item->Release();
      throw;
    }
    // The reference from the creating function is given back whether or not the record was
    // accepted; a throw gives it back in the catch branch.
    item->Release();
    if (!read) return false;
  }
  return true;
}

}  // namespace

// The layout version comes first and the fields follow in exactly the order in which Load reads
// them. The values carry no names, so a change of order or type here needs the same change there.
void A2iAZoneLocZone::Save(std::ostream* stream) const {
  S::WriteLong(stream, 2);
  S::WriteLong(stream, m_id);
  S::WriteString(stream, m_name);
  S::WriteLong(stream, m_pageNr);
  S::WriteDouble(stream, m_left);
  S::WriteDouble(stream, m_top);
  S::WriteDouble(stream, m_width);
  S::WriteDouble(stream, m_height);
  S::WriteBool(stream, m_performBR);
  S::WriteLong(stream, m_rotation);
  S::WriteBool(stream, m_abfLeft);
  S::WriteBool(stream, m_abfTop);
  S::WriteBool(stream, m_abfRight);
  S::WriteBool(stream, m_abfBottom);
  S::WriteLong(stream, m_groupId);
  S::WriteBool(stream, m_overrideResultStrings);
  S::WriteString(stream, m_resultStringChecked);
  S::WriteString(stream, m_resultStringUnchecked);
  S::WriteString(stream, m_resultStringUnsure);
  S::WriteLong(stream, m_parentId);
  S::WriteLong(stream, m_type);
}

// Assigns the fields directly instead of through the setters, so reading a record does not write
// to the table.
bool A2iAZoneLocZone::Load(std::istream* stream) {
  const int32_t version = S::ReadLong(stream);
  // Only the version has been read when a newer layout is refused, so the zone keeps the values it
  // had.
  if (version > 2) return false;
  m_id = S::ReadLong(stream);
  m_name = S::ReadString(stream);
  m_pageNr = S::ReadLong(stream);
  // Kept as the locator always read it: a last-page zone loads as page 0.
  if (m_pageNr < 0) m_pageNr = 0;
  m_left = S::ReadDouble(stream);
  m_top = S::ReadDouble(stream);
  m_width = S::ReadDouble(stream);
  m_height = S::ReadDouble(stream);
  m_performBR = S::ReadBool(stream);
  m_rotation = S::ReadLong(stream);
  m_abfLeft = S::ReadBool(stream);
  m_abfTop = S::ReadBool(stream);
  m_abfRight = S::ReadBool(stream);
  m_abfBottom = S::ReadBool(stream);
  m_groupId = S::ReadLong(stream);
  m_overrideResultStrings = S::ReadBool(stream);
  m_resultStringChecked = S::ReadString(stream);
  m_resultStringUnchecked = S::ReadString(stream);
  m_resultStringUnsure = S::ReadString(stream);
  m_parentId = S::ReadLong(stream);
  // A version 1 record ends before the type. Reading it anyway would consume the first value of
  // the next record, so m_type keeps the value it had.
  if (version >= 2) m_type = S::ReadLong(stream);
  return true;
}

// Writes the list version, the next id and the count, then the zones, each with a version of its
// own. The next id is stored because the count cannot replace it once ids have gaps.
void A2iAZoneLocZones::Save(std::ostream* stream) const {
  S::WriteLong(stream, 1);
  S::WriteLong(stream, const_cast<A2iAZoneLocZones*>(this)->GetNextId(false));
  S::WriteLong(stream, static_cast<int32_t>(GetCount()));
  for (unsigned int i = 0; i < GetCount(); ++i) GetItem(static_cast<int32_t>(i))->Save(stream);
}

// The list is emptied before the version is checked, so a refused stream leaves it empty and not
// with its former zones.
bool A2iAZoneLocZones::Load(std::istream* stream) {
  Clear();
  if (S::ReadLong(stream) > 1) return false;
  SetNextId(S::ReadLong(stream));
  const int32_t count = S::ReadLong(stream);
  // The zones are created with this list's table, so they are tied to it as soon as they are read.
  return LoadItems(stream, *this, count, [&] { return A2iAZoneLocZone::Create(m_table); });
}

void A2iAZoneLocSubfield::Save(std::ostream* stream) const {
  S::WriteLong(stream, 2);
  S::WriteLong(stream, m_id);
  S::WriteString(stream, m_name);
  S::WriteLong(stream, m_resultType);
  S::WriteString(stream, m_delimiter);
  S::WriteLong(stream, m_class);
  S::WriteLong(stream, m_predefId);
}

// Accepts versions up to 2, the layout Save writes, and like the zone record leaves everything
// unchanged when it refuses a newer one.
bool A2iAZoneLocSubfield::Load(std::istream* stream) {
  const int32_t version = S::ReadLong(stream);
  if (version > 2) return false;
  m_id = S::ReadLong(stream);
  m_name = S::ReadString(stream);
  m_resultType = S::ReadLong(stream);
  m_delimiter = S::ReadString(stream);
  // Version 1 records stop at the delimiter; class and predefined id then keep the values the new
  // object started with.
  if (version >= 2) {
    m_class = S::ReadLong(stream);
    m_predefId = S::ReadLong(stream);
  }
  return true;
}

void A2iAZoneLocSubfields::Save(std::ostream* stream) const {
  S::WriteLong(stream, 1);
  S::WriteLong(stream, const_cast<A2iAZoneLocSubfields*>(this)->GetNextId(false));
  S::WriteLong(stream, static_cast<int32_t>(GetCount()));
  for (unsigned int i = 0; i < GetCount(); ++i) GetItem(static_cast<int32_t>(i))->Save(stream);
}

// Follows the same steps as the zone list: clear, version, next id, count, records. The next id
// must be read even for an empty list, because Save writes it there too.
bool A2iAZoneLocSubfields::Load(std::istream* stream) {
  Clear();
  if (S::ReadLong(stream) > 1) return false;
  SetNextId(S::ReadLong(stream));
  const int32_t count = S::ReadLong(stream);
  return LoadItems(stream, *this, count, [] { return A2iAZoneLocSubfield::Create(); });
}

// A mapping is just a pair of ids, so it depends on zones and sub-fields keeping their ids when
// they are saved and loaded.
void A2iAZoneLocMapping::Save(std::ostream* stream) const {
  S::WriteLong(stream, 1);
  S::WriteLong(stream, m_zoneId);
  S::WriteLong(stream, m_subfieldId);
}

bool A2iAZoneLocMapping::Load(std::istream* stream) {
  if (S::ReadLong(stream) > 1) return false;
  m_zoneId = S::ReadLong(stream);
  m_subfieldId = S::ReadLong(stream);
  return true;
}

// Unlike the other two lists, this one stores no next id. Two mappings give eight numbers: list
// version 1 and count 2, then version, zone id and sub-field id for each.
void A2iAZoneLocMappings::Save(std::ostream* stream) const {
  S::WriteLong(stream, 1);
  S::WriteLong(stream, static_cast<int32_t>(GetCount()));
  for (unsigned int i = 0; i < GetCount(); ++i) GetItem(static_cast<int32_t>(i))->Save(stream);
}

// The count directly follows the version here; reading a next id as the other lists do would shift
// every later value.
bool A2iAZoneLocMappings::Load(std::istream* stream) {
  Clear();
  if (S::ReadLong(stream) > 1) return false;
  const int32_t count = S::ReadLong(stream);
  return LoadItems(stream, *this, count, [] { return A2iAZoneLocMapping::Create(); });
}

}  // namespace Tarn
