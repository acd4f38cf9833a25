// The image-processing library's background deletion: deletion infos and
// zones, their XML, and the erasure of form ink from bitonal pages (the
// model is written in BackgroundDeletion.h).
#include "tarn/BackgroundDeletion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/XDocWord.h"
#include "tarn/XmlNode.h"

namespace Tarn {
namespace {

// A side of a frame counts as found where ink covers this share of it.
constexpr double kSideInkShare = 0.6;
// The thickness assumed for a side where none was measured: 0.3 mm.
constexpr double kAssumedThicknessMillimetres = 0.3;

// Read and clear access to the pixels of a bitonal page (a set bit is black).
class Bits {
 public:
  // Keeps the raw data pointer and the sizes only, so the image must outlive this object and keep
  // its buffer meanwhile.
  explicit Bits(const Image& image)
      : data_(image.GetData()), stride_(image.GetByteWidth()), width_(int32_t(image.GetImageWidth())),
        height_(int32_t(image.GetImageHeight())) {}
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Points off the page read as white, which lets callers probe past the edges.
  bool Ink(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    // Eight pixels share a byte, the leftmost in the highest bit: x = 10 is byte 1, shifted right
    // by 5.
    return (data_[size_t(y) * stride_ + size_t(x >> 3)] >> (7 - (x & 7))) & 1;
  }

