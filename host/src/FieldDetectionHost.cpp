// The image-processing library's members of FieldDetection: reading one
// found field with its index checked, and telling box words from text.
#include "tarn/Exceptions.h"
#include "tarn/FieldDetection.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "tarn/Image.h"
#include "tarn/LinesDetection.h"
#include "tarn/XDocWord.h"

namespace Tarn {

// Finds form fields in a binary image from its straight lines and returns them by checked index.
// DetectFields fetches the lines, drops lone short ones and makes three passes: boxes first, then
// combs, then underlines. Flags for used lines carry over from pass to pass, so a line that forms
// a box is not reported again as a comb or an underline, and the order of the passes matters.
// WordIsBox works on recognised text instead and tells whether a word consists of box characters
// alone.
sFieldInfo FieldDetection::GetField(unsigned int index) const {
  if (index >= fields_.size()) {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, static_cast<int32_t>(index),
                               static_cast<int32_t>(fields_.size()));
  }
  return fields_[index];
}

namespace {

// Besides the box-drawing and ballot-box ranges this takes the plain characters with which boxes
// are imitated in text.
bool IsBoxCharacter(wchar_t c) {
  constexpr wchar_t kBoxDrawingFirst = 0x2500, kBoxDrawingLast = 0x257F;
  constexpr wchar_t kBallotBoxFirst = 0x2610, kBallotBoxLast = 0x2612;
  return c == L'[' || c == L']' || c == L'|' || c == L'_' || (c >= kBoxDrawingFirst && c <= kBoxDrawingLast) ||
         (c >= kBallotBoxFirst && c <= kBallotBoxLast);
}

}  // namespace

// One other character decides against a box: "[ ]" and "|__|" are boxes, "[x]" is not. An empty
// word or one of spaces alone counts as a box, while null does not.
bool FieldDetection::WordIsBox(XDocWord* word) {
  if (word == nullptr) return false;
  for (wchar_t c : word->GetText()) {
    if (c != L' ' && !IsBoxCharacter(c)) return false;
  }
  return true;
}

}  // namespace Tarn

// Field detection from lines ----------------------------------------------------------

