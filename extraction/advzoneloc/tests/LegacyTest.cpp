// Import of the predecessor's definitions (versions 1 to 3): the version
// gates, the conversion of zones, OMR and OCR settings, sub-fields and
// mappings into the current model and the project's profiles.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "AdvZoneLocTestSupport.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/RecogProfiles.h"
#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/ZoneRecogProfileOMR.h"

namespace {

using namespace Tarn;
using advzoneloc_test::LocatorRef;
using advzoneloc_test::ProjectRef;
using advzoneloc_test::StreamWriter;

// Builds version 1 to 3 definitions as byte streams, imports them through a locator tied to a
// project, and checks the zones, sub-fields, mappings and recognition profiles that result. A test
// fills plain record structs, Legacy::Bytes writes them in stream order, and the fixture feeds
// those bytes to the locator. Zones refer to settings, and mappings to zones and sub-fields, by
// the old ids of the stream, which the import replaces. Profiles land in the project, not the
// locator, so a second locator on the same project can find those an earlier import made.
struct LegacyZone {
  int32_t oldId;
  std::wstring name;
  int32_t kind;  // 0 OCR, 1 OMR
  int32_t settingsId = -1;
  int32_t minMarked = 100;
  int32_t version = 4;
  int32_t regions = 0;
};

// One OCR settings record. A zone picks it through settingsId, and a record that no zone names
// yields no profile.
struct LegacySettings {
  int32_t id;
  std::wstring name;
  bool numeric = false;
  bool handprint = false;
  int32_t writingStyle = 1;
  // Decides whether the cell count survives: with cells at 5, marking 2 is expected to import as
  // one cell and marking 3 as five.
  int32_t marking = 0;
  int32_t cells = 5;
  // The record's own version, independent of the stream's: 4 adds a trailing flag, 2 adds an extra
  // number, and 3 adds neither.
  int32_t version = 4;
};

struct Legacy {
  int32_t version = 3;
  int32_t mode = 4;
  // Flags are 16-bit values where -1 means true; a 1 is expected to read as false.
  int16_t flag = -1;
  std::vector<LegacyZone> zones;
  std::vector<LegacySettings> settings;
  std::vector<std::pair<int32_t, std::wstring>> subfields;
  std::vector<std::pair<int32_t, int32_t>> mappings;

  // Writes the whole stream: header, zones, settings, sub-fields, mappings. Fields carry no tags,
  // so the order and the version conditions here have to agree exactly with what the import reads;
  // one value too many or too few shifts everything after it.
  std::string Bytes() const {
    StreamWriter w;
    w.L(version).L(mode);
    // A version 1 stream has no flag at all, so a flag set on such a Legacy never reaches the
    // import.
    if (version >= 2) w.S(flag);
    if (version == 3) w.W(L"dropped");
    w.L(1).L(99).L(static_cast<int32_t>(zones.size()));
    for (const LegacyZone& z : zones) {
      w.L(z.version).L(z.oldId).W(z.name).L(z.kind).L(1).D(10).D(20).D(30).D(40).L(z.settingsId).L(0);
      w.D(0).D(0).D(0).D(0).L(0).L(30).W(L"0").L(z.minMarked).L(1000).W(L"1");
      // Zone fields accumulate with the record version: version 1 ends before this flag, version 2
      // has it, version 3 adds the rotation, and version 4 adds four more flags.
      if (z.version >= 2) w.S(-1);
      if (z.version >= 3) w.L(2);
      if (z.version == 4) w.S(-1).S(0).S(-1).S(1);
      w.L(1).L(z.regions);
      for (int32_t r = 0; r < z.regions; ++r) w.L(1).D(1).D(2).D(3).D(4);
    }
    w.L(1).L(99).L(static_cast<int32_t>(settings.size()));
    for (const LegacySettings& s : settings) {
      w.L(s.version).L(s.id).W(s.name);
      // Fifteen flags in a row, of which the first is always set and the fifth carries the hand
      // print choice.
      for (int i = 0; i < 15; ++i) w.S(i == 4 ? (s.handprint ? -1 : 0) : (i == 0 ? -1 : 0));
      w.S(0).L(1).L(s.marking).L(s.cells).L(s.writingStyle).S(-1).L(0).W(L"x").W(L"QZ").W(L"y").W(L"z");
      // The language is written even for numeric settings, so an empty language in the resulting
      // profile comes from the conversion, not from the data.
      w.W(L"German").S(0).S(s.numeric ? -1 : 0);
      if (s.version == 2) w.L(0);
      if (s.version == 4) w.S(-1);
    }
    w.L(1).L(99).L(static_cast<int32_t>(subfields.size()));
    for (const auto& s : subfields) w.L(1).L(s.first).W(s.second).L(1).W(L", ");
    w.L(1).L(99).L(static_cast<int32_t>(mappings.size()));
    for (const auto& m : mappings) w.L(1).L(m.first).L(m.second);
    return w.Bytes();
  }
};

class LegacyImport : public ::testing::Test {
 protected:
  void SetUp() override {
    locator->SetProject(project.project);
  }
  // ASSERT_TRUE leaves only this helper when it fails; the calling test carries on with whatever
  // the locator then holds.
  void Import(const Legacy& legacy) {
    std::istringstream in(legacy.Bytes());
    ASSERT_TRUE(locator->Import(&in, L""));
  }
  // Gives the error id of a LocatorException, or 0 when none was thrown. The return value of the
  // import is not looked at, and other exception types, such as the FileIOException of a truncated
  // stream, pass through to the caller.
  int32_t ImportCode(const std::string& bytes) {
    std::istringstream in(bytes);
    try {
      locator->Import(&in, L"");
    } catch (const LocatorException& e) {
      return e.GetErrorId();
    }
    return 0;
  }
  RecogProfile* Profile(int32_t id) { return project->GetRecogProfiles()->GetItemById(id); }

