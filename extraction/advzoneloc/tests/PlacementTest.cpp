// Zone preparation and the reference road: unit conversions, margins,
// clamping, turning, blank-out, border fit, option sets, the reference
// sample and form definition files, and the registration tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AdvZoneLocTestSupport.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/CDocument.h"
#include "tarn/ClassNode.h"
#include "tarn/Exceptions.h"
#include "tarn/FormDef.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/XDocImage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocZone.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"

using namespace Tarn;
using advzoneloc_test::LocatorRef;
using tarn::testing::ImageRef;
namespace fs = std::filesystem;

namespace {

constexpr float kDpi = 300;
double Mm(int32_t pixels) { return pixels * 25.4 / kDpi; }

template <typename T>
struct Held {
  T* object;
  ~Held() {
    if (object) object->Release();
  }
  T* operator->() const { return object; }
};

// A zone of pixel geometry at 300 dpi.
AdvZoneLocZone* ZoneAt(AdvZoneLoc* locator, int32_t left, int32_t top, int32_t width, int32_t height) {
  AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator, L"Z" + std::to_wstring(locator->GetZones()->GetCount()), -2);
  zone->SetPageNr(0);
  zone->SetLeft(Mm(left));
  zone->SetTop(Mm(top));
  zone->SetWidth(Mm(width));
  zone->SetHeight(Mm(height));
  return zone;
}

// Prepares a zone on a page without registration (the defined position).
struct Prepared {
  PreparedZone out;
  SLocalRegInfo entry;
};
Prepared Prepare(AdvZoneLoc* locator, AdvZoneLocZone* zone, Image* page, TestOptions options,
                 XDocZone* stored = nullptr) {
  Prepared p;
  Held<Image> zoneImage{Image::Create()};
  p.out = advzoneloc_test::PrepareOnPage(locator, zone, page, zoneImage.object, options, stored, &p.entry);
  return p;
}

void BlankPage(Image* page, uint32_t width = 1200, uint32_t height = 900) {
  tarn::testing::MakeBlankPage(page, tarn::testing::PageKind::kBitonal, width, height, kDpi, kDpi);
}

int32_t Ink(const Image* image, int32_t left, int32_t top, int32_t width, int32_t height) {
  int32_t count = 0;
  for (int32_t y = top; y < top + height; ++y)
    for (int32_t x = left; x < left + width; ++x) count += image->GetPixel(x, y);
  return count;
}

TEST(Units, Conversions) {
  const struct {
    double mm;
    int32_t pixels;
  } cases[] = {{25.4, 300}, {0.05, 1}, {-0.05, -1}, {0.0, 0}, {40.0, 472}, {10.0, 118}, {-25.4, -300}};
  for (const auto& c : cases) EXPECT_EQ(MillimetresToPixels(c.mm, 300), c.pixels) << c.mm;
  EXPECT_DOUBLE_EQ(PixelsToMillimetres(300, 300), 25.4);
  EXPECT_DOUBLE_EQ(MillimetresToPixelsExact(0.05, 300), 0.05 / 25.4 * 300);
  EXPECT_EQ(RoundHalfAwayFromZero(2.5), 3);
  EXPECT_EQ(RoundHalfAwayFromZero(-2.5), -3);
}

TEST(Preparation, BorderFitMargins) {
  const struct {
    int32_t width, height, horizontal, vertical;
  } cases[] = {{472, 118, 118, 59}, {3, 1, 0, 0}, {7, 5, 1, 2}};
  for (const auto& c : cases) {
    int32_t h = -1, v = -1;
    AdvZoneLoc::BorderFitMargins(c.width, c.height, &h, &v);
    EXPECT_EQ(h, c.horizontal);
    EXPECT_EQ(v, c.vertical);
  }
}

