// Manual anchors: the finder of each anchor type and its pattern bit, the
// box and blob finders on shifted pages, the merge of the anchors mapped to
// a zone, and the anchor records in the document.
#include <gtest/gtest.h>

#include "AdvZoneLocTestSupport.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/Exceptions.h"
#include "tarn/Finders.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/XDocAnchorZone.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocument.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"
#include "tarn/testing/TestPlugins.h"
#include "tarn/RecogProfiles.h"

using namespace Tarn;
using advzoneloc_test::LocatorRef;
using advzoneloc_test::ProjectRef;
using tarn::testing::FillRect;
using tarn::testing::ImageRef;

namespace {

// Blank gives its pages this resolution on both axes, so one factor converts widths and heights
// alike.
constexpr float kDpi = 200;
// Lets the tests think in pixels while the anchors take millimetres: 300 px become 300 * 25.4 /
// 200 = 38.1 mm.
double Mm(int32_t pixels) { return pixels * 25.4 / kDpi; }

// Holds one reference to a counted object and gives it up at the end of the scope, so a failed
// ASSERT that leaves the test early still releases it. A null object is allowed. Do not copy a
// Held: the copy would release the same reference a second time.
template <typename T>
struct Held {
  T* object;
  ~Held() {
    if (object) object->Release();
  }
  T* operator->() const { return object; }
};

void Blank(Image* page, uint32_t width = 1000, uint32_t height = 1000) {
  tarn::testing::MakeBlankPage(page, tarn::testing::PageKind::kBitonal, width, height, kDpi, kDpi);
}

// Draws the line shape of a pattern bit with its junction at (x, y): 4 px
// thick lines, arms 80 px long.
void DrawShape(Image* page, int32_t bit, int32_t x, int32_t y) {
  // Bit 1 at (512, 508) fills 82 x 4 px and 4 x 82 px, both starting at (510, 506). A side without
  // an arm still reaches half a line thickness past the junction, which closes the corner. A bit
  // outside the switch draws nothing.
  const int32_t arm = 80, t = 4;
  bool left = false, right = false, up = false, down = false;
  switch (bit) {
    case 1: right = down = true; break;
    case 2: left = down = true; break;
    case 4: right = up = true; break;
    case 8: left = up = true; break;
    case 16: left = right = down = true; break;
    case 32: left = right = up = true; break;
    case 64: up = down = right = true; break;
    case 128: up = down = left = true; break;
    case 256: left = right = up = down = true; break;
    case 512: left = right = true; break;
    case 1024: up = down = true; break;
  }
  if (left || right) FillRect(page, left ? x - arm : x - t / 2, y - t / 2, (left ? arm : t / 2) + (right ? arm : t / 2), t, 1);
  if (up || down) FillRect(page, x - t / 2, up ? y - arm : y - t / 2, t, (up ? arm : t / 2) + (down ? arm : t / 2), 1);
}

// Appends a square search area given in pixels and returns the anchor for further settings. The
// list keeps the anchor alive after the Release below, so the returned pointer is borrowed:
// callers must not release it, and it must not outlive the locator.
AdvZoneLocAnchorZone* AddAnchor(AdvZoneLoc* locator, const std::wstring& name, int32_t type, int32_t areaLeft,
                                int32_t areaTop, int32_t size, int32_t page = 0) {
  AdvZoneLocAnchorZone* anchor = AdvZoneLocAnchorZone::Create();
  anchor->SetId(locator->GetAnchorZones()->GetNextId(true));
  anchor->SetName(name);
  anchor->SetPage(page);
  anchor->SetAnchorType(AdvZoneLocAnchorType(type));
  anchor->SetLeft(Mm(areaLeft));
  anchor->SetTop(Mm(areaTop));
  anchor->SetWidth(Mm(size));
  anchor->SetHeight(Mm(size));
  // The anchor's centre is measured from the corner of the search area, not of the page: an area
  // at 350 with size 300 expects the junction at 350 + 150 = 500.
  anchor->SetAnchorCenterX(Mm(size / 2));
  anchor->SetAnchorCenterY(Mm(size / 2));
  // With no reference edge the area stays at its distance from the top left of the page, so a page
  // size of 0 is enough here. A test that measures from another edge sets the type and calls
  // UpdateRefs again.
  anchor->SetReferencePointType(AZLRP_None);
  anchor->UpdateRefs(0, 0);
  anchor->SetMinAnchorWidth(5.0);
  anchor->SetMinAnchorHeight(5.0);
  // A threshold of zero lets weak matches through; tests that must tell good from poor matches set
  // their own.
  anchor->SetThreshold(0.0);
  anchor->ResetInvalid();
  locator->GetAnchorZones()->AppendItem(anchor);
  anchor->Release();
  return anchor;
}

// Links the two by id alone. The aggregation tests use this to map anchor ids for which no anchor
// zone was added.
void MapAnchor(AdvZoneLoc* locator, int32_t zoneId, int32_t anchorZoneId) {
  AdvZoneLocAnchorMapping* mapping = AdvZoneLocAnchorMapping::Create();
  mapping->SetZoneId(zoneId);
  mapping->SetAnchorZoneId(anchorZoneId);
  locator->GetAnchorMappings()->AppendItem(mapping);
  mapping->Release();
}

// A search result in pixels: x and y are the centre where the anchor was expected, the shifts say
// how far away it was found. When found is false the other members stay zero.
struct Located {
  bool found = false;
  int32_t x = 0, y = 0, shiftX = 0, shiftY = 0;
  double score = 0;
};

// Runs one search and copies its only region out before the result is released. A null result
// means not found. The checks here are EXPECT because the ASSERT macros of gtest return without a
// value and do not compile in a function that returns one.
Located Find(AdvZoneLoc* locator, AdvZoneLocAnchorZone* anchor, XDocument* reference, XDocument* document) {
  Located out;
  Held<MatchResult> result{locator->GetAnchorMatchResult(anchor, reference, document)};
  if (result.object == nullptr) return out;
  EXPECT_EQ(result->GetMatchRegionCount(), 1u);
  double w1, w2;
  result->GetMatchRegion(0, &out.x, &out.y, &out.shiftX, &out.shiftY, &out.score, &w1, &w2);
  EXPECT_EQ(w1, 1.0);
  EXPECT_EQ(result->GetMatchConfidence(), out.score);
  out.found = true;
  return out;
}

// Each line-pattern type searches for its own shape (pattern bit 1 shifted
// by type - 1) and finds it where it moved; other shapes are not taken.
TEST(Anchors, LinePatternTypesFindTheirShapes) {
  ProjectRef project;
  // Tries 11 shapes against 11 types. The arms span 432 to 592 across and 428 to 588 down, well
  // within the search area of 350 to 650.
  for (int32_t shape = 1; shape <= 11; ++shape) {
    ImageRef page;
    Blank(page.get());
    DrawShape(page.get(), 1 << (shape - 1), 500 + 12, 500 + 8);
    Held<XDocument> document{advzoneloc_test::MakeDocument({page.get()})};
    for (int32_t type = 1; type <= 11; ++type) {
      // A new locator for each type, so that the finder checks below see only what this one search
      // created.
      LocatorRef locator;
      locator->SetProject(project.project);
      AdvZoneLocAnchorZone* anchor = AddAnchor(locator.locator, L"Lines", type, 350, 350, 300);
      anchor->SetCanTouchBorder(true);
      const Located found = Find(locator.locator, anchor, nullptr, document.object);
      // Shapes 1 to 9 have at least one horizontal and one vertical arm, so the straight-line
      // types 10 and 11 find a line in them too. Shapes 10 and 11 are matched by their own type
      // only. That makes 11 + 18 = 29 hits in 121 pairs.
      const bool expected = type == shape || (shape <= 9 && type >= 10);
      EXPECT_EQ(found.found, expected) << "shape " << shape << " type " << type;
      // The finder must exist even when the shape was not found; it shows that the type chose the
      // pattern search.
      ASSERT_NE(locator->GetPatternFinder(anchor->GetId()), nullptr);
      EXPECT_EQ(locator->GetBoxFinder(anchor->GetId()), nullptr);
      // Two line directions fix a junction both across and down, a single straight line only in
      // one of them, so the position is compared for types 1 to 9 only.
      if (!found.found || type >= 10) continue;
      EXPECT_EQ(found.x, 500);
      EXPECT_EQ(found.y, 500);
      EXPECT_NEAR(found.shiftX, 12, 1);
      EXPECT_NEAR(found.shiftY, 8, 1);
    }
  }
}

TEST(Anchors, TypesWithoutASearchFindNothing) {
  ProjectRef project;
  ImageRef page;
  Blank(page.get());
  // A solid box in the middle of the search area, so that finding nothing is due to the type and
  // not to an empty page.
  FillRect(page.get(), 450, 450, 100, 100, 1);
  Held<XDocument> document{advzoneloc_test::MakeDocument({page.get()})};
  // Includes the direct neighbours of types that do search: 14 follows the blob type 13, while 49
  // and 51 enclose the text type 50. An unknown or negative value must give no result and no
  // finder, not an exception.
  for (int32_t type : {0, 14, 30, 49, 51, 1000, -3}) {
    LocatorRef locator;
    locator->SetProject(project.project);
    AdvZoneLocAnchorZone* anchor = AddAnchor(locator.locator, L"None", type, 300, 300, 400);
    EXPECT_FALSE(Find(locator.locator, anchor, nullptr, document.object).found) << type;
    EXPECT_EQ(locator->GetPatternFinder(anchor->GetId()), nullptr);
    EXPECT_EQ(locator->GetBoxFinder(anchor->GetId()), nullptr);
    EXPECT_EQ(locator->GetBlobFinder(anchor->GetId()), nullptr);
    EXPECT_EQ(locator->GetTextFinder(anchor->GetId()), nullptr);
  }
  LocatorRef locator;
  // Type 12 does search, so here the absent project is what makes the call throw.
  AdvZoneLocAnchorZone* anchor = AddAnchor(locator.locator, L"NoProject", 12, 300, 300, 400);
  EXPECT_THROW(locator->GetAnchorMatchResult(anchor, nullptr, document.object), BaseException);
}

// A solid box is told from a hollow frame of the same size by its fill.
TEST(Anchors, SolidBlackBoxByFill) {
  ProjectRef project;
  ImageRef page;
  Blank(page.get());
  FillRect(page.get(), 510, 520, 60, 40, 1);  // a frame where the box is expected
  // Clearing the inside leaves a border 4 px thick: 2400 - 1664 = 736 of 2400 pixels stay black, a
  // fill of about 0.31.
  FillRect(page.get(), 514, 524, 52, 32, 0);
  FillRect(page.get(), 630, 560, 60, 40, 1);  // the solid box, 120 px right and 40 px down
  Held<XDocument> document{advzoneloc_test::MakeDocument({page.get()})};
  // Both thresholds find something; what changes is which of the two boxes is taken.
  const struct {
    double threshold;
    bool found;
  } cases[] = {{0.9, true}, {0.0, true}};
  for (const auto& c : cases) {
    LocatorRef locator;
    locator->SetProject(project.project);
    AdvZoneLocAnchorZone* anchor = AddAnchor(locator.locator, L"Box", 12, 300, 300, 400);
    // Relative to the search area: 300 + 210 = 510 and 300 + 220 = 520, exactly the frame's
    // corner. Half the box size added gives the expected centre (540, 540).
    anchor->SetAnchorLeft(Mm(210));
    anchor->SetAnchorTop(Mm(220));
    anchor->SetAnchorWidth(Mm(60));
    anchor->SetAnchorHeight(Mm(40));
    anchor->SetThreshold(c.threshold);
    const Located found = Find(locator.locator, anchor, nullptr, document.object);
    ASSERT_TRUE(found.found);
    EXPECT_EQ(found.x, 540);
    EXPECT_EQ(found.y, 540);
    // At 0.9 the frame's fill of 0.31 is too low, which leaves the solid box with its full score
    // although it lies farther away.
    if (c.threshold > 0.5) {
      EXPECT_EQ(found.shiftX, 120);
      EXPECT_EQ(found.shiftY, 40);
      EXPECT_EQ(found.score, 1.0);
    } else {
      // Without a threshold the frame, nearest to the expected place, wins.
      EXPECT_EQ(found.shiftX, 0);
      EXPECT_EQ(found.shiftY, 0);
      EXPECT_NEAR(found.score, (2400.0 - 52 * 32) / 2400, 1e-12);
    }
    EXPECT_NE(locator->GetBoxFinder(anchor->GetId()), nullptr);
  }
}

// A search area measured from the right edge keeps its distance from it on a
// page twice as wide.
TEST(Anchors, ReferencePointFromTheRightEdge) {
  ProjectRef project;
  ImageRef page;
  Blank(page.get(), 2000, 1000);
  FillRect(page.get(), 1740, 540, 60, 40, 1);  // 200 px from the right edge
  Held<XDocument> document{advzoneloc_test::MakeDocument({page.get()})};
  LocatorRef locator;
  locator->SetProject(project.project);
  // On the 1000 px reference page the area starts at 700, 300 px from the right.
  AdvZoneLocAnchorZone* anchor = AddAnchor(locator.locator, L"Box", 12, 700, 400, 250);
  anchor->SetAnchorLeft(Mm(40));
  anchor->SetAnchorTop(Mm(140));
  anchor->SetAnchorWidth(Mm(60));
  anchor->SetAnchorHeight(Mm(40));
  anchor->SetReferencePointType(AZLRP_Horizontal);
  // Must follow the position and the reference type. The reference page size turns the left edge
  // at 700 into a distance of 300 from the right, which puts the area at 1700 on the 2000 px page.
  anchor->UpdateRefs(Mm(1000), Mm(1000));
  const Located found = Find(locator.locator, anchor, nullptr, document.object);
  ASSERT_TRUE(found.found);
  // The expected place stays in reference page coordinates, 700 + 40 + 30 = 770, so the growth of
  // the page shows up in the shift.
  EXPECT_EQ(found.x, 770);
  EXPECT_NEAR(found.shiftX, 1000, 1);  // 1770 on the wide page
  EXPECT_EQ(found.shiftY, 0);
}

// Two blob anchors on different reference pages each cut their blob from
// their own page.
TEST(Anchors, BlobAnchorsReadTheirOwnReferencePage) {
  ProjectRef project;
  ImageRef ref0, ref1, doc0, doc1;
  for (Image* p : {ref0.get(), ref1.get(), doc0.get(), doc1.get()}) Blank(p);
  // Scatters 60 small squares over at most 75 x 75 px. The positions depend on the seed alone, so
  // equal seeds draw the same blob at another place and different seeds draw different ones. The
  // unsigned arithmetic wraps around by definition.
  auto blob = [](Image* p, int32_t x, int32_t y, uint32_t seed) {
    for (int32_t i = 0; i < 60; ++i) {
      seed = seed * 1103515245u + 12345u;
      FillRect(p, x + int32_t((seed >> 8) % 70), y + int32_t((seed >> 16) % 70), 6, 6, 1);
    }
  };
  blob(ref0.get(), 400, 400, 1);
  blob(doc0.get(), 407, 395, 1);
  blob(ref1.get(), 400, 400, 2);
  blob(doc1.get(), 390, 411, 2);
  Held<XDocument> reference{advzoneloc_test::MakeDocument({ref0.get(), ref1.get()})};
  Held<XDocument> document{advzoneloc_test::MakeDocument({doc0.get(), doc1.get()})};
  LocatorRef locator;
  locator->SetProject(project.project);
  AdvZoneLocAnchorZone* anchors[2];
  for (int i = 0; i < 2; ++i) {
    // The loop index is also the page, so anchor 1 has to cut its blob from ref1. The 80 px anchor
    // rectangle starts at 300 + 95 = 395 and encloses the blob drawn at 400.
    anchors[i] = AddAnchor(locator.locator, L"Blob" + std::to_wstring(i), 13, 300, 300, 300, i);
    anchors[i]->SetAnchorLeft(Mm(95));
    anchors[i]->SetAnchorTop(Mm(95));
    anchors[i]->SetAnchorWidth(Mm(80));
    anchors[i]->SetAnchorHeight(Mm(80));
    anchors[i]->SetThreshold(0.8);
  }
  // Both searches share one locator on purpose: a blob kept from the first anchor and used for the
  // second would compare seed 1 with seed 2.
  const Located first = Find(locator.locator, anchors[0], reference.object, document.object);
  const Located second = Find(locator.locator, anchors[1], reference.object, document.object);
  ASSERT_TRUE(first.found);
  ASSERT_TRUE(second.found);
  EXPECT_EQ(first.shiftX, 7);
  EXPECT_EQ(first.shiftY, -5);
  EXPECT_EQ(second.shiftX, -10);
  EXPECT_EQ(second.shiftY, 11);
  EXPECT_GE(second.score, 0.8);
  EXPECT_NE(locator->GetBlobFinder(anchors[1]->GetId()), nullptr);
}

// Three anchors mapped to a zone, two of them found.
TEST(Anchors, AggregationAndValidAnchorCount) {
  // With two of three anchors found, a count of 2 or 0 is met. A count of -1 is not, nor is 5,
  // which is more than the zone has mapped.
  const struct {
    int32_t validCount;
    bool failed;
  } cases[] = {{-1, true}, {2, false}, {5, true}, {0, false}};
  for (const auto& c : cases) {
    LocatorRef locator;
    AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator.locator, L"Field", -2);
    zone->SetValidAnchorCount(c.validCount);
    AdvZoneLocZone* other = advzoneloc_test::AddZone(locator.locator, L"Other", -2);
    for (int32_t anchorId : {10, 11, 12}) MapAnchor(locator.locator, zone->GetId(), anchorId);
    MapAnchor(locator.locator, other->GetId(), 12);
    // The test owns these results. Aggregation leaves its references alone, so they serve both
    // runs and are released at the end of the loop body. Anchor 12 has no entry, which is how a
    // missing anchor is expressed.
    std::map<int32_t, MatchResult*> results;
    const double scores[] = {0.9, 0.5};
    for (int i = 0; i < 2; ++i) {
      MatchResult* r = MatchResult::Create();
      r->AddMatchRegion(100 * i, 50, 3, 4, scores[i], 1.0, 1.0);
      results[10 + i] = r;
    }
    locator->AggregateManualAnchoringResults(-1, results);
    bool failed = false;
    // The merged result is borrowed from the locator and not released here.
    MatchResult* merged = locator->GetManualAnchoringMatchResult(zone->GetId(), failed);
    EXPECT_EQ(failed, c.failed) << c.validCount;
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetMatchRegionCount(), 2u);
    // The mean of the found scores, 0.7, times the share of anchors found, 2/3, gives about 0.467.
    // The missing anchor lowers the confidence even where the valid count is met.
    EXPECT_NEAR(merged->GetMatchConfidence(), (2 * (0.9 + 0.5) / 3) / 2, 1e-12);
    // The other zone found none of its one anchor: failed, no result.
    EXPECT_EQ(locator->GetManualAnchoringMatchResult(other->GetId(), failed), nullptr);
    EXPECT_TRUE(failed);
    // A single-zone run records only that zone as failed.
    locator->ClearManualAnchoringResults();
    locator->LocateManualAnchors(nullptr, nullptr, -1);  // empties the state (no anchor zones)
    locator->AggregateManualAnchoringResults(zone->GetId(), results);
    EXPECT_FALSE(locator->ExistsFailedAnchors(other->GetId()));
    EXPECT_EQ(locator->ExistsFailedAnchors(zone->GetId()), c.failed);
    EXPECT_NE(locator->GetManualAnchoringMatchResult(zone->GetId(), failed), nullptr);
    for (auto& r : results) r.second->Release();
  }
}

