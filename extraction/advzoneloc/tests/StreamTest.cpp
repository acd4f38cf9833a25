// The locator's settings and definition stream: a new locator's values and
// Guid, every stream version the reader knows, the round trip, and the
// refusals of bad streams.
#include <gtest/gtest.h>
#include <iconv.h>
#include <uuid/uuid.h>

#include <sstream>
#include <streambuf>

#include "AdvZoneLocTestSupport.h"
#include "tarn/Exceptions.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/platform/Text.h"
#include "tarn/platform/Uuid.h"

namespace {

using namespace Tarn;
using advzoneloc_test::LocatorRef;
using advzoneloc_test::StreamWriter;

// The lists of a stream: one zone "Z" with next id 4, no sub-fields, no
// mappings; with anchors one anchor zone "A".
void WriteLists(StreamWriter& w, bool anchors) {
  // Three 32-bit values make up the list header, 12 bytes before the first zone record; the tests
  // that patch a record's version rely on that offset. The second value is the next id, which the
  // tests read back through GetNextId(false).
  w.L(1).L(4).L(1);
  // The leading 9 is the record's own version, separate from the stream's.
  // NewerZoneRecordThrows305 overwrites it with 10 to have it refused.
  w.L(9).L(3).W(L"Z").L(0).D(1).D(2).D(3).D(4).B(false).L(0).B(false).B(false).B(false).B(false).L(5).L(-1).L(-1);
  w.B(false).W(L"").W(L"").W(L"").L(-1).L(1).L(0).L(-1).B(true);
  w.L(1).L(0).L(0);  // sub-fields
  w.L(1).L(0);       // mappings
  if (anchors) {
    w.L(1).L(1).L(1);
    w.L(8).L(0).W(L"A").L(0).D(0).D(0).D(1).D(1).L(-1).L(12).W(L"").L(1).D(0).D(0).B(true).L(-1).D(0).D(0);
    w.D(15).D(999.9).D(15).D(999.9).D(0.9).D(0).D(0).D(0).D(0).B(false);
    w.L(1).L(0);
  }
}

// What the getters must return after a load. With guidFromStream false the locator must still have
// the Guid it was created with.
struct Expected {
  int32_t regModes;
  RegMetaType metaMode;
  bool vectors, image, invalidates;
  double confImage, maxDistHor, maxErrors;
  bool guidFromStream;
  bool anchors;
};

// A stream of version v; `legacyMode` and `flag` for 100-102, the two
// flags for 103+.
std::string Stream(int32_t v, int32_t legacyMode, bool flagA, bool flagB) {
  StreamWriter w;
  w.L(v);
  // Below 103 there is one mode number and one flag for both local modes, so flagB is not written.
  // The confidences come with 102 and the Guid with 101, and the Guid stands last: a 102 stream is
  // version, mode, flag, three doubles, Guid.
  if (v < 103) {
    w.L(legacyMode).B(flagA);
    if (v >= 102) w.D(0.61).D(0.62).D(0.63);
    if (v >= 101) w.W(L"STREAM-GUID");
  } else {
    // From 103 the Guid moves up to directly behind the version, and the modes are stored as they
    // are (6) instead of through the legacy table.
    w.W(L"STREAM-GUID").L(6).D(0.61).D(0.62).D(0.63);
    if (v == 103) {
      // The two flags change places after 103: here flagA is the image flag, from 104 on it is the
      // vectors flag. The cases for 103 and 104 pass the same flags and expect opposite results.
      w.B(flagA).B(flagB);
    } else {
      // The third flag, present from 104, is the invalidation flag and is always true in these
      // streams.
      w.B(flagA).B(flagB).B(true);
    }
    w.D(7.5).D(8.5).D(0.3);
    // The stored meta mode, which the cases from 105 on expect back as kStored.
    if (v >= 105) w.L(5);
    // Only 107 has this extra byte. No getter is checked for it; a reader that left it out would
    // misread the lists that follow.
    if (v == 107) w.B(true);
  }
  WriteLists(w, v >= 106);
  return w.Bytes();
}

struct VersionCase {
  int32_t version;
  int32_t legacyMode;
  bool flagA, flagB;
  Expected expected;
};

class StreamVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(StreamVersions, LoadReadsTheVersionsLayout) {
  const VersionCase c = GetParam();
  LocatorRef locator;
  // Taken before the load, because a version 100 stream has no Guid and the locator must then keep
  // this one.
  const std::wstring ownGuid = locator->GetGuid();
  std::istringstream in(Stream(c.version, c.legacyMode, c.flagA, c.flagB));
  int32_t version = 0;
  ASSERT_TRUE(locator->LoadInternal(&in, false, &version));
  EXPECT_EQ(version, c.version);
  const Expected& e = c.expected;
  EXPECT_EQ(locator->GetRegModes(), e.regModes);
  EXPECT_EQ(locator->GetRegMetaMode(), e.metaMode);
  EXPECT_EQ(locator->GetRegLocalVectors(), e.vectors);
  EXPECT_EQ(locator->GetRegLocalImage(), e.image);
  EXPECT_EQ(locator->GetRegLocalInvalidates(), e.invalidates);
  // The doubles are compared exactly: the stream holds the binary value of the same literals, so
  // no rounding comes in between.
  EXPECT_EQ(locator->GetRegMinConfImage(), e.confImage);
  EXPECT_EQ(locator->GetRegLocalImageMaxDistHor(), e.maxDistHor);
  EXPECT_EQ(locator->GetRegLocalImageMaxErrors(), e.maxErrors);
  EXPECT_EQ(locator->GetGuid(), e.guidFromStream ? L"STREAM-GUID" : ownGuid);
  EXPECT_EQ(locator->GetAnchorZones()->GetCount(), e.anchors ? 1u : 0u);
  ASSERT_EQ(locator->GetZones()->GetCount(), 1u);
  EXPECT_EQ(locator->GetZones()->GetItem(0)->GetName(), L"Z");
  EXPECT_EQ(locator->GetZones()->GetNextId(false), 4);
  // Nothing may be left over. A reader that takes a newer or older layout for this version can
  // still get the values above right, but would not stop exactly at the end.
  EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
}

// The meta mode expected when the stream stores none: RMT_None where the modes come out as 0,
// RMT_Loaded otherwise.
constexpr RegMetaType kNone = RMT_None;
constexpr RegMetaType kPreset = RMT_Loaded;
const RegMetaType kStored = static_cast<RegMetaType>(5);

// The rows for 100 spell out the legacy mode table: 0 gives 0, 1 gives 1, 2 gives 4, 3 gives 2, 4
// gives 3, and the unknown 9 gives 0. Below 103 the distance 10.0 and the error limit 1.0 are load
// presets, not the 5.0 and 0.25 of a new locator.
INSTANTIATE_TEST_SUITE_P(
    Versions, StreamVersions,
    ::testing::Values(
        // 100: the legacy mode table, one flag for both local modes, no Guid.
        VersionCase{100, 0, true, false, {0, kNone, true, true, false, 0.0, 10.0, 1.0, false, false}},
        VersionCase{100, 1, false, false, {1, kPreset, false, false, false, 0.0, 10.0, 1.0, false, false}},
        VersionCase{100, 2, false, false, {4, kPreset, false, false, false, 0.0, 10.0, 1.0, false, false}},
        VersionCase{100, 3, true, false, {2, kPreset, true, true, false, 0.0, 10.0, 1.0, false, false}},
        VersionCase{100, 4, false, false, {3, kPreset, false, false, false, 0.0, 10.0, 1.0, false, false}},
        VersionCase{100, 9, false, false, {0, kNone, false, false, false, 0.0, 10.0, 1.0, false, false}},
        VersionCase{101, 0, false, false, {0, kNone, false, false, false, 0.0, 10.0, 1.0, true, false}},
        VersionCase{102, 1, false, false, {1, kPreset, false, false, false, 0.61, 10.0, 1.0, true, false}},
        // 103: image flag first, no invalidation flag.
        VersionCase{103, 0, true, false, {6, kPreset, false, true, false, 0.61, 7.5, 0.3, true, false}},
        VersionCase{104, 0, true, false, {6, kPreset, true, false, true, 0.61, 7.5, 0.3, true, false}},
        VersionCase{105, 0, false, true, {6, kStored, false, true, true, 0.61, 7.5, 0.3, true, false}},
        VersionCase{106, 0, false, true, {6, kStored, false, true, true, 0.61, 7.5, 0.3, true, true}},
        VersionCase{107, 0, false, true, {6, kStored, false, true, true, 0.61, 7.5, 0.3, true, true}},
        VersionCase{108, 0, false, true, {6, kStored, false, true, true, 0.61, 7.5, 0.3, true, true}},
        VersionCase{109, 0, false, true, {6, kStored, false, true, true, 0.61, 7.5, 0.3, true, true}},
        // Newer than 109: read with the 109 layout.
        VersionCase{115, 0, false, true, {6, kStored, false, true, true, 0.61, 7.5, 0.3, true, true}}));

// These are the values of a locator that has never loaded anything; they differ from the presets
// that loading an old stream leaves behind, so the two sets must be kept apart.
TEST(Stream, NewLocatorHasItsDefaults) {
  LocatorRef locator;
  EXPECT_EQ(locator->GetRegModes(), 3);
  EXPECT_EQ(locator->GetRegMinConfImage(), 0.7);
  EXPECT_EQ(locator->GetRegMinConfLines(), 0.8);
  EXPECT_EQ(locator->GetRegMinConfOCR(), 0.5);
  EXPECT_FALSE(locator->GetRegLocalVectors());
  EXPECT_TRUE(locator->GetRegLocalImage());
  EXPECT_TRUE(locator->GetRegLocalInvalidates());
  EXPECT_EQ(locator->GetRegLocalImageMaxDistHor(), 5.0);
  EXPECT_EQ(locator->GetRegLocalImageMaxDistVer(), 5.0);
  EXPECT_EQ(locator->GetRegLocalImageMaxErrors(), 0.25);
  EXPECT_EQ(locator->GetRegMetaMode(), RMT_Default);
  EXPECT_FALSE(locator->GetSaveXDocImages());
  const std::wstring& guid = locator->GetGuid();
  // Only the number of dashes and the character set are checked, not the length: leading zeros are
  // dropped, so the text is shorter for some Guids than for others.
  size_t dashes = 0;
  for (wchar_t c : guid) {
    if (c == L'-') {
      ++dashes;
    } else {
      EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F')) << static_cast<int>(c);
    }
  }
  EXPECT_EQ(dashes, 4u);
  LocatorRef other;
  EXPECT_NE(other->GetGuid(), guid);
}

// libuuid's canonical text of the bytes with the leading zeros of each
// field dropped (of each byte in the last two groups).
std::wstring OracleText(const uint8_t bytes[16]) {
  // 36 characters of canonical text and the terminating zero.
  char canonical[37];
  uuid_unparse_upper(bytes, canonical);
  std::string text(canonical);
  std::string result;
  // A field of zeros only keeps one zero, so "0000" becomes "0" and not an empty string.
  auto strip = [](const std::string& hex) {
    const size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : hex.substr(first);
  };
  // The canonical groups start at 0, 9, 14, 19 and 24. The first three are stripped as whole
  // numbers, so 00000ABC becomes "ABC".
  result += strip(text.substr(0, 8)) + "-" + strip(text.substr(9, 4)) + "-" + strip(text.substr(14, 4)) + "-";
  // The last two groups are stripped byte by byte: 80 0A gives "80A", and 00 01 02 F0 0F 00 gives
  // "012F0F0". The first fixed sample as a whole is "ABC-1-4000-80A-012F0F0".
  for (size_t at : {19u, 21u}) result += strip(text.substr(at, 2));
  result += "-";
  for (size_t at = 24; at < 36; at += 2) result += strip(text.substr(at, 2));
  return tarn::platform::FromUtf8(result);
}

TEST(Stream, GuidTextMatchesLibuuidWithoutLeadingZeros) {
  // The fixed samples cover what random ones seldom or never reach. The empty initializer is
  // sixteen zero bytes, giving "0-0-0-00-000000"; it is also the one sample whose third group has
  // leading zeros, since a random UUID has its version digit 4 there.
  const uint8_t fixed[][16] = {
      {0x00, 0x00, 0x0A, 0xBC, 0x00, 0x01, 0x40, 0x00, 0x80, 0x0A, 0x00, 0x01, 0x02, 0xF0, 0x0F, 0x00},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {},
  };
  for (const auto& bytes : fixed)
    EXPECT_EQ(AdvZoneLoc::FormatGuid(tarn::platform::GuidFromBytes(bytes)), OracleText(bytes));
  for (int i = 0; i < 200; ++i) {
    uuid_t bytes;
    uuid_generate_random(bytes);
    EXPECT_EQ(AdvZoneLoc::FormatGuid(tarn::platform::GuidFromBytes(bytes)), OracleText(bytes));
  }
}

TEST(Stream, SaveThenLoadGivesTheSameDefinition) {
  LocatorRef source;
  advzoneloc_test::FillDefinition(source.locator, 4, 2);
  // Each setting gets a value other than the default of a new locator, so one that is not stored
  // or not read shows up in the comparison.
  source->SetRegModes(7);
  source->SetRegMinConfLines(0.33);
  source->SetRegLocalVectors(true);
  source->SetRegLocalImageMaxDistVer(2.5);
  source->SetRegMetaMode(RMT_None);
  source->SetSaveXDocImages(true);
  const std::string bytes = advzoneloc_test::SaveBytes(source.locator);
  LocatorRef target;
  std::istringstream in(bytes);
  ASSERT_TRUE(target->Load(&in));
  // Saving the loaded locator again compares everything the stream holds at once, including the
  // zones and anchors that have no check of their own here.
  EXPECT_EQ(advzoneloc_test::SaveBytes(target.locator), bytes);
  EXPECT_EQ(target->GetGuid(), source->GetGuid());
  EXPECT_FALSE(target->GetSaveXDocImages());  // kept in memory only
  EXPECT_EQ(target->GetAnchorZones()->GetItem(0)->ReferenceOffsetY(), 10.0);
  // Strings go out as UTF-16LE with their terminator.
  const std::string guid = tarn::platform::ToUtf16Le(source->GetGuid());
  // Offset 8 skips the stream version and the byte count of the Guid, four bytes each.
  EXPECT_EQ(bytes.substr(8, guid.size()), guid);
}

// iconv's UTF-16LE of UTF-8 text.
std::string IconvUtf16Le(const std::string& utf8) {
  // With the byte order named in the encoding, iconv writes no byte order mark, which the stream
  // does not have either.
  iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  std::string input = utf8;
  // Ample room: a UTF-8 byte never turns into more than two bytes of UTF-16.
  std::string output(input.size() * 4 + 4, '\0');
  char* in = input.data();
  char* out = output.data();
  size_t inLeft = input.size();
  size_t outLeft = output.size();
  EXPECT_NE(iconv(converter, &in, &inLeft, &out, &outLeft), static_cast<size_t>(-1));
  iconv_close(converter);
  // iconv lowers outLeft by what it wrote, so this cuts the buffer back to the converted text.
  output.resize(output.size() - outLeft);
  return output;
}

TEST(Stream, NamesGoOutAsIconvsUtf16) {
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, and \x9Fe would be one escape. The text has UTF-8 characters of one to four bytes.
  const std::string utf8 = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80 \xE6\x97\xA5";
  LocatorRef locator;
  AdvZoneLocSubfield* subfield = AdvZoneLocSubfield::Create();
  subfield->SetName(tarn::platform::FromUtf8(utf8));
  locator->GetSubfields()->AppendItem(subfield);
  subfield->Release();
  const std::string bytes = advzoneloc_test::SaveBytes(locator.locator);
  // The text is 12 UTF-16 units, the emoji taking two of them; with the terminator that makes 13
  // units, so the byte count in the stream is 26.
  const std::string expected = IconvUtf16Le(utf8) + std::string(2, '\0');
  // The byte count counts UTF-16 units (the emoji is two) and the terminator.
  const std::string counted = StreamWriter().L(static_cast<int32_t>(expected.size())).Bytes() + expected;
  EXPECT_NE(bytes.find(counted), std::string::npos);
  LocatorRef reader;
  std::istringstream in(bytes);
  ASSERT_TRUE(reader->Load(&in));
  EXPECT_EQ(tarn::platform::ToUtf8(reader->GetSubfields()->GetItem(0)->GetName()), utf8);
}

TEST(Stream, NewerZoneRecordKeepsTheZonesReadBefore) {
  LocatorRef source;
  advzoneloc_test::FillDefinition(source.locator, 1, -1);
  std::string bytes = advzoneloc_test::SaveBytes(source.locator);
  // The second zone record follows the first; find its version by the
  // layout: header, list header, first record.
  std::ostringstream first;
  source->GetZones()->GetItem(0)->Save(&first);
  // The terms in order: stream version, Guid byte count, Guid with terminator, modes, three
  // confidences, three flags, two distances and the error limit, meta mode. The Guid's length is
  // taken from the locator since dropped zeros make it vary.
  const size_t header = 4 + 4 + 2 * (source->GetGuid().size() + 1) + 4 + 24 + 3 + 24 + 4;
  bytes.replace(header + 12 + first.str().size(), 4, StreamWriter().L(10).Bytes());
  LocatorRef locator;
  std::istringstream in(bytes);
  EXPECT_THROW(locator->Load(&in), LocatorException);
  // The load fails at the second record, yet the first zone stays in the locator: a failed Load
  // does not roll the zone list back.
  ASSERT_EQ(locator->GetZones()->GetCount(), 1u);
  EXPECT_EQ(locator->GetZones()->GetItem(0)->GetName(), L"Amount");
}

TEST(Stream, ImportKeepsTheLocatorsGuid) {
  LocatorRef locator;
  const std::wstring own = locator->GetGuid();
  std::istringstream in(Stream(109, 0, false, true));
  int32_t version = 0;
  // The second argument selects the import. The Guid in the stream must still be read past, since
  // the modes checked below stand behind it, but it is not taken over.
  ASSERT_TRUE(locator->LoadInternal(&in, true, &version));
  EXPECT_EQ(version, 109);
  EXPECT_EQ(locator->GetGuid(), own);
  EXPECT_EQ(locator->GetRegModes(), 6);
}

TEST(Stream, PlainLoadRefusesVersionsBelow100) {
  for (int32_t v : {2, 1, 0, 99, -5}) {
    LocatorRef locator;
    // Only the first four bytes change; the rest stays a good version 100 stream, so the refusal
    // can come from the version number alone.
    std::istringstream in(Stream(100, 1, false, false).replace(0, 4, StreamWriter().L(v).Bytes()));
    try {
      locator->Load(&in);
      FAIL() << v;
    } catch (const LocatorException& e) {
      EXPECT_EQ(e.GetErrorId(), 300) << v;
    }
  }
}

TEST(Stream, TruncatedAndForgedStreamsAreRefused) {
  LocatorRef source;
  advzoneloc_test::FillDefinition(source.locator, 4, 2);
  const std::string bytes = advzoneloc_test::SaveBytes(source.locator);
  // A step of 7 shares no factor with the 4 and 8 byte values, so the cuts fall inside values as
  // well as between them. Length 0 is the empty stream.
  for (size_t length = 0; length < bytes.size(); length += 7) {
    LocatorRef target;
    std::istringstream in(bytes.substr(0, length));
    try {
      target->Load(&in);
      // FAIL records the failure and returns from the test, so a load that succeeds on a cut
      // stream ends the loop here.
      FAIL() << length;
    } catch (const FileIOException& e) {
      EXPECT_EQ(e.GetErrorId(), 2004);
    }
  }
  // A Guid whose byte count claims more than there is.
  std::string forged = bytes;
  // The byte count at offset 4 now claims 2147483632 bytes. The reader must answer with its
  // exception, not with a failed allocation.
  forged.replace(4, 4, StreamWriter().L(0x7FFFFFF0).Bytes());
  LocatorRef target;
  std::istringstream in(forged);
  EXPECT_THROW(target->Load(&in), FileIOException);
}

TEST(Stream, NewerZoneRecordThrows305) {
  std::string bytes = Stream(109, 0, false, true);
  // The zone record's version follows the stream header and the list header.
  const size_t headerSize = 4 + (4 + 2 * 12) + 4 + 3 * 8 + 3 + 3 * 8 + 4;
  bytes.replace(headerSize + 12, 4, StreamWriter().L(10).Bytes());
  LocatorRef locator;
  std::istringstream in(bytes);
  try {
    locator->Load(&in);
    FAIL();
  } catch (const LocatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 305);
    EXPECT_EQ(e.GetMessageText(), L"Advanced Zone Locator");
  }
}

