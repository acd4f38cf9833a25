// The definition model of the advanced zone locator: fixed zones on the
// reference page, the sub-fields that receive their texts, the mappings from
// zones to sub-fields, manual anchor zones with the mappings from zones to
// anchor zones, and per zone its blank-out regions. Geometry is in
// millimetres on the reference page.
//
// Every class is reference counted with plain (not interlocked) counts: a
// definition is built, saved, loaded and read by one thread at a time.
// Objects are made only by the static Create (one reference for the caller;
// BaseException 5 when there is no memory); the last Release destroys them.
//
// Records in the definition stream (StreamHelper primitives, little-endian):
// each begins with its own version. Save writes the current version and
// every field and answers true; Load answers false, before it reads anything
// more, for a version above the current one, and reads a version of 0 or
// below like version 1. Older versions fill the fields they do not hold as
// the table of each class says (see the .cpp). Zone: version 9; anchor zone:
// version 8; sub-field, mapping, anchor mapping, blank-out region: version 1.
//
// Copies (exported, never made by the locator itself) copy every member;
// a copied zone shares the blank-out list and takes a reference of its own
// on it, so that the two zones can be released in any order.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class AdvZoneLocBlankoutRegions;

// Kind of a manual anchor: 1-11 line patterns, 12 solid black box, 13 blob,
// 50 text.
enum AdvZoneLocAnchorType : int32_t {
  AZLAT_None = 0,
  AZLAT_SolidBlackBox = 12,
  AZLAT_Blob = 13,
  AZLAT_Text = 50,
};

// Which coordinates of an anchor's search area follow the found anchor.
enum AdvZoneLocReferencePointType : int32_t {
  AZLRP_None = 1,
  AZLRP_Horizontal = 2,
  AZLRP_Vertical = 3,
  AZLRP_Both = 4,
};

// How the results of several zones mapped to one sub-field combine: the most
// confident one wins, or every result is appended after the delimiter.
enum AdvZoneLocSubfieldResultType : int32_t {
  AZLSR_BestConfidence = 0,
  AZLSR_Append = 1,
};

class TARN_EXPORT AdvZoneLocZone {
 public:
  static constexpr int32_t kVersion = 9;

  static AdvZoneLocZone* Create();
  void AddRefCount() { ++m_refCount; }
  void Release();

  AdvZoneLocZone(const AdvZoneLocZone& other);
  AdvZoneLocZone& operator=(const AdvZoneLocZone& other);

  int32_t GetId() const { return m_id; }
  void SetId(int32_t id) { m_id = id; }
  const std::wstring& GetName() const { return m_name; }
  void SetName(const std::wstring& name) { m_name = name; }
  int32_t GetPageNr() const { return m_pageNr; }
  void SetPageNr(int32_t page) { m_pageNr = page; }
  double GetLeft() const { return m_left; }
  void SetLeft(double value) { m_left = value; }
  double GetTop() const { return m_top; }
  void SetTop(double value) { m_top = value; }
  double GetWidth() const { return m_width; }
  void SetWidth(double value) { m_width = value; }
  double GetHeight() const { return m_height; }
  void SetHeight(double value) { m_height = value; }
  bool GetPerformBR() const { return m_performBR; }
  void SetPerformBR(bool value) { m_performBR = value; }
  int32_t GetRotation() const { return m_rotation; }
  void SetRotation(int32_t value) { m_rotation = value; }
  bool GetABFLeft() const { return m_abfLeft; }
  void SetABFLeft(bool value) { m_abfLeft = value; }
  bool GetABFTop() const { return m_abfTop; }
  void SetABFTop(bool value) { m_abfTop = value; }
  bool GetABFRight() const { return m_abfRight; }
  void SetABFRight(bool value) { m_abfRight = value; }
  bool GetABFBottom() const { return m_abfBottom; }
  void SetABFBottom(bool value) { m_abfBottom = value; }
  // -2: the project's default zone OCR profile; -3: its default zone OMR
  // profile; -1: none.
  int32_t GetRecogProfileId() const { return m_recogProfileId; }
  void SetRecogProfileId(int32_t id) { m_recogProfileId = id; }
  int32_t GetCleanupProfileId() const { return m_cleanupProfileId; }
  void SetCleanupProfileId(int32_t id) { m_cleanupProfileId = id; }
  int32_t GetGroupId() const { return m_groupId; }
  void SetGroupId(int32_t id) { m_groupId = id; }
  int32_t GetParentId() const { return m_parentId; }
  void SetParentId(int32_t id) { m_parentId = id; }
  bool GetOverrideResultStrings() const { return m_overrideResultStrings; }
  void SetOverrideResultStrings(bool value) { m_overrideResultStrings = value; }
  const std::wstring& GetResultStringChecked() const { return m_resultStringChecked; }
  void SetResultStringChecked(const std::wstring& text) { m_resultStringChecked = text; }
  const std::wstring& GetResultStringUnchecked() const { return m_resultStringUnchecked; }
  void SetResultStringUnchecked(const std::wstring& text) { m_resultStringUnchecked = text; }
  const std::wstring& GetResultStringUnsure() const { return m_resultStringUnsure; }
  void SetResultStringUnsure(const std::wstring& text) { m_resultStringUnsure = text; }
  // -1: every mapped anchor must be found valid.
  int32_t GetValidAnchorCount() const { return m_validAnchorCount; }
  void SetValidAnchorCount(int32_t count) { m_validAnchorCount = count; }
  bool GetUsePDFTextIfAvailable() const { return m_usePDFTextIfAvailable; }
  void SetUsePDFTextIfAvailable(bool value) { m_usePDFTextIfAvailable = value; }
  // The zone's own list; no reference is added for the caller.
  AdvZoneLocBlankoutRegions* GetBlankoutRegions() const { return m_blankoutRegions; }

