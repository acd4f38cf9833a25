// The image side: pages own their images, the bitonal conversion follows its
// documented threshold rule, turning a page follows the rotation's
// direction, and MatchResult projects points by its documented model.
#include <gtest/gtest.h>

#include "tarn/CDocPage.h"
#include "tarn/CDocSourceFile.h"
#include "tarn/CDocument.h"
#include "tarn/ColorConversion.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/XDocument.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace Tarn;

// A gray ramp: pixel x has the value 10 * x.
Image* GrayRamp() {
  // The caller owns the returned image and must release it. With 26 columns the values run from 0
  // to 250, which still fits a gray byte.
  Image* image = Image::Create();
  image->CreateGrayImage(26, 2, 300, 300);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 26; ++x) image->SetPixel(x, y, 10 * x);
  return image;
}

// Looks at row 0 alone. A black pixel reads as 1 in a bitonal image, so the sum of the pixels is
// their number.
int32_t BlackCount(Image* bitonal) {
  int32_t n = 0;
  for (uint32_t x = 0; x < bitonal->GetImageWidth(); ++x) n += bitonal->GetPixel(int32_t(x), 0);
  return n;
}

TEST(CDocPage, BitonalFormFollowsTheThresholdAndStaysWithThePage) {
  XDocument* doc = XDocument::Create();
  CDocPage* page = doc->GetCDocument()->AddPage();
  Image* ramp = GrayRamp();
  page->SetImage(ramp);
  // The page holds its own reference after SetImage, so the test can give up its own at once.
  ramp->Release();
  EXPECT_EQ(page->GetWidth(), 26);
  EXPECT_EQ(page->GetXRes(), 300);
  // Luminance below the threshold is black.
  ColorConversion fixed(ColorConversion::kFixedThreshold, 100);
  Image* bitonal = page->GetBitonalImage(&fixed);
  ASSERT_TRUE(bitonal->IsBinary());
  EXPECT_EQ(BlackCount(bitonal), 10);  // 0 .. 90
  // Pins the edge of the rule: column 9 has 90 and is black, column 10 has exactly 100 and is not,
  // so the comparison is strict. Row 1 is read here because BlackCount covers just row 0.
  EXPECT_EQ(bitonal->GetPixel(9, 1), 1);
  EXPECT_EQ(bitonal->GetPixel(10, 1), 0);
  EXPECT_EQ(page->GetBitonalImage(&fixed), bitonal);  // kept by the page
  // Other settings must give a new conversion, not the form kept for threshold 100. The earlier
  // bitonal pointer is not used after this.
  EXPECT_EQ(BlackCount(page->GetBitonalImage(nullptr)), 13);  // default 128: 0 .. 120
  ColorConversion clamped(ColorConversion::kFixedThreshold, 9999);
  // The brightest column is 250, below 255, so every column turns black.
  EXPECT_EQ(BlackCount(page->GetBitonalImage(&clamped)), 26);  // clamped to 255
  doc->Release();
}

TEST(CDocPage, AutomaticThresholdSplitsTwoLevels) {
  Image* image = Image::Create();
  image->CreateColorImage(10, 1, 200, 200);
  // Both colours have equal channels, so the result does not depend on channel order or luminance
  // weights.
  for (int32_t x = 0; x < 10; ++x) image->SetPixel(x, 0, x < 4 ? 0x202020 : 0xC0C0C0);
  XDocument* doc = XDocument::Create();
  CDocPage* page = doc->GetCDocument()->AddPage();
  page->SetImage(image);
  image->Release();
  // If the 0 were taken as a fixed threshold, no pixel would lie below it and the count would be
  // 0. The expected 4 therefore needs a threshold found from the image.
  ColorConversion automatic(ColorConversion::kAutomatic, 0);
  EXPECT_EQ(BlackCount(page->GetBitonalImage(&automatic)), 4);
  doc->Release();
}

