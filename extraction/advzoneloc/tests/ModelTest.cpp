// The definition model: defaults of new items, every record version of
// zones and anchor zones, the lists' layout and lookups, the anchor
// reference point arithmetic and copies.
#include <gtest/gtest.h>

#include <sstream>

#include "AdvZoneLocTestSupport.h"
#include "tarn/AdvZoneLocLists.h"
#include "tarn/Exceptions.h"
#include "tarn/ProjectExceptions.h"

namespace {

using namespace Tarn;
using advzoneloc_test::StreamWriter;

// A zone record of the given version with every field that version holds;
// the stored profile id is `profileId`.
std::string ZoneRecord(int32_t version, int32_t profileId) {
  StreamWriter w;
  // The fields common to all versions, in stored order: version, id, name, page, the four
  // rectangle values, the border removal flag, the rotation and the four border fit flags.
  // Integers take 4 bytes, doubles 8 and flags 1.
  w.L(version).L(7).W(L"Zone").L(2).D(1.0).D(2.0).D(3.0).D(4.0).B(true).L(3).B(true).B(false).B(true).B(false);
  w.L(profileId);
  // The cleanup profile came with version 7 but is stored right after the recognition profile,
  // ahead of older fields. The order of these lines is the layout and must not be sorted by
  // version.
  if (version >= 7) w.L(5);
  if (version >= 3) w.L(11);
  if (version >= 4) w.B(true).W(L"X").W(L"O").W(L"?");
  if (version >= 5) w.L(12);
  // The blank-out list: three integers beginning with the list's own version, then one region of
  // four doubles, 44 bytes in all.
  if (version >= 2) w.L(1).L(1).L(1).D(0.5).D(0.6).D(0.7).D(0.8);
  if (version >= 8) w.L(2);
  if (version >= 9) w.B(false);
  return w.Bytes();
}

struct ZoneLoad {
  int32_t version;
  // The recognition profile id as it stands in the record.
  int32_t storedProfile;
  // The id expected after loading, which differs from the stored one for negative ids in versions
  // up to 5.
  int32_t loadedProfile;
};

class ZoneRecordVersions : public ::testing::TestWithParam<ZoneLoad> {};

TEST_P(ZoneRecordVersions, LoadFillsWhatTheVersionLacks) {
  const ZoneLoad c = GetParam();
  std::istringstream in(ZoneRecord(c.version, c.storedProfile));
  AdvZoneLocZone* zone = AdvZoneLocZone::Create();
  ASSERT_TRUE(zone->Load(&in));
  // A version 0 record is read like one of version 1.
  const int32_t v = c.version < 1 ? 1 : c.version;
  EXPECT_EQ(zone->GetId(), 7);
  EXPECT_EQ(zone->GetName(), L"Zone");
  EXPECT_EQ(zone->GetPageNr(), 2);
  EXPECT_EQ(zone->GetHeight(), 4.0);
  EXPECT_TRUE(zone->GetPerformBR());
  EXPECT_EQ(zone->GetRotation(), 3);
  EXPECT_TRUE(zone->GetABFRight());
  EXPECT_FALSE(zone->GetABFBottom());
  EXPECT_EQ(zone->GetRecogProfileId(), c.loadedProfile);
  EXPECT_EQ(zone->GetCleanupProfileId(), v >= 7 ? 5 : -1);
  EXPECT_EQ(zone->GetGroupId(), v >= 3 ? 11 : -1);
  EXPECT_EQ(zone->GetOverrideResultStrings(), v >= 4);
  EXPECT_EQ(zone->GetResultStringUnsure(), v >= 4 ? L"?" : L"");
  EXPECT_EQ(zone->GetParentId(), v >= 5 ? 12 : -1);
  EXPECT_EQ(zone->GetBlankoutRegions()->GetCount(), v >= 2 ? 1u : 0u);
  EXPECT_EQ(zone->GetValidAnchorCount(), v >= 8 ? 2 : -1);
  // Versions before 9 have no such flag and load as true; the version 9 record stores false, so
  // the two can be told apart.
  EXPECT_EQ(zone->GetUsePDFTextIfAvailable(), v < 9);
  // Exactly the record was read.
  EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
  zone->Release();
}

// Up to version 5 negative profile ids move down by one on loading: -1 becomes -2 and -2 becomes
// -3. From version 6 on they are kept, and ids such as 4 or 7 are unchanged in either case.
INSTANTIATE_TEST_SUITE_P(
    Versions, ZoneRecordVersions,
    ::testing::Values(ZoneLoad{0, 4, 4}, ZoneLoad{1, 4, 4}, ZoneLoad{2, -1, -2}, ZoneLoad{3, 4, 4},
                      ZoneLoad{4, 4, 4}, ZoneLoad{5, -1, -2}, ZoneLoad{5, -2, -3}, ZoneLoad{5, 7, 7},
                      ZoneLoad{6, -1, -1}, ZoneLoad{6, -2, -2}, ZoneLoad{7, 4, 4}, ZoneLoad{8, 4, 4},
                      ZoneLoad{9, -3, -3}));

TEST(ZoneRecord, SaveLoadRoundTripKeepsEveryField) {
  advzoneloc_test::LocatorRef source;
  advzoneloc_test::FillDefinition(source.locator, 4, 2);
  AdvZoneLocZone* zone = source->GetZones()->GetItem(0);
  std::ostringstream out;
  ASSERT_TRUE(zone->Save(&out));
  std::istringstream in(out.str());
  AdvZoneLocZone* copy = AdvZoneLocZone::Create();
  ASSERT_TRUE(copy->Load(&in));
  std::ostringstream again;
  copy->Save(&again);
  // Comparing the second save with the first covers every stored field, not just those with a
  // getter.
  EXPECT_EQ(again.str(), out.str());
  EXPECT_EQ(copy->GetBlankoutRegions()->GetItem(0)->GetHeight(), 4.5);
  copy->Release();
}

TEST(ZoneRecord, NewerVersionIsRefusedAndABadBlankoutListThrows) {
  // The content is that of version 9, so the version number alone causes the refusal.
  std::istringstream newer(ZoneRecord(10, 1));
  AdvZoneLocZone* zone = AdvZoneLocZone::Create();
  EXPECT_FALSE(zone->Load(&newer));
  // A blank-out list of version 2 inside a version 9 zone.
  std::string record = ZoneRecord(9, 1);
  StreamWriter w;
  w.L(2);
  // Counted from the end of the record: 4 bytes for the anchor count, 1 for the last flag and 44
  // for the blank-out list put the list's version 49 bytes before the end. A new trailing field
  // would shift this.
  const size_t listAt = record.size() - 4 - 1 - (4 + 4 + 4 + 32);
  record.replace(listAt, 4, w.Bytes());
  std::istringstream bad(record);
  try {
    // A zone of a newer version makes Load return false, but a list inside it that cannot be read
    // raises an exception.
    zone->Load(&bad);
    FAIL() << "no exception";
  } catch (const LocatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 305);
    EXPECT_EQ(e.GetMessageText(), L"Advanced Zone Locator");
  }
  zone->Release();
}