  bool Save(std::ostream* stream);
  // Throws LocatorException 305 "Advanced Zone Locator" when the blank-out
  // list cannot be read.
  bool Load(std::istream* stream);

 private:
  AdvZoneLocZone();
  ~AdvZoneLocZone();

  int32_t m_refCount = 0;
  int32_t m_id = -1;
  std::wstring m_name;
  int32_t m_pageNr = -1;
  double m_left = 0.0;
  double m_top = 0.0;
  double m_width = 0.0;
  double m_height = 0.0;
  bool m_performBR = false;
  int32_t m_rotation = 0;
  bool m_abfLeft = false;
  bool m_abfTop = false;
  bool m_abfRight = false;
  bool m_abfBottom = false;
  int32_t m_recogProfileId = -1;
  int32_t m_cleanupProfileId = -1;
  int32_t m_groupId = -1;
  int32_t m_parentId = -1;
  bool m_overrideResultStrings = false;
  std::wstring m_resultStringChecked;
  std::wstring m_resultStringUnchecked;
  std::wstring m_resultStringUnsure;
  int32_t m_validAnchorCount = -1;
  bool m_usePDFTextIfAvailable = true;
  AdvZoneLocBlankoutRegions* m_blankoutRegions = nullptr;
};

class TARN_EXPORT AdvZoneLocAnchorZone {
 public:
  static constexpr int32_t kVersion = 8;

  static AdvZoneLocAnchorZone* Create();
  void AddRefCount() { ++m_refCount; }
  void Release();

  AdvZoneLocAnchorZone(const AdvZoneLocAnchorZone& other) = default;
  AdvZoneLocAnchorZone& operator=(const AdvZoneLocAnchorZone& other) = default;