// The cut-out is clamped to the page on every side, with and without
// border fit; a zone wholly outside the page has size 0 and no image.
TEST(Preparation, Clamping) {
  ImageRef page;
  BlankPage(page.get());
  tarn::testing::FillRect(page.get(), 0, 100, 1200, 200, 1);
  const struct {
    int32_t left, top, width, height;
    bool abf;
    int32_t placedLeft, placedWidth, placedHeight;
  } cases[] = {
      {5, 100, 472, 118, true, 5, 472, 118},         // at the left edge, cut from column 0
      {1000, 100, 472, 118, false, 1000, 200, 118},  // partly outside on the right
      {-100, 100, 300, 118, false, 0, 200, 118},     // partly outside on the left
      {1300, 100, 200, 100, false, 1300, 0, 100},    // wholly outside
      {-400, 100, 200, 100, true, 0, 0, 100},        // wholly outside on the left
  };
  for (const auto& c : cases) {
    LocatorRef locator;
    AdvZoneLocZone* zone = ZoneAt(locator.locator, c.left, c.top, c.width, c.height);
    zone->SetABFLeft(c.abf);
    zone->SetABFTop(c.abf);
    [[maybe_unused]] const Prepared p = Prepare(locator.locator, zone, page.get(), kTestRun | kTestKeepImages);
    const tagZoneRect r = locator->GetRegistrationResult(zone->GetId());
    EXPECT_EQ(r.left, c.placedLeft) << c.left;
    EXPECT_EQ(r.width, c.placedWidth) << c.left;
    EXPECT_EQ(r.height, c.placedHeight) << c.left;
    Image* final = locator->GetCachedImage(zone->GetId(), 2);
    if (c.placedWidth == 0) {
      EXPECT_EQ(final, nullptr);
    } else {
      ASSERT_NE(final, nullptr);
      EXPECT_EQ(int32_t(final->GetImageWidth()), c.placedWidth);
      // The zone image holds the page's ink (rows 100-217 are black).
      EXPECT_EQ(Ink(final, 0, 0, c.placedWidth, c.placedHeight), c.placedWidth * c.placedHeight);
    }
  }
}

// Turning: sizes by Rotation, a value outside 0-3 reports the placed size.
TEST(Preparation, RotationSizes) {
  ImageRef page;
  BlankPage(page.get());
  const struct {
    int32_t rotation, width, height;
  } cases[] = {{0, 400, 100}, {1, 100, 400}, {2, 400, 100}, {3, 100, 400}, {7, 400, 100}};
  for (const auto& c : cases) {
    LocatorRef locator;
    AdvZoneLocZone* zone = ZoneAt(locator.locator, 50, 60, 400, 100);
    zone->SetRotation(c.rotation);
    [[maybe_unused]] const Prepared p = Prepare(locator.locator, zone, page.get(), kTestRun | kTestKeepImages);
    EXPECT_EQ(p.out.imageWidth, c.width) << c.rotation;
    EXPECT_EQ(p.out.imageHeight, c.height) << c.rotation;
    ASSERT_NE(locator->GetCachedImage(zone->GetId(), 2), nullptr);
    EXPECT_EQ(int32_t(locator->GetCachedImage(zone->GetId(), 2)->GetImageWidth()), c.width);
    EXPECT_EQ(int32_t(locator->GetCachedImage(zone->GetId(), 1)->GetImageWidth()), 400);
    EXPECT_EQ(locator->GetCachedImage(zone->GetId(), 0), page.get());
    EXPECT_EQ(locator->GetCachedImage(zone->GetId(), 3), nullptr);
  }
}