// An anchor whose result holds no region gives its zone confidence 0.0.
TEST(Anchors, ResultWithoutRegionsHasConfidenceZero) {
  LocatorRef locator;
  AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator.locator, L"Field", -2);
  MapAnchor(locator.locator, zone->GetId(), 3);
  std::map<int32_t, MatchResult*> results{{3, MatchResult::Create()}};
  locator->AggregateManualAnchoringResults(-1, results);
  // Starts as true so that the check below proves the call resets it: an anchor with an empty
  // result still counts as found.
  bool failed = true;
  MatchResult* merged = locator->GetManualAnchoringMatchResult(zone->GetId(), failed);
  ASSERT_NE(merged, nullptr);
  EXPECT_FALSE(failed);
  // A plain mean over no regions would be 0 / 0, and the resulting NaN would fail this comparison.
  EXPECT_EQ(merged->GetMatchConfidence(), 0.0);
  results[3]->Release();
}

// The anchors are recorded once per name and page; page -1 is the last
// page; a page the document lacks is skipped.
TEST(Anchors, SaveXDocAnchorsTwice) {
  ProjectRef project;
  ImageRef p0, p1, p2;
  for (Image* p : {p0.get(), p1.get(), p2.get()}) Blank(p);
  FillRect(p2.get(), 520, 530, 60, 40, 1);
  Held<XDocument> document{advzoneloc_test::MakeDocument({p0.get(), p1.get(), p2.get()})};
  LocatorRef locator;
  locator->SetProject(project.project);
  AdvZoneLocAnchorZone* box = AddAnchor(locator.locator, L"Box", 12, 300, 300, 400, -1);
  // Expected at 300 + 200 = 500 both ways. The box drawn at (520, 530) on the last page therefore
  // gives the shifts 20 and 30 checked below.
  box->SetAnchorLeft(Mm(200));
  box->SetAnchorTop(Mm(200));
  box->SetAnchorWidth(Mm(60));
  box->SetAnchorHeight(Mm(40));
  box->SetThreshold(0.5);
  AddAnchor(locator.locator, L"Missing", 12, 300, 300, 400, 1);
  AddAnchor(locator.locator, L"Away", 12, 300, 300, 400, 7);
  // The second run must not add to the records of the first, so the counts below stay at one.
  for (int run = 0; run < 2; ++run) locator->LocateManualAnchors(document.object, document.object, -1);
  XDocRepresentation* representation = document->GetRepresentationByName(L"AdvZoneLoc");
  ASSERT_NE(representation, nullptr);
  ASSERT_EQ(representation->GetPageCount(), 3u);
  EXPECT_EQ(representation->GetPage(0)->GetAnchorZoneCount(), 0u);
  ASSERT_EQ(representation->GetPage(1)->GetAnchorZoneCount(), 1u);
  ASSERT_EQ(representation->GetPage(2)->GetAnchorZoneCount(), 1u);
  XDocAnchorZone* found = representation->GetPage(2)->GetAnchorZone(0);
  EXPECT_EQ(found->GetName(), L"Box");
  EXPECT_EQ(found->GetPage(), 2);
  EXPECT_FALSE(found->GetFailed());
  EXPECT_EQ(found->GetAnchorXShift(), 20);
  EXPECT_EQ(found->GetAnchorYShift(), 30);
  EXPECT_EQ(found->GetAnchorConfidence(), 1.0);
  // The records hold pixels, although the anchor was set up in millimetres: 38.1 mm are 300 again.
  EXPECT_EQ(found->GetLeft(), 300);
  EXPECT_EQ(found->GetAnchorWidth(), 60);
  EXPECT_EQ(found->GetAnchorType(), 12);
  XDocAnchorZone* missing = representation->GetPage(1)->GetAnchorZone(0);
  // An anchor that was searched for but not found is still recorded, with its search area, no
  // shift and zero confidence. Only an anchor whose page does not exist leaves no record.
  EXPECT_TRUE(missing->GetFailed());
  EXPECT_EQ(missing->GetAnchorXShift(), 0);
  EXPECT_EQ(missing->GetAnchorConfidence(), 0.0);
  EXPECT_EQ(missing->GetWidth(), 400);
}

}  // namespace

