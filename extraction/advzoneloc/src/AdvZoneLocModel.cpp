// The six model classes of the advanced zone locator and their records (see
// AdvZoneLocModel.h). The tables below give, per record, the version that
// first holds a field and what an older record leaves in it.
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocUnits.h"

#include <cmath>
#include <new>

#include "internal/AdvZoneLocTexts.h"
#include "tarn/AdvZoneLocLists.h"
#include "tarn/Exceptions.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/StreamHelper.h"

namespace Tarn {
namespace {

// The first reference of a new object; BaseException 5 when there was no
// memory for it.
template <class T>
T* Counted(T* object) {
  // The Create methods use the nothrow form of new, which returns null when memory runs out, so
  // this test is what turns that into the module's own exception. An exception thrown by the
  // constructor itself passes through here untouched.
  if (object == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  // The object is counted before the caller sees it, so a Create call hands over one reference,
  // which the caller has to give back with Release.
  object->AddRefCount();
  return object;
}

// Reads a record's version: false for one above the current version; a
// version of 0 or below reads like version 1.
bool ReadRecordVersion(std::istream* stream, int32_t current, int32_t& version) {
  // The version is the first long of a record and is consumed even when it is then refused. No
  // length is stored, so a caller that gets false cannot skip the rest of the record: the stream
  // stands right behind the version.
  version = StreamHelper::ReadLong(stream);
  // The test comes before a field is assigned, so an object whose Load returns false still holds
  // its earlier values. With a current version of 9, a record marked 10 is refused and one marked
  // 9 is read.
  if (version > current) return false;
  if (version < 1) version = 1;
  return true;
}

}  // namespace

// AdvZoneLocZone -----------------------------------------------------------------
//
// Record, version 9: version, Id, Name, PageNr, Left, Top, Width, Height,
// PerformBR, Rotation, ABFLeft, ABFTop, ABFRight, ABFBottom, RecogProfileId
// (below version 6 a stored -1 means the default OCR profile, -2, and a
// stored -2 the default OMR profile, -3), CleanupProfileId (since 7, else
// -1), GroupId (since 3, else -1), OverrideResultStrings and the three
// result texts (since 4, else false and empty), ParentId (since 5, else -1),
// the blank-out list (since 2, else emptied), ValidAnchorCount (since 8) and
// UsePDFTextIfAvailable (since 9; older records keep the new zone's values).

AdvZoneLocZone* AdvZoneLocZone::Create() { return Counted(new (std::nothrow) AdvZoneLocZone()); }

// The zone owns the reference that Create returns. Save and Load use the list without a null test,
// so it has to exist from construction on.
AdvZoneLocZone::AdvZoneLocZone() : m_blankoutRegions(AdvZoneLocBlankoutRegions::Create()) {}

// The list is given back with Release and not deleted, because zones copied from this one can hold
// the same list.
AdvZoneLocZone::~AdvZoneLocZone() {
  if (m_blankoutRegions != nullptr) m_blankoutRegions->Release();
}

// The copy is shallow for the blank-out regions: both zones point to one list object, so a region
// added, removed or loaded through one of them shows in the other. The names and result texts are
// separate copies.
AdvZoneLocZone::AdvZoneLocZone(const AdvZoneLocZone& other)
    : m_refCount(other.m_refCount),
      m_id(other.m_id),
      m_name(other.m_name),
      m_pageNr(other.m_pageNr),
      m_left(other.m_left),
      m_top(other.m_top),
      m_width(other.m_width),
      m_height(other.m_height),
      m_performBR(other.m_performBR),
      m_rotation(other.m_rotation),
      m_abfLeft(other.m_abfLeft),
      m_abfTop(other.m_abfTop),
      m_abfRight(other.m_abfRight),
      m_abfBottom(other.m_abfBottom),
      m_recogProfileId(other.m_recogProfileId),
      m_cleanupProfileId(other.m_cleanupProfileId),
      m_groupId(other.m_groupId),
      m_parentId(other.m_parentId),
      m_overrideResultStrings(other.m_overrideResultStrings),
      m_resultStringChecked(other.m_resultStringChecked),
      m_resultStringUnchecked(other.m_resultStringUnchecked),
      m_resultStringUnsure(other.m_resultStringUnsure),
      m_validAnchorCount(other.m_validAnchorCount),
      m_usePDFTextIfAvailable(other.m_usePDFTextIfAvailable),
      m_blankoutRegions(other.m_blankoutRegions) {
  // Both zones release the list in their destructors, so the shared pointer needs a second
  // reference.
  if (m_blankoutRegions != nullptr) m_blankoutRegions->AddRefCount();
}

// Assignment shares the other zone's blank-out list just as the copy constructor does, and in
// addition gives up the list this zone held before.
AdvZoneLocZone& AdvZoneLocZone::operator=(const AdvZoneLocZone& other) {
  if (this == &other) return *this;
  // The old list is remembered here because its pointer is overwritten below, while its reference
  // is given back only at the end.
  AdvZoneLocBlankoutRegions* previous = m_blankoutRegions;
  m_refCount = other.m_refCount;
  m_id = other.m_id;
  m_name = other.m_name;
  m_pageNr = other.m_pageNr;
  m_left = other.m_left;
  m_top = other.m_top;
  m_width = other.m_width;
  m_height = other.m_height;
  m_performBR = other.m_performBR;
  m_rotation = other.m_rotation;
  m_abfLeft = other.m_abfLeft;
  m_abfTop = other.m_abfTop;
  m_abfRight = other.m_abfRight;
  m_abfBottom = other.m_abfBottom;
  m_recogProfileId = other.m_recogProfileId;
  m_cleanupProfileId = other.m_cleanupProfileId;
  m_groupId = other.m_groupId;
  m_parentId = other.m_parentId;
  m_overrideResultStrings = other.m_overrideResultStrings;
  m_resultStringChecked = other.m_resultStringChecked;
  m_resultStringUnchecked = other.m_resultStringUnchecked;
  m_resultStringUnsure = other.m_resultStringUnsure;
  m_validAnchorCount = other.m_validAnchorCount;
  m_usePDFTextIfAvailable = other.m_usePDFTextIfAvailable;
  m_blankoutRegions = other.m_blankoutRegions;
  // The new list gains its reference before the old one loses its own. If both zones already share
  // one list, its count goes up by one and down again and ends where it was.
  if (m_blankoutRegions != nullptr) m_blankoutRegions->AddRefCount();
  if (previous != nullptr) previous->Release();
  return *this;
}

void AdvZoneLocZone::Release() {
  // The object may be gone after this line, so neither this method nor a caller without a further
  // reference may touch it afterwards.
  if (--m_refCount <= 0) delete this;
}

// The record carries no field names or lengths: Load finds a value by its position alone. Writing
// order and reading order must therefore match exactly, and one field moved or left out shifts
// everything behind it. A new field needs a higher kVersion here and a version test with a
// fallback in Load.
bool AdvZoneLocZone::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  StreamHelper::WriteLong(stream, m_id);
  StreamHelper::WriteString(stream, m_name);
  StreamHelper::WriteLong(stream, m_pageNr);
  StreamHelper::WriteDouble(stream, m_left);
  StreamHelper::WriteDouble(stream, m_top);
  StreamHelper::WriteDouble(stream, m_width);
  StreamHelper::WriteDouble(stream, m_height);
  StreamHelper::WriteBool(stream, m_performBR);
  StreamHelper::WriteLong(stream, m_rotation);
  StreamHelper::WriteBool(stream, m_abfLeft);
  StreamHelper::WriteBool(stream, m_abfTop);
  StreamHelper::WriteBool(stream, m_abfRight);
  StreamHelper::WriteBool(stream, m_abfBottom);
  StreamHelper::WriteLong(stream, m_recogProfileId);
  StreamHelper::WriteLong(stream, m_cleanupProfileId);
  StreamHelper::WriteLong(stream, m_groupId);
  StreamHelper::WriteBool(stream, m_overrideResultStrings);
  StreamHelper::WriteString(stream, m_resultStringChecked);
  StreamHelper::WriteString(stream, m_resultStringUnchecked);
  StreamHelper::WriteString(stream, m_resultStringUnsure);
  StreamHelper::WriteLong(stream, m_parentId);
  // The list writes its own record into the middle of the zone's, and the two fields after it can
  // be found again only if the list's Load consumes exactly what its Save wrote.
  m_blankoutRegions->Save(stream);
  StreamHelper::WriteLong(stream, m_validAnchorCount);
  StreamHelper::WriteBool(stream, m_usePDFTextIfAvailable);
  return true;
}

// The zone is overwritten in place, with the gaps of older records filled field by field. A
// version 4 record, for example, brings its group, result texts and blank-out list, but gets -1 as
// cleanup profile and parent, has its old profile ids translated, and leaves the last two fields
// alone.
bool AdvZoneLocZone::Load(std::istream* stream) {
  int32_t version = 0;
  if (!ReadRecordVersion(stream, kVersion, version)) return false;
  m_id = StreamHelper::ReadLong(stream);
  m_name = StreamHelper::ReadString(stream);
  m_pageNr = StreamHelper::ReadLong(stream);
  m_left = StreamHelper::ReadDouble(stream);
  m_top = StreamHelper::ReadDouble(stream);
  m_width = StreamHelper::ReadDouble(stream);
  m_height = StreamHelper::ReadDouble(stream);
  m_performBR = StreamHelper::ReadBool(stream);
  m_rotation = StreamHelper::ReadLong(stream);
  m_abfLeft = StreamHelper::ReadBool(stream);
  m_abfTop = StreamHelper::ReadBool(stream);
  m_abfRight = StreamHelper::ReadBool(stream);
  m_abfBottom = StreamHelper::ReadBool(stream);
  m_recogProfileId = StreamHelper::ReadLong(stream);
  // The else is needed: with two separate tests a stored -1 would become -2 and then at once -3,
  // turning the default OCR profile into the OMR one. Other ids stay as they are.
  if (version < 6) {
    if (m_recogProfileId == -1) {
      m_recogProfileId = -2;
    } else if (m_recogProfileId == -2) {
      m_recogProfileId = -3;
    }
  }
  // The tests follow the order of the stream, not that of the versions. The cleanup profile came
  // with version 7 but lies before the group id of version 3, so these reads must not be sorted by
  // version.
  m_cleanupProfileId = version >= 7 ? StreamHelper::ReadLong(stream) : -1;
  m_groupId = version >= 3 ? StreamHelper::ReadLong(stream) : -1;
  if (version >= 4) {
    m_overrideResultStrings = StreamHelper::ReadBool(stream);
    m_resultStringChecked = StreamHelper::ReadString(stream);
    m_resultStringUnchecked = StreamHelper::ReadString(stream);
    m_resultStringUnsure = StreamHelper::ReadString(stream);
  } else {
    // The values are reset and not just skipped, because the zone may hold texts from before the
    // load.
    m_overrideResultStrings = false;
    m_resultStringChecked.clear();
    m_resultStringUnchecked.clear();
    m_resultStringUnsure.clear();
  }
  m_parentId = version >= 5 ? StreamHelper::ReadLong(stream) : -1;
  if (version >= 2) {
    // By now the fields above have been overwritten, so a refused list raises an exception instead
    // of returning false. False thus keeps one meaning for the caller: the zone's own version was
    // refused and the zone is unchanged.
    if (!m_blankoutRegions->Load(stream)) throw LocatorException(kLocatorVersionError, kModuleTitle);
  } else {
    m_blankoutRegions->Clear();
  }
  // Unlike the fields above, these two have no fallback branch. An older record leaves them as
  // they were, so they hold the defaults only if the zone was newly created before the load.
  if (version >= 8) m_validAnchorCount = StreamHelper::ReadLong(stream);
  if (version >= 9) m_usePDFTextIfAvailable = StreamHelper::ReadBool(stream);
  return true;
}

// AdvZoneLocAnchorZone --------------------------------------------------------------
//
// Record, version 8: version, Id, Name, Page, Left, Top, Width, Height,
// CleanupProfileId, AnchorType, Keyword, ReferencePointType (a stored 0
// reads as 1), AnchorWidth, AnchorHeight, CanTouchBorder; since 2
// RecogProfileId, AnchorLeft, AnchorTop (else -1, 0.0, 0.0); since 3 the
// minimum and maximum anchor width and height (else 15.0, 999.9, 15.0,
// 999.9); since 4 Threshold (else 0.9); since 5 AnchorCenterX and
// AnchorCenterY (else copies of AnchorLeft and AnchorTop); in version 6
// alone two longs that are read and dropped; since 7 the two reference
// offsets (else 0.0); since 8 the invalid flag (else false).

AdvZoneLocAnchorZone* AdvZoneLocAnchorZone::Create() { return Counted(new (std::nothrow) AdvZoneLocAnchorZone()); }

void AdvZoneLocAnchorZone::Release() {
  if (--m_refCount <= 0) delete this;
}

// Stores how far the given point lies from the zone's left and top edges, in millimetres and with
// its sign, for the axes the reference type uses. With m_left at 20.0 and x at 32.5, a horizontal
// type stores 12.5 and 0.0. GetMappedLeft and GetMappedTop later subtract these offsets from a
// point to get the edges back.
void AdvZoneLocAnchorZone::UpdateRefs(double x, double y) {
  // There is no default branch: a type outside these four, which Load can cast from a record,
  // leaves both offsets unchanged.
  switch (m_referencePointType) {
    case AZLRP_None:
      // An axis that is not used is set to zero, so that no offset from an earlier reference type
      // remains and gets saved.
      m_referenceOffsetX = 0.0;
      m_referenceOffsetY = 0.0;
      break;
    case AZLRP_Horizontal:
      m_referenceOffsetX = x - m_left;
      m_referenceOffsetY = 0.0;
      break;
    case AZLRP_Vertical:
      m_referenceOffsetX = 0.0;
      m_referenceOffsetY = y - m_top;
      break;
    case AZLRP_Both:
      m_referenceOffsetX = x - m_left;
      m_referenceOffsetY = y - m_top;
      break;
  }
}

// Undoes UpdateRefs for a point given in pixels: x is turned into millimetres, the stored offset
// is taken off, and the result goes back to pixels at the same resolution. With an offset of 12.5,
// a point at 40.0 mm puts the left edge at 27.5 mm.
int32_t AdvZoneLocAnchorZone::GetMappedLeft(int32_t x, double resolution) const {
  if (m_referencePointType == AZLRP_Horizontal || m_referencePointType == AZLRP_Both)
    return MillimetresToPixels(PixelsToMillimetres(x, resolution) - m_referenceOffsetX, resolution);
  // The horizontal position does not depend on the point for this type, so x is ignored and the
  // defined edge is returned.
  return MillimetresToPixels(m_left, resolution);
}

// The vertical counterpart of GetMappedLeft. Each axis decides for itself: with a horizontal type
// the left edge follows the point while the top stays where it was defined.
int32_t AdvZoneLocAnchorZone::GetMappedTop(int32_t y, double resolution) const {
  if (m_referencePointType == AZLRP_Vertical || m_referencePointType == AZLRP_Both)
    return MillimetresToPixels(PixelsToMillimetres(y, resolution) - m_referenceOffsetY, resolution);
  return MillimetresToPixels(m_top, resolution);
}

// The fields added after version 1 stand at the end in the order of their versions, so this
// record, unlike the zone's, grows only at its tail. The two longs that version 6 held are not
// written.
bool AdvZoneLocAnchorZone::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  StreamHelper::WriteLong(stream, m_id);
  StreamHelper::WriteString(stream, m_name);
  StreamHelper::WriteLong(stream, m_page);
  StreamHelper::WriteDouble(stream, m_left);
  StreamHelper::WriteDouble(stream, m_top);
  StreamHelper::WriteDouble(stream, m_width);
  StreamHelper::WriteDouble(stream, m_height);
  StreamHelper::WriteLong(stream, m_cleanupProfileId);
  StreamHelper::WriteLong(stream, m_anchorType);
  StreamHelper::WriteString(stream, m_keyword);
  StreamHelper::WriteLong(stream, m_referencePointType);
  StreamHelper::WriteDouble(stream, m_anchorWidth);
  StreamHelper::WriteDouble(stream, m_anchorHeight);
  StreamHelper::WriteBool(stream, m_canTouchBorder);
  StreamHelper::WriteLong(stream, m_recogProfileId);
  StreamHelper::WriteDouble(stream, m_anchorLeft);
  StreamHelper::WriteDouble(stream, m_anchorTop);
  StreamHelper::WriteDouble(stream, m_minAnchorWidth);
  StreamHelper::WriteDouble(stream, m_maxAnchorWidth);
  StreamHelper::WriteDouble(stream, m_minAnchorHeight);
  StreamHelper::WriteDouble(stream, m_maxAnchorHeight);
  StreamHelper::WriteDouble(stream, m_threshold);
  StreamHelper::WriteDouble(stream, m_anchorCenterX);
  StreamHelper::WriteDouble(stream, m_anchorCenterY);
  StreamHelper::WriteDouble(stream, m_referenceOffsetX);
  StreamHelper::WriteDouble(stream, m_referenceOffsetY);
  StreamHelper::WriteBool(stream, m_invalid);
  return true;
}

