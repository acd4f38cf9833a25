// LinesDetection: the settings and results of the form-line detector
// (horizontal, dotted and vertical lines, combs), the per-line deletion marks
// that select lines for removal from an image, and the run records with
// which the detector chains line pieces into groups.
//
// A single select or query of a mark never resizes a mark list; only the
// two select-all operations (and a detection, which starts every mark list
// unsized) size them, so selecting on a list that has not been sized does
// nothing.
//
// Detection (bitonal images, a set bit is black): every row of the area is
// cut into runs of black pixels, a run bridging gaps of up to RunMaxGap
// white pixels; runs of at least the minimum run length join the group of
// every run of the row above that they reconnect with (the run-chain
// helpers below), and a group whose extent reaches the minimum line length
// while its thickness stays within the maximum line width is a horizontal
// line. Columns give the vertical lines the same way. Dotted lines and combs
// are not looked for. Millimetres become pixels at the image's resolution.
// The cost is one pass over the area per direction plus the runs found.
// Removal paints the bounding box of every marked line white.
//
// Defaults (lengths in millimetres, chosen for forms scanned at 200-300 dpi):
// runs of at least 1.0 mm (dotted 0.3 mm), lines of at least 10.0 mm
// (dotted 10.0 mm, vertical 10.0 mm), at most 1.5 mm wide; all kinds of line
// detected, no repair, ratio checked; a run needs 1 set pixel, gaps 1, 2, 3.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class Image;
class LineScanner;

// One detected line: its end points, width and kind (32 bytes).
struct sLineInfo {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  int32_t width = 0;
  int32_t kind = 0;
  int32_t group = 0;
  int32_t flags = 0;
};
static_assert(sizeof(sLineInfo) == 32, "a line record is 32 bytes");

// A run of set pixels: horizontal runs use startx, y and endx, vertical runs
// x, starty and endy. next chains the runs of one group (null at its end).
struct tagRunInfo {
  int32_t x = 0;  // x, or start x of a horizontal run
  int32_t y = 0;  // y, or start y of a vertical run
  int32_t endx = 0;
  int32_t endy = 0;
  int32_t group = 0;
  int32_t length = 0;
  tagRunInfo* next = nullptr;
};

class TARN_EXPORT LinesDetection {
 public:
  // The distance beyond which two runs reconnect only if their intervals
  // come within this many pixels.
  static constexpr int32_t kReconnectTolerance = 10;

  // A new detector holding one reference; throws BaseException(5) when it
  // cannot be allocated.
  static LinesDetection* Create();
  int32_t AddRefCount() { return ++ref_count_; }
  int32_t Release();

  LinesDetection() = default;
  // Copies every member but the reference count, which stays with each object.
  LinesDetection(const LinesDetection& other);
  LinesDetection& operator=(const LinesDetection& other);
  ~LinesDetection() = default;

  // Finds the lines in the rectangle of a bitonal image (clipped to it);
  // false, with no lines, for an image that is not bitonal.
  bool DetectLines(const Image* image, int32_t left, int32_t top, int32_t width, int32_t height);
  // Paints every line marked for deletion white.
  void RemoveSelectedLinesFromImage(Image* image) const;

  unsigned int GetHorLinesCount() const { return static_cast<unsigned int>(hor_lines_.size()); }
  unsigned int GetVerLinesCount() const { return static_cast<unsigned int>(ver_lines_.size()); }
  // The detector's results are appended here.
  void AddHorLine(const sLineInfo& line) { hor_lines_.push_back(line); }
  // Replaces the found lines (a detection's clean-up); every mark list
  // starts unsized again, as after a detection.
  void ReplaceLines(std::vector<sLineInfo> horizontal, std::vector<sLineInfo> vertical) {
    hor_lines_ = std::move(horizontal);
    ver_lines_ = std::move(vertical);
    hor_marks_.clear();
    ver_marks_.clear();
    comb_marks_.clear();
  }
  void AddVerLine(const sLineInfo& line) { ver_lines_.push_back(line); }
  // The line at the index; throws OutOfBoundsException(8) outside the list.
  const sLineInfo& GetHorLine(unsigned int index) const;
  const sLineInfo& GetVerLine(unsigned int index) const;

  void SelectHorLineForDeletion(unsigned int index, bool mark) { SetMark(hor_marks_, index, mark); }
  bool IsHorLineSelectedForDeletion(unsigned int index) const { return GetMark(hor_marks_, index); }
  void SelectVerLineForDeletion(unsigned int index, bool mark) { SetMark(ver_marks_, index, mark); }
  bool IsVerLineSelectedForDeletion(unsigned int index) const { return GetMark(ver_marks_, index); }
  void SelectHorCombForDeletion(unsigned int index, bool mark) { SetMark(comb_marks_, index, mark); }
  bool IsHorCombSelectedForDeletion(unsigned int index) const { return GetMark(comb_marks_, index); }
  // Sizes the horizontal marks to the lines, each equal to mark; a false
  // mark clears the comb marks too (sized to the horizontal lines).
  void SelectAllHLinesForDeletion(bool mark) {
    hor_marks_.assign(hor_lines_.size(), mark);
    if (!mark) comb_marks_.assign(hor_lines_.size(), false);
  }
  void SelectAllVLinesForDeletion(bool mark) { ver_marks_.assign(ver_lines_.size(), mark); }

