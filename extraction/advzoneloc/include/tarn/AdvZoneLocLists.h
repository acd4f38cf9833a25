// The six lists of the advanced zone locator's definition model: zones,
// sub-fields and anchor zones (with ids and names, CollectionEx), mappings,
// anchor mappings and a zone's blank-out regions (Collection).
//
// Stream layout: long 1 (list version), for the id lists the next id, then
// the count and that many records (see AdvZoneLocModel.h). Load first clears
// the list, refuses a list version above 1 with false, and stops with false
// at the first record that refuses its version; the items read before stay
// in the list. A count that is negative reads as an empty list; a count
// larger than the stream holds ends in StreamHelper's FileIOException 2004
// at the first record that is not there.
//
// The lookups by zone, sub-field or anchor zone id are linear in list order
// and answer the first match without adding a reference, or null.
//
// Copies hold the same item pointers and take a reference of their own on
// each, so that the copy and the original can be released in any order.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "tarn/AdvZoneLocModel.h"
#include "tarn/Collection.h"
#include "tarn/CollectionEx.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT AdvZoneLocZones : public CollectionEx<AdvZoneLocZone> {
 public:
  static AdvZoneLocZones* Create();
  AdvZoneLocZones(const AdvZoneLocZones& other);
  AdvZoneLocZones& operator=(const AdvZoneLocZones& other);
  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 protected:
  AdvZoneLocZones() = default;
  ~AdvZoneLocZones() override = default;
};

class TARN_EXPORT AdvZoneLocSubfields : public CollectionEx<AdvZoneLocSubfield> {
 public:
  static AdvZoneLocSubfields* Create();
  AdvZoneLocSubfields(const AdvZoneLocSubfields& other);
  AdvZoneLocSubfields& operator=(const AdvZoneLocSubfields& other);
  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 protected:
  AdvZoneLocSubfields() = default;
  ~AdvZoneLocSubfields() override = default;
};

class TARN_EXPORT AdvZoneLocAnchorZones : public CollectionEx<AdvZoneLocAnchorZone> {
 public:
  static AdvZoneLocAnchorZones* Create();
  AdvZoneLocAnchorZones(const AdvZoneLocAnchorZones& other);
  AdvZoneLocAnchorZones& operator=(const AdvZoneLocAnchorZones& other);
  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 protected:
  AdvZoneLocAnchorZones() = default;
  ~AdvZoneLocAnchorZones() override = default;
};

class TARN_EXPORT AdvZoneLocMappings : public Collection<AdvZoneLocMapping> {
 public:
  static AdvZoneLocMappings* Create();
  AdvZoneLocMappings(const AdvZoneLocMappings& other);
  AdvZoneLocMappings& operator=(const AdvZoneLocMappings& other);
  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

  bool ItemExistsByZoneId(int32_t zoneId) const { return GetItemByZoneId(zoneId) != nullptr; }
  bool ItemExistsBySubfieldId(int32_t subfieldId) const { return GetItemBySubfieldId(subfieldId) != nullptr; }
  AdvZoneLocMapping* GetItemByZoneId(int32_t zoneId) const;
  AdvZoneLocMapping* GetItemBySubfieldId(int32_t subfieldId) const;

 protected:
  AdvZoneLocMappings() = default;
  ~AdvZoneLocMappings() override = default;
};

class TARN_EXPORT AdvZoneLocAnchorMappings : public Collection<AdvZoneLocAnchorMapping> {
 public:
  static AdvZoneLocAnchorMappings* Create();
  AdvZoneLocAnchorMappings(const AdvZoneLocAnchorMappings& other);
  AdvZoneLocAnchorMappings& operator=(const AdvZoneLocAnchorMappings& other);
  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

  bool ItemExistsByZoneId(int32_t zoneId) const { return GetItemByZoneId(zoneId) != nullptr; }
  bool ItemExistsByAnchorZoneId(int32_t anchorZoneId) const {
    return GetItemByAnchorZoneId(anchorZoneId) != nullptr;
  }
  AdvZoneLocAnchorMapping* GetItemByZoneId(int32_t zoneId) const;
  AdvZoneLocAnchorMapping* GetItemByAnchorZoneId(int32_t anchorZoneId) const;

 protected:
  AdvZoneLocAnchorMappings() = default;
  ~AdvZoneLocAnchorMappings() override = default;
};

class TARN_EXPORT AdvZoneLocBlankoutRegions : public Collection<AdvZoneLocBlankoutRegion> {
 public:
  static AdvZoneLocBlankoutRegions* Create();
  AdvZoneLocBlankoutRegions(const AdvZoneLocBlankoutRegions& other);
  AdvZoneLocBlankoutRegions& operator=(const AdvZoneLocBlankoutRegions& other);
  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 protected:
  AdvZoneLocBlankoutRegions() = default;
  ~AdvZoneLocBlankoutRegions() override = default;
};

}  // namespace Tarn
