// Zone results into sub-fields: best against append, the confidence rules,
// the local re-registration check, the registration-confidence sub-fields
// and the group texts, each through the locate run that holds them.
#include <gtest/gtest.h>

#include "AdvZoneLocTestSupport.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AutoRegistration.h"
#include "tarn/Exceptions.h"
#include "tarn/MatchResult.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocZone.h"

using namespace Tarn;
using advzoneloc_test::LocatorRef;

namespace {

// Sets up a locator with zones, sub-fields and mappings, hands made-up zone results to a locate
// run, and checks the sub-fields that come out. ResultRun packs a result and passes it to the run,
// which follows the zone's mappings and fills a map keyed by sub-field id, so the mappings must
// exist before a result is saved. LocalCheck builds on it and also fills the run's local
// registration entries, which have to be in place before the check runs. Objects are reference
// counted: Held takes over one reference and gives it back at the end of its scope, skipping null.
template <typename T>
struct Held {
  T* object;
  ~Held() {
    if (object) object->Release();
  }
  // Does not test for null, so a holder that may be empty needs its object checked first, as
  // AdjustConfidence does with the match.
  T* operator->() const { return object; }
};

// A run over one page without documents; a single-zone run keeps one result.
struct ResultRun {
  // The locator is dereferenced here and must not be null. A page count above 1 matters to the
  // tests that set registrations per page, and maxShift to the local check.
  explicit ResultRun(AdvZoneLoc* locator, bool singleZone = false, int32_t pages = 1, int32_t maxShift = 0)
      : run(*locator, Shape(pages, maxShift), RunDocuments{}, 0, singleZone) {}
  // Static because it is called while the run is still being constructed. One maxShift serves both
  // axes.
  static RunShape Shape(int32_t pages, int32_t maxShift) {
    RunShape shape;
    shape.documentPageCount = pages;
    shape.maxShiftX = shape.maxShiftY = maxShift;
    return shape;
  }
  // A zone's result as the zone road hands it over.
  void Save(AdvZoneLocZone* zone, int32_t page, int32_t left, int32_t top, int32_t width, int32_t height,
            const std::wstring& text, double confidence, XDocChars* characters = nullptr) {
    ZoneResult result;
    result.page = page;
    result.left = left;
    result.top = top;
    result.width = width;
    result.height = height;
    result.text = text;
    result.confidence = confidence;
    // The caller keeps its own reference on the characters and may release it once Save returns,
    // as the append test does on each turn of its loop.
    result.characters = characters;
    run.SaveResult(zone, result);
  }
  // Returned by reference, so a test sees what later saves and checks change in the run.
  AdvZoneLocRun::SubFieldMap& subFields() { return run.SubFields(); }
  AdvZoneLocRun run;
};

// The result type decides how a second result for the same sub-field is treated: 0 keeps the
// better one, 1 appends, and 2 stands for a type with no merge rule.
AdvZoneLocSubfield* AddSubfield(AdvZoneLoc* locator, const std::wstring& name, int32_t resultType,
                                const std::wstring& delimiter = L"") {
  AdvZoneLocSubfield* subfield = AdvZoneLocSubfield::Create();
  subfield->SetId(locator->GetSubfields()->GetNextId(true));
  subfield->SetName(name);
  subfield->SetResultType(AdvZoneLocSubfieldResultType(resultType));
  subfield->SetDelimiter(delimiter);
  locator->GetSubfields()->AppendItem(subfield);
  // Gives up the creation reference. The returned pointer is borrowed from the locator's
  // collection, so callers must not release it or use it after the locator is gone.
  subfield->Release();
  return subfield;
}

// Neither id is checked here, which lets tests map to a sub-field that does not exist or map the
// same pair twice to get two results from one save.
void Map(AdvZoneLoc* locator, int32_t zoneId, int32_t subfieldId) {
  AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
  mapping->SetZoneId(zoneId);
  mapping->SetSubfieldId(subfieldId);
  locator->GetMappings()->AppendItem(mapping);
  mapping->Release();
}

// The position is relative to the zone, not the page. The caller owns the returned collection and
// has to release it.
XDocChars* OneChar(const std::wstring& text, int32_t left, int32_t top) {
  XDocChars* chars = XDocChars::Create();
  XDocChar* c = XDocChar::Create();
  c->SetText(text);
  c->SetLeft(left);
  c->SetTop(top);
  c->SetWidth(5);
  c->SetHeight(7);
  chars->AppendItem(c);
  c->Release();
  return chars;
}

// The second result must win by a small margin: a lead of 0.00000001 leaves the first in place, a
// lead of 0.000002 replaces it. Nearly equal confidences therefore go to the zone saved first.
TEST(Results, BestKeepsTheFirstUnlessTheNextIsClearlyBetter) {
  const struct {
    double first, second;
    const wchar_t* kept;
  } cases[] = {{0.60, 0.60000001, L"first"}, {0.60, 0.600002, L"second"}, {0.9, 0.3, L"first"}};
  for (const auto& c : cases) {
    LocatorRef locator;
    AdvZoneLocZone* a = advzoneloc_test::AddZone(locator.locator, L"A", -2);
    AdvZoneLocZone* b = advzoneloc_test::AddZone(locator.locator, L"B", -2);
    AdvZoneLocSubfield* field = AddSubfield(locator.locator, L"Total", 0);
    Map(locator.locator, a->GetId(), field->GetId());
    Map(locator.locator, b->GetId(), field->GetId());
    ResultRun maps(locator.locator);
    maps.Save(a, 0, 10, 10, 50, 20, L"first", c.first, nullptr);
    // Page and rectangle differ from the first result's, so the page number checked below shows
    // that the winner's place came along with its text.
    maps.Save(b, 1, 90, 90, 40, 20, L"second", c.second, nullptr);
    ASSERT_EQ(maps.subFields().size(), 1u);
    XDocSubField* result = maps.subFields().at(field->GetId());
    EXPECT_EQ(result->GetText(), c.kept) << c.first << " " << c.second;
    EXPECT_EQ(result->GetName(), L"Total");
    EXPECT_EQ(result->GetPageNr(), std::wstring(c.kept) == L"first" ? 0 : 1);
    // Counts the results offered to the sub-field, including the one that lost.
    EXPECT_EQ(maps.run.ResultCounts().at(field->GetId()), 2);
  }
}

TEST(Results, AppendJoinsTextsAveragesAndUnitesTheRectangles) {
  LocatorRef locator;
  AdvZoneLocSubfield* field = AddSubfield(locator.locator, L"Name", 1, L"-");
  AdvZoneLocZone* zones[3];
  const wchar_t* texts[] = {L"AB", L"C", L"D"};
  const double confidences[] = {0.9, 0.6, 0.3};
  // The second zone lies left of and above the first.
  const int32_t rects[][4] = {{100, 100, 50, 20}, {80, 90, 30, 10}, {120, 130, 10, 10}};
  for (int i = 0; i < 3; ++i) {
    zones[i] = advzoneloc_test::AddZone(locator.locator, texts[i], -2);
    Map(locator.locator, zones[i]->GetId(), field->GetId());
  }
  ResultRun maps(locator.locator);
  for (int i = 0; i < 3; ++i) {
    // Each character sits at (1 + i, 1) inside its own zone, so the three can be told apart after
    // they are moved into the union.
    Held<XDocChars> chars{OneChar(texts[i], 1 + i, 1)};
    maps.Save(zones[i], 0, rects[i][0], rects[i][1], rects[i][2], rects[i][3], texts[i], confidences[i], chars.object);
  }
  XDocSubField* result = maps.subFields().at(field->GetId());
  EXPECT_EQ(result->GetText(), L"AB-C-D");
  // The mean over all three results, (0.9 + 0.6 + 0.3) / 3 = 0.6. Averaging pairwise would give
  // (0.75 + 0.3) / 2 = 0.525, so the merge has to weigh in how many results came before.
  EXPECT_NEAR(result->GetConfidence(), 0.6, 1e-12);
  // Union: left 80, top 90, right max(150, 110, 130) - 1, bottom max(120, 100, 140) - 1.
  EXPECT_EQ(result->GetLeft(), 80);
  EXPECT_EQ(result->GetTop(), 90);
  // Edges are inclusive: 149 - 80 + 1 = 70 wide and 139 - 90 + 1 = 50 high.
  EXPECT_EQ(result->GetWidth(), 70);
  EXPECT_EQ(result->GetHeight(), 50);
  // Characters relative to the union: AB's moved right and down by (20, 10),
  // each delimiter one character, the others placed from their zones.
  XDocChars* chars = result->GetChars();
  ASSERT_EQ(chars->GetCount(), 5u);
  // D shows the placing from a zone: 3 + (120 - 80) = 43 and 1 + (130 - 90) = 41. The first
  // delimiter sits at the origin of the union as it stood with AB alone, (100, 100), and moves by
  // (20, 10) when C extends the union. The second is added at the final origin and stays at (0,
  // 0).
  const struct {
    const wchar_t* text;
    int32_t left, top;
  } expected[] = {{L"AB", 21, 11}, {L"-", 20, 10}, {L"C", 2, 1}, {L"-", 0, 0}, {L"D", 43, 41}};
  for (unsigned i = 0; i < 5; ++i) {
    EXPECT_EQ(chars->GetItem(int32_t(i))->GetText(), expected[i].text) << i;
    EXPECT_EQ(chars->GetItem(int32_t(i))->GetLeft(), expected[i].left) << i;
    EXPECT_EQ(chars->GetItem(int32_t(i))->GetTop(), expected[i].top) << i;
  }
  // A delimiter was not recognised from the page, so it carries full confidence and is not
  // rejected.
  EXPECT_EQ(chars->GetItem(1)->GetConf(), 1.0);
  EXPECT_FALSE(chars->GetItem(1)->GetIsRejected());
}

TEST(Results, AnUnknownResultTypeRefusesASecondResult) {
  LocatorRef locator;
  AdvZoneLocZone* a = advzoneloc_test::AddZone(locator.locator, L"A", -2);
  AdvZoneLocSubfield* field = AddSubfield(locator.locator, L"Odd", 2);
  Map(locator.locator, a->GetId(), field->GetId());
  // The duplicate mapping makes the single save below deliver two results to one sub-field; the
  // second needs a merge, which type 2 does not have.
  Map(locator.locator, a->GetId(), field->GetId());
  ResultRun maps(locator.locator);
  try {
    maps.Save(a, 0, 0, 0, 1, 1, L"x", 0.5, nullptr);
    FAIL() << "no exception";
  } catch (const BaseException& e) {
    EXPECT_EQ(e.GetErrorId(), 17);
  }
}

TEST(Results, AMappingToAMissingSubfieldGives1002) {
  LocatorRef locator;
  AdvZoneLocZone* a = advzoneloc_test::AddZone(locator.locator, L"A", -2);
  // Adding the mapping succeeds; the missing id 42 comes to light when a result is saved through
  // it.
  Map(locator.locator, a->GetId(), 42);
  ResultRun maps(locator.locator);
  try {
    maps.Save(a, 0, 0, 0, 1, 1, L"x", 0.5, nullptr);
    FAIL() << "no exception";
  } catch (const CollectionException& e) {
    EXPECT_EQ(e.GetErrorId(), 1002);
  }
}

// A test run keeps one result under id 0; a later one replaces (and gives
// back) the earlier.
TEST(Results, ALaterTestResultReplacesTheEarlier) {
  LocatorRef locator;
  AdvZoneLocZone* a = advzoneloc_test::AddZone(locator.locator, L"A", -2);
  // No sub-field or mapping is set up, because a single-zone run files its result under key 0
  // without them.
  ResultRun maps(locator.locator, true);
  maps.Save(a, 0, 0, 0, 1, 1, L"group", 0.4, nullptr);
  maps.Save(a, 0, 0, 0, 1, 1, L"member", 0.8, nullptr);
  ASSERT_EQ(maps.subFields().size(), 1u);
  EXPECT_EQ(maps.subFields().at(0)->GetText(), L"member");
  EXPECT_EQ(maps.subFields().at(0)->GetConfidence(), 0.8);
}

TEST(Results, AdjustConfidence) {
  LocatorRef locator;
  locator->SetRegMinConfImage(0.7);
  locator->SetRegMinConfLines(0.8);
  locator->SetRegMinConfOCR(0.5);
  Held<AutoRegistration> registration{AutoRegistration::Create()};
  Held<XDocZone> stored{XDocZone::Create()};
  // Without a registration the confidence stays. With one, a match is measured against the minimum
  // of its mode, where reaching the minimum is enough: lines at 0.8 pass, at 0.79 they give 0. A
  // match also outranks a stored placement, so the case with mode 0 ends at 0 although a placement
  // is stored; the placement counts when there is no match.
  const struct {
    bool registration, match, stored;
    RegType mode;
    double matchConfidence, minImage, expected;
  } cases[] = {
      {false, false, false, RegNone, 0, 0.7, 0.8},     // no registration: unchanged
      {true, true, false, RegImage, 0.8734, 0.7, 0.8},  // layout above its minimum
      {true, true, false, RegImage, 0.8734, 0.9, 0.0},  // layout below it
      {true, true, false, RegLines, 0.79, 0.7, 0.0},
      {true, true, false, RegLines, 0.8, 0.7, 0.8},
      {true, true, false, RegOCR, 0.49, 0.7, 0.0},
      {true, true, true, RegNone, 1.0, 0.7, 0.0},  // used mode 0
      {true, true, false, RegType(8), 0.0, 0.7, 0.8},  // a mode without a rule
      {true, false, false, RegNone, 0, 0.7, 0.0},      // no match, no stored placement
      {true, false, true, RegNone, 0, 0.7, 0.8},       // no match, stored placement
  };
  for (const auto& c : cases) {
    // The layout minimum varies by case, while those for lines and OCR stay at 0.8 and 0.5.
    locator->SetRegMinConfImage(c.minImage);
    Held<MatchResult> match{c.match ? MatchResult::Create() : nullptr};
    if (match.object) {
      match->SetUsedRegMode(c.mode);
      match->SetMatchConfidence(c.matchConfidence);
    }
    double confidence = 0.8;
    // The confidence is changed in place, so it is set back to 0.8 for each case.
    locator->AdjustConfidence(confidence, c.registration ? registration.object : nullptr, match.object,
                              c.stored ? stored.object : nullptr);
    EXPECT_EQ(confidence, c.expected) << c.mode << " " << c.matchConfidence;
    // The list overload applies one verdict to the whole list: either both values become 0 or both
    // stay, the second at 0.3.
    std::vector<double> many{0.8, 0.3};
    locator->AdjustConfidence(many, c.registration ? registration.object : nullptr, match.object,
                              c.stored ? stored.object : nullptr);
    EXPECT_EQ(many[0], c.expected);
    EXPECT_EQ(many[1], c.expected == 0.0 ? 0.0 : 0.3);
  }
}

// A run holds a reference on each table entry and sub-field it fills and
// gives them back when it ends, also when a zone's result throws.
TEST(Run, GivesBackItsTablesAndSubFieldsHoweverItEnds) {
  LocatorRef locator;
  AdvZoneLocZone* a = advzoneloc_test::AddZone(locator.locator, L"A", -2);
  AdvZoneLocZone* b = advzoneloc_test::AddZone(locator.locator, L"B", -2);
  AdvZoneLocSubfield* plain = AddSubfield(locator.locator, L"Plain", 0);
  AdvZoneLocSubfield* odd = AddSubfield(locator.locator, L"Odd", 2);
  Map(locator.locator, b->GetId(), plain->GetId());
  Map(locator.locator, a->GetId(), odd->GetId());
  Map(locator.locator, a->GetId(), odd->GetId());  // a second result of a type that cannot merge: throws
  AutoRegistration* registration = AutoRegistration::Create();
  MatchResult* match = MatchResult::Create();
  XDocSubField* filled = nullptr;
  try {
    // Built inside the try block, so the exception destroys the run before the counts are checked.
    ResultRun maps(locator.locator, false, 2);
    // The index equals the page count of 2, so the registration tables take one index beyond the
    // last page.
    maps.run.SetPageRegistration(2, registration, match);
    maps.Save(b, 0, 1, 2, 3, 4, L"kept", 0.5);
    filled = maps.subFields().at(plain->GetId());
    // The extra reference keeps the sub-field readable after the run has ended; without it the
    // pointer would dangle.
    filled->AddRefCount();
    maps.Save(a, 0, 1, 2, 3, 4, L"x", 0.5);
    FAIL() << "no exception";
  } catch (const BaseException&) {
  }
  ASSERT_NE(filled, nullptr);
  EXPECT_EQ(filled->GetText(), L"kept");
  // Release returns the references left. Zero means the test held the last one, so the run has
  // given back its own; the same holds for the registration and the match.
  EXPECT_EQ(filled->Release(), 0);
  EXPECT_EQ(registration->Release(), 0);
  EXPECT_EQ(match->Release(), 0);
}

TEST(Results, RegistrationConfidenceTexts) {
  LocatorRef locator;
  ResultRun maps(locator.locator, false, 3);
  Held<AutoRegistration> registration{AutoRegistration::Create()};
  Held<MatchResult> layout{MatchResult::Create()};
  layout->SetUsedRegMode(RegImage);
  layout->SetMatchConfidence(0.8734);
  Held<MatchResult> odd{MatchResult::Create()};
  odd->SetUsedRegMode(RegType(3));
  odd->SetMatchConfidence(0.5);
  maps.run.SetPageRegistration(0, registration.object, layout.object);
  maps.run.SetPageRegistration(1, registration.object, nullptr);
  // Index 3 lies past the last of the three pages, and its sub-field is reported on page 2. Index
  // 2 is left without a registration on purpose and reads as None.
  maps.run.SetPageRegistration(3, registration.object, odd.object);
  Held<XDocFieldAlternative> alternative{XDocFieldAlternative::Create()};
  maps.run.AppendRegistrationConfidence(alternative.object);
  // The match confidence goes into the text as a percentage with two decimals, while the
  // sub-field's own confidence is 1 or 0: the layout match at 0.8734 gets 1.0. A missing match and
  // a mode without a name both read as Error with 0.
  const struct {
    const wchar_t* name;
    int32_t page;
    const wchar_t* text;
    double confidence;
  } expected[] = {{L"__RegistrationConfidence_0", 0, L"87.34% (Layout)", 1.0},
                  {L"__RegistrationConfidence_1", 1, L"0.00% (Error)", 0.0},
                  {L"__RegistrationConfidence_2", 2, L"100.00% (None)", 1.0},
                  {L"__RegistrationConfidence_3", 2, L"50.00% (Error)", 0.0}};
  ASSERT_EQ(alternative->GetSubFieldCount(), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    XDocSubField* f = alternative->GetSubField(i);
    EXPECT_EQ(f->GetName(), expected[i].name);
    EXPECT_EQ(f->GetPageNr(), expected[i].page);
    EXPECT_EQ(f->GetText(), expected[i].text);
    EXPECT_EQ(f->GetConfidence(), expected[i].confidence);
    EXPECT_EQ(f->GetWidth() + f->GetHeight() + f->GetLeft() + f->GetTop(), 0);
  }
}

TEST(Results, GroupTexts) {
  // An empty text between two filled ones keeps its place, giving A||C, but empty texts at the
  // ends leave no delimiter. They still count in the average: (0.2 + 0.8 + 0.2) / 3 = 0.4. An
  // empty group gives 0 rather than a division by zero.
  const struct {
    std::vector<std::wstring> texts;
    std::vector<double> confidences;
    const wchar_t* text;
    double confidence;
  } cases[] = {{{L"A", L"", L"C"}, {0.9, 0.3, 0.6}, L"A||C", 0.6},
               {{L"", L"B", L""}, {0.2, 0.8, 0.2}, L"B", 0.4},
               {{L"", L""}, {0.5, 0.5}, L"", 0.5},
               {{}, {}, L"", 0.0}};
  for (const auto& c : cases) {
    std::wstring text;
    // Starts at a value no case expects, so an output left unwritten for the empty group would
    // show.
    double confidence = -1;
    AdvZoneLoc::JoinGroupTexts(c.texts, c.confidences, text, confidence);
    EXPECT_EQ(text, c.text);
    EXPECT_NEAR(confidence, c.confidence, 1e-12);
  }
}

// Local re-registration check ------------------------------------------------------------

struct LocalCheck {
  // Members are initialised in declaration order: the run needs the locator, and the reference to
  // the entries needs the run, so this order must stay.
  LocatorRef locator;
  // One page and a maximum shift of 5 pixels, the range within which a failed zone can be
  // corrected.
  ResultRun maps{locator.locator, false, 1, 5};
  AdvZoneLocRun::LocalRegMap& entries = maps.run.LocalRegistrations();
  std::vector<int32_t> zoneIds;

