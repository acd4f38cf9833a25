// The image-processing library's members of LinesDetection: creation, the
// line reads, the run-based line detection and the removal of marked lines,
// as described in LinesDetection.h.
#include <algorithm>
#include <cmath>
#include <deque>
#include <new>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/LinesDetection.h"

namespace Tarn {

namespace {

// Both values go into the kind field of each line that Collect reports, so a line can be told
// apart by direction once it has left its list.
constexpr double kMillimetresPerInch = 25.4;
constexpr int32_t kHorizontal = 0;
constexpr int32_t kVertical = 1;

// Rounds to the nearest pixel: 1 mm at 200 dpi is 7.87, so 8. A short length or a low resolution
// can give 0, which is why LineScanner and DetectLines raise some of the results to 1.
int32_t ToPixels(double mm, float dpi) {
  return static_cast<int32_t>(std::lround(mm / kMillimetresPerInch * dpi));
}

// The index is unsigned, so a negative number passed by a caller arrives as a huge one and fails
// the same single test.
const sLineInfo& LineAt(const std::vector<sLineInfo>& lines, unsigned int index) {
  if (index >= lines.size()) {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, static_cast<int32_t>(index),
                               static_cast<int32_t>(lines.size()));
  }
  return lines[index];
}

// The black pixels of a bitonal image, read along rows or along columns.
struct Raster {
  const unsigned char* data;
  // Bytes from one row to the next, padding included; it is not the width in pixels.
  uint32_t stride;
  // The leftmost pixel is the highest bit of its byte, and a set bit is black. For x = 10 this
  // reads byte 1 of the row and shifts it right by 5. Coordinates are not checked here; the
  // clipped Area keeps them inside the image.
  bool Black(int64_t x, int64_t y) const { return (data[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1; }
};

// The area to scan, already clipped to the image.
struct Area {
  int64_t left, top, right, bottom;  // right and bottom exclusive
};

// A singly linked list of runs with its end at hand, so that a run is appended without a walk.
// Both pointers are null once the group has been merged into another.
struct GroupChain {
  tagRunInfo* head = nullptr;
  tagRunInfo* tail = nullptr;
};

}  // namespace

// Finds the lines of one direction. Runs go along the scan lines (rows for
// horizontal lines, columns for vertical ones) and are kept in tagRunInfo
// form: x/endx along a row and y the row, or y/endy along a column and x
// the column.
class LineScanner {
 public:
  // A minimum of 1 lets every run pass when the threshold rounds to 0, and a gap of 0 means that
  // runs are unbroken black.
  LineScanner(const Raster& raster, const Area& area, bool horizontal, int32_t minRun, int32_t maxGap)
      : raster_(raster), area_(area), horizontal_(horizontal), min_run_(std::max(minRun, 1)),
        max_gap_(std::max(maxGap, 0)) {}

  // Only the runs of the scan line directly before are kept for comparison. A scan line without
  // runs therefore ends all groups above it, and what follows starts new ones.
  void Scan() {
    const int64_t lines_begin = horizontal_ ? area_.top : area_.left;
    const int64_t lines_end = horizontal_ ? area_.bottom : area_.right;
    std::vector<tagRunInfo*> previous, current;
    for (int64_t line = lines_begin; line < lines_end; ++line) {
      current.clear();
      FindRuns(line, current);
      for (tagRunInfo* run : current) Connect(run, previous);
      previous.swap(current);
    }
  }