// A stream buffer that refuses every byte.
struct FullDisk : std::streambuf {
  // The buffer has no put area, so every byte written ends up here, and the eof returned makes the
  // ostream go into its bad state.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(Stream, SaveToAFailingStreamIsNotReportedAsSuccess) {
  LocatorRef locator;
  FullDisk disk;
  std::ostream out(&disk);
  // A Save that returns at all, even with false, fails the test; the write error has to arrive as
  // an exception.
  try {
    locator->Save(&out);
    FAIL();
  } catch (const FileIOException& e) {
    EXPECT_EQ(e.GetErrorId(), 2001);
  }
}

// Every setting travels through the one write/read pair and through a
// copy of the locator: a value unlike both the new and the load presets
// comes back whole.
TEST(Stream, RegistrationSettingsTravelAsOneValue) {
  RegistrationSettings settings;
  settings.modes = 6;
  settings.minConfImage = 0.11;
  settings.minConfLines = 0.22;
  settings.minConfOCR = 0.33;
  settings.localVectors = true;
  settings.localImage = false;
  settings.localInvalidates = true;
  settings.localImageMaxDistHor = 1.5;
  settings.localImageMaxDistVer = 2.5;
  settings.localImageMaxErrors = 0.45;
  settings.metaMode = RMT_None;
  std::ostringstream out;
  settings.Write(&out);
  RegistrationSettings read;
  // Starting from the load presets instead of the written values makes a setting that Read passes
  // over differ from the original.
  read.ApplyLoadPresets();
  std::istringstream in(out.str());
  read.Read(&in, AdvZoneLoc::kStreamVersion);
  EXPECT_EQ(read, settings);
  // Write and Read must agree on the length too; a leftover byte would shift everything stored
  // behind the settings.
  EXPECT_EQ(in.peek(), std::char_traits<char>::eof());

  LocatorRef source;
  source->SetRegistrationSettings(settings);
  AdvZoneLoc* copy = new AdvZoneLoc(*source.locator);
  EXPECT_EQ(copy->GetRegistrationSettings(), settings);
  // Assignment is checked apart from the copy constructor, on a locator that already has settings
  // of its own to be replaced.
  LocatorRef other;
  *other.locator = *source.locator;
  EXPECT_EQ(other->GetRegistrationSettings(), settings);
  copy->Release();
}

}  // namespace