// Every field is assigned, either from the stream or from a fallback, so the result does not
// depend on what the object held before. A version 6 record, for example, delivers its anchor
// centre and two unused longs, then gets zero offsets and a cleared invalid flag.
bool AdvZoneLocAnchorZone::Load(std::istream* stream) {
  int32_t version = 0;
  if (!ReadRecordVersion(stream, kVersion, version)) return false;
  m_id = StreamHelper::ReadLong(stream);
  m_name = StreamHelper::ReadString(stream);
  m_page = StreamHelper::ReadLong(stream);
  m_left = StreamHelper::ReadDouble(stream);
  m_top = StreamHelper::ReadDouble(stream);
  m_width = StreamHelper::ReadDouble(stream);
  m_height = StreamHelper::ReadDouble(stream);
  m_cleanupProfileId = StreamHelper::ReadLong(stream);
  m_anchorType = static_cast<AdvZoneLocAnchorType>(StreamHelper::ReadLong(stream));
  m_keyword = StreamHelper::ReadString(stream);
  // The 0 is replaced before the cast, so it does not reach the switch in UpdateRefs from a
  // record, and the next Save writes 1. Other numbers are taken over as they are.
  const int32_t pointType = StreamHelper::ReadLong(stream);
  m_referencePointType = static_cast<AdvZoneLocReferencePointType>(pointType == 0 ? 1 : pointType);
  m_anchorWidth = StreamHelper::ReadDouble(stream);
  m_anchorHeight = StreamHelper::ReadDouble(stream);
  m_canTouchBorder = StreamHelper::ReadBool(stream);
  if (version >= 2) {
    m_recogProfileId = StreamHelper::ReadLong(stream);
    m_anchorLeft = StreamHelper::ReadDouble(stream);
    m_anchorTop = StreamHelper::ReadDouble(stream);
  } else {
    m_recogProfileId = -1;
    m_anchorLeft = 0.0;
    m_anchorTop = 0.0;
  }
  if (version >= 3) {
    m_minAnchorWidth = StreamHelper::ReadDouble(stream);
    m_maxAnchorWidth = StreamHelper::ReadDouble(stream);
    m_minAnchorHeight = StreamHelper::ReadDouble(stream);
    m_maxAnchorHeight = StreamHelper::ReadDouble(stream);
  } else {
    m_minAnchorWidth = 15.0;
    m_maxAnchorWidth = 999.9;
    m_minAnchorHeight = 15.0;
    m_maxAnchorHeight = 999.9;
  }
  m_threshold = version >= 4 ? StreamHelper::ReadDouble(stream) : 0.9;
  if (version >= 5) {
    m_anchorCenterX = StreamHelper::ReadDouble(stream);
    m_anchorCenterY = StreamHelper::ReadDouble(stream);
  } else {
    // This has to follow the version 2 branch, whose values it copies. For versions 2 to 4 the
    // centre becomes the stored left and top; for version 1 it becomes 0.0 on both axes.
    m_anchorCenterX = m_anchorLeft;
    m_anchorCenterY = m_anchorTop;
  }
  // The test is for equality because versions 5 and 7 do not have these longs. They must still be
  // read: left in the stream, they would be taken for the start of whatever follows this record.
  if (version == 6) {
    StreamHelper::ReadLong(stream);
    StreamHelper::ReadLong(stream);
  }
  if (version >= 7) {
    m_referenceOffsetX = StreamHelper::ReadDouble(stream);
    m_referenceOffsetY = StreamHelper::ReadDouble(stream);
  } else {
    // With zero offsets and a type that uses the axis, GetMappedLeft and GetMappedTop put the
    // zone's edge on the point itself until UpdateRefs has been called.
    m_referenceOffsetX = 0.0;
    m_referenceOffsetY = 0.0;
  }
  m_invalid = version >= 8 ? StreamHelper::ReadBool(stream) : false;
  return true;
}