  // Lines: groups long enough along the scan and thin enough across it.
  void Collect(int32_t minLength, int32_t maxWidth, int32_t kind, std::vector<sLineInfo>& lines) const {
    for (const GroupChain& group : groups_) {
      // Slots emptied by a merge stay in the vector and are passed over here.
      if (group.head == nullptr) continue;
      int64_t start = INT64_MAX, end = INT64_MIN, first = INT64_MAX, last = INT64_MIN;
      for (const tagRunInfo* run = group.head; run != nullptr; run = run->next) {
        start = std::min<int64_t>(start, horizontal_ ? run->x : run->y);
        end = std::max<int64_t>(end, horizontal_ ? run->endx : run->endy);
        first = std::min<int64_t>(first, horizontal_ ? run->y : run->x);
        last = std::max<int64_t>(last, horizontal_ ? run->y : run->x);
      }
      // endx and endy lie one past the last pixel, but first and last are both inside the group,
      // hence the + 1 for the width only. Runs from x = 10 to endx = 110 on rows 5 to 7 give
      // length 100 and width 3, reported as (10, 5) to (109, 7) with both corners included.
      const int64_t length = end - start;
      const int64_t width = last - first + 1;
      if (length < minLength || width > maxWidth) continue;
      sLineInfo line;
      line.x1 = static_cast<int32_t>(horizontal_ ? start : first);
      line.y1 = static_cast<int32_t>(horizontal_ ? first : start);
      line.x2 = static_cast<int32_t>(horizontal_ ? end - 1 : last);
      line.y2 = static_cast<int32_t>(horizontal_ ? last : end - 1);
      line.width = static_cast<int32_t>(width);
      line.kind = kind;
      line.group = group.head->group;
      lines.push_back(line);
    }
  }

 private:
  bool Black(int64_t along, int64_t line) const {
    return horizontal_ ? raster_.Black(along, line) : raster_.Black(line, along);
  }

  void FindRuns(int64_t line, std::vector<tagRunInfo*>& runs) {
    const int64_t begin = horizontal_ ? area_.left : area_.top;
    const int64_t end = horizontal_ ? area_.right : area_.bottom;
    int64_t p = begin;
    while (p < end) {
      if (!Black(p, line)) {
        ++p;
        continue;
      }
      const int64_t start = p;
      int64_t last_black = p;
      // Looks ahead over white pixels while the gap may still be bridged. With max_gap_ = 2 and
      // black at 10, black at 13 is still reached (13 - 10 = 3), but black at 14 is not, and the
      // run ends at 10.
      for (++p; p < end && p - last_black <= max_gap_ + 1; ++p) {
        if (Black(p, line)) last_black = p;
      }
      // Steps back to just after the last black pixel, so that trailing white is not counted in
      // the run.
      p = last_black + 1;
      // The length tested includes bridged gaps. A run dropped here takes no part in grouping, so
      // it cannot link its neighbours either.
      if (p - start < min_run_) continue;
      tagRunInfo& run = runs_.emplace_back();
      if (horizontal_) {
        run.x = static_cast<int32_t>(start);
        run.endx = static_cast<int32_t>(p);
        run.y = static_cast<int32_t>(line);
      } else {
        run.y = static_cast<int32_t>(start);
        run.endy = static_cast<int32_t>(p);
        run.x = static_cast<int32_t>(line);
      }
      run.length = static_cast<int32_t>(p - start);
      runs.push_back(&run);
    }
  }

  bool Reconnect(const tagRunInfo* a, const tagRunInfo* b) const {
    return horizontal_ ? LinesDetection::HaveToReconnectHorObjects(a, b)
                       : LinesDetection::HaveToReconnectVerObjects(a, b);
  }

  // Joins the run to the groups of the runs of the previous scan line that
  // it reconnects with, merging those groups into the first.
  void Connect(tagRunInfo* run, const std::vector<tagRunInfo*>& previous) {
    int32_t group = -1;
    for (const tagRunInfo* above : previous) {
      if (!Reconnect(above, run)) continue;
      if (group < 0) {
        group = above->group;
        // These references into groups_ hold because the vector grows only after the loop.
        GroupChain& chain = groups_[static_cast<size_t>(group)];
        run->group = group;
        chain.tail->next = run;
        chain.tail = run;
      } else if (above->group != group) {
        GroupChain& into = groups_[static_cast<size_t>(group)];
        GroupChain& from = groups_[static_cast<size_t>(above->group)];
        tagRunInfo* from_tail = from.tail;
        // Merging at the tail keeps the walk to the chain's end short.
        LinesDetection::MergeLists(into.tail, from.head);
        into.tail = from_tail;
        // The slot is emptied, not erased, because group numbers are indexes into groups_ and
        // erasing would shift the ones behind it.
        from = GroupChain();
      }
    }
    if (group < 0) {
      run->group = static_cast<int32_t>(groups_.size());
      groups_.push_back(GroupChain{run, run});
    }
  }