TEST(CDocPage, RotateTurnsTheImageInTheRotationsDirection) {
  struct Case {
    XDocRotationType rotation;
    int32_t x, y;  // where the source's top-left pixel goes (4 wide, 2 high source)
  };
  // For a source of width 4 and height 2, pixel (x, y) goes clockwise to (1 - y, x),
  // counterclockwise to (y, 3 - x) and upside down to (3 - x, 1 - y). With (0, 0) this gives the
  // three targets listed first; the last two rotations leave the pixel in place.
  for (const Case& c : {Case{XDocRotationClockwise, 1, 0}, Case{XDocRotationCounterclockwise, 0, 3},
                        Case{XDocRotationUpsideDown, 3, 1}, Case{XDocRotationNone, 0, 0},
                        Case{XDocRotationUnknown, 0, 0}}) {
    XDocument* doc = XDocument::Create();
    CDocPage* page = doc->GetCDocument()->AddPage();
    Image* image = Image::Create();
    // Width and height differ, and so do the two resolutions, so a turn that forgets to swap
    // either pair is noticed.
    image->CreateBinaryImage(4, 2, 200, 100);
    image->SetPixel(0, 0, 1);
    page->SetImage(image);
    image->Release();
    page->Rotate(c.rotation, true);
    // Asked for again after the turn, as the page may now hold a different image object.
    Image* turned = page->GetImage();
    EXPECT_EQ(turned->GetPixel(c.x, c.y), 1) << c.rotation;
    bool quarter = c.rotation == XDocRotationClockwise || c.rotation == XDocRotationCounterclockwise;
    EXPECT_EQ(page->GetWidth(), quarter ? 2 : 4);
    EXPECT_EQ(page->GetXRes(), quarter ? 100 : 200);
    // The rotation is recorded as given, even for the values that move no pixel.
    EXPECT_EQ(page->GetRotation(), c.rotation);
    doc->Release();
  }
}

TEST(CDocPage, ImagesLoadFromTheSourceFileOnDemand) {
  tarn::testing::TempFolder folder;
  Image* a = Image::Create();
  a->CreateBinaryImage(16, 8, 200, 200);
  Image* b = Image::Create();
  b->CreateBinaryImage(24, 12, 300, 300);
  std::wstring path = folder.File("two.tif").wstring();
  // The two images differ in size and resolution, so pages that were mixed up would show. Both are
  // released after saving, which leaves the file as the source of the pixels.
  Image::SaveTiffPages(path, {a, b});
  a->Release();
  b->Release();
  XDocument* doc = XDocument::Create();
  // One call adds a page for each image in the file and returns the first of them.
  CDocPage* first = doc->GetCDocument()->AddImageFile(path);
  ASSERT_EQ(doc->GetCDocument()->GetPageCount(), 2u);
  CDocPage* second = doc->GetCDocument()->GetPage(1);
  EXPECT_EQ(first->GetWidth(), 16);
  EXPECT_EQ(second->GetWidth(), 24);
  EXPECT_EQ(second->GetYRes(), 300);
  // After unloading, GetImage has to read the second image of the file again, so the file must
  // still be there.
  second->UnloadImage();
  Image* reloaded = second->GetImage();
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->GetImageHeight(), 12u);
  EXPECT_EQ(second->GetBitonalImage(nullptr), reloaded);  // a bitonal page is its own bitonal form
  // Page indexes start at 0, so 2 is the first one past the end.
  EXPECT_THROW(doc->GetCDocument()->GetPage(2), XDocException);
  EXPECT_THROW(doc->GetCDocument()->AddImageFile(folder.File("none.tif").wstring()), ImageException);
  // The failed AddImageFile above must not leave a page behind.
  EXPECT_EQ(doc->GetCDocument()->GetPageCount(), 2u);
  doc->Release();
}

TEST(CDocDefaults, NewSourceFileAndDocument) {
  XDocument* doc = XDocument::Create();
  CDocument* cdoc = doc->GetCDocument();
  EXPECT_FALSE(cdoc->GetReadOnly());
  EXPECT_EQ(cdoc->GetPageCount(), 0u);
  EXPECT_EQ(cdoc->GetSourceFileCount(), 0u);
  EXPECT_EQ(cdoc->GetOwnerXDoc(), doc);
  CDocSourceFile* file = cdoc->AddSourceFile();
  EXPECT_EQ(file->GetFileType(), L"NONE");
  EXPECT_TRUE(file->GetText().empty());
  EXPECT_EQ(file->GetPageCount(), 0);
  doc->Release();
}