// Sub-field, mappings and blank-out region: version 1 records ------------------------

AdvZoneLocSubfield* AdvZoneLocSubfield::Create() { return Counted(new (std::nothrow) AdvZoneLocSubfield()); }

void AdvZoneLocSubfield::Release() {
  if (--m_refCount <= 0) delete this;
}

// The result type is stored as its number, so the values of that enumeration must not be
// renumbered while saved records exist.
bool AdvZoneLocSubfield::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  StreamHelper::WriteLong(stream, m_id);
  StreamHelper::WriteString(stream, m_name);
  StreamHelper::WriteLong(stream, m_resultType);
  StreamHelper::WriteString(stream, m_delimiter);
  return true;
}

// There is one layout so far and hence no version branch. A field added later needs a test here,
// with a fallback that also resets an object already in use.
bool AdvZoneLocSubfield::Load(std::istream* stream) {
  int32_t version = 0;
  if (!ReadRecordVersion(stream, kVersion, version)) return false;
  m_id = StreamHelper::ReadLong(stream);
  m_name = StreamHelper::ReadString(stream);
  m_resultType = static_cast<AdvZoneLocSubfieldResultType>(StreamHelper::ReadLong(stream));
  m_delimiter = StreamHelper::ReadString(stream);
  return true;
}