  Raster raster_;
  Area area_;
  bool horizontal_;
  int32_t min_run_;
  int32_t max_gap_;
  std::deque<tagRunInfo> runs_;  // stable addresses for the chains
  // Indexed by the group number stored in the runs.
  std::vector<GroupChain> groups_;
};

LinesDetection* LinesDetection::Create() {
  auto* detection = new (std::nothrow) LinesDetection();
  if (detection == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  return detection;
}

// The count is copied to a local because the member is gone after the delete.
int32_t LinesDetection::Release() {
  const int32_t count = --ref_count_;
  if (count <= 0) delete this;
  return count;
}

// The reference points into the list and is lost when DetectLines runs again.
const sLineInfo& LinesDetection::GetHorLine(unsigned int index) const { return LineAt(hor_lines_, index); }

const sLineInfo& LinesDetection::GetVerLine(unsigned int index) const { return LineAt(ver_lines_, index); }

// Old lines and marks go first, so a call that returns false leaves nothing stale, and no mark can
// refer to a line of an earlier run. False means an image that is not bitonal or has no data; an
// area outside the image is a success without lines.
bool LinesDetection::DetectLines(const Image* image, int32_t left, int32_t top, int32_t width, int32_t height) {
  hor_lines_.clear();
  ver_lines_.clear();
  hor_marks_.clear();
  ver_marks_.clear();
  comb_marks_.clear();
  if (image == nullptr || image->GetBitsPerSample() != 1 || image->GetSamplesPerPixel() != 1 ||
      image->GetData() == nullptr) {
    return false;
  }
  // The sums are made in 64 bits so that left + width cannot overflow. A negative origin cuts the
  // area instead of moving it: left = -10 with width = 50 scans columns 0 to 39.
  const Area area{std::max<int64_t>(left, 0), std::max<int64_t>(top, 0),
                  std::min<int64_t>(static_cast<int64_t>(left) + width, image->GetImageWidth()),
                  std::min<int64_t>(static_cast<int64_t>(top) + height, image->GetImageHeight())};
  if (area.right <= area.left || area.bottom <= area.top) return true;
  const Raster raster{image->GetData(), image->GetByteWidth()};
  const float x_dpi = image->GetXResolution();
  const float y_dpi = image->GetYResolution();
  if (detect_hor_lines_) {
    // Lengths along a horizontal line use the x resolution and its thickness the y resolution; for
    // vertical lines they change places. This matters for images whose two resolutions differ, as
    // in fax pages.
    LineScanner scanner(raster, area, true, ToPixels(min_hor_run_len_mm_, x_dpi), run_max_gap_);
    scanner.Scan();
    scanner.Collect(ToPixels(min_hor_line_len_mm_, x_dpi), std::max(ToPixels(max_hor_line_width_mm_, y_dpi), 1),
                    kHorizontal, hor_lines_);
  }
  if (detect_ver_lines_) {
    LineScanner scanner(raster, area, false, ToPixels(min_ver_run_len_mm_, y_dpi), run_max_gap_);
    scanner.Scan();
    scanner.Collect(ToPixels(min_ver_line_len_mm_, y_dpi), std::max(ToPixels(max_ver_line_width_mm_, x_dpi), 1),
                    kVertical, ver_lines_);
  }
  return true;
}

// Expects the image that DetectLines read, or one of the same geometry, since the lines are in its
// pixel coordinates. The lists and marks stay as they are.
void LinesDetection::RemoveSelectedLinesFromImage(Image* image) const {
  if (image == nullptr) return;
  auto erase = [image](const sLineInfo& line) {
    // The corners are both part of the line, so x1 = 10 and x2 = 109 erase 100 columns. The whole
    // bounding rectangle goes, including whatever crosses the line there.
    image->EraseRect(line.x1, line.y1, line.x2 - line.x1 + 1, line.y2 - line.y1 + 1);
  };
  for (size_t i = 0; i < hor_lines_.size(); ++i) {
    if (IsHorLineSelectedForDeletion(static_cast<unsigned int>(i))) erase(hor_lines_[i]);
  }
  for (size_t i = 0; i < ver_lines_.size(); ++i) {
    if (IsVerLineSelectedForDeletion(static_cast<unsigned int>(i))) erase(ver_lines_[i]);
  }
}

}  // namespace Tarn
