// The field, line and box detection settings: defaults, deletion marks and
// the run-chain helpers of the line detector.
#include <gtest/gtest.h>

#include "tarn/BoxDetection.h"
#include "tarn/Exceptions.h"
#include "tarn/FieldDetection.h"
#include "tarn/Image.h"
#include "tarn/XDocWord.h"
#include "tarn/LinesDetection.h"

namespace Tarn {

// Forwards to the static helpers of the line detector so that the tests below can call them. `Hor`
// and `Ver` take references and pass on the addresses, which lets a test write its runs as braced
// temporaries.
struct LinesDetectionTestAccess {
  static void Swap(int32_t* a, int32_t* b) { LinesDetection::Swap(a, b); }
  static void InsertNode(tagRunInfo* first, tagRunInfo* node) { LinesDetection::InsertNode(first, node); }
  static void MergeLists(tagRunInfo* first, tagRunInfo* second) { LinesDetection::MergeLists(first, second); }
  static bool Hor(const tagRunInfo& a, const tagRunInfo& b) { return LinesDetection::HaveToReconnectHorObjects(&a, &b); }
  static bool Ver(const tagRunInfo& a, const tagRunInfo& b) { return LinesDetection::HaveToReconnectVerObjects(&a, &b); }
};

namespace {

using Access = LinesDetectionTestAccess;

TEST(BoxDetection, Defaults) {
  // These defaults are whole or half millimetres, exact in binary, so plain equality needs no
  // tolerance.
  const BoxDetection box;
  EXPECT_EQ(box.GetMinBoxWidthMM(), 3.0);
  EXPECT_EQ(box.GetMinBoxHeightMM(), 3.0);
  EXPECT_EQ(box.GetMaxBoxHeightMM(), 20.0);
  EXPECT_EQ(box.GetMaxMatchDist(), 10);
  EXPECT_EQ(box.GetMaxCharWidthMM(), 8.0);
  EXPECT_EQ(box.GetLineToleranceMM(), 2.5);
  EXPECT_EQ(box.GetMaxGapMM(), 6.0);
}

TEST(CheckBoxDetection, Defaults) {
  const CheckBoxDetection check;
  EXPECT_EQ(check.GetMinCheckBoxWidthMM(), 1.5);
  EXPECT_EQ(check.GetMinCheckBoxHeightMM(), 1.5);
  EXPECT_EQ(check.GetMaxCheckBoxHeightMM(), 15.0);
  EXPECT_EQ(check.GetMaxMatchDist(), 10);
  // The values are looked up by index, so their order here is part of what is tested. The index
  // printed on failure tells which one differs.
  const int32_t values[] = {30, 10, 16, 55, 0, 0};
  for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(check.GetDetectorValue(i), values[i]) << i;
}

TEST(LinesDetection, Defaults) {
  const LinesDetection lines;
  EXPECT_EQ(lines.GetHorLinesCount(), 0u);
  EXPECT_EQ(lines.GetMinHorRunLenMM(), 1.0);
  EXPECT_EQ(lines.GetMinHorLineLenMM(), 10.0);
  EXPECT_EQ(lines.GetMaxVerLineWidthMM(), 1.5);
  EXPECT_TRUE(lines.GetDetectHorLines());
  EXPECT_TRUE(lines.GetDetectVerCombs());
  EXPECT_FALSE(lines.GetRepairCharacter());
  EXPECT_EQ(lines.GetRunMaxGap3(), 3);
}

TEST(LinesDetection, MarksAreSizedOnlyBySelectAll) {
  LinesDetection lines;
  for (int i = 0; i < 5; ++i) lines.AddHorLine(sLineInfo{});
  lines.AddVerLine(sLineInfo{});
  // Adding lines has not created marks, so this selection finds no slot and is dropped without an
  // error.
  lines.SelectHorLineForDeletion(0, true);
  EXPECT_FALSE(lines.IsHorLineSelectedForDeletion(0));

  // Select-all makes one mark for each of the five lines. Index 5 is the first one past the end
  // and reads as false instead of throwing.
  lines.SelectAllHLinesForDeletion(true);
  for (unsigned int i = 0; i < 5; ++i) EXPECT_TRUE(lines.IsHorLineSelectedForDeletion(i)) << i;
  EXPECT_FALSE(lines.IsHorLineSelectedForDeletion(5));
  lines.SelectHorLineForDeletion(2, false);
  EXPECT_FALSE(lines.IsHorLineSelectedForDeletion(2));
  // Marking past the end neither throws nor grows the list.
  lines.SelectHorLineForDeletion(7, true);
  EXPECT_FALSE(lines.IsHorLineSelectedForDeletion(7));

  // Vertical marks are a list of their own, sized from the single vertical line, so index 1 is
  // already outside it.
  lines.SelectAllVLinesForDeletion(true);
  EXPECT_TRUE(lines.IsVerLineSelectedForDeletion(0));
  EXPECT_FALSE(lines.IsVerLineSelectedForDeletion(1));
}

// The two directions of select-all differ: true touches the line marks alone, while false also
// sizes and resets the comb marks. Code that wants to keep comb marks must therefore not deselect
// all lines after setting them.
TEST(LinesDetection, ClearingTheLinesClearsTheCombsToo) {
  LinesDetection lines;
  for (int i = 0; i < 3; ++i) lines.AddHorLine(sLineInfo{});
  lines.SelectHorCombForDeletion(1, true);
  EXPECT_FALSE(lines.IsHorCombSelectedForDeletion(1));  // not sized yet
  lines.SelectAllHLinesForDeletion(false);               // sizes the comb marks, all false
  lines.SelectHorCombForDeletion(1, true);
  EXPECT_TRUE(lines.IsHorCombSelectedForDeletion(1));
  lines.SelectAllHLinesForDeletion(true);  // leaves the comb marks alone
  EXPECT_TRUE(lines.IsHorCombSelectedForDeletion(1));
  lines.SelectAllHLinesForDeletion(false);
  EXPECT_FALSE(lines.IsHorCombSelectedForDeletion(1));
  // A copy carries the marks.
  lines.SelectAllHLinesForDeletion(true);
  const LinesDetection copy(lines);
  EXPECT_TRUE(copy.IsHorLineSelectedForDeletion(2));
}

TEST(LinesDetection, RunsReconnectWithinTheirTolerance) {
  // Same row: t = 0, the intervals must overlap strictly.
  EXPECT_TRUE(Access::Hor({0, 5, 10, 0, 0, 0, nullptr}, {9, 5, 20, 0, 0, 0, nullptr}));
  // A run ending at 10 and one starting at 10 merely touch, and 10 < 10 fails.
  EXPECT_FALSE(Access::Hor({0, 5, 10, 0, 0, 0, nullptr}, {10, 5, 20, 0, 0, 0, nullptr}));
  // Thirty rows apart: t = 10, a gap of up to 10 pixels still reconnects.
  EXPECT_TRUE(Access::Hor({0, 0, 10, 0, 0, 0, nullptr}, {19, 30, 40, 0, 0, 0, nullptr}));
  // The comparison stays strict after widening: the limit is 10 + 10 = 20, so a start at 19 passes
  // and one at 20 does not.
  EXPECT_FALSE(Access::Hor({0, 0, 10, 0, 0, 0, nullptr}, {20, 30, 40, 0, 0, 0, nullptr}));
  // b above a: t is negative and narrows the test.
  EXPECT_FALSE(Access::Hor({0, 10, 10, 0, 0, 0, nullptr}, {8, 7, 20, 0, 0, 0, nullptr}));
  // Row 7 against row 10 is a difference of -3. That fits a limit of 10 - 3 = 7: the start at 6
  // passes, while the one at 8 fails although the plain intervals overlap.
  EXPECT_TRUE(Access::Hor({0, 10, 10, 0, 0, 0, nullptr}, {6, 7, 20, 0, 0, 0, nullptr}));
  // Vertical runs compare x distance and y intervals.
  EXPECT_TRUE(Access::Ver({5, 0, 0, 10, 0, 0, nullptr}, {5, 9, 0, 20, 0, 0, nullptr}));
  // Same column, so no tolerance, and touching ends are again not enough.
  EXPECT_FALSE(Access::Ver({5, 0, 0, 10, 0, 0, nullptr}, {5, 10, 0, 20, 0, 0, nullptr}));
  EXPECT_TRUE(Access::Ver({0, 0, 0, 10, 0, 0, nullptr}, {40, 19, 0, 30, 0, 0, nullptr}));
}

TEST(LinesDetection, ChainsAreExtendedAndMerged) {
  // The chains are linked through the `next` member of the runs themselves, so plain locals serve
  // as nodes. The fifth value is the group: 1 for the first chain, 2 for the second.
  tagRunInfo a{0, 0, 0, 0, 1, 0, nullptr}, b{0, 0, 0, 0, 1, 0, nullptr};
  tagRunInfo c{0, 0, 0, 0, 2, 0, nullptr}, d{0, 0, 0, 0, 2, 0, nullptr};
  Access::InsertNode(&a, &b);
  Access::InsertNode(&c, &d);
  EXPECT_EQ(a.next, &b);
  // The merge hangs the second chain behind the last node of the first, giving a, b, c, d, and
  // renumbers the moved nodes from group 2 to group 1. The null after d still ends the chain.
  Access::MergeLists(&a, &c);
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(c.group, 1);
  EXPECT_EQ(d.group, 1);
  EXPECT_EQ(d.next, nullptr);
  int32_t x = 3, y = 4;
  Access::Swap(&x, &y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 3);
}

TEST(FieldDetection, WithoutLineDetectorsHasNone) {
  FieldDetection fields;
  EXPECT_EQ(fields.GetLinesDetection(), nullptr);
  LinesDetection first, second;
  fields.AddLinesDetection(&first);
  fields.AddLinesDetection(&second);
  // With several detectors added, the first one is returned, by the same address that was passed
  // in.
  EXPECT_EQ(fields.GetLinesDetection(), &first);
  EXPECT_EQ(fields.GetFieldCount(), 0u);
  // A missing field throws, whereas a missing line detector is reported as null.
  EXPECT_THROW(fields.GetField(0), OutOfBoundsException);
  sFieldInfo info;
  info.type = 3;
  info.comb_count = 8;
  fields.AddField(info);
  EXPECT_EQ(fields.GetField(0).comb_count, 8);
  EXPECT_TRUE(fields.GetFindCombs());
}

TEST(FieldDetection, BoxWordsAreThoseWithoutText) {
  XDocWord* word = XDocWord::Create();
  // Empty text and texts made of brackets, bars, underscores, spaces or the ballot box sign count
  // as boxes. One letter, as in "[x]", is enough to make it text.
  for (const auto& [text, box] : {std::pair<const wchar_t*, bool>{L"", true}, {L"[ ]", true}, {L"\u2610", true},
                                  {L"|_|", true}, {L"[x]", false}, {L"Name", false}}) {
    word->SetText(text);
    // The failure message prints the code of the first character, since wide text does not print
    // readably to a narrow stream. For the empty text that is the terminator, 0.
    EXPECT_EQ(FieldDetection::WordIsBox(word), box) << static_cast<int>(text[0]);
  }
  EXPECT_FALSE(FieldDetection::WordIsBox(nullptr));
  word->Release();
}

// A bitonal page at 200 dpi with a horizontal rule (400 x 3 pixels at row
// 50), a vertical rule (2 x 300 pixels at column 100) crossing it, a filled
// square of 20 pixels (a character) and a solid block of 100 pixels.
Image* FormPage() {
  // The caller receives the reference made here and has to release it.
  Image* image = Image::Create();
  // At 200 dpi a millimetre is 200 / 25.4, about 7.9 pixels. The default minimum line length of 10
  // mm is thus about 79 pixels, which the 400-pixel rule exceeds and the 20-pixel square does not.
  image->CreateBinaryImage(600, 500, 200.0f, 200.0f);
  auto fill = [image](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) image->SetPixel(x, y, 1);
  };
  fill(50, 50, 400, 3);
  fill(100, 20, 2, 300);
  fill(300, 200, 20, 20);
  fill(450, 350, 100, 100);
  return image;
}

TEST(LinesDetection, DetectsRulesButNotCharactersOrBlocks) {
  Image* image = FormPage();
  LinesDetection* lines = LinesDetection::Create();
  // The return value says that the area was searched, not that a line was found; the settings test
  // below gets true with no lines.
  ASSERT_TRUE(lines->DetectLines(image, 0, 0, 600, 499));
  ASSERT_EQ(lines->GetHorLinesCount(), 1u);
  ASSERT_EQ(lines->GetVerLinesCount(), 1u);
  const sLineInfo& hor = lines->GetHorLine(0);
  EXPECT_EQ(hor.x1, 50);
  // End coordinates are inclusive: 50 + 400 - 1 = 449 across, and rows 50 to 52 for a thickness of
  // 3.
  EXPECT_EQ(hor.x2, 449);
  EXPECT_EQ(hor.y1, 50);
  EXPECT_EQ(hor.y2, 52);
  EXPECT_EQ(hor.width, 3);
  const sLineInfo& ver = lines->GetVerLine(0);
  EXPECT_EQ(ver.x1, 100);
  EXPECT_EQ(ver.x2, 101);
  EXPECT_EQ(ver.y1, 20);
  // Inclusive as well: 20 + 300 - 1 = 319.
  EXPECT_EQ(ver.y2, 319);
  EXPECT_THROW(lines->GetHorLine(1), OutOfBoundsException);
  // A detection starts the marks unsized.
  EXPECT_FALSE(lines->IsHorLineSelectedForDeletion(0));

  // The marks have to be set again after each detection, because removal works from them and a new
  // detection leaves them unsized.
  lines->SelectAllHLinesForDeletion(true);
  lines->RemoveSelectedLinesFromImage(image);
  EXPECT_EQ(image->GetPixel(200, 51), 0);
  EXPECT_EQ(image->GetPixel(100, 200), 1);  // the vertical rule stays
  EXPECT_EQ(image->GetPixel(310, 210), 1);  // and the character
  ASSERT_TRUE(lines->DetectLines(image, 0, 0, 600, 499));
  EXPECT_EQ(lines->GetHorLinesCount(), 0u);
  // The vertical rule is still found as one line, although the removed rule crossed it at rows 50
  // to 52.
  EXPECT_EQ(lines->GetVerLinesCount(), 1u);
  EXPECT_EQ(lines->Release(), 0);
  image->Release();
}

TEST(LinesDetection, SettingsChooseWhatIsFound) {
  Image* image = FormPage();
  LinesDetection lines;
  lines.SetDetectVerLines(false);
  // 60 mm is about 472 pixels at this resolution.
  lines.SetMinHorLineLenMM(60.0);  // longer than the 400-pixel rule (50.8 mm)
  ASSERT_TRUE(lines.DetectLines(image, 0, 0, 600, 499));
  EXPECT_EQ(lines.GetHorLinesCount(), 0u);
  EXPECT_EQ(lines.GetVerLinesCount(), 0u);
  lines.SetMinHorLineLenMM(10.0);
  // Only the left part of the page: the rule is cut at the area's edge.
  ASSERT_TRUE(lines.DetectLines(image, 0, 0, 200, 100));
  ASSERT_EQ(lines.GetHorLinesCount(), 1u);
  // The area starts at column 0 and is 200 wide, so its last column is 199.
  EXPECT_EQ(lines.GetHorLine(0).x2, 199);
  // A gray image is not searched.
  Image* gray = Image::Create();
  gray->CreateGrayImage(10, 10, 200.0f, 200.0f);
  EXPECT_FALSE(lines.DetectLines(gray, 0, 0, 10, 10));
  // The refused call also drops the line found by the call before it.
  EXPECT_EQ(lines.GetHorLinesCount(), 0u);
  gray->Release();
  image->Release();
}

}  // namespace
}  // namespace Tarn