namespace {

// Re-finding a text anchor on the reference sample moves its anchor
// rectangle to where the keyword was read; the test recognizer reads the
// whole search area (its text: the number of black pixels), so the keyword
// is found at the area's centre.
TEST(Anchors, InvalidateAnchorZoneMovesTheTextAnchor) {
  // Locals are destroyed in reverse order, so the registrations and the temporary folder outlast
  // the project and the locator that are created after them.
  advzoneloc_test::Registrations registrations;
  tarn::testing::TempFolder temp;
  ImageRef page;
  Blank(page.get());
  FillRect(page.get(), 300, 300, 10, 10, 1);  // 100 black pixels in the area
  Held<Project> project{advzoneloc_test::MakeProjectWithReference(advzoneloc_test::SystemPath(temp.path().string()),
                                                                  {page.get()})};
  RecogProfile* profile = Tarn::testing::TestZoneProfile::Create(0);
  profile->SetId(4);
  project->GetRecogProfiles()->AppendItem(profile);
  // The project's list keeps the profile; the text anchor refers to it by the id 4 only.
  profile->Release();
  LocatorRef locator;
  locator->SetProject(project.object);
  AdvZoneLocAnchorZone* text = AddAnchor(locator.locator, L"Label", 50, 250, 250, 200);
  text->SetRecogProfileId(4);
  text->SetKeyword(L"100");
  text->SetAnchorWidth(Mm(40));
  text->SetAnchorHeight(Mm(20));
  AdvZoneLocAnchorZone* box = AddAnchor(locator.locator, L"Box", 12, 250, 250, 200);
  // Refusals come first: an unknown id, an anchor that is not a text anchor, and a text anchor
  // marked invalid.
  EXPECT_FALSE(locator->InvalidateAnchorZone(77));
  EXPECT_FALSE(locator->InvalidateAnchorZone(box->GetId()));
  text->SetInvalid();
  EXPECT_FALSE(locator->InvalidateAnchorZone(text->GetId()));
  text->ResetInvalid();
  text->SetKeyword(L"999");
  EXPECT_FALSE(locator->InvalidateAnchorZone(text->GetId()));
  // A keyword that is not read leaves the old anchor rectangle untouched.
  EXPECT_EQ(text->GetAnchorLeft(), 0.0);
  text->SetKeyword(L"100");
  ASSERT_TRUE(locator->InvalidateAnchorZone(text->GetId()));
  // The area is 200 px wide, so its centre is at 100. The 40 x 20 px rectangle is centred there
  // and keeps its size: left 80 px (10.16 mm), top 90 px (11.43 mm), again relative to the search
  // area.
  EXPECT_NEAR(text->GetAnchorLeft(), Mm(100 - 20), 1e-9);
  EXPECT_NEAR(text->GetAnchorTop(), Mm(100 - 10), 1e-9);
  EXPECT_NEAR(text->GetAnchorWidth(), Mm(40), 1e-9);
  EXPECT_NE(locator->GetTextFinder(text->GetId()), nullptr);
}

}  // namespace