  int32_t GetId() const { return m_id; }
  void SetId(int32_t id) { m_id = id; }
  const std::wstring& GetName() const { return m_name; }
  void SetName(const std::wstring& name) { m_name = name; }
  int32_t GetPage() const { return m_page; }
  void SetPage(int32_t page) { m_page = page; }
  double GetLeft() const { return m_left; }
  void SetLeft(double value) { m_left = value; }
  double GetTop() const { return m_top; }
  void SetTop(double value) { m_top = value; }
  double GetWidth() const { return m_width; }
  void SetWidth(double value) { m_width = value; }
  double GetHeight() const { return m_height; }
  void SetHeight(double value) { m_height = value; }
  int32_t GetRecogProfileId() const { return m_recogProfileId; }
  void SetRecogProfileId(int32_t id) { m_recogProfileId = id; }
  int32_t GetCleanupProfileId() const { return m_cleanupProfileId; }
  void SetCleanupProfileId(int32_t id) { m_cleanupProfileId = id; }
  AdvZoneLocAnchorType GetAnchorType() const { return m_anchorType; }
  void SetAnchorType(AdvZoneLocAnchorType type) { m_anchorType = type; }
  const std::wstring& GetKeyword() const { return m_keyword; }
  void SetKeyword(const std::wstring& keyword) { m_keyword = keyword; }
  AdvZoneLocReferencePointType GetReferencePointType() const { return m_referencePointType; }
  void SetReferencePointType(AdvZoneLocReferencePointType type) { m_referencePointType = type; }
  double GetAnchorLeft() const { return m_anchorLeft; }
  void SetAnchorLeft(double value) { m_anchorLeft = value; }
  double GetAnchorTop() const { return m_anchorTop; }
  void SetAnchorTop(double value) { m_anchorTop = value; }
  double GetAnchorWidth() const { return m_anchorWidth; }
  void SetAnchorWidth(double value) { m_anchorWidth = value; }
  double GetAnchorHeight() const { return m_anchorHeight; }
  void SetAnchorHeight(double value) { m_anchorHeight = value; }
  double GetAnchorCenterX() const { return m_anchorCenterX; }
  void SetAnchorCenterX(double value) { m_anchorCenterX = value; }
  double GetAnchorCenterY() const { return m_anchorCenterY; }
  void SetAnchorCenterY(double value) { m_anchorCenterY = value; }
  bool GetCanTouchBorder() const { return m_canTouchBorder; }
  void SetCanTouchBorder(bool value) { m_canTouchBorder = value; }
  double GetMinAnchorWidth() const { return m_minAnchorWidth; }
  void SetMinAnchorWidth(double value) { m_minAnchorWidth = value; }
  double GetMaxAnchorWidth() const { return m_maxAnchorWidth; }
  void SetMaxAnchorWidth(double value) { m_maxAnchorWidth = value; }
  double GetMinAnchorHeight() const { return m_minAnchorHeight; }
  void SetMinAnchorHeight(double value) { m_minAnchorHeight = value; }
  double GetMaxAnchorHeight() const { return m_maxAnchorHeight; }
  void SetMaxAnchorHeight(double value) { m_maxAnchorHeight = value; }
  double GetThreshold() const { return m_threshold; }
  void SetThreshold(double value) { m_threshold = value; }
  bool IsInvalid() const { return m_invalid; }
  void SetInvalid() { m_invalid = true; }
  void ResetInvalid() { m_invalid = false; }

  // The offsets of the anchor's reference point (x, y in mm on the
  // reference page) from the search area's left and top, as far as the
  // reference point type lets them follow the anchor: type 1 zeroes both,
  // 2 sets only the horizontal one, 3 only the vertical one, 4 both; any
  // other type leaves them as they are.
  void UpdateRefs(double x, double y);
  // The search area's left (top) in pixels on a page image: with a type
  // that follows horizontally (vertically) it is x (y) pixels converted to
  // mm less the offset, otherwise the area's own Left (Top); millimetres
  // become pixels at the resolution (dpi), rounded half away from zero.
  int32_t GetMappedLeft(int32_t x, double resolution) const;
  int32_t GetMappedTop(int32_t y, double resolution) const;
  // The offsets themselves (no accessors in the stored model; for display).
  double ReferenceOffsetX() const { return m_referenceOffsetX; }
  double ReferenceOffsetY() const { return m_referenceOffsetY; }

  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 private:
  AdvZoneLocAnchorZone() = default;
  ~AdvZoneLocAnchorZone() = default;

  int32_t m_refCount = 0;
  int32_t m_id = -1;
  std::wstring m_name;
  int32_t m_page = -1;
  double m_left = 0.0;
  double m_top = 0.0;
  double m_width = 0.0;
  double m_height = 0.0;
  int32_t m_recogProfileId = -1;
  int32_t m_cleanupProfileId = -1;
  AdvZoneLocAnchorType m_anchorType = AZLAT_None;
  std::wstring m_keyword;
  AdvZoneLocReferencePointType m_referencePointType = AZLRP_None;
  double m_anchorLeft = 0.0;
  double m_anchorTop = 0.0;
  double m_anchorWidth = 0.0;
  double m_anchorHeight = 0.0;
  double m_anchorCenterX = 0.0;
  double m_anchorCenterY = 0.0;
  bool m_canTouchBorder = true;
  double m_minAnchorWidth = 15.0;
  double m_maxAnchorWidth = 999.9;
  double m_minAnchorHeight = 15.0;
  double m_maxAnchorHeight = 999.9;
  double m_threshold = 0.9;
  double m_referenceOffsetX = 0.0;
  double m_referenceOffsetY = 0.0;
  bool m_invalid = true;
};