  // Declared first so that it is constructed before the project and the locator and destroyed
  // after them.
  advzoneloc_test::Registrations registrations;
  ProjectRef project;
  LocatorRef locator;
};

// Version 4 is refused for the stream although zone and settings records may carry it. The bytes
// stop after one more value, so the 300 cannot come from a later record.
TEST_F(LegacyImport, VersionsOutsideOneToThreeAreRefused) {
  for (int32_t v : {4, 0, 99, -1}) {
    Legacy legacy;
    legacy.version = v;
    EXPECT_EQ(ImportCode(StreamWriter().L(v).L(0).Bytes()), 300) << v;
  }
}

TEST_F(LegacyImport, LocalFlagAndRegistrationMode) {
  struct Case {
    int32_t version;
    int16_t flag;
    bool local;
  };
  // One locator serves all four cases, so each import must also reset the flags: {2, 1} expects
  // false straight after {2, -1} set them to true.
  for (const Case& c : {Case{1, -1, false}, Case{2, -1, true}, Case{2, 1, false}, Case{3, -1, true}}) {
    Legacy legacy;
    legacy.version = c.version;
    legacy.flag = c.flag;
    Import(legacy);
    EXPECT_EQ(locator->GetRegLocalVectors(), c.local) << c.version << " " << c.flag;
    EXPECT_EQ(locator->GetRegLocalImage(), c.local);
    EXPECT_EQ(locator->GetRegModes(), 3);  // legacy mode 4: layout and lines
    EXPECT_EQ(locator->GetRegMetaMode(), RMT_Loaded);
  }
}

TEST_F(LegacyImport, ZoneOfAThirdKindIsRefused) {
  Legacy legacy;
  legacy.zones = {{5, L"Strange", 2}};
  EXPECT_EQ(ImportCode(legacy.Bytes()), 300);
  Legacy badZoneVersion;
  // The sixth value is the record version; 5 is refused even though the stream version and the
  // zone kind are valid.
  badZoneVersion.zones = {{5, L"Z", 0, -1, 100, 5}};
  EXPECT_EQ(ImportCode(badZoneVersion.Bytes()), 300);
}

TEST_F(LegacyImport, OmrZonesShareOrMakeProfiles) {
  Legacy legacy;
  // Only the marked threshold differs: the two zones with 200 share one profile, and the 300 needs
  // its own, whose name gets a suffix because "Profile" is taken.
  legacy.zones = {{10, L"A", 1, -1, 200}, {11, L"B", 1, -1, 200}, {12, L"C", 1, -1, 300}};
  Import(legacy);
  AdvZoneLocZones* zones = locator->GetZones();
  ASSERT_EQ(zones->GetCount(), 3u);
  const int32_t shared = zones->GetItem(0)->GetRecogProfileId();
  EXPECT_EQ(zones->GetItem(1)->GetRecogProfileId(), shared);
  const int32_t third = zones->GetItem(2)->GetRecogProfileId();
  EXPECT_NE(third, shared);
  EXPECT_EQ(Profile(shared)->GetName(), L"Profile");
  EXPECT_EQ(Profile(third)->GetName(), L"Profile1");
  auto* omr = dynamic_cast<ZoneRecogProfileOMR*>(Profile(third));
  ASSERT_NE(omr, nullptr);
  EXPECT_EQ(omr->GetMinDensityForMarkedBox(), 300);
  EXPECT_EQ(omr->GetResultStringForMarkedOMR(), L"1");
  EXPECT_EQ(omr->GetMaxDensityForUnmarkedBox(), 30);
  EXPECT_EQ(omr->GetOMRDetectionMode(), OMRDM_Density);
  EXPECT_EQ(project->GetRecogProfiles()->GetCount(), 2u);

  // A second import finds the OMR profiles it made.
  LocatorRef second;
  second->SetProject(project.project);
  std::istringstream in(legacy.Bytes());
  ASSERT_TRUE(second->Import(&in, L""));
  EXPECT_EQ(second->GetZones()->GetItem(2)->GetRecogProfileId(), third);
  EXPECT_EQ(project->GetRecogProfiles()->GetCount(), 2u);
}

// Both used records store writing style 1, five cells and "German", so the differences between the
// two profiles stem from the numeric, hand print, marking and version values set here.
TEST_F(LegacyImport, OcrSettingsBecomeAdjustedFrProfiles) {
  Legacy legacy;
  legacy.zones = {{40, L"Number", 0, 7}, {41, L"Text", 0, 8}, {42, L"Orphan", 0, 99}};
  LegacySettings numeric{7, L"Digits"};
  numeric.numeric = true;
  numeric.marking = 2;
  LegacySettings handprint{8, L"Hand"};
  handprint.handprint = true;
  handprint.marking = 3;
  handprint.version = 2;
  LegacySettings unused{9, L"Unused"};
  legacy.settings = {numeric, handprint, unused};
  Import(legacy);
  AdvZoneLocZones* zones = locator->GetZones();
  auto* digits = dynamic_cast<ZoneRecogProfileFR*>(Profile(zones->GetItem(0)->GetRecogProfileId()));
  auto* hand = dynamic_cast<ZoneRecogProfileFR*>(Profile(zones->GetItem(1)->GetRecogProfileId()));
  ASSERT_NE(digits, nullptr);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(digits->GetName(), L"Digits");
  EXPECT_EQ(digits->GetTextLanguage(), L"");         // numeric: no language
  EXPECT_EQ(digits->GetWritingStyle(), FRWS_Default);  // no hand print
  EXPECT_EQ(digits->GetCellsCount(), 1);              // text in frame: one cell
  EXPECT_TRUE(digits->GetRemoveNoise());
  EXPECT_EQ(digits->GetLetterSetProhibitedLetters(), L"QZ");
  EXPECT_EQ(hand->GetTextLanguage(), L"German");
  EXPECT_EQ(hand->GetWritingStyle(), FRWS_European);
  EXPECT_EQ(hand->GetCellsCount(), 5);  // character cells keep their count
  EXPECT_FALSE(hand->GetRemoveNoise());
  // The zone whose settings no record carries keeps the default OCR profile;
  // the unused record adds nothing.
  EXPECT_EQ(zones->GetItem(2)->GetRecogProfileId(), -2);
  EXPECT_EQ(project->GetRecogProfiles()->GetCount(), 2u);
}

TEST_F(LegacyImport, EqualProjectProfileIsReused) {
  Legacy legacy;
  legacy.zones = {{1, L"Z", 0, 7}};
  legacy.settings = {LegacySettings{7, L"Digits"}};
  Import(legacy);
  const int32_t made = locator->GetZones()->GetItem(0)->GetRecogProfileId();
  // Renaming before the second import shows that profiles are matched by their settings and not by
  // name: the same id is expected and no second profile appears.
  Profile(made)->SetName(L"Renamed");
  LocatorRef second;
  second->SetProject(project.project);
  std::istringstream in(legacy.Bytes());
  ASSERT_TRUE(second->Import(&in, L""));
  EXPECT_EQ(second->GetZones()->GetItem(0)->GetRecogProfileId(), made);
  EXPECT_EQ(project->GetRecogProfiles()->GetCount(), 1u);
}

TEST_F(LegacyImport, ZonesRenumberedAndMappingsFollow) {
  // Whatever the locator held before is replaced.
  advzoneloc_test::FillDefinition(locator.locator, 0, -1);
  Legacy legacy;
  // New ids follow the stream position, not the order of the old ids: 30, 10, 20 become 0, 1, 2.
  // The record versions 1, 2 and 4 differ so that the flags checked below cover absent and present
  // fields.
  legacy.zones = {{30, L"First", 0, -1, 100, 1}, {10, L"Second", 0, -1, 100, 2, 2}, {20, L"Third", 0}};
  legacy.subfields = {{5, L"S5"}, {3, L"S3"}};
  // Sub-fields 5 and 3 become 0 and 1, so {20, 3} turns into {2, 1}, {30, 5} into {0, 0} and {10,
  // 3} into {1, 1}. Zone 77 and sub-field 88 do not exist, which drops the last two.
  legacy.mappings = {{20, 3}, {30, 5}, {10, 3}, {77, 3}, {20, 88}};
  Import(legacy);
  AdvZoneLocZones* zones = locator->GetZones();
  ASSERT_EQ(zones->GetCount(), 3u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(zones->GetItem(i)->GetId(), i);
  // The counter has to stand past the last id given, or the next zone added would collide with an
  // imported one.
  EXPECT_EQ(zones->GetNextId(false), 3);
  EXPECT_FALSE(zones->GetItem(0)->GetPerformBR());  // version 1: no form definition flag
  EXPECT_TRUE(zones->GetItem(1)->GetPerformBR());
  EXPECT_EQ(zones->GetItem(1)->GetBlankoutRegions()->GetCount(), 2u);
  EXPECT_EQ(zones->GetItem(2)->GetRotation(), 2);
  EXPECT_TRUE(zones->GetItem(2)->GetABFLeft());
  EXPECT_FALSE(zones->GetItem(2)->GetABFTop());
  EXPECT_FALSE(zones->GetItem(2)->GetABFBottom());  // 1 is not -1
  AdvZoneLocSubfields* subfields = locator->GetSubfields();
  ASSERT_EQ(subfields->GetCount(), 2u);
  EXPECT_EQ(subfields->GetItem(0)->GetId(), 0);
  EXPECT_EQ(subfields->GetItem(1)->GetName(), L"S3");
  EXPECT_EQ(subfields->GetItem(1)->GetResultType(), AZLSR_Append);
  // Mappings in stream order, renumbered; those naming ids the stream does
  // not carry are dropped.
  AdvZoneLocMappings* mappings = locator->GetMappings();
  ASSERT_EQ(mappings->GetCount(), 3u);
  const int32_t expected[][2] = {{2, 1}, {0, 0}, {1, 1}};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(mappings->GetItem(i)->GetZoneId(), expected[i][0]);
    EXPECT_EQ(mappings->GetItem(i)->GetSubfieldId(), expected[i][1]);
  }
  // The legacy stream has no section for anchors, so both collections must end up empty.
  EXPECT_EQ(locator->GetAnchorZones()->GetCount(), 0u);
  EXPECT_EQ(locator->GetAnchorMappings()->GetCount(), 0u);
}

TEST_F(LegacyImport, RefusedConversionLeavesProjectAndDefinition) {
  advzoneloc_test::FillDefinition(locator.locator, 0, -1);
  const std::string before = advzoneloc_test::SaveBytes(locator.locator);
  Legacy legacy;
  // The valid OMR zone comes first, so a profile for it could already have been prepared when the
  // second zone is refused; neither that profile nor a used-up id may remain in the project.
  legacy.zones = {{1, L"Box", 1, -1, 500}, {2, L"Bad", 2}};
  EXPECT_EQ(ImportCode(legacy.Bytes()), 300);
  EXPECT_EQ(project->GetRecogProfiles()->GetCount(), 0u);
  EXPECT_EQ(project->GetRecogProfiles()->GetNextId(false), 0);
  EXPECT_EQ(advzoneloc_test::SaveBytes(locator.locator), before);
  // A truncated legacy stream the same way.
  const std::string bytes = Legacy{}.Bytes();
  // An empty definition ends with the 32-bit mapping count, so cutting three bytes breaks the
  // stream inside that very last value, after everything else has been read.
  std::istringstream in(bytes.substr(0, bytes.size() - 3));
  EXPECT_THROW(locator->Import(&in, L""), FileIOException);
  EXPECT_EQ(advzoneloc_test::SaveBytes(locator.locator), before);
}

}  // namespace
