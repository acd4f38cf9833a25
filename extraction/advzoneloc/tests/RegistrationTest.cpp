// The registration stand-in's model on synthetic pages with known
// transforms, and the locator's placement through its registration tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AdvZoneLocTestSupport.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/AutoRegistration.h"
#include "tarn/BitonalMatch.h"
#include "tarn/CDocument.h"
#include "tarn/COMR.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/XDocument.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"

using namespace Tarn;
using advzoneloc_test::PageTransform;
using tarn::testing::ImageRef;

namespace {

struct Held {
  AutoRegistration* r;
  ~Held() { r->Release(); }
};
struct HeldMatch {
  MatchResult* m;
  ~HeldMatch() {
    if (m) m->Release();
  }
};

// Zones (mm) spread over an A4 page.
const double kZones[][4] = {{20, 20, 40, 10}, {120, 30, 60, 12}, {30, 140, 50, 8}, {110, 250, 70, 15}, {60, 200, 30, 30}};

class RegistrationModel : public ::testing::TestWithParam<PageTransform> {};

TEST_P(RegistrationModel, PlacesZonesWithinAPixelAtTheCentreAndTwoAtTheCorners) {
  const PageTransform t = GetParam();
  const float dpi = 200;
  ImageRef reference, page;
  advzoneloc_test::MakeFormPage(reference.get(), 210, 297, dpi);
  advzoneloc_test::TransformPage(reference.get(), page.get(), t);
  Held registration{AutoRegistration::Create()};
  registration.r->SetModes(RegImage);
  registration.r->AddTemplate(reference.get());
  HeldMatch match{registration.r->Match(page.get(), nullptr, 0.7, 0.8, 0.5)};
  ASSERT_NE(match.m, nullptr);
  EXPECT_EQ(match.m->GetUsedRegMode(), RegImage);
  EXPECT_GE(match.m->GetMatchConfidence(), 0.9) << registration.r->GetLastRegions().size();
  for (const auto& z : kZones) {
    const int32_t l = MillimetresToPixels(z[0], dpi), top = MillimetresToPixels(z[1], dpi);
    const int32_t r = l + MillimetresToPixels(z[2], dpi) - 1, b = top + MillimetresToPixels(z[3], dpi) - 1;
    const int32_t points[][2] = {{(l + r) / 2, (top + b) / 2}, {l, top}, {r, top}, {l, b}, {r, b}};
    for (int i = 0; i < 5; ++i) {
      int32_t x = points[i][0], y = points[i][1];
      match.m->ProjectCoordinates(&x, &y);
      double ex, ey;
      t.MapPoint(reference.get(), points[i][0] + 0.5, points[i][1] + 0.5, &ex, &ey);
      const double tolerance = i == 0 ? 1.0 : 2.0;
      EXPECT_LE(std::abs(x + 0.5 - ex), tolerance) << "zone at " << z[0] << "," << z[1] << " point " << i;
      EXPECT_LE(std::abs(y + 0.5 - ey), tolerance) << "zone at " << z[0] << "," << z[1] << " point " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Transforms, RegistrationModel,
                         ::testing::Values(PageTransform{0, 0, 0, 0}, PageTransform{10, -10, 0, 0},
                                           PageTransform{-10, 10, 0.5, 0}, PageTransform{4, 3, -1, 300},
                                           PageTransform{-7, -4, 1, 0}, PageTransform{10, 10, 1, 2000}, PageTransform{-5, 7, 0.4, 0}));

// An unrelated page matches nothing that agrees; lines and OCR modes give
// their shifts; Match falls through the modes in order.
TEST(RegistrationModes, OrderAndFallBack) {
  const float dpi = 200;
  ImageRef reference, shifted, blank;
  advzoneloc_test::MakeFormPage(reference.get(), 210, 297, dpi);
  advzoneloc_test::TransformPage(reference.get(), shifted.get(), PageTransform{5, -3, 0, 0});
  tarn::testing::MakeBlankPage(blank.get(), tarn::testing::PageKind::kBitonal, reference->GetImageWidth(),
                               reference->GetImageHeight(), dpi, dpi);
  Held registration{AutoRegistration::Create()};
  registration.r->AddTemplate(reference.get());
  // No mode: nothing to measure.
  registration.r->SetModes(0);
  EXPECT_EQ(registration.r->Match(shifted.get(), nullptr, 0, 0, 0), nullptr);
  // A blank page: neither layout nor lines can measure.
  registration.r->SetModes(RegImage);
  EXPECT_EQ(registration.r->Match(blank.get(), nullptr, 0, 0, 0), nullptr);
  // Lines alone measure the shift (5 mm, -3 mm at 200 dpi: 39, -24).
  registration.r->SetModes(RegLines);
  {
    HeldMatch m{registration.r->Match(shifted.get(), nullptr, 0.8, 0.8, 0.5)};
    ASSERT_NE(m.m, nullptr);
    EXPECT_EQ(m.m->GetUsedRegMode(), RegLines);
    EXPECT_NEAR(m.m->GetShiftX(), 39, 1);
    EXPECT_NEAR(m.m->GetShiftY(), -24, 1);
  }
  // Layout below an unreachable minimum falls to lines; the best tried wins
  // when none reaches its minimum.
  registration.r->SetModes(RegImage | RegLines);
  {
    HeldMatch m{registration.r->Match(shifted.get(), nullptr, 1.01, 0.0, 0.5)};
    ASSERT_NE(m.m, nullptr);
    EXPECT_EQ(m.m->GetUsedRegMode(), RegLines);
  }
  {
    HeldMatch m{registration.r->Match(shifted.get(), nullptr, 0.7, 0.8, 0.5)};
    ASSERT_NE(m.m, nullptr);
    EXPECT_EQ(m.m->GetUsedRegMode(), RegImage);
  }
  // A page that is not bitonal is refused.
  ImageRef gray;
  tarn::testing::MakeBlankPage(gray.get(), tarn::testing::PageKind::kGray, 100, 100, dpi, dpi);
  EXPECT_THROW(registration.r->Match(gray.get(), nullptr, 0, 0, 0), ImageException);
}

// The local re-match moves a zone that moved on its own, and fails on a
// zone whose content is gone.
TEST(RegistrationModes, LocalMatchZone) {
  const float dpi = 200;
  ImageRef reference, page;
  advzoneloc_test::MakeFormPage(reference.get(), 210, 297, dpi);
  page->CreateBinaryImage(reference->GetImageWidth(), reference->GetImageHeight(), dpi, dpi);
  page->CopyRect(reference.get(), 0, 0, 0, 0, int32_t(reference->GetImageWidth()), int32_t(reference->GetImageHeight()));
  // The content of one zone moves by (6, -4) pixels on the page.
  const int32_t zl = 400, zt = 600, zw = 300, zh = 80;
  page->EraseRect(zl - 20, zt - 20, zw + 40, zh + 40);
  page->CopyRect(reference.get(), zl - 10, zt - 10, zl - 4, zt - 14, zw + 20, zh + 20);
  // An empty zone.
  page->EraseRect(850, 1150, 500, 200);
  MatchResult* identity = MatchResult::Create();
  HeldMatch held{identity};
  identity->SetUsedRegMode(RegImage);
  Held registration{AutoRegistration::Create()};
  registration.r->AddTemplate(reference.get());
  int32_t l = zl, t = zt, r = zl + zw - 1, b = zt + zh - 1;
  SLocalRegInfo entry;
  registration.r->LocalMatchZone(page.get(), identity, l, t, r, b, &entry, 20, 20);
  EXPECT_FALSE(entry.failed);
  EXPECT_EQ(l, zl + 6);
  EXPECT_EQ(t, zt - 4);
  EXPECT_EQ(entry.regLeft, zl);
  EXPECT_EQ(entry.curLeft, zl + 6);
  EXPECT_EQ(entry.curWidth, zw);
  int32_t l2 = 900, t2 = 1200, r2 = 1299, b2 = 1299;
  SLocalRegInfo empty;
  registration.r->LocalMatchZone(page.get(), identity, l2, t2, r2, b2, &empty, 20, 20);
  EXPECT_TRUE(empty.failed);
  EXPECT_EQ(l2, 900);
}

// The border fit moves each side to the nearest ink-free column or row
// within its margin.
TEST(BorderFit, MovesSidesToInkFreeLines) {
  ImageRef image;
  tarn::testing::MakeBlankPage(image.get(), tarn::testing::PageKind::kBitonal, 300, 100, 254, 254);  // 10 px/mm
  tarn::testing::FillRect(image.get(), 40, 50, 3, 50, 1);    // ink at columns 40-42, rows 50-99
  tarn::testing::FillRect(image.get(), 100, 30, 200, 2, 1);  // ink at rows 30-31, columns 100-299
  COMRProcessing* fit = COMRProcessing::Create();
  // Sides move in the order left, right, top, bottom; the left side finds
  // column 39 (2 away outside; 43 is as near, the outside wins), the right
  // side has ink on every column near it (row 31), the top side finds row
  // 32 once the left side has moved.
  tagRect rect{41, 31, 200, 60};
  fit->DoAutomaticBorderFit(image.get(), true, 1.0, true, 1.0, true, 1.0, false, 1.0, false, &rect);
  EXPECT_EQ(rect.left, 39);
  EXPECT_EQ(rect.right, 200);
  EXPECT_EQ(rect.top, 32);
  EXPECT_EQ(rect.bottom, 60);
  // Within 1 pixel there is no ink-free column: the side stays.
  tagRect narrow{41, 31, 200, 60};
  fit->DoAutomaticBorderFit(image.get(), true, 0.1, false, 0, false, 0, false, 0, false, &narrow);
  EXPECT_EQ(narrow.left, 41);
  fit->Release();
}

}  // namespace