AdvZoneLocMapping* AdvZoneLocMapping::Create() { return Counted(new (std::nothrow) AdvZoneLocMapping()); }

void AdvZoneLocMapping::Release() {
  if (--m_refCount <= 0) delete this;
}

// Only the two ids are stored, not the zone or the sub-field. The link is resolved by looking the
// ids up, so it holds only as long as both keep theirs.
bool AdvZoneLocMapping::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  StreamHelper::WriteLong(stream, m_zoneId);
  StreamHelper::WriteLong(stream, m_subfieldId);
  return true;
}

// Both values are plain longs, so an exchanged order would go unnoticed while reading and silently
// link the wrong items. The order must stay that of Save.
bool AdvZoneLocMapping::Load(std::istream* stream) {
  int32_t version = 0;
  if (!ReadRecordVersion(stream, kVersion, version)) return false;
  m_zoneId = StreamHelper::ReadLong(stream);
  m_subfieldId = StreamHelper::ReadLong(stream);
  return true;
}

AdvZoneLocAnchorMapping* AdvZoneLocAnchorMapping::Create() { return Counted(new (std::nothrow) AdvZoneLocAnchorMapping()); }

void AdvZoneLocAnchorMapping::Release() {
  if (--m_refCount <= 0) delete this;
}

// The layout equals that of AdvZoneLocMapping, three longs, and nothing in the record tells the
// two apart. The reader has to know from its position in the stream which class to load.
bool AdvZoneLocAnchorMapping::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  StreamHelper::WriteLong(stream, m_zoneId);
  StreamHelper::WriteLong(stream, m_anchorZoneId);
  return true;
}