  // `count` zones on page 0, each mapped to its own filled sub-field; the
  // good ones re-matched 3 px right and 2 px down.
  LocalCheck(int count, const std::vector<int>& failed, int32_t failedDx, int32_t failedDy) {
    locator->SetRegLocalInvalidates(true);
    locator->SetRegLocalImageMaxErrors(0.25);
    for (int i = 0; i < count; ++i) {
      AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator.locator, L"Z" + std::to_wstring(i), -2);
      AdvZoneLocSubfield* field = AddSubfield(locator.locator, L"F" + std::to_wstring(i), 0);
      Map(locator.locator, zone->GetId(), field->GetId());
      // Saved at top 50, while the registered top below is 50 + 7 * i. From the second zone on
      // they differ, so a test can tell whether the check rewrote the sub-field's place.
      maps.Save(zone, 0, 100 * i, 50, 80, 20, L"text" + std::to_wstring(i), 0.9, nullptr);
      SLocalRegInfo& e = entries[zone->GetId()];
      e.regLeft = 100 * i;
      e.regTop = 50 + 7 * i;
      e.regRight = e.regLeft + 79;
      e.regBottom = e.regTop + 19;
      e.regWidth = 80;
      e.regHeight = 20;
      // The failed list holds loop indices, not zone ids; zoneIds translates between the two.
      const bool fails = std::find(failed.begin(), failed.end(), i) != failed.end();
      const int32_t dx = fails ? failedDx : 3, dy = fails ? failedDy : 2;
      e.curLeft = e.regLeft + dx;
      e.curTop = e.regTop + dy;
      e.curRight = e.regRight + dx;
      e.curBottom = e.regBottom + dy;
      e.curWidth = 80;
      e.curHeight = 20;
      e.page = 0;
      e.failed = fails;
      zoneIds.push_back(zone->GetId());
    }
  }
  XDocSubField* Field(int i) {
    // Relies on each zone having exactly one mapping, as the constructor sets it up.
    return maps.subFields().at(locator->GetMappings()->GetItemByZoneId(zoneIds[i])->GetSubfieldId());
  }
  void Run() { maps.run.CheckLocalRegistration(); }
};