// A blank-out region over the left half erases the left half, also when a
// stored placement scales the zone by 2; a zone defined 0 wide erases
// nothing (and does not divide by 0).
TEST(Preparation, BlankOutLeftHalf) {
  ImageRef page;
  BlankPage(page.get());
  tarn::testing::FillRect(page.get(), 0, 0, 1200, 900, 1);
  for (int scaled = 0; scaled < 2; ++scaled) {
    LocatorRef locator;
    AdvZoneLocZone* zone = ZoneAt(locator.locator, 100, 100, 200, 100);
    zone->SetUsePDFTextIfAvailable(true);
    AdvZoneLocBlankoutRegion* region = AdvZoneLocBlankoutRegion::Create();
    region->SetLeft(0);
    region->SetTop(0);
    region->SetWidth(Mm(100));
    region->SetHeight(Mm(100));
    zone->GetBlankoutRegions()->AppendItem(region);
    region->Release();
    Held<XDocZone> stored{scaled ? XDocZone::Create() : nullptr};
    if (stored.object) {
      stored->SetLeft(300);
      stored->SetTop(200);
      stored->SetWidth(400);
      stored->SetHeight(200);
    }
    Prepare(locator.locator, zone, page.get(), kTestRun | kTestKeepImages | kTestBlankOut, stored.object);
    Image* image = locator->GetCachedImage(zone->GetId(), 2);
    ASSERT_NE(image, nullptr);
    const int32_t w = int32_t(image->GetImageWidth()), h = int32_t(image->GetImageHeight());
    EXPECT_EQ(w, scaled ? 400 : 200);
    // The region's inclusive right edge is scaled as a point (99 of 200 ->
    // 198 of 400), so the scaled region ends one column short of the half.
    const int32_t erased = scaled ? w / 2 - 1 : w / 2;
    EXPECT_EQ(Ink(image, 0, 0, erased, scaled ? h - 1 : h), 0);
    EXPECT_EQ(Ink(image, erased, 0, w - erased, h), (w - erased) * h);
    ASSERT_EQ(locator->GetBlankoutRects().size(), 1u);
    EXPECT_EQ(locator->GetBlankoutRects()[0].width, erased);
  }
  LocatorRef locator;
  AdvZoneLocZone* zone = ZoneAt(locator.locator, 100, 100, 0, 100);
  AdvZoneLocBlankoutRegion* region = AdvZoneLocBlankoutRegion::Create();
  region->SetWidth(1);
  region->SetHeight(1);
  zone->GetBlankoutRegions()->AppendItem(region);
  region->Release();
  Held<XDocZone> stored{XDocZone::Create()};
  stored->SetLeft(100);
  stored->SetTop(100);
  stored->SetWidth(50);
  stored->SetHeight(50);
  Prepare(locator.locator, zone, page.get(), kTestRun | kTestKeepImages | kTestBlankOut, stored.object);
  EXPECT_EQ(Ink(locator->GetCachedImage(zone->GetId(), 2), 0, 0, 50, 50), 2500);
}

// The border fit moving the left side past the right collapses the zone to
// its middle column (Rotation 1 hands ABFBottom to the left side with the
// vertical margin).
TEST(Preparation, BorderFitCollapsesToTheMiddleColumn) {
  ImageRef page;
  BlankPage(page.get());
  tarn::testing::FillRect(page.get(), 200, 0, 40, 900, 1);  // ink on the zone's columns only
  LocatorRef locator;
  AdvZoneLocZone* zone = ZoneAt(locator.locator, 200, 300, 40, 80);
  zone->SetRotation(1);
  zone->SetABFBottom(true);
  zone->SetABFRight(true);
  [[maybe_unused]] const Prepared p = Prepare(locator.locator, zone, page.get(), kTestRun | kTestBorderFit);
  const tagZoneRect r = locator->GetRegistrationResult(zone->GetId());
  EXPECT_EQ(r.left, 220);
  EXPECT_EQ(r.width, 1);
  // Without the border fit option the zone stays.
  Prepare(locator.locator, zone, page.get(), kTestRun);
  EXPECT_EQ(locator->GetRegistrationResult(zone->GetId()).width, 40);
}