// A refused version leaves both ids as they were, so a mapping is never half replaced by a newer
// record.
bool AdvZoneLocAnchorMapping::Load(std::istream* stream) {
  int32_t version = 0;
  if (!ReadRecordVersion(stream, kVersion, version)) return false;
  m_zoneId = StreamHelper::ReadLong(stream);
  m_anchorZoneId = StreamHelper::ReadLong(stream);
  return true;
}

AdvZoneLocBlankoutRegion* AdvZoneLocBlankoutRegion::Create() { return Counted(new (std::nothrow) AdvZoneLocBlankoutRegion()); }

void AdvZoneLocBlankoutRegion::Release() {
  if (--m_refCount <= 0) delete this;
}

// The rectangle is written as doubles without conversion, so no rounding to pixels enters the
// record.
bool AdvZoneLocBlankoutRegion::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  StreamHelper::WriteDouble(stream, m_left);
  StreamHelper::WriteDouble(stream, m_top);
  StreamHelper::WriteDouble(stream, m_width);
  StreamHelper::WriteDouble(stream, m_height);
  return true;
}

// A version of 0 or below passes as 1 and, with a single layout, reads the same four doubles. A
// higher one returns false with the rectangle unchanged.
bool AdvZoneLocBlankoutRegion::Load(std::istream* stream) {
  int32_t version = 0;
  if (!ReadRecordVersion(stream, kVersion, version)) return false;
  m_left = StreamHelper::ReadDouble(stream);
  m_top = StreamHelper::ReadDouble(stream);
  m_width = StreamHelper::ReadDouble(stream);
  m_height = StreamHelper::ReadDouble(stream);
  return true;
}

}  // namespace Tarn
