// The zone, sub-field and mapping model of the A2iA zone locator: zones are
// named rectangles (millimetres) on reference pages that the engine reads,
// sub-fields the named results the locator writes, mappings route a zone's
// result into a sub-field. A zone bound to a document table writes each
// change of its name, page, rectangle or type through to the table while its
// update switch is on. All are reference counted with plain counts.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tarn/Collection.h"
#include "tarn/A2iAZoneLocTypes.h"
#include "tarn/CollectionEx.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class A2iATable;

class TARN_EXPORT A2iAZoneLocZone {
 public:
  static A2iAZoneLocZone* Create(A2iATable* table);
  void AddRefCount() { ++m_refCount; }
  void Release() {
    if (--m_refCount <= 0) delete this;
  }

  int32_t GetId() const { return m_id; }
  void SetId(int32_t id) { m_id = id; }
  const std::wstring& GetName() const { return m_name; }
  void SetName(const std::wstring& name);
  void SetNameDirect(const std::wstring& name) { m_name = name; }
  int32_t GetPageNr() const { return m_pageNr; }
  void SetPageNr(int32_t page);
  double GetLeft() const { return m_left; }
  double GetTop() const { return m_top; }
  double GetWidth() const { return m_width; }
  double GetHeight() const { return m_height; }
  void SetLeft(double v);
  void SetTop(double v);
  void SetWidth(double v);
  void SetHeight(double v);
  int32_t GetType() const { return m_type; }
  void SetType(int32_t type);
  bool GetEnableUpdate() const { return m_enableUpdate; }
  void SetEnableUpdate(bool on) { m_enableUpdate = on; }
  A2iATable* GetA2iATable() const { return m_table; }
  void SetA2iATable(A2iATable* table);
  bool GetPerformBR() const { return m_performBR; }
  void SetPerformBR(bool on) { m_performBR = on; }

  // The record of the definition stream (version 2; version 1 has no Type).
  // Load assigns directly, without writing through; false for a record
  // version above 2. A stored page below 0 becomes page 0.
  void Save(std::ostream* stream) const;
  bool Load(std::istream* stream);

 private:
  explicit A2iAZoneLocZone(A2iATable* table) : m_table(table) {}
  ~A2iAZoneLocZone() = default;
  void WriteThrough(const std::wstring& name);

  int32_t m_refCount = 0;
  int32_t m_id = -1;
  std::wstring m_name;
  int32_t m_pageNr = -1;
  double m_left = 0, m_top = 0, m_width = 0, m_height = 0;
  bool m_performBR = false;
  int32_t m_rotation = 0;
  bool m_abfLeft = false, m_abfTop = false, m_abfRight = false, m_abfBottom = false;
  int32_t m_groupId = -1;
  int32_t m_parentId = -1;
  bool m_overrideResultStrings = false;
  std::wstring m_resultStringChecked, m_resultStringUnchecked, m_resultStringUnsure;
  A2iATable* m_table = nullptr;
  int32_t m_type = 0;
  bool m_enableUpdate = true;
};

// Zones with ids and names, bound to a table: removing a zone removes its
// field sections from the table first.
class TARN_EXPORT A2iAZoneLocZones : public CollectionEx<A2iAZoneLocZone> {
 public:
  static A2iAZoneLocZones* Create(A2iATable* table);
  void RemoveItemById(int32_t id);
  void RemoveItemByName(const std::wstring& name);
  A2iATable* GetA2iATable() const { return m_table; }
  // The list: version 1, next id, count, records. Load clears first and
  // answers false for a list or record version it does not know.
  void Save(std::ostream* stream) const;
  bool Load(std::istream* stream);

 private:
  explicit A2iAZoneLocZones(A2iATable* table) : m_table(table) {}
  A2iATable* m_table;
};

class TARN_EXPORT A2iAZoneLocSubfield {
 public:
  static A2iAZoneLocSubfield* Create();
  void AddRefCount() { ++m_refCount; }
  void Release() {
    if (--m_refCount <= 0) delete this;
  }
  int32_t GetId() const { return m_id; }
  void SetId(int32_t id) { m_id = id; }
  const std::wstring& GetName() const { return m_name; }
  void SetName(const std::wstring& name) { m_name = name; }
  int32_t GetClass() const { return m_class; }
  void SetClass(int32_t c) { m_class = c; }
  int32_t GetPredefId() const { return m_predefId; }
  void SetPredefId(int32_t id) { m_predefId = id; }
  int32_t GetResultType() const { return m_resultType; }
  void SetResultType(int32_t t) { m_resultType = t; }
  const std::wstring& GetDelimiter() const { return m_delimiter; }
  void SetDelimiter(const std::wstring& d) { m_delimiter = d; }
  // Version 2; version 1 has no Class or PredefId.
  void Save(std::ostream* stream) const;
  bool Load(std::istream* stream);

 private:
  A2iAZoneLocSubfield() = default;
  ~A2iAZoneLocSubfield() = default;
  int32_t m_refCount = 0;
  int32_t m_id = -1;
  std::wstring m_name;
  int32_t m_resultType = 0;
  std::wstring m_delimiter;
  int32_t m_class = 0;
  int32_t m_predefId = 0;
};

class A2iAZoneLocMappings;

class TARN_EXPORT A2iAZoneLocSubfields : public CollectionEx<A2iAZoneLocSubfield> {
 public:
  static A2iAZoneLocSubfields* Create();
  bool ItemExistsByPredefId(int32_t id) const;
  // The predefined sub-fields of a document type (0 Check: 20000-20019,
  // 2 DepositTicket: 20100-20101, others none) gathered at the front in id
  // order, each added once with a fresh id. With `remove`, the sub-fields of
  // Class 1 go first, and with them every mapping that fed one, so that no
  // mapping is left pointing at a sub-field that is gone.
  void CreatePredefinedSubfields(A2iAZoneLocDocType docType, bool remove, A2iAZoneLocMappings* mappings);
  // The name of a predefined id ("CheckAmount" ...), empty for another id.
  static std::wstring GetPredefName(int32_t id);
  void Save(std::ostream* stream) const;
  bool Load(std::istream* stream);

 private:
  A2iAZoneLocSubfields() = default;
};

class TARN_EXPORT A2iAZoneLocMapping {
 public:
  static A2iAZoneLocMapping* Create();
  void AddRefCount() { ++m_refCount; }
  void Release() {
    if (--m_refCount <= 0) delete this;
  }
  int32_t GetZoneId() const { return m_zoneId; }
  void SetZoneId(int32_t id) { m_zoneId = id; }
  int32_t GetSubfieldId() const { return m_subfieldId; }
  void SetSubfieldId(int32_t id) { m_subfieldId = id; }
  void Save(std::ostream* stream) const;
  bool Load(std::istream* stream);

 private:
  A2iAZoneLocMapping() = default;
  ~A2iAZoneLocMapping() = default;
  int32_t m_refCount = 0;
  int32_t m_zoneId = -1;
  int32_t m_subfieldId = -1;
};

class TARN_EXPORT A2iAZoneLocMappings : public Collection<A2iAZoneLocMapping> {
 public:
  static A2iAZoneLocMappings* Create();
  bool ItemExistsBySubfieldId(int32_t id) const;
  // Version 1, count, records (no next id).
  void Save(std::ostream* stream) const;
  bool Load(std::istream* stream);

 private:
  A2iAZoneLocMappings() = default;
};

}  // namespace Tarn