  double GetMinHorRunLenMM() const { return min_hor_run_len_mm_; }
  void SetMinHorRunLenMM(double mm) { min_hor_run_len_mm_ = mm; }
  double GetMinHorDotRunLenMM() const { return min_hor_dot_run_len_mm_; }
  void SetMinHorDotRunLenMM(double mm) { min_hor_dot_run_len_mm_ = mm; }
  double GetMinVerRunLenMM() const { return min_ver_run_len_mm_; }
  void SetMinVerRunLenMM(double mm) { min_ver_run_len_mm_ = mm; }
  double GetMinHorLineLenMM() const { return min_hor_line_len_mm_; }
  void SetMinHorLineLenMM(double mm) { min_hor_line_len_mm_ = mm; }
  double GetMinHorDotLineLenMM() const { return min_hor_dot_line_len_mm_; }
  void SetMinHorDotLineLenMM(double mm) { min_hor_dot_line_len_mm_ = mm; }
  double GetMinVerLineLenMM() const { return min_ver_line_len_mm_; }
  void SetMinVerLineLenMM(double mm) { min_ver_line_len_mm_ = mm; }
  double GetMaxHorLineWidthMM() const { return max_hor_line_width_mm_; }
  void SetMaxHorLineWidthMM(double mm) { max_hor_line_width_mm_ = mm; }
  double GetMaxVerLineWidthMM() const { return max_ver_line_width_mm_; }
  void SetMaxVerLineWidthMM(double mm) { max_ver_line_width_mm_ = mm; }

  uint32_t GetHorDotSearchTypes() const { return hor_dot_search_types_; }
  void SetHorDotSearchTypes(uint32_t types) { hor_dot_search_types_ = types; }
  int32_t GetRunMinBitCount() const { return run_min_bit_count_; }
  void SetRunMinBitCount(int32_t count) { run_min_bit_count_ = count; }
  int32_t GetRunMaxGap() const { return run_max_gap_; }
  void SetRunMaxGap(int32_t gap) { run_max_gap_ = gap; }
  int32_t GetRunMaxGap2() const { return run_max_gap2_; }
  void SetRunMaxGap2(int32_t gap) { run_max_gap2_ = gap; }
  int32_t GetRunMaxGap3() const { return run_max_gap3_; }
  void SetRunMaxGap3(int32_t gap) { run_max_gap3_ = gap; }
  void SetPageNr(char page) { page_nr_ = page; }
  char GetPageNr() const { return page_nr_; }

  bool GetDetectHorLines() const { return detect_hor_lines_; }
  void SetDetectHorLines(bool on) { detect_hor_lines_ = on; }
  bool GetDetectHorDotLines() const { return detect_hor_dot_lines_; }
  void SetDetectHorDotLines(bool on) { detect_hor_dot_lines_ = on; }
  bool GetDetectVerLines() const { return detect_ver_lines_; }
  void SetDetectVerLines(bool on) { detect_ver_lines_ = on; }
  bool GetDetectHorCombs() const { return detect_hor_combs_; }
  void SetDetectHorCombs(bool on) { detect_hor_combs_ = on; }
  bool GetDetectVerCombs() const { return detect_ver_combs_; }
  void SetDetectVerCombs(bool on) { detect_ver_combs_ = on; }
  bool GetRepairCharacter() const { return repair_character_; }
  void SetRepairCharacter(bool on) { repair_character_ = on; }
  bool GetCheckRatio() const { return check_ratio_; }
  void SetCheckRatio(bool on) { check_ratio_ = on; }

 private:
  friend struct LinesDetectionTestAccess;
  friend class LineScanner;

  static void SetMark(std::vector<bool>& marks, unsigned int index, bool mark) {
    if (index < marks.size()) marks[index] = mark;
  }
  static bool GetMark(const std::vector<bool>& marks, unsigned int index) {
    return index < marks.size() && marks[index];
  }

  // The run-chain helpers of the detector.
  static void Swap(int32_t* a, int32_t* b);
  static void InsertNode(tagRunInfo* first, tagRunInfo* node);
  static void MergeLists(tagRunInfo* first, tagRunInfo* second);
  static bool HaveToReconnectHorObjects(const tagRunInfo* a, const tagRunInfo* b);
  static bool HaveToReconnectVerObjects(const tagRunInfo* a, const tagRunInfo* b);

  std::vector<sLineInfo> hor_lines_;
  std::vector<sLineInfo> ver_lines_;
  std::vector<bool> hor_marks_;
  std::vector<bool> ver_marks_;
  std::vector<bool> comb_marks_;
  double min_hor_run_len_mm_ = 1.0;
  double min_hor_dot_run_len_mm_ = 0.3;
  double min_ver_run_len_mm_ = 1.0;
  double min_hor_line_len_mm_ = 10.0;
  double min_hor_dot_line_len_mm_ = 10.0;
  double min_ver_line_len_mm_ = 10.0;
  double max_hor_line_width_mm_ = 1.5;
  double max_ver_line_width_mm_ = 1.5;
  uint32_t hor_dot_search_types_ = 0;
  int32_t run_min_bit_count_ = 1;
  int32_t run_max_gap_ = 1;
  int32_t run_max_gap2_ = 2;
  int32_t run_max_gap3_ = 3;
  char page_nr_ = 0;
  bool detect_hor_lines_ = true;
  bool detect_hor_dot_lines_ = true;
  bool detect_ver_lines_ = true;
  bool detect_hor_combs_ = true;
  bool detect_ver_combs_ = true;
  bool repair_character_ = false;
  bool check_ratio_ = true;
  int32_t ref_count_ = 1;
};

}  // namespace Tarn