TEST(LocalRegistration, FewerThanFiveGoodZonesCannotCorrect) {
  // The failure lies within the 5 px range, and 1 of 5 is under the limit of 0.25, so what stops
  // the correction is that just four good zones remain.
  LocalCheck check(5, {4}, 4, 1);
  check.Run();
  EXPECT_EQ(check.Field(4)->GetText(), L"");
  EXPECT_EQ(check.Field(4)->GetConfidence(), 0.0);
  EXPECT_EQ(check.Field(4)->GetStringTag(), std::wstring(L"Local re-registration failed. There is not enough data available for correction."));
  EXPECT_EQ(check.Field(4)->GetLeft(), 400);  // the registered rectangle
  EXPECT_EQ(check.Field(4)->GetTop(), 78);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(check.Field(i)->GetText(), L"text" + std::to_wstring(i));
    EXPECT_TRUE(check.Field(i)->GetStringTag().empty());
  }
}

TEST(LocalRegistration, TooManyUncorrectableFailuresInvalidateThePage) {
  // 3 of 8 fail 40 px off (beyond the 5 px range): 3 > 8 x 0.25.
  LocalCheck check(8, {1, 4, 6}, 40, 0);
  check.Run();
  // The five good zones lose their texts as well, since the verdict is for the whole page.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(check.Field(i)->GetText(), L"") << i;
    EXPECT_EQ(check.Field(i)->GetStringTag(), std::wstring(L"Local re-registration failed for more than the allowed max. percentage of fields.")) << i;
  }
}