class TARN_EXPORT AdvZoneLocSubfield {
 public:
  static constexpr int32_t kVersion = 1;

  static AdvZoneLocSubfield* Create();
  void AddRefCount() { ++m_refCount; }
  void Release();

  AdvZoneLocSubfield(const AdvZoneLocSubfield& other) = default;
  AdvZoneLocSubfield& operator=(const AdvZoneLocSubfield& other) = default;

  int32_t GetId() const { return m_id; }
  void SetId(int32_t id) { m_id = id; }
  const std::wstring& GetName() const { return m_name; }
  void SetName(const std::wstring& name) { m_name = name; }
  AdvZoneLocSubfieldResultType GetResultType() const { return m_resultType; }
  void SetResultType(AdvZoneLocSubfieldResultType type) { m_resultType = type; }
  const std::wstring& GetDelimiter() const { return m_delimiter; }
  void SetDelimiter(const std::wstring& delimiter) { m_delimiter = delimiter; }

  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 private:
  AdvZoneLocSubfield() = default;
  ~AdvZoneLocSubfield() = default;

  int32_t m_refCount = 0;
  int32_t m_id = -1;
  std::wstring m_name;
  AdvZoneLocSubfieldResultType m_resultType = AZLSR_BestConfidence;
  std::wstring m_delimiter;
};

class TARN_EXPORT AdvZoneLocMapping {
 public:
  static constexpr int32_t kVersion = 1;

  static AdvZoneLocMapping* Create();
  void AddRefCount() { ++m_refCount; }
  void Release();

  AdvZoneLocMapping(const AdvZoneLocMapping& other) = default;
  AdvZoneLocMapping& operator=(const AdvZoneLocMapping& other) = default;

  int32_t GetZoneId() const { return m_zoneId; }
  void SetZoneId(int32_t id) { m_zoneId = id; }
  int32_t GetSubfieldId() const { return m_subfieldId; }
  void SetSubfieldId(int32_t id) { m_subfieldId = id; }

  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 private:
  AdvZoneLocMapping() = default;
  ~AdvZoneLocMapping() = default;

  int32_t m_refCount = 0;
  int32_t m_zoneId = -1;
  int32_t m_subfieldId = -1;
};

class TARN_EXPORT AdvZoneLocAnchorMapping {
 public:
  static constexpr int32_t kVersion = 1;

  static AdvZoneLocAnchorMapping* Create();
  void AddRefCount() { ++m_refCount; }
  void Release();

  AdvZoneLocAnchorMapping(const AdvZoneLocAnchorMapping& other) = default;
  AdvZoneLocAnchorMapping& operator=(const AdvZoneLocAnchorMapping& other) = default;

  int32_t GetZoneId() const { return m_zoneId; }
  void SetZoneId(int32_t id) { m_zoneId = id; }
  int32_t GetAnchorZoneId() const { return m_anchorZoneId; }
  void SetAnchorZoneId(int32_t id) { m_anchorZoneId = id; }

  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 private:
  AdvZoneLocAnchorMapping() = default;
  ~AdvZoneLocAnchorMapping() = default;

  int32_t m_refCount = 0;
  int32_t m_zoneId = -1;
  int32_t m_anchorZoneId = -1;
};

class TARN_EXPORT AdvZoneLocBlankoutRegion {
 public:
  static constexpr int32_t kVersion = 1;

  static AdvZoneLocBlankoutRegion* Create();
  void AddRefCount() { ++m_refCount; }
  void Release();

  AdvZoneLocBlankoutRegion(const AdvZoneLocBlankoutRegion& other) = default;
  AdvZoneLocBlankoutRegion& operator=(const AdvZoneLocBlankoutRegion& other) = default;

  double GetLeft() const { return m_left; }
  void SetLeft(double value) { m_left = value; }
  double GetTop() const { return m_top; }
  void SetTop(double value) { m_top = value; }
  double GetWidth() const { return m_width; }
  void SetWidth(double value) { m_width = value; }
  double GetHeight() const { return m_height; }
  void SetHeight(double value) { m_height = value; }

  bool Save(std::ostream* stream);
  bool Load(std::istream* stream);

 private:
  AdvZoneLocBlankoutRegion() = default;
  ~AdvZoneLocBlankoutRegion() = default;

  int32_t m_refCount = 0;
  double m_left = 0.0;
  double m_top = 0.0;
  double m_width = 0.0;
  double m_height = 0.0;
};

}  // namespace Tarn