// Option sets: only the features asked for act; without option 2 no image.
TEST(Preparation, OptionSets) {
  ImageRef page;
  BlankPage(page.get());
  tarn::testing::FillRect(page.get(), 100, 100, 50, 50, 1);
  advzoneloc_test::ProjectRef project;
  const int32_t cleanup = advzoneloc_test::AddCleanupProfile(project.project, L"Invert", true);
  const struct {
    TestOptions options;
    bool image, inverted, blanked;
  } cases[] = {
      {kTestRun | kTestBlankOut, false, false, false},
      {kTestRun | kTestKeepImages | kTestBlankOut, true, false, true},
      {kTestRun | kTestKeepImages | kTestCleanup, true, true, false},
      {kTestRun | kTestKeepImages, true, false, false},
      {kTestRun | kTestKeepImages | kTestCleanup | kTestBlankOut | kTestBorderFit | kTestFormPreprocessing, true, true,
       true},
  };
  for (const auto& c : cases) {
    LocatorRef locator;
    locator->SetProject(project.project);
    AdvZoneLocZone* zone = ZoneAt(locator.locator, 100, 100, 50, 50);
    zone->SetCleanupProfileId(cleanup);
    AdvZoneLocBlankoutRegion* region = AdvZoneLocBlankoutRegion::Create();
    region->SetWidth(Mm(10));
    region->SetHeight(Mm(10));
    zone->GetBlankoutRegions()->AppendItem(region);
    region->Release();
    Prepare(locator.locator, zone, page.get(), c.options);
    EXPECT_EQ(locator->GetRegistrationResult(zone->GetId()).width, 50);
    Image* image = locator->GetCachedImage(zone->GetId(), 2);
    ASSERT_EQ(image != nullptr, c.image) << c.options;
    if (image == nullptr) continue;
    // The erased corner is white; cleanup inverts afterwards... no: cleanup
    // runs before the blank-out, so an erased corner is white either way.
    EXPECT_EQ(image->GetPixel(5, 5), c.blanked ? 0 : (c.inverted ? 0 : 1)) << c.options;
    EXPECT_EQ(image->GetPixel(30, 30), c.inverted ? 0 : 1) << c.options;
  }
}

// Placement order: a stored placement wins over the registration; without
// a match the defined rectangle stays.
TEST(Preparation, StoredPlacementAndLocalEntry) {
  ImageRef page;
  BlankPage(page.get());
  LocatorRef locator;
  AdvZoneLocZone* zone = ZoneAt(locator.locator, 100, 100, 50, 40);
  Held<XDocZone> stored{XDocZone::Create()};
  stored->SetLeft(10);
  stored->SetTop(20);
  stored->SetWidth(30);
  stored->SetHeight(15);
  stored->SetPageNr(3);
  const Prepared a = Prepare(locator.locator, zone, page.get(), kTestRun, stored.object);
  EXPECT_EQ(a.out.placedLeft, 10);
  EXPECT_EQ(a.out.placedRight, 39);
  EXPECT_EQ(a.entry.regLeft, 10);
  EXPECT_EQ(a.entry.curBottom, 34);
  EXPECT_EQ(a.entry.page, 3);
  const Prepared b = Prepare(locator.locator, zone, page.get(), kTestRun);
  EXPECT_EQ(b.out.placedLeft, 100);
  EXPECT_EQ(b.out.placedWidth, 50);
  EXPECT_EQ(b.entry.page, 0);
  EXPECT_THROW(locator->GetRegistrationResult(99), BaseException);
}

// The reference road on a project folder -----------------------------------------------------

struct ProjectFixture {
  tarn::testing::TempFolder temp;
  std::wstring folder = advzoneloc_test::SystemPath(temp.path().string());
  ImageRef reference;
  ProjectFixture() { advzoneloc_test::MakeFormPage(reference.get(), 210, 297, 200); }
};