 private:
  const unsigned char* data_;
  size_t stride_;
  int32_t width_, height_;
};

// Uses the same bit order as Bits::Ink, so x = 10 clears mask 0x20 of byte 1; points off the page
// are ignored.
void ClearPixel(Image& image, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || uint32_t(x) >= image.GetImageWidth() || uint32_t(y) >= image.GetImageHeight()) return;
  image.GetRow(uint32_t(y))[x >> 3] &= static_cast<unsigned char>(~(0x80u >> (x & 7)));
}

// A hundredth of an inch in pixels but at least 2: 3 at 300 dpi, 2 at 100 dpi. The vertical
// resolution serves both directions.
int32_t Tolerance(const Image& image) {
  return std::max<int32_t>(2, int32_t(std::lround(image.GetYResolution() / 100.0f)));
}

// At 300 dpi 300 * 0.3 / 25.4 is 3.54, rounded to 4 pixels; a very low resolution still gives 1.
int32_t AssumedThickness(const Image& image) {
  return std::max<int32_t>(1, int32_t(std::lround(image.GetYResolution() * kAssumedThicknessMillimetres / 25.4)));
}

// Saturates, so that sums made in 64 bits narrow to a coordinate without wrapping round.
int32_t ClampToInt(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Clears the ink of a straight band: a horizontal band spans columns
// [from, to) at rows [start, start + thickness); a vertical one the same
// with rows and columns exchanged. Runs across the band that are longer
// than the thickness plus twice the tolerance cross the line and stay.
void EraseBand(const Image& source, Image& result, bool horizontal, int64_t start, int64_t thickness, int64_t from,
               int64_t to) {
  // Runs are measured in the source while pixels are cleared in the result, so ink erased earlier
  // cannot shorten a stroke and make it look like part of the line. This needs two separate
  // images.
  const Bits bits(source);
  const int64_t tolerance = Tolerance(source);
  const int64_t extent = horizontal ? bits.Width() : bits.Height();
  const int64_t across = horizontal ? bits.Height() : bits.Width();
  // The band is widened by the tolerance on both sides and cut at the page edge: start 100,
  // thickness 4 and tolerance 3 cover rows 97 to 106, and the longest run that may go is 10.
  const int64_t bandFirst = std::max<int64_t>(start - tolerance, 0);
  const int64_t bandLast = std::min<int64_t>(start + thickness + tolerance, across);  // exclusive
  const int64_t longest = thickness + 2 * tolerance;
  // The ends are stretched as well, to catch a line that runs slightly past its nominal length.
  from = std::max<int64_t>(from - tolerance, 0);
  to = std::min<int64_t>(to + tolerance, extent);
  // Lets one loop serve both directions: "along" follows the line and "off" crosses it.
  auto ink = [&](int64_t along, int64_t off) {
    return horizontal ? bits.Ink(int32_t(along), int32_t(off)) : bits.Ink(int32_t(off), int32_t(along));
  };
  // Each position along the line is judged on its own, so a pen stroke crossing it keeps its ink
  // there while the line goes on both sides of it.
  for (int64_t along = from; along < to; ++along) {
    int64_t off = bandFirst;
    while (off < bandLast) {
      if (!ink(along, off)) {
        ++off;
        continue;
      }
      // The whole run through this pixel, measured beyond the band up to
      // the length that makes it a crossing stroke.
      int64_t runFirst = off;
      while (runFirst > 0 && ink(along, runFirst - 1) && off - runFirst <= longest) --runFirst;
      // Counting stops one pixel past the limit, which is enough to decide: with a limit of 10 a
      // stroke 40 pixels high is measured as 11 and stays.
      int64_t runEnd = off;
      while (runEnd < across && ink(along, runEnd) && runEnd - runFirst <= longest) ++runEnd;
      if (runEnd - runFirst <= longest) {
        // A short run may stick out of the band; only its part inside is cleared.
        for (int64_t p = std::max(runFirst, bandFirst); p < std::min(runEnd, bandLast); ++p) {
          if (horizontal) ClearPixel(result, int32_t(along), int32_t(p));
          else ClearPixel(result, int32_t(p), int32_t(along));
        }
      }
      // Skip the rest of this run inside the band.
      while (off < bandLast && ink(along, off)) ++off;
    }
  }
}

// Finds the side of a frame near `position`: the lines (rows for a
// horizontal side) within the tolerance whose ink covers the share of
// [from, to). Answers false when none does.
bool FindSide(const Image& source, bool horizontal, int64_t position, int64_t from, int64_t to, int64_t& start,
              int64_t& thickness) {
  const Bits bits(source);
  const int64_t tolerance = Tolerance(source);
  const int64_t across = horizontal ? bits.Height() : bits.Width();
  // The side is cut to the page first, so the ink share below refers to the visible part; a side
  // wholly off the page is not found.
  from = std::max<int64_t>(from, 0);
  to = std::min<int64_t>(to, horizontal ? bits.Width() : bits.Height());
  if (to <= from) return false;
  // A line is dense when enough of its pixels are ink: over a length of 200 it needs 120, so gaps
  // and broken print are tolerated.
  auto dense = [&](int64_t off) {
    if (off < 0 || off >= across) return false;
    int64_t count = 0;
    for (int64_t along = from; along < to; ++along) {
      count += horizontal ? bits.Ink(int32_t(along), int32_t(off)) : bits.Ink(int32_t(off), int32_t(along));
    }
    return double(count) >= kSideInkShare * double(to - from);
  };
  int64_t first = -1, last = -1;
  // The first and last dense lines in the window bound the side, and lines between them need not
  // be dense: two thin rules close together count as one thick side.
  for (int64_t off = position - tolerance; off <= position + tolerance; ++off) {
    if (dense(off)) {
      if (first < 0) first = off;
      last = off;
    }
  }
  if (first < 0) return false;
  // A thick side may reach beyond the window: follow it while it stays dense.
  const int64_t limit = 4 * tolerance + AssumedThickness(source);
  while (last + 1 - first < limit && dense(last + 1)) ++last;
  while (last + 1 - first < limit && dense(first - 1)) --first;
  start = first;
  thickness = last - first + 1;
  return true;
}

// A side found in the source: rows (or columns) [start, start + thickness).
struct Side {
  // Stays false for a side that was not asked for or not seen; start and thickness then mean
  // nothing, as FindSide sets them only on success.
  bool found = false;
  int64_t start = 0;
  int64_t thickness = 0;
};

// Erases at the measured place and thickness rather than at the expected position, so a side a few
// pixels off is still hit. If none is found nothing is erased, since the ink there may be
// handwriting.
Side EraseSide(const Image& source, Image& result, bool horizontal, int64_t position, int64_t from, int64_t to) {
  Side side;
  side.found = FindSide(source, horizontal, position, from, to, side.start, side.thickness);
  if (side.found) EraseBand(source, result, horizontal, side.start, side.thickness, from, to);
  return side;
}

// Where a horizontal and a vertical side of one frame meet, each looks like
// a stroke crossing the other and stays: the meeting square is frame ink.
void ClearMeeting(Image& result, const Side& horizontal, const Side& vertical) {
  // Without both measured sides there is no meeting square to clear.
  if (!horizontal.found || !vertical.found) return;
  for (int64_t y = horizontal.start; y < horizontal.start + horizontal.thickness; ++y) {
    for (int64_t x = vertical.start; x < vertical.start + vertical.thickness; ++x) {
      ClearPixel(result, ClampToInt(x), ClampToInt(y));
    }
  }
}

// Erases the chosen sides of a frame and returns the bottom side.
Side EraseFrame(const Image& source, Image& result, const BDRect& r, bool top, bool bottom, bool sides) {
  // right and lower are the last column and row inside the frame: left 100 and width 50 give 149.
  // The calls below add 1 because the search takes an exclusive end.
  const int64_t left = r.left, upper = r.top;
  const int64_t right = left + r.width - 1, lower = upper + int64_t(r.height) - 1;
  Side topSide, bottomSide, leftSide, rightSide;
  if (top) topSide = EraseSide(source, result, true, upper, left, right + 1);
  if (bottom) bottomSide = EraseSide(source, result, true, lower, left, right + 1);
  if (sides) {
    leftSide = EraseSide(source, result, false, left, upper, lower + 1);
    rightSide = EraseSide(source, result, false, right, upper, lower + 1);
  }
  // Sides that were not requested are still marked as not found, so their corners drop out here.
  for (const Side* h : {&topSide, &bottomSide}) {
    for (const Side* v : {&leftSide, &rightSide}) ClearMeeting(result, *h, *v);
  }
  // The comb needs the measured bottom line to clear the feet of its teeth.
  return bottomSide;
}

// Field edges are inclusive, so left 10 and right 19 make a width of 10. Edges in reversed order
// give size 0 instead of a negative one.
BDRect RectOfField(const sFieldInfo& field) {
  const int64_t width = int64_t(field.right) - field.left + 1;
  const int64_t height = int64_t(field.bottom) - field.top + 1;
  return {field.left, field.top, ClampToInt(std::max<int64_t>(width, 0)), ClampToInt(std::max<int64_t>(height, 0))};
}

// The rectangle is written only when the stored values pass the range check; on false the caller's
// value is unchanged.
bool ReadRect(XmlNode* node, BDRect& rect) {
  const int64_t left = node->GetPropertyLong(L"Left", 0), top = node->GetPropertyLong(L"Top", 0);
  const int64_t width = node->GetPropertyLong(L"Width", 0), height = node->GetPropertyLong(L"Height", 0);
  if (!IsUsableRect(left, top, width, height)) return false;
  rect = {int32_t(left), int32_t(top), int32_t(width), int32_t(height)};
  return true;
}

// The property names must stay those that ReadRect asks for.
void WriteRect(XmlNode* node, const BDRect& rect) {
  node->AddPropertyLong(L"Left", rect.left);
  node->AddPropertyLong(L"Top", rect.top);
  node->AddPropertyLong(L"Width", rect.width);
  node->AddPropertyLong(L"Height", rect.height);
}

// Shared edges count as contained, so two equal rectangles contain each other; CleanupDeletionInfo
// therefore tests for equality first.
bool Contains(const BDRect& outer, const BDRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top &&
         int64_t(outer.left) + outer.width >= int64_t(inner.left) + inner.width &&
         int64_t(outer.top) + outer.height >= int64_t(inner.top) + inner.height;
}

bool SameRect(const BDRect& a, const BDRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// Where the info lies on a registered page: its corners projected.
BDRect Place(const BDRect& rect, const MatchResult* match) {
  // Without a match the page counts as unregistered and the rectangle is used where it was
  // defined.
  if (match == nullptr) return rect;
  int32_t x0 = rect.left, y0 = rect.top;
  // This corner is the exclusive edge, so the difference of the projected corners is the size
  // directly. Only two corners are projected: the result stays upright even where the match
  // includes a skew.
  int32_t x1 = ClampToInt(int64_t(rect.left) + rect.width), y1 = ClampToInt(int64_t(rect.top) + rect.height);
  match->ProjectCoordinates(&x0, &y0);
  match->ProjectCoordinates(&x1, &y1);
  return {x0, y0, ClampToInt(std::max<int64_t>(int64_t(x1) - x0, 0)), ClampToInt(std::max<int64_t>(int64_t(y1) - y0, 0))};
}

// Four switches govern six kinds; a kind not listed here is off and its info is passed over during
// erasure.
bool KindIsOn(eBDIType type, bool lines, bool boxes, bool combs, bool labels) {
  switch (type) {
    case BDIT_Line:
    case BDIT_Underline: return lines;
    case BDIT_Checkbox:
    case BDIT_Simplerect: return boxes;
    case BDIT_Comb: return combs;
    case BDIT_Label: return labels;
    default: return false;
  }
}

}  // namespace

// Zero sizes are allowed. The far edge must fit in 32 bits too: left 2147483600 with width 100 is
// refused although each value fits alone.
bool IsUsableRect(int64_t left, int64_t top, int64_t width, int64_t height) {
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  if (width < 0 || height < 0 || left < kMin || top < kMin || width > kMax || height > kMax) return false;
  return left + width <= kMax && top + height <= kMax;
}

// Infos ------------------------------------------------------------------

BackgroundDeletionInfo::~BackgroundDeletionInfo() = default;
BackgroundDeletionInfoUnderline::~BackgroundDeletionInfoUnderline() = default;

// The caller owns the new object, which is still blank until its LoadFromXml fills it. An unknown
// type gives null, and the zone's loader skips such an entry.
BackgroundDeletionInfo* BackgroundDeletionInfo::Create(uint32_t type) {
  switch (type) {
    case BDIT_Line: return new BackgroundDeletionInfoLine();
    case BDIT_Comb: return new BackgroundDeletionInfoComb();
    case BDIT_Label: return new BackgroundDeletionInfoLabel();
    case BDIT_Checkbox: return new BackgroundDeletionInfoCheckbox();
    case BDIT_Simplerect: return new BackgroundDeletionInfoSimplerect();
    case BDIT_Underline: return new BackgroundDeletionInfoUnderline();
    default: return nullptr;
  }
}

// The type written here is what BackgroundDeletionZone::LoadFromXml hands to Create to pick the
// class again; the derived versions add their own properties after it.
void BackgroundDeletionInfo::SaveToXml(XmlNode* node) const {
  node->AddPropertyLong(L"Type", int32_t(type_));
  WriteRect(node, rect_);
}

// The type is not read here, as Create has already fixed it. On false the zone discards the info.
bool BackgroundDeletionInfo::LoadFromXml(XmlNode* node) { return ReadRect(node, rect_); }

BackgroundDeletionInfoLine::BackgroundDeletionInfoLine(const sLineInfo& line, bool horizontal)
    : BackgroundDeletionInfo(BDIT_Line) {
  isHor_ = horizontal;
  li_ = line;
  // The ends may come in either order and both belong to the line: x1 = 109 and x2 = 10 give left
  // 10 and width 100. A level line gets height 1.
  const int64_t left = std::min(line.x1, line.x2), top = std::min(line.y1, line.y2);
  const int64_t width = int64_t(std::max(line.x1, line.x2)) - left + 1;
  const int64_t height = int64_t(std::max(line.y1, line.y2)) - top + 1;
  rect_ = {int32_t(left), int32_t(top), ClampToInt(width), ClampToInt(height)};
}

void BackgroundDeletionInfoLine::SaveToXml(XmlNode* node) const {
  BackgroundDeletionInfo::SaveToXml(node);
  node->AddPropertyBool(L"IsHor", isHor_);
  node->AddPropertyLong(L"LineWidth", li_.width);
  node->AddPropertyLong(L"X1", li_.x1);
  node->AddPropertyLong(L"Y1", li_.y1);
  node->AddPropertyLong(L"X2", li_.x2);
  node->AddPropertyLong(L"Y2", li_.y2);
}

bool BackgroundDeletionInfoLine::LoadFromXml(XmlNode* node) {
  if (!BackgroundDeletionInfo::LoadFromXml(node)) return false;
  // When no direction is stored, the longer side of the rectangle decides, and a square counts as
  // horizontal.
  isHor_ = node->GetPropertyBool(L"IsHor", rect_.width >= rect_.height);
  li_.width = node->GetPropertyLong(L"LineWidth", 0);
  li_.x1 = node->GetPropertyLong(L"X1", rect_.left);
  li_.y1 = node->GetPropertyLong(L"Y1", rect_.top);
  li_.x2 = node->GetPropertyLong(L"X2", rect_.left);
  li_.y2 = node->GetPropertyLong(L"Y2", rect_.top);
  return true;
}

// Erases straight at the placed rectangle with no search for the line, unlike the frame kinds, so
// only the tolerance in EraseBand absorbs a displacement.
void BackgroundDeletionInfoLine::Erase(const Image& source, Image& result, const BDRect& placed) const {
  if (isHor_) {
    // A line flattened to height 0 by the projection still counts as 1 pixel thick; with a
    // tolerance of 3, runs of up to 7 pixels are then cleared.
    EraseBand(source, result, true, placed.top, std::max(placed.height, 1), placed.left,
              int64_t(placed.left) + placed.width);
  } else {
    EraseBand(source, result, false, placed.left, std::max(placed.width, 1), placed.top,
              int64_t(placed.top) + placed.height);
  }
}

BackgroundDeletionInfoCheckbox::BackgroundDeletionInfoCheckbox(const sFieldInfo& field)
    : BackgroundDeletionInfo(BDIT_Checkbox) {
  rect_ = RectOfField(field);
}

void BackgroundDeletionInfoCheckbox::Erase(const Image& source, Image& result, const BDRect& placed) const {
  // All four sides are looked for, each on its own: a side that is missing on the page does not
  // stop the others.
  EraseFrame(source, result, placed, true, true, true);
}

BackgroundDeletionInfoSimplerect::BackgroundDeletionInfoSimplerect(const sFieldInfo& field)
    : BackgroundDeletionInfo(BDIT_Simplerect) {
  rect_ = RectOfField(field);
}

void BackgroundDeletionInfoSimplerect::Erase(const Image& source, Image& result, const BDRect& placed) const {
  EraseFrame(source, result, placed, true, true, true);
}

BackgroundDeletionInfoUnderline::BackgroundDeletionInfoUnderline(const sFieldInfo& field)
    : BackgroundDeletionInfo(BDIT_Underline) {
  rect_ = RectOfField(field);
}

void BackgroundDeletionInfoUnderline::Erase(const Image& source, Image& result, const BDRect& placed) const {
  // Only the bottom side belongs to an underline; ink along the other edges of the field is left
  // alone.
  EraseFrame(source, result, placed, false, true, false);
}

BackgroundDeletionInfoComb::BackgroundDeletionInfoComb(const sFieldInfo& field)
    : BackgroundDeletionInfo(BDIT_Comb), combCount_(field.comb_count) {
  rect_ = RectOfField(field);
}

void BackgroundDeletionInfoComb::SaveToXml(XmlNode* node) const {
  BackgroundDeletionInfo::SaveToXml(node);
  node->AddPropertyLong(L"CombCount", combCount_);
}

bool BackgroundDeletionInfoComb::LoadFromXml(XmlNode* node) {
  if (!BackgroundDeletionInfo::LoadFromXml(node)) return false;
  // A negative stored count becomes 0, and Erase then removes the bottom line only.
  combCount_ = std::max<int32_t>(node->GetPropertyLong(L"CombCount", 0), 0);
  return true;
}

void BackgroundDeletionInfoComb::Erase(const Image& source, Image& result, const BDRect& placed) const {
  // The measured bottom line is kept, because the foot of each tooth has to be cleared against it
  // below.
  const Side bottom = EraseFrame(source, result, placed, false, true, false);
  if (combCount_ <= 0 || placed.width <= 0 || placed.height <= 0) return;
  // Teeth stand on the bottom line; look for them in the comb's lower third.
  const int64_t lower = int64_t(placed.top) + placed.height;
  // For top 100 and height 30 the search covers rows 120 to 129; higher up, writing between the
  // teeth could be mistaken for one. A very low comb still gets one row.
  const int64_t toothTop = lower - std::max<int64_t>(placed.height / 3, 1);
  // At most one cell per pixel column, which also bounds the loop when a loaded count is huge.
  const int64_t cells = std::min<int64_t>(combCount_, placed.width);
  // n cells have n + 1 teeth, both outer ones included: left 100, width 101 and 4 cells put them
  // at 100, 125, 150, 175 and 200.
  for (int64_t i = 0; i <= cells; ++i) {
    const int64_t x = placed.left + (int64_t(placed.width) - 1) * i / cells;
    Side tooth;
    tooth.found = FindSide(source, false, x, toothTop, lower, tooth.start, tooth.thickness);
    if (!tooth.found) continue;
    // The tooth is located in the lower third but erased over the whole height, so taller teeth
    // and full dividers go too.
    EraseBand(source, result, false, tooth.start, tooth.thickness, placed.top, lower);
    // The foot looks like a crossing stroke to both bands and would otherwise remain as a dot.
    ClearMeeting(result, bottom, tooth);
  }
}

BackgroundDeletionInfoLabel::BackgroundDeletionInfoLabel(const XDocWord& word) : BackgroundDeletionInfo(BDIT_Label) {
  rect_ = {word.GetLeft(), word.GetTop(), std::max(word.GetWidth(), 0), std::max(word.GetHeight(), 0)};
}

// The whole rectangle is blanked with no test for crossing strokes, so handwriting that overlaps
// the printed word goes with it.
void BackgroundDeletionInfoLabel::Erase(const Image&, Image& result, const BDRect& placed) const {
  result.EraseRect(placed.left, placed.top, placed.width, placed.height);
}

// Zones ------------------------------------------------------------------

BackgroundDeletionZone::BackgroundDeletionZone(const BackgroundDeletionZone& other) : rect_(other.rect_) {
  // Each zone owns its infos, so a copy needs clones; sharing the pointers would make both
  // destructors delete the same objects.
  infos_.reserve(other.infos_.size());
  for (const BackgroundDeletionInfo* info : other.infos_) infos_.push_back(info->Clone());
}

BackgroundDeletionZone& BackgroundDeletionZone::operator=(const BackgroundDeletionZone& other) {
  if (this == &other) return *this;
  // The clones are made first, so if one fails this zone is still intact. After the swap the local
  // copy holds the old infos and deletes them on leaving.
  BackgroundDeletionZone copy(other);
  rect_ = copy.rect_;
  infos_.swap(copy.infos_);
  return *this;
}

BackgroundDeletionZone::~BackgroundDeletionZone() {
  for (BackgroundDeletionInfo* info : infos_) delete info;
}

// The zone takes ownership and later deletes the info, so it must come from new and belong to no
// other zone. Null is ignored.
void BackgroundDeletionZone::AddInfo(BackgroundDeletionInfo* info) {
  if (info != nullptr) infos_.push_back(info);
}

// Later infos move down by one, so a caller deleting several should go from the highest index
// down. An index past the end does nothing.
void BackgroundDeletionZone::DeleteInfo(size_t index) {
  if (index >= infos_.size()) return;
  delete infos_[index];
  infos_.erase(infos_.begin() + std::ptrdiff_t(index));
}

void BackgroundDeletionZone::RemoveFromImage(const Image* source, Image* result, MatchResult* match,
                                             AutoRegistration*, bool lines, bool boxes, bool combs,
                                             bool labels, int32_t originLeft, int32_t originTop) const {
  // Source and result are addressed with the same coordinates and bit layout, so both must be
  // bitonal and equal in size; otherwise the result is left as it is.
  if (source == nullptr || result == nullptr || !source->IsBinary() || !result->IsBinary()) return;
  if (source->GetImageWidth() != result->GetImageWidth() || source->GetImageHeight() != result->GetImageHeight()) {
    return;
  }
  // Frames and lines are measured in the source, so the order of the infos does not affect what is
  // erased.
  for (const BackgroundDeletionInfo* info : infos_) {
    if (!KindIsOn(info->GetType(), lines, boxes, combs, labels)) continue;
    // The projection works in page coordinates, so it must come before the origin is subtracted.
    // For an image cut out of the page at column 450, a rectangle placed at 500 ends up at 50.
    BDRect placed = Place(info->GetRect(), match);
    placed.left = ClampToInt(int64_t(placed.left) - originLeft);
    placed.top = ClampToInt(int64_t(placed.top) - originTop);
    info->Erase(*source, *result, placed);
  }
}

void BackgroundDeletionZone::CleanupDeletionInfo() {
  // Judged on the list as it is, then removed: an info's fate never depends
  // on which others were dropped before it.
  std::vector<bool> redundant(infos_.size(), false);
  for (size_t i = 0; i < infos_.size(); ++i) {
    for (size_t j = 0; j < infos_.size() && !redundant[i]; ++j) {
      // Only infos of one kind can replace each other: a checkbox inside a simple rectangle has
      // sides of its own to erase.
      if (i == j || infos_[j]->GetType() != infos_[i]->GetType()) continue;
      // Equality is tested before containment, since equal rectangles contain each other and both
      // would be dropped. Containment carries over, so for every dropped info one that covers it
      // remains.
      if (SameRect(infos_[j]->GetRect(), infos_[i]->GetRect())) redundant[i] = j < i;  // the first of equals stays
      else redundant[i] = Contains(infos_[j]->GetRect(), infos_[i]->GetRect());
    }
  }
  std::vector<BackgroundDeletionInfo*> kept;
  for (size_t i = 0; i < infos_.size(); ++i) {
    if (redundant[i]) delete infos_[i];
    else kept.push_back(infos_[i]);
  }
  infos_.swap(kept);
}

void BackgroundDeletionZone::SaveToXml(XmlNode* node) const {
  WriteRect(node, rect_);
  // One BDI child is written per info, in list order, which loading keeps.
  for (const BackgroundDeletionInfo* info : infos_) info->SaveToXml(node->AddChild(XmlNode::Create(L"BDI")));
}

bool BackgroundDeletionZone::LoadFromXml(XmlNode* node) {
  // Everything is read into locals first, so an unusable zone rectangle returns false with the
  // present content untouched.
  BDRect rect;
  if (!ReadRect(node, rect)) return false;
  std::vector<BackgroundDeletionInfo*> infos;
  std::list<XmlNode*> children;
  node->FilterChildren(children, L"BDI");
  for (XmlNode* child : children) {
    BackgroundDeletionInfo* info = BackgroundDeletionInfo::Create(child->GetPropertySizet(L"Type", 0));
    // An unknown kind or an unusable rectangle costs only that entry; the rest of the zone still
    // loads.
    if (info == nullptr) continue;
    if (info->LoadFromXml(child)) infos.push_back(info);
    else delete info;
  }
  // The old infos are freed only once the new list is complete; after the swap the local vector
  // holds dangling pointers, but it does not own them and just goes away.
  for (BackgroundDeletionInfo* info : infos_) delete info;
  rect_ = rect;
  infos_.swap(infos);
  return true;
}

}  // namespace Tarn
