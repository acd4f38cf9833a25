// FieldDetection: the settings and results of the form-field detector, which
// finds boxes, check boxes, combs and underlined fields on a form image and
// the labels near them; and two small result holders of the detector,
// CombInfo and DebugInfo. The detection run belongs to the image-processing
// library; this class carries the settings, the found fields and the
// objects it was given (none of them owned).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class Image;
class LinesDetection;
class XDocument;
class CallBack;
class XDocWord;

// One detected field (208 bytes): its kind, the number of comb cells, its
// bounding box and the four corners (x, y pairs from top left, clockwise).
struct sFieldInfo {
  int32_t type = 0;        // 1 check box, 2 box, 3 comb, 5 underline
  int32_t comb_count = 0;  // cells of a comb
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t corners[8] = {};
  int32_t reserved[38] = {};
};
static_assert(sizeof(sFieldInfo) == 208, "a field record is 208 bytes");

class TARN_EXPORT FieldDetection {
 public:
  FieldDetection() = default;
  FieldDetection(const FieldDetection&) = default;
  FieldDetection& operator=(const FieldDetection&) = default;

  unsigned int GetFieldCount() const { return static_cast<unsigned int>(fields_.size()); }
  // The field at the index; throws OutOfBoundsException(8) outside the list.
  sFieldInfo GetField(unsigned int index) const;
  // The detector's results are appended here.
  void AddField(const sFieldInfo& field) { fields_.push_back(field); }
  Image* GetReferenceImage() const { return reference_image_; }
  void SetReferenceImage(Image* image) { reference_image_ = image; }
  unsigned int GetSampleCount() const { return static_cast<unsigned int>(samples_.size()); }
  // The first line detector, or null when there is none.
  LinesDetection* GetLinesDetection() const { return lines_detections_.empty() ? nullptr : lines_detections_.front(); }
  void AddLinesDetection(LinesDetection* detection) { lines_detections_.push_back(detection); }
  XDocument* GetRefXDoc() const { return ref_xdoc_; }
  XDocument* GetMatchedXDoc() const { return matched_xdoc_; }
  // The document read from the form, whose first page gives the labels.
  void SetMatchedXDoc(XDocument* document) { matched_xdoc_ = document; }
  void SetRefXDoc(XDocument* document) { ref_xdoc_ = document; }

  bool GetFindCheckBoxes() const { return find_check_boxes_; }
  void SetFindCheckBoxes(bool on) { find_check_boxes_ = on; }
  bool GetFindBoxes() const { return find_boxes_; }
  void SetFindBoxes(bool on) { find_boxes_ = on; }
  bool GetFindCombs() const { return find_combs_; }
  void SetFindCombs(bool on) { find_combs_ = on; }
  bool GetFindUnderlinedFields() const { return find_underlined_fields_; }
  void SetFindUnderlinedFields(bool on) { find_underlined_fields_ = on; }
  bool GetUseDottedLines() const { return use_dotted_lines_; }
  void SetUseDottedLines(bool on) { use_dotted_lines_ = on; }

  int32_t GetLabelMaxLabelLength() const { return label_max_label_length_; }
  void SetLabelMaxLabelLength(int32_t value) { label_max_label_length_ = value; }
  int32_t GetLabelMaxWordDist() const { return label_max_word_dist_; }
  void SetLabelMaxWordDist(int32_t value) { label_max_word_dist_ = value; }
  int32_t GetLabelExpandSearchX() const { return label_expand_search_x_; }
  void SetLabelExpandSearchX(int32_t value) { label_expand_search_x_ = value; }
  int32_t GetLabelExpandSearchY() const { return label_expand_search_y_; }
  void SetLabelExpandSearchY(int32_t value) { label_expand_search_y_ = value; }
  int32_t GetOCRPageIndex() const { return ocr_page_index_; }
  void SetOCRPageIndex(int32_t index) { ocr_page_index_ = index; }