TEST(Reference, MissingOrUnreadableSampleGives307) {
  tarn::testing::TempFolder temp;
  advzoneloc_test::ProjectRef project;
  project->SetProjectPath(advzoneloc_test::SystemPath(temp.path().string()));
  project->SetRootClass(ClassNode::Create(0, L"Root", project.project));
  LocatorRef locator;
  locator->SetProject(project.project);
  ZoneAt(locator.locator, 10, 10, 10, 10);
  ImageRef page;
  BlankPage(page.get());
  Held<XDocument> document{advzoneloc_test::MakeDocument({page.get()})};
  for (int unreadable = 0; unreadable < 2; ++unreadable) {
    if (unreadable) {
      fs::create_directories(temp.path() / "Samples");
      std::ofstream(temp.path() / "Samples" / "Sample0.xdc") << "<not a document";
    }
    try {
      locator->TestRegistration(document.object, false);
      FAIL();
    } catch (const LocatorException& e) {
      EXPECT_EQ(e.GetErrorId(), 307);
      EXPECT_EQ(e.GetMessageText(), L"No reference image set.");
    }
    EXPECT_EQ(locator->GetAutoRegistrationMatchResult(page.get(), document.object, 0), nullptr);
  }
}

// A shifted copy of the form: every mapped zone lands where the page moved;
// page -1 uses the last slot; RegModes 0 keeps the defined rectangle.
TEST(Reference, TestRegistrationPlacesZonesOnAShiftedCopy) {
  ProjectFixture f;
  Held<Project> project{advzoneloc_test::MakeProjectWithReference(f.folder, {f.reference.get()})};
  ImageRef shifted;
  advzoneloc_test::TransformPage(f.reference.get(), shifted.get(), advzoneloc_test::PageTransform{6, -4, 0, 50});
  Held<XDocument> document{advzoneloc_test::MakeDocument({shifted.get()})};
  const int32_t dx = MillimetresToPixels(6, 200), dy = MillimetresToPixels(-4, 200);
  for (int32_t modes : {1, 3, 0}) {
    LocatorRef locator;
    locator->SetProject(project.object);
    locator->SetRegModes(modes);
    locator->SetRegLocalImage(false);
    AdvZoneLocZone* zones[2];
    for (int i = 0; i < 2; ++i) {
      zones[i] = advzoneloc_test::AddZone(locator.locator, i ? L"Last" : L"First", -2);
      zones[i]->SetPageNr(i ? -1 : 0);
      zones[i]->SetLeft(30 + 80 * i);
      zones[i]->SetTop(50 + 100 * i);
      zones[i]->SetWidth(40);
      zones[i]->SetHeight(10);
      AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
      mapping->SetZoneId(zones[i]->GetId());
      locator->GetMappings()->AppendItem(mapping);
      mapping->Release();
    }
    locator->TestRegistration(document.object, true);
    for (int i = 0; i < 2; ++i) {
      const tagZoneRect r = locator->GetRegistrationResult(zones[i]->GetId());
      const int32_t left = MillimetresToPixels(30 + 80 * i, 200), top = MillimetresToPixels(50 + 100 * i, 200);
      EXPECT_NEAR(r.left, left + (modes ? dx : 0), 1) << modes;
      EXPECT_NEAR(r.top, top + (modes ? dy : 0), 1) << modes;
      EXPECT_EQ(r.width, MillimetresToPixels(40, 200));
      EXPECT_NE(locator->GetCachedImage(zones[i]->GetId(), 2), nullptr);
    }
    Held<MatchResult> last{locator->GetAutoRegistrationMatchResult(shifted.get(), document.object, -1)};
    if (modes == 0) {
      EXPECT_EQ(last.object, nullptr);
    } else {
      ASSERT_NE(last.object, nullptr);
      EXPECT_NEAR(last->GetShiftX(), dx, 1);
      EXPECT_NEAR(last->GetShiftY(), dy, 1);
    }
  }
}