std::string AnchorRecord(int32_t version) {
  StreamWriter w;
  // The fields common to all versions; 6 is the cleanup profile, 12 the anchor type, and the 0
  // after the key text the reference point type.
  w.L(version).L(3).W(L"Anchor").L(1).D(10.0).D(20.0).D(30.0).D(40.0).L(6).L(12).W(L"Key").L(0).D(7.0).D(8.0).B(false);
  if (version >= 2) w.L(9).D(1.25).D(2.25);
  if (version >= 3) w.D(1.0).D(2.0).D(3.0).D(4.0);
  if (version >= 4) w.D(0.5);
  if (version >= 5) w.D(11.0).D(12.0);
  // Only version 6 has these two integers. Version 7 drops them again, so a reader must skip them
  // for exactly that version or all later fields shift.
  if (version == 6) w.L(77).L(78);
  if (version >= 7) w.D(13.0).D(14.0);
  if (version >= 8) w.B(true);
  return w.Bytes();
}

class AnchorRecordVersions : public ::testing::TestWithParam<int32_t> {};

TEST_P(AnchorRecordVersions, LoadFillsWhatTheVersionLacks) {
  const int32_t v = GetParam();
  std::istringstream in(AnchorRecord(v));
  AdvZoneLocAnchorZone* anchor = AdvZoneLocAnchorZone::Create();
  ASSERT_TRUE(anchor->Load(&in));
  EXPECT_EQ(anchor->GetName(), L"Anchor");
  EXPECT_EQ(anchor->GetCleanupProfileId(), 6);
  EXPECT_EQ(anchor->GetAnchorType(), AZLAT_SolidBlackBox);
  EXPECT_EQ(anchor->GetReferencePointType(), AZLRP_None);  // a stored 0 reads as 1
  EXPECT_FALSE(anchor->GetCanTouchBorder());
  EXPECT_EQ(anchor->GetRecogProfileId(), v >= 2 ? 9 : -1);
  EXPECT_EQ(anchor->GetAnchorLeft(), v >= 2 ? 1.25 : 0.0);
  EXPECT_EQ(anchor->GetMaxAnchorHeight(), v >= 3 ? 4.0 : 999.9);
  EXPECT_EQ(anchor->GetThreshold(), v >= 4 ? 0.5 : 0.9);
  // Before version 5 no centre is stored, and the anchor's left and top stand in for it. In
  // version 1 these are missing too, so all are 0.
  EXPECT_EQ(anchor->GetAnchorCenterX(), v >= 5 ? 11.0 : anchor->GetAnchorLeft());
  EXPECT_EQ(anchor->GetAnchorCenterY(), v >= 5 ? 12.0 : anchor->GetAnchorTop());
  EXPECT_EQ(anchor->ReferenceOffsetY(), v >= 7 ? 14.0 : 0.0);
  // Older records load as valid, although a newly created anchor zone starts as invalid.
  EXPECT_EQ(anchor->IsInvalid(), v >= 8);
  // For version 6 this also proves that the two extra integers were consumed.
  EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
  anchor->Release();
}