TEST(MatchResult, NewResultHasNoCorrection) {
  MatchResult* m = MatchResult::Create();
  EXPECT_EQ(m->GetMatchConfidence(), 0.0);
  EXPECT_EQ(m->GetMatchRegionCount(), 0u);
  EXPECT_EQ(m->GetUsedRegMode(), RegNone);
  bool available = true;
  // The outputs whose neutral value is 0 start at 1, and the other way round, so a value that was
  // never written fails the checks.
  double skewX = 1, skewY = 1, s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int32_t shiftX = 1, shiftY = 1;
  m->GetGlobalCorrection(&available, &skewX, &skewY, &s0, &s1, &s2, &s3, &shiftX, &shiftY);
  EXPECT_FALSE(available);
  EXPECT_EQ(skewX + skewY, 0.0);
  // The product stands for four stretch factors of 1, the neutral value for scaling.
  EXPECT_EQ(s0 * s1 * s2 * s3, 1.0);
  EXPECT_EQ(shiftX, 0);
  EXPECT_EQ(shiftY, 0);
  int32_t x = 17, y = -4;
  // With neither regions nor a global correction, a point keeps its coordinates, negative ones
  // included.
  m->ProjectCoordinates(&x, &y);
  EXPECT_EQ(x, 17);
  EXPECT_EQ(y, -4);
  m->Release();
}

TEST(MatchResult, APointTakesTheNearestRegionsShift) {
  MatchResult* m = MatchResult::Create();
  // The arguments are the region's position, then its shift, then a score and two weights.
  m->AddMatchRegion(100, 100, 5, -3, 1.0, 1.0, 1.0);
  m->AddMatchRegion(1000, 100, -20, 8, 1.0, 1.0, 1.0);
  m->AddMatchRegion(500, 900, 2, 2, 0.25, 0.5, 0.75);  // a score and two weights
  struct Case {
    int32_t x, y, ex, ey;
  } cases[] = {
      {120, 90, 125, 87},   // nearest the first
      {990, 140, 970, 148},  // nearest the second
      {550, 880, 552, 882},  // third: its shift only; the score and weights do not move the point
      {550, 100, 555, 97},  // equally far from the first two: the first added wins
  };
  // The tied point (550, 100) is 450 away from both the first and the second region and about 800
  // from the third. A search that replaced its choice on equal distance would give 530 and 108
  // instead.
  for (const Case& c : cases) {
    int32_t x = c.x, y = c.y;
    m->ProjectCoordinates(&x, &y);
    EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
    EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
  }
  int32_t rx, ry, sx, sy;
  double a, b, w;
  // Regions are numbered from 0 in the order they were added. An index equal to their number
  // throws, as checked at the end.
  m->GetMatchRegion(1, &rx, &ry, &sx, &sy, &a, &b, &w);
  EXPECT_EQ(rx, 1000);
  EXPECT_EQ(sx, -20);
  EXPECT_EQ(sy, 8);
  m->GetMatchRegion(2, &rx, &ry, &sx, &sy, &a, &b, &w);
  EXPECT_EQ(a, 0.25);
  EXPECT_EQ(b, 0.5);
  EXPECT_EQ(w, 0.75);
  EXPECT_THROW(m->GetMatchRegion(3, &rx, &ry, &sx, &sy, &a, &b, &w), CollectionException);
  m->Release();
}

TEST(MatchResult, WithoutRegionsTheGlobalCorrectionApplies) {
  MatchResult* m = MatchResult::Create();
  // The correction has to be marked as available besides having its values set.
  m->SetGlobalCorrectionAvailable(true);
  m->SetGlobalCorrectionShift(10, -5);
  m->SetGlobalCorrectionStretch(2.0, 0.5, 1.0, 1.0);
  m->SetGlobalCorrectionSkew(0.0, 0.25);
  int32_t x = 100, y = 40;
  // Both coordinates are worked out from the original point: y uses the old x of 100, and using
  // the new 210 would give 67 instead of 40.
  m->ProjectCoordinates(&x, &y);
  EXPECT_EQ(x, 210);           // 2 * 100 + 10
  EXPECT_EQ(y, 25 + 20 - 5);   // 0.25 * 100 + 0.5 * 40 - 5
  EXPECT_EQ(m->GetShiftX(), 10);
  MatchResult* copy = new MatchResult(*m);  // NOLINT: exported copy, released like any result
  // The new object needs its first reference counted by hand, to be matched by its own Release.
  // The copy carries the correction values and is released apart from the original.
  copy->AddRefCount();
  EXPECT_EQ(copy->GetShiftY(), -5);
  copy->Release();
  m->Release();
}

}  // namespace