// The single-zone test with the local re-match; a page the document does
// not have places nothing.
TEST(Reference, SingleZoneRegistrationWithLocalMatch) {
  ProjectFixture f;
  Held<Project> project{advzoneloc_test::MakeProjectWithReference(f.folder, {f.reference.get()})};
  ImageRef shifted;
  advzoneloc_test::TransformPage(f.reference.get(), shifted.get(), advzoneloc_test::PageTransform{-5, 7, 0.4, 0});
  Held<XDocument> document{advzoneloc_test::MakeDocument({shifted.get()})};
  LocatorRef locator;
  locator->SetProject(project.object);
  locator->SetRegLocalImage(true);
  AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator.locator, L"Field", -2);
  zone->SetPageNr(0);
  zone->SetLeft(100);
  zone->SetTop(120);
  zone->SetWidth(50);
  zone->SetHeight(12);
  locator->TestSingleZoneRegistration(document.object, zone, true, true, true, true, true);
  const tagZoneRect r = locator->GetRegistrationResult(zone->GetId());
  double ex, ey;
  advzoneloc_test::PageTransform{-5, 7, 0.4, 0}.MapPoint(f.reference.get(), MillimetresToPixels(125, 200),
                                                         MillimetresToPixels(126, 200), &ex, &ey);
  EXPECT_NEAR(r.left + r.width / 2.0, ex, 2);
  EXPECT_NEAR(r.top + r.height / 2.0, ey, 2);
  zone->SetPageNr(4);
  AdvZoneLocZone* other = advzoneloc_test::AddZone(locator.locator, L"Away", -2);
  other->SetPageNr(4);
  locator->TestSingleZoneRegistration(document.object, other, false, false, false, false, false);
  EXPECT_THROW(locator->GetRegistrationResult(other->GetId()), BaseException);
}

// Class path and form definition files: two levels below the root; the
// file with the Guid wins, a corrupt one falls back to the older file, a
// missing older file gives no form definition; page -1 reads the _Last
// files from the last slot.
TEST(Reference, ClassPathAndFormDefinitionPrecedence) {
  ProjectFixture f;
  Held<Project> project{
      advzoneloc_test::MakeProjectWithReference(f.folder, {f.reference.get(), f.reference.get()}, L"\\Invoices\\VendorA")};
  ClassNode* invoices = ClassNode::Create(1, L"Invoices", project.object);
  ClassNode* vendor = ClassNode::Create(2, L"VendorA", project.object);
  invoices->AddChild(vendor);
  project->GetRootClass()->AddChild(invoices);
  LocatorRef locator;
  locator->SetProject(project.object);
  locator->SetClassId(2);
  Held<XDocument> reference{locator->GetXDocRef()};
  ASSERT_NE(reference.object, nullptr);
  EXPECT_EQ(locator->GetClassPath(), L"\\Invoices\\VendorA");
  const fs::path samples = f.temp.path() / "Samples" / "Invoices" / "VendorA";
  // Each file names the template image of the page it serves, and the
  // file with the Guid names the second one's page image under a name of
  // its own, so the file used shows in the template name.
  auto write = [&](const std::string& name, const std::string& image) {
    std::ofstream(samples / name) << "<FormDef Version=\"1\" PageCount=\"1\"><Registration TemplateFileName=\""
                                  << (samples / image).string() << "\" RegModes=\"1\"/></FormDef>";
  };
  // Template files hold every page of the reference.
  for (const char* name : {"All.tif", "Guid.tif"})
    Image::SaveTiffPages(advzoneloc_test::SystemPath((samples / name).string()), {f.reference.get(), f.reference.get()});
  const std::string guid(locator->GetGuid().begin(), locator->GetGuid().end());
  write("BR_" + guid + "_1.mfd", "Guid.tif");
  write("BR_1.mfd", "All.tif");
  std::ofstream(samples / ("BR_" + guid + "_0.mfd")) << "<FormDef Version=";
  write("BR_0.mfd", "All.tif");
  write("BR_" + guid + "_Last.mfd", "Guid.tif");
  const struct {
    int32_t page;
    bool found;
    const char* templ;
  } cases[] = {{0, true, "All.tif"}, {1, true, "Guid.tif"}, {-1, true, "Guid.tif"}, {2, false, ""}, {-2, false, ""}};
  RunShape twoPages;
  twoPages.documentPageCount = 2;
  RunDocuments documents;
  documents.reference = reference.object;
  {
    AdvZoneLocRun run(*locator.locator, twoPages, documents, 0, false);
    for (const auto& c : cases) {
      FormDef* def = nullptr;
      AutoRegistration* registration = nullptr;
      EXPECT_EQ(run.BRGet(c.page, &def, &registration), c.found) << c.page;
      if (c.found) {
        ASSERT_NE(def, nullptr);
        ASSERT_NE(registration, nullptr);
        EXPECT_EQ(fs::path(tarn::platform::ToNativePath(def->GetRegistration().GetTemplateFileName())).filename(),
                  c.templ);
        EXPECT_NE(registration->GetTemplateImage(), nullptr);
      }
    }
  }
  // The older file missing as well: no form definition; the registration
  // without one still comes.
  fs::remove(samples / "BR_0.mfd");
  {
    AdvZoneLocRun run(*locator.locator, twoPages, documents, 0, false);
    FormDef* def = nullptr;
    AutoRegistration* registration = nullptr;
    EXPECT_FALSE(run.BRGet(0, &def, &registration));
    EXPECT_TRUE(run.ARGet(0, &registration));
    EXPECT_NE(registration, nullptr);
    // RegModes 0: neither.
    locator->SetRegModes(0);
    EXPECT_FALSE(run.ARGet(1, &registration));
    EXPECT_FALSE(run.BRGet(1, &def, &registration));
  }
  // OCR only without the local re-match: the reference document only.
  locator->SetRegModes(4);
  locator->SetRegLocalImage(false);
  Held<AutoRegistration> ocr{locator->ARCreate(reference.object, 0)};
  ASSERT_NE(ocr.object, nullptr);
  EXPECT_EQ(ocr->GetTemplateImage(), nullptr);
  EXPECT_EQ(ocr->GetTemplateDocument(), reference.object);
  EXPECT_EQ(AdvZoneLoc::PageToInt(reference.object, -1), 1);
  EXPECT_EQ(AdvZoneLoc::PageToInt(reference.object, 2), -1);
  EXPECT_EQ(AdvZoneLoc::PageToInt(nullptr, 0), -1);
}