INSTANTIATE_TEST_SUITE_P(Versions, AnchorRecordVersions, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8));

TEST(Model, NewItemsHaveTheirDefaults) {
  AdvZoneLocAnchorZone* anchor = AdvZoneLocAnchorZone::Create();
  // A new anchor zone counts as invalid until ResetInvalid is called; validation lists it by name
  // until then.
  EXPECT_TRUE(anchor->IsInvalid());
  EXPECT_EQ(anchor->GetReferencePointType(), AZLRP_None);
  EXPECT_TRUE(anchor->GetCanTouchBorder());
  EXPECT_EQ(anchor->GetMinAnchorWidth(), 15.0);
  EXPECT_EQ(anchor->GetMaxAnchorWidth(), 999.9);
  EXPECT_EQ(anchor->GetThreshold(), 0.9);
  anchor->Release();
  AdvZoneLocZone* zone = AdvZoneLocZone::Create();
  EXPECT_TRUE(zone->GetUsePDFTextIfAvailable());
  // In a new zone -1 stands for not set, for its ids as well as for its page and anchor count.
  EXPECT_EQ(zone->GetId(), -1);
  EXPECT_EQ(zone->GetPageNr(), -1);
  EXPECT_EQ(zone->GetRecogProfileId(), -1);
  EXPECT_EQ(zone->GetCleanupProfileId(), -1);
  EXPECT_EQ(zone->GetGroupId(), -1);
  EXPECT_EQ(zone->GetParentId(), -1);
  EXPECT_EQ(zone->GetValidAnchorCount(), -1);
  EXPECT_EQ(zone->GetBlankoutRegions()->GetCount(), 0u);
  zone->Release();
}

TEST(AnchorZone, UpdateRefsFollowsTheReferencePointType) {
  struct Case {
    int32_t type;
    double x, y;
  };
  // Type 1 clears both offsets, 2 keeps only x, 3 only y, and 4 both. Type 5 is outside the known
  // range and leaves the earlier offsets 1 and 2 in place.
  const Case cases[] = {{1, 0.0, 0.0}, {2, 20.0, 0.0}, {3, 0.0, 20.0}, {4, 20.0, 20.0}, {5, 1.0, 2.0}};
  for (const Case& c : cases) {
    AdvZoneLocAnchorZone* anchor = AdvZoneLocAnchorZone::Create();
    anchor->SetLeft(10.0);
    anchor->SetTop(20.0);
    anchor->SetReferencePointType(AZLRP_Both);
    // Gives both offsets a value other than zero first; otherwise an offset set to 0 would look
    // the same as one never touched.
    anchor->UpdateRefs(11.0, 22.0);  // offsets 1 and 2
    anchor->SetReferencePointType(static_cast<AdvZoneLocReferencePointType>(c.type));
    // The offset is the reference point less the corner: 30 - 10 = 20 and 40 - 20 = 20.
    anchor->UpdateRefs(30.0, 40.0);
    EXPECT_EQ(anchor->ReferenceOffsetX(), c.x) << c.type;
    EXPECT_EQ(anchor->ReferenceOffsetY(), c.y) << c.type;
    anchor->Release();
  }
}

