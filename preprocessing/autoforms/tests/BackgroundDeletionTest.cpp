// Background deletion on synthetic form pages: every kind of info erases the
// form's ink and keeps the strokes of what was filled in; zones place infos
// through a match result, honour the four flags, drop redundant infos and
// come back from XML as they were, refusing rectangles that cannot be used.
#include "tarn/BackgroundDeletion.h"

#include <gtest/gtest.h>

#include <limits>

#include "tarn/MatchResult.h"
#include "tarn/XDocWord.h"
#include "tarn/XmlNode.h"
#include "tarn/testing/Pages.h"

namespace Tarn {
namespace {

using tarn::testing::FillRect;
using tarn::testing::ImageRef;
using tarn::testing::MakeBlankPage;
using tarn::testing::PageKind;

int64_t InkIn(Image* image, int32_t left, int32_t top, int32_t width, int32_t height) {
  int64_t count = 0;
  for (int32_t y = top; y < top + height; ++y) {
    for (int32_t x = left; x < left + width; ++x) count += image->GetPixel(x, y);
  }
  return count;
}

// A 300 dpi page and a copy of it to erase into.
struct Sheet {
  Sheet() {
    MakeBlankPage(page.get(), PageKind::kBitonal, 600, 400, 300, 300);
  }
  Image* Result() {
    result->CreateBinaryImage(600, 400, 300, 300);
    result->CopyRect(page.get(), 0, 0, 0, 0, 600, 400);
    return result.get();
  }
  ImageRef page, result;
};

sFieldInfo Field(int32_t type, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t combs = 0) {
  sFieldInfo field;
  field.type = type;
  field.comb_count = combs;
  field.left = left;
  field.top = top;
  field.right = right;
  field.bottom = bottom;
  return field;
}

TEST(BackgroundDeletion, LinesGoAndCrossingStrokesStay) {
  Sheet sheet;
  FillRect(sheet.page.get(), 50, 100, 400, 4, 1);   // ruled line, 4 px thick
  FillRect(sheet.page.get(), 200, 60, 5, 90, 1);    // a stroke crossing it
  FillRect(sheet.page.get(), 500, 50, 3, 300, 1);   // a vertical line
  FillRect(sheet.page.get(), 470, 200, 60, 6, 1);   // a stroke crossing that
  sLineInfo hor{50, 100, 449, 103, 4, 0, 0, 0};
  sLineInfo ver{500, 50, 502, 349, 3, 0, 0, 0};
  BackgroundDeletionZone zone(0, 0, 600, 400);
  zone.AddInfo(new BackgroundDeletionInfoLine(hor, true));
  zone.AddInfo(new BackgroundDeletionInfoLine(ver, false));
  Image* result = sheet.Result();
  zone.RemoveFromImage(sheet.page.get(), result, nullptr, nullptr, true, true, true, true);

  EXPECT_EQ(InkIn(result, 50, 100, 150, 4), 0);
  EXPECT_EQ(InkIn(result, 205, 100, 245, 4), 0);
  EXPECT_EQ(InkIn(result, 200, 60, 5, 90), 5 * 90);  // the crossing stroke is whole
  EXPECT_EQ(InkIn(result, 500, 50, 3, 150), 0);
  EXPECT_EQ(InkIn(result, 470, 200, 60, 6), 60 * 6);
}

TEST(BackgroundDeletion, FramesCombsUnderlinesAndLabels) {
  Sheet sheet;
  Image* page = sheet.page.get();
  // A check box 40 x 40 with a 3 px frame and a cross inside it.
  FillRect(page, 20, 20, 40, 3, 1);
  FillRect(page, 20, 57, 40, 3, 1);
  FillRect(page, 20, 20, 3, 40, 1);
  FillRect(page, 57, 20, 3, 40, 1);
  FillRect(page, 30, 30, 20, 20, 1);
  // A comb of 4 cells on 200 x 60: bottom line and five teeth of 20 px.
  FillRect(page, 100, 157, 200, 3, 1);
  for (int i = 0; i <= 4; ++i) FillRect(page, 100 + (199 * i) / 4 - 1, 140, 3, 17, 1);
  FillRect(page, 120, 110, 10, 40, 1);  // a digit in the first cell
  // An underline with a signature stroke resting on it.
  FillRect(page, 350, 300, 200, 3, 1);
  FillRect(page, 400, 260, 4, 40, 1);
  // A label word.
  FillRect(page, 350, 40, 120, 25, 1);
  auto* label = XDocWord::Create();
  label->SetLeft(345);
  label->SetTop(35);
  label->SetWidth(130);
  label->SetHeight(35);

  BackgroundDeletionZone zone(0, 0, 600, 400);
  zone.AddInfo(new BackgroundDeletionInfoCheckbox(Field(1, 20, 20, 59, 59)));
  zone.AddInfo(new BackgroundDeletionInfoComb(Field(3, 100, 100, 299, 159, 4)));
  zone.AddInfo(new BackgroundDeletionInfoUnderline(Field(5, 350, 250, 549, 302)));
  zone.AddInfo(new BackgroundDeletionInfoLabel(*label));
  label->Release();
  Image* result = sheet.Result();
  zone.RemoveFromImage(page, result, nullptr, nullptr, true, true, true, true);

  EXPECT_EQ(InkIn(result, 15, 15, 50, 12), 0);           // top of the frame
  EXPECT_EQ(InkIn(result, 15, 23, 12, 30), 0);           // left side
  EXPECT_EQ(InkIn(result, 30, 30, 20, 20), 20 * 20);     // the cross
  EXPECT_EQ(InkIn(result, 100, 150, 200, 10) - InkIn(result, 120, 150, 10, 10), 0);  // bottom and teeth
  EXPECT_EQ(InkIn(result, 120, 110, 10, 40), 10 * 40);   // the digit
  EXPECT_EQ(InkIn(result, 350, 300, 50, 3), 0);
  EXPECT_EQ(InkIn(result, 410, 300, 140, 3), 0);
  EXPECT_EQ(InkIn(result, 400, 260, 4, 40), 4 * 40);     // the signature stroke
  EXPECT_EQ(InkIn(result, 340, 30, 140, 45), 0);         // the label
}

TEST(BackgroundDeletion, PlacementFlagsAndCleanup) {
  Sheet sheet;
  FillRect(sheet.page.get(), 60, 110, 300, 3, 1);  // the line as it lies on this page
  sLineInfo line{50, 100, 349, 102, 3, 0, 0, 0};
  BackgroundDeletionZone zone(0, 0, 600, 400);
  zone.AddInfo(new BackgroundDeletionInfoLine(line, true));

  Image* result = sheet.Result();
  zone.RemoveFromImage(sheet.page.get(), result, nullptr, nullptr, true, true, true, true);
  EXPECT_EQ(InkIn(result, 60, 110, 300, 3), 300 * 3) << "where the reference has it, nothing is there";

  MatchResult* match = MatchResult::Create();
  match->AddMatchRegion(200, 100, 10, 10, 1.0, 1.0, 1.0);
  zone.RemoveFromImage(sheet.page.get(), result, match, nullptr, false, true, true, true);
  EXPECT_EQ(InkIn(result, 60, 110, 300, 3), 300 * 3) << "the lines flag is off";
  zone.RemoveFromImage(sheet.page.get(), result, match, nullptr, true, true, true, true);
  EXPECT_EQ(InkIn(result, 60, 110, 300, 3), 0);
  match->Release();

  BackgroundDeletionZone cleanup(0, 0, 600, 400);
  cleanup.AddInfo(new BackgroundDeletionInfoLine(line, true));
  cleanup.AddInfo(new BackgroundDeletionInfoLine(line, true));                           // repeated
  cleanup.AddInfo(new BackgroundDeletionInfoLine(sLineInfo{60, 100, 200, 102, 3}, true));  // inside
  cleanup.AddInfo(new BackgroundDeletionInfoSimplerect(Field(2, 60, 100, 200, 102)));      // other kind
  cleanup.CleanupDeletionInfo();
  ASSERT_EQ(cleanup.GetBackgroundDeletionInfos().size(), 2u);
  EXPECT_EQ(cleanup.GetBackgroundDeletionInfos()[0]->GetType(), BDIT_Line);
  EXPECT_EQ(cleanup.GetBackgroundDeletionInfos()[1]->GetType(), BDIT_Simplerect);
}

TEST(BackgroundDeletion, XmlRoundTripAndRefusedRectangles) {
  BackgroundDeletionZone zone(10, 20, 300, 200);
  zone.AddInfo(new BackgroundDeletionInfoLine(sLineInfo{10, 30, 200, 32, 3}, true));
  zone.AddInfo(new BackgroundDeletionInfoComb(Field(3, 20, 40, 120, 70, 5)));
  zone.AddInfo(new BackgroundDeletionInfoCheckbox(Field(1, 5, 5, 25, 25)));
  XmlNode* node = XmlNode::Create(L"BDZ");
  zone.SaveToXml(node);

  // An unknown kind, a negative size and an overflowing edge are skipped.
  auto addInfo = [&](int32_t type, int32_t left, int32_t width) {
    XmlNode* info = node->AddChild(XmlNode::Create(L"BDI"));
    info->AddPropertyLong(L"Type", type);
    info->AddPropertyLong(L"Left", left);
    info->AddPropertyLong(L"Width", width);
  };
  addInfo(99, 0, 10);
  addInfo(5, 0, -1);
  addInfo(5, std::numeric_limits<int32_t>::max() - 5, 10);

  BackgroundDeletionZone loaded;
  ASSERT_TRUE(loaded.LoadFromXml(node));
  EXPECT_EQ(loaded.GetLeft(), 10);
  EXPECT_EQ(loaded.GetHeight(), 200);
  const auto& infos = loaded.GetBackgroundDeletionInfos();
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0]->GetType(), BDIT_Line);
  EXPECT_TRUE(infos[0]->GetIsHor());
  EXPECT_EQ(infos[0]->GetLI().x2, 200);
  EXPECT_EQ(infos[0]->GetWidth(), 191);
  EXPECT_EQ(static_cast<BackgroundDeletionInfoComb*>(infos[1])->GetCombCount(), 5);
  EXPECT_EQ(infos[2]->GetType(), BDIT_Checkbox);
  EXPECT_EQ(infos[2]->GetHeight(), 21);

  node->AddPropertyLong(L"Width", -5);
  EXPECT_FALSE(loaded.LoadFromXml(node));
  EXPECT_EQ(loaded.GetWidth(), 300) << "a refused zone stays as it was";
  node->Release();

  for (uint32_t type : {0u, 7u, 1000u}) EXPECT_EQ(BackgroundDeletionInfo::Create(type), nullptr);
  for (uint32_t type = 1; type <= 6; ++type) {
    BackgroundDeletionInfo* info = BackgroundDeletionInfo::Create(type);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetType(), type);
    delete info;
  }
}

}  // namespace
}  // namespace Tarn