// Zone images stored in the document: one image per name, the newer one.
TEST(Reference, SaveXDocImageKeepsOneImagePerName) {
  LocatorRef locator;
  locator->SetSaveXDocImages(true);
  Held<XDocRepresentation> representation{XDocRepresentation::Create()};
  ImageRef first, second;
  BlankPage(first.get(), 10, 10);
  BlankPage(second.get(), 20, 10);
  PreparedZone prepared;
  prepared.definedLeft = 1;
  prepared.definedTop = 2;
  prepared.definedWidth = prepared.definedHeight = 10;
  prepared.placedLeft = 5;
  prepared.placedTop = 6;
  prepared.placedRight = 14;
  prepared.placedBottom = 15;
  prepared.placedWidth = prepared.placedHeight = 10;
  locator->SaveXDocImage(first.get(), nullptr, representation.object, L"Amount", 0, prepared);
  Held<MatchResult> match{MatchResult::Create()};
  locator->SaveXDocImage(second.get(), match.object, representation.object, L"Amount", 0, prepared);
  ASSERT_EQ(representation->GetImageCount(), 1u);
  XDocImage* image = representation->GetImage(0);
  EXPECT_EQ(image->GetImage(), second.get());
  EXPECT_EQ(image->GetRLeft(), 5);
  EXPECT_EQ(image->GetP4X(), 14);
  EXPECT_EQ(image->GetOLeft(), 1);
  locator->SetSaveXDocImages(false);
  locator->SaveXDocImage(first.get(), nullptr, representation.object, L"Other", 0, prepared);
  EXPECT_EQ(representation->GetImageCount(), 1u);
}

}  // namespace