TEST(AnchorZone, MappedLeftAndTopInPixels) {
  AdvZoneLocAnchorZone* anchor = AdvZoneLocAnchorZone::Create();
  anchor->SetLeft(10.0);
  anchor->SetTop(8.0);
  anchor->SetReferencePointType(AZLRP_Both);
  anchor->UpdateRefs(15.0, 10.0);  // offsets 5.0 and 2.0
  // Changing the type does not recompute the offsets; it only selects which side is mapped from
  // the reference point.
  anchor->SetReferencePointType(AZLRP_Horizontal);
  // 300 px at 300 dpi is 25.4 mm; 25.4 - 5.0 = 20.4 mm = 240.94 px.
  EXPECT_EQ(anchor->GetMappedLeft(300, 300.0), 241);
  EXPECT_EQ(anchor->GetMappedTop(300, 300.0), 94);  // Top: 8 mm = 94.49 px
  // The roles swap: the top now follows the given pixel, while the left ignores it and comes from
  // the stored position.
  anchor->SetReferencePointType(AZLRP_Vertical);
  EXPECT_EQ(anchor->GetMappedLeft(300, 300.0), 118);  // Left: 10 mm = 118.11 px
  EXPECT_EQ(anchor->GetMappedTop(300, 300.0), 276);   // 23.4 mm = 276.38 px
  // Below zero the rounding goes away from zero as well: 0 px less 5.0 mm
  // is -59.06 px at 300 dpi.
  anchor->SetReferencePointType(AZLRP_Both);
  EXPECT_EQ(anchor->GetMappedLeft(0, 300.0), -59);
  anchor->Release();
}

TEST(Lists, LookupsAnswerTheFirstMatchOrNull) {
  AdvZoneLocMappings* mappings = AdvZoneLocMappings::Create();
  // Zone 1 and sub-field 4 each occur twice, so the lookups must settle for the earlier entry.
  const int32_t pairs[][2] = {{1, 4}, {2, 4}, {1, 5}};
  for (const auto& pair : pairs) {
    AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
    mapping->SetZoneId(pair[0]);
    mapping->SetSubfieldId(pair[1]);
    mappings->AppendItem(mapping);
    mapping->Release();
  }
  EXPECT_EQ(mappings->GetItemByZoneId(1), mappings->GetItem(0));
  EXPECT_EQ(mappings->GetItemBySubfieldId(4), mappings->GetItem(0));
  EXPECT_EQ(mappings->GetItemBySubfieldId(5), mappings->GetItem(2));
  EXPECT_EQ(mappings->GetItemByZoneId(3), nullptr);
  EXPECT_FALSE(mappings->ItemExistsBySubfieldId(6));
  EXPECT_TRUE(mappings->ItemExistsByZoneId(2));
  mappings->Release();
}

TEST(Lists, SecondRecordOfNewerVersionFailsWithTheFirstKept) {
  StreamWriter w;
  // The list header: version 1, next id 9, two records to follow.
  w.L(1).L(9).L(2);
  std::string bytes = w.Bytes() + ZoneRecord(9, 1) + ZoneRecord(10, 1);
  std::istringstream in(bytes);
  AdvZoneLocZones* zones = AdvZoneLocZones::Create();
  EXPECT_FALSE(zones->Load(&in));
  EXPECT_EQ(zones->GetCount(), 1u);
  // The next id comes from the header and is not derived from the zone that was read, whose id is
  // 7.
  EXPECT_EQ(zones->GetNextId(false), 9);
  // A list of version 2 is refused before anything is read into it.
  StreamWriter newer;
  newer.L(2).L(0).L(0);
  std::istringstream newerIn(newer.Bytes());
  EXPECT_FALSE(zones->Load(&newerIn));
  // The list still held the zone from the first load, so a refused load leaves it empty rather
  // than unchanged.
  EXPECT_EQ(zones->GetCount(), 0u);
  zones->Release();
}

TEST(Lists, CopiesHoldReferencesOfTheirOwn) {
  AdvZoneLocZones* zones = AdvZoneLocZones::Create();
  AdvZoneLocZone* zone = AdvZoneLocZone::Create();
  zone->SetName(L"Kept");
  zones->AppendItem(zone);
  zone->Release();
  AdvZoneLocZones* copy = new AdvZoneLocZones(*zones);
  // With the source list gone, the zone lives on only through the reference the copy has taken.
  zones->Release();
  EXPECT_EQ(copy->GetItem(0)->GetName(), L"Kept");
  copy->Release();

  AdvZoneLocZone* original = AdvZoneLocZone::Create();
  AdvZoneLocZone* twin = new AdvZoneLocZone(*original);
  // Copying a zone shares its blank-out list instead of duplicating it, so a region added through
  // one zone appears in the other.
  EXPECT_EQ(twin->GetBlankoutRegions(), original->GetBlankoutRegions());
  original->Release();
  // The twin's own reference keeps the shared list alive after the original is gone.
  EXPECT_EQ(twin->GetBlankoutRegions()->GetCount(), 0u);
  twin->Release();
}

}  // namespace