namespace Tarn {
namespace {

// Sizes are in millimetres so that they hold at any resolution; the aspect limit is a plain ratio.
constexpr double kCheckBoxMaxSideMillimetres = 8.0;
constexpr double kCheckBoxMaxAspect = 1.5;
constexpr double kCombToothMaxMillimetres = 15.0;
constexpr double kUnderlineMinMillimetres = 20.0;
constexpr double kUnderlineFieldMillimetres = 8.0;
constexpr double kLoneLineMinMillimetres = 10.0;

// An inch has 25.4 mm, and adding 0.5 rounds to the nearest pixel: 8 mm at 300 dpi is 94.49, so 94
// pixels.
int32_t Millimetres(double mm, float dpi) { return static_cast<int32_t>(mm * dpi / 25.4 + 0.5); }

bool Near(int64_t a, int64_t b, int64_t tolerance) { return a - b <= tolerance && b - a <= tolerance; }

// A vertical line that runs from about `top` to about `bottom` near x.
bool HasVertical(const std::vector<sLineInfo>& verticals, int64_t x, int64_t top, int64_t bottom, int64_t tolerance,
                 std::vector<bool>* used = nullptr) {
  for (size_t i = 0; i < verticals.size(); ++i) {
    const sLineInfo& v = verticals[i];
    // Either end may lie near x, or x may lie between them, which accepts a slightly slanted line.
    if (Near(v.x1, x, tolerance) || Near(v.x2, x, tolerance) || (v.x1 <= x && x <= v.x2)) {
      // The line may run past both ends, so one long table rule can serve as the side of several
      // boxes.
      if (v.y1 <= top + tolerance && v.y2 >= bottom - tolerance) {
        // Marks only the first line that fits, then returns.
        if (used) (*used)[i] = true;
        return true;
      }
    }
  }
  return false;
}

// Whether two lines of other directions touch: their boxes, widened by the
// tolerance, overlap.
bool Touch(const sLineInfo& a, const sLineInfo& b, int64_t tolerance) {
  // Widening to 64 bits first keeps the subtraction from overflowing near the limits of int32_t.
  return int64_t(a.x1) - tolerance <= b.x2 && int64_t(b.x1) - tolerance <= a.x2 &&
         int64_t(a.y1) - tolerance <= b.y2 && int64_t(b.y1) - tolerance <= a.y2;
}

// Keeps a line if it is long enough or touches one of the other direction, so the short sides of a
// check box survive while specks and dashes go.
void DropLoneShortLines(std::vector<sLineInfo>& horizontals, std::vector<sLineInfo>& verticals, int64_t minWidth,
                        int64_t minHeight, int64_t tolerance) {
  auto keep = [&](const sLineInfo& line, bool horizontal, const std::vector<sLineInfo>& others) {
    const int64_t length = horizontal ? int64_t(line.x2) - line.x1 + 1 : int64_t(line.y2) - line.y1 + 1;
    if (length >= (horizontal ? minWidth : minHeight)) return true;
    for (const sLineInfo& other : others) {
      if (Touch(line, other, tolerance)) return true;
    }
    return false;
  };
  // The kept lines go to separate lists so that both loops judge against the full originals.
  // Filtering in place would make the verticals' result depend on what was removed from the
  // horizontals.
  std::vector<sLineInfo> keptHorizontals, keptVerticals;
  for (const sLineInfo& line : horizontals) {
    if (keep(line, true, verticals)) keptHorizontals.push_back(line);
  }
  for (const sLineInfo& line : verticals) {
    if (keep(line, false, horizontals)) keptVerticals.push_back(line);
  }
  horizontals.swap(keptHorizontals);
  verticals.swap(keptVerticals);
}

sFieldInfo MakeField(int32_t type, int32_t combs, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  sFieldInfo field;
  field.type = type;
  field.comb_count = combs;
  field.left = left;
  field.top = top;
  field.right = right;
  field.bottom = bottom;
  // Corner points as x, y pairs, clockwise from the top left.
  const int32_t corners[8] = {left, top, right, top, right, bottom, left, bottom};
  std::copy(std::begin(corners), std::end(corners), std::begin(field.corners));
  return field;
}

}  // namespace

// Returns false without a lines detection, without an image, for an image that is not binary, or
// if the line search fails. In these cases the fields of an earlier run remain, because the list
// is cleared only after the lines were found.
bool FieldDetection::DetectFields(const Image* image) {
  LinesDetection* lines = GetLinesDetection();
  if (lines == nullptr || image == nullptr || !image->IsBinary()) return false;
  if (!lines->DetectLines(image, 0, 0, int32_t(image->GetImageWidth()), int32_t(image->GetImageHeight()))) return false;
  fields_.clear();
  const float xdpi = image->GetXResolution(), ydpi = image->GetYResolution();
  // About a fiftieth of an inch, but at least 4 pixels: 300 dpi gives 6, and 150 dpi gives 3,
  // which is raised to 4. The same value serves both directions.
  const int64_t tolerance = std::max<int64_t>(4, int64_t(ydpi / 50.0f + 0.5f));
  std::vector<sLineInfo> horizontals, verticals;
  for (unsigned int i = 0; i < lines->GetHorLinesCount(); ++i) horizontals.push_back(lines->GetHorLine(i));
  for (unsigned int i = 0; i < lines->GetVerLinesCount(); ++i) verticals.push_back(lines->GetVerLine(i));
  DropLoneShortLines(horizontals, verticals, Millimetres(kLoneLineMinMillimetres, xdpi),
                     Millimetres(kLoneLineMinMillimetres, ydpi), tolerance);
  // Hands the filtered lines back, so that whoever reads them from the detection sees the set the
  // fields were built from.
  lines->ReplaceLines(horizontals, verticals);
  std::vector<bool> horizontalUsed(horizontals.size(), false), verticalUsed(verticals.size(), false);

  // Boxes: each horizontal line with the nearest lower one that closes it.
  for (size_t a = 0; a < horizontals.size(); ++a) {
    const sLineInfo& upper = horizontals[a];
    int64_t best = -1;
    for (size_t b = 0; b < horizontals.size(); ++b) {
      const sLineInfo& lower = horizontals[b];
      // Requires a real gap below the upper line, so a thick rule found as two close lines does
      // not become a flat box.
      if (b == a || lower.y1 <= upper.y2 + tolerance) continue;
      if (!Near(lower.x1, upper.x1, tolerance) || !Near(lower.x2, upper.x2, tolerance)) continue;
      if (!HasVertical(verticals, upper.x1, upper.y1, lower.y2, tolerance) ||
          !HasVertical(verticals, upper.x2, upper.y1, lower.y2, tolerance)) {
        continue;
      }
      // Taking the nearest closing line yields the single rows of a table rather than one box
      // around several of them.
      if (best < 0 || lower.y1 < horizontals[size_t(best)].y1) best = int64_t(b);
    }
    if (best < 0) continue;
    const sLineInfo& lower = horizontals[size_t(best)];
    // The search above called this without the flags, since a candidate could still lose to a
    // nearer one. Only the sides of the chosen box are marked now.
    HasVertical(verticals, upper.x1, upper.y1, lower.y2, tolerance, &verticalUsed);
    HasVertical(verticals, upper.x2, upper.y1, lower.y2, tolerance, &verticalUsed);
    // Used lines are not skipped in this pass, so the lower edge of one box can be the upper edge
    // of the next.
    horizontalUsed[a] = horizontalUsed[size_t(best)] = true;
    const int64_t width = int64_t(upper.x2) - upper.x1 + 1, height = int64_t(lower.y2) - upper.y1 + 1;
    int32_t dividers = 0;
    for (size_t v = 0; v < verticals.size(); ++v) {
      const sLineInfo& line = verticals[v];
      // A divider lies strictly inside both sides and spans the full height, each within the
      // tolerance; a shorter stroke in the box does not split it.
      if (line.x1 > upper.x1 + tolerance && line.x2 < upper.x2 - tolerance && line.y1 <= upper.y2 + tolerance &&
          line.y2 >= lower.y1 - tolerance) {
        ++dividers;
        verticalUsed[v] = true;
      }
    }
    const int64_t maxSide = std::max<int64_t>(Millimetres(kCheckBoxMaxSideMillimetres, xdpi), 1);
    // Both sides must be small and neither more than 1.5 times the other. With a limit of 94
    // pixels, 90 by 60 still passes and 90 by 50 does not.
    const bool square = width <= maxSide && height <= maxSide && width <= height * kCheckBoxMaxAspect &&
                        height <= width * kCheckBoxMaxAspect;
    const int32_t type = square && dividers == 0 ? 1 : 2;
    // Two dividers make three cells, while a box without dividers reports 0 and not 1. Only a
    // small, squarish box without dividers gets type 1.
    fields_.push_back(MakeField(type, dividers > 0 ? dividers + 1 : 0, upper.x1, upper.y1, upper.x2, lower.y2));
  }

  // Combs: teeth standing on a line that no box uses.
  const int64_t toothMax = Millimetres(kCombToothMaxMillimetres, ydpi);
  for (size_t h = 0; h < horizontals.size(); ++h) {
    if (horizontalUsed[h]) continue;
    const sLineInfo& base = horizontals[h];
    int32_t teeth = 0;
    int64_t top = base.y1;
    for (size_t v = 0; v < verticals.size(); ++v) {
      const sLineInfo& tooth = verticals[v];
      if (verticalUsed[v] || tooth.x2 < base.x1 - tolerance || tooth.x1 > base.x2 + tolerance) continue;
      // A tooth has to end at the base line and be no taller than 15 mm, which excludes long rules
      // that happen to stop there.
      if (!Near(tooth.y2, base.y2, tolerance) || int64_t(tooth.y2) - tooth.y1 + 1 > toothMax) continue;
      ++teeth;
      top = std::min<int64_t>(top, tooth.y1);
    }
    // One tooth encloses no cell. Its line stays unmarked and can still become an underline below.
    if (teeth < 2) continue;
    // The same test as in the counting loop, repeated to mark the teeth once it is certain that
    // they form a comb. The two conditions must be changed together.
    for (size_t v = 0; v < verticals.size(); ++v) {
      const sLineInfo& tooth = verticals[v];
      if (!verticalUsed[v] && tooth.x2 >= base.x1 - tolerance && tooth.x1 <= base.x2 + tolerance &&
          Near(tooth.y2, base.y2, tolerance) && int64_t(tooth.y2) - tooth.y1 + 1 <= toothMax) {
        verticalUsed[v] = true;
      }
    }
    horizontalUsed[h] = true;
    // Cells lie between teeth, so five teeth give four. The top is that of the tallest tooth.
    fields_.push_back(MakeField(3, teeth - 1, base.x1, int32_t(top), base.x2, base.y2));
  }

  // Underlines: the long lines left.
  const int64_t underlineMin = Millimetres(kUnderlineMinMillimetres, xdpi);
  const int64_t fieldHeight = Millimetres(kUnderlineFieldMillimetres, ydpi);
  for (size_t h = 0; h < horizontals.size(); ++h) {
    const sLineInfo& line = horizontals[h];
    // 20 mm at 300 dpi is 236 pixels; shorter lines left over yield no field.
    if (horizontalUsed[h] || int64_t(line.x2) - line.x1 + 1 < underlineMin) continue;
    // The field is the writing space above the line. At 300 dpi a line at y 500 gives a top of
    // 406, and one at y 50 is clamped to 0, the image's edge.
    const int32_t top = int32_t(std::max<int64_t>(int64_t(line.y1) - fieldHeight, 0));
    fields_.push_back(MakeField(5, 0, line.x1, top, line.x2, line.y2));
  }
  // True means that the search ran, even if it found no field.
  return true;
}

}  // namespace Tarn