  double GetPatternMinSet() const { return pattern_min_set_; }
  void SetPatternMinSet(double share) { pattern_min_set_ = share; }
  double GetPatternMinUnset() const { return pattern_min_unset_; }
  void SetPatternMinUnset(double share) { pattern_min_unset_ = share; }
  int32_t GetPatternSubSample() const { return pattern_sub_sample_; }
  void SetPatternSubSample(int32_t value) { pattern_sub_sample_ = value; }
  bool GetPatternEraseOverlapping() const { return pattern_erase_overlapping_; }
  void SetPatternEraseOverlapping(bool on) { pattern_erase_overlapping_ = on; }

  void SetCallBack(CallBack* callback) { callback_ = callback; }
  CallBack* GetCallBack() const { return callback_; }

  // Whether a word of a page stands for a printed box rather than text: its
  // text, spaces aside, is empty or made only of the characters that a box
  // or check box is read as ("[", "]", "|", "_", box drawing U+2500-U+257F,
  // ballot boxes U+2610-U+2612). A null word is no box.
  static bool WordIsBox(XDocWord* word);

  // Finds the fields of a blank form from its lines: the first line
  // detector (GetLinesDetection, with its own settings) reads the bitonal
  // image, and the fields found replace the previous ones. False when there
  // is no line detector or the image is not bitonal.
  //   - A box: two horizontal lines of the same extent closed by vertical
  //     lines at both ends (the nearest lower line that closes it). Small
  //     square boxes (both sides at most 8 mm, sides within 1 : 1.5) are
  //     check boxes (type 1), the others boxes (type 2); vertical lines
  //     across the whole inside of a box divide it into comb cells.
  //   - A comb (type 3): a horizontal line not used by a box, with at least
  //     two short vertical lines (under 15 mm) standing on it; the cells are
  //     the teeth less one, the field reaches from the highest tooth to the
  //     line.
  //   - An underline (type 5): a horizontal line of at least 20 mm used by
  //     neither, whose field is the 8 mm above it and the line.
  // Line ends count as meeting within twice the erasing tolerance (one pixel
  // per 50 dpi, at least 4). Before the fields are built, lines shorter than
  // 10 mm that touch no line of the other direction are dropped from the
  // line detector's results: with settings that find comb teeth and check-box
  // sides, the strokes of printed letters are found too.
  bool DetectFields(const Image* image);

 private:
  std::vector<sFieldInfo> fields_;
  Image* reference_image_ = nullptr;  // not owned
  std::vector<void*> samples_;        // not owned
  std::vector<LinesDetection*> lines_detections_;  // not owned
  XDocument* ref_xdoc_ = nullptr;      // not owned
  XDocument* matched_xdoc_ = nullptr;  // not owned
  bool find_check_boxes_ = true;
  bool find_boxes_ = true;
  bool find_combs_ = true;
  bool find_underlined_fields_ = true;
  bool use_dotted_lines_ = false;
  int32_t label_max_label_length_ = 40;
  int32_t label_max_word_dist_ = 20;
  int32_t label_expand_search_x_ = 100;
  int32_t label_expand_search_y_ = 50;
  int32_t ocr_page_index_ = 0;
  double pattern_min_set_ = 0.5;
  double pattern_min_unset_ = 0.5;
  int32_t pattern_sub_sample_ = 1;
  bool pattern_erase_overlapping_ = false;
  CallBack* callback_ = nullptr;  // not owned
};

// The cells of one comb.
class TARN_EXPORT CombInfo {
 public:
  struct Cell {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
  };

  CombInfo() = default;
  CombInfo(const CombInfo&) = default;
  CombInfo& operator=(const CombInfo&) = default;

  std::vector<Cell>& GetCells() { return cells_; }

 private:
  std::vector<Cell> cells_;
};

// Diagnostics of one detection run: images and texts by stage (not owned).
class TARN_EXPORT DebugInfo {
 public:
  DebugInfo() = default;
  DebugInfo(const DebugInfo&) = default;
  DebugInfo& operator=(const DebugInfo&) = default;

  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }

 private:
  bool enabled_ = false;
};

}  // namespace Tarn