TEST(LocalRegistration, TwoUncorrectableOfEightInvalidateOnlyThemselves) {
  // 2 of 8 is exactly the limit, 8 x 0.25 = 2, and the limit must be exceeded, so the page stands
  // and the six good zones keep their texts.
  LocalCheck check(8, {1, 4}, 40, 0);
  check.Run();
  for (int i = 0; i < 8; ++i) {
    const bool failed = i == 1 || i == 4;
    EXPECT_EQ(check.Field(i)->GetStringTag(),
              failed ? std::wstring(L"Local re-registration and correction failed.") : std::wstring())
        << i;
  }
}

TEST(LocalRegistration, CorrectableFailuresTakeTheirNeighboursShift) {
  // Eighteen good zones agree on (3, 2). The two failures were found at (4, 1), so the assertions
  // can tell the neighbours' shift from the zone's own.
  LocalCheck check(20, {3, 11}, 4, 1);
  check.Run();
  for (int i : {3, 11}) {
    const SLocalRegInfo& e = check.entries.at(check.zoneIds[i]);
    EXPECT_FALSE(e.failed);
    EXPECT_EQ(e.curLeft, e.regLeft + 3);
    EXPECT_EQ(e.curTop, e.regTop + 2);
    EXPECT_EQ(e.curWidth, 80);
    // The correction reaches the sub-field too: zone 3 was saved at (300, 50) and ends at (303,
    // 73), from its registered top 71 plus 2. Text and confidence stay as saved.
    EXPECT_EQ(check.Field(i)->GetLeft(), e.regLeft + 3);
    EXPECT_EQ(check.Field(i)->GetTop(), e.regTop + 2);
    EXPECT_EQ(check.Field(i)->GetText(), L"text" + std::to_wstring(i));
    EXPECT_EQ(check.Field(i)->GetConfidence(), 0.9);
  }
}

}  // namespace
