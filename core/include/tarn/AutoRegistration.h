// AutoRegistration: registration of a document page against its reference
// page, and the small records the zone placement shares with it
// (tagRect, tagZoneRect, SLocalRegInfo). Reference counted: Create gives the
// caller the first reference, Release gives one back.
//
// Model (the stand-in for the host's registration library; every figure
// below is what the tests predict):
//   - Layout (mode 1): the reference page is cut into a grid of blocks of
//     10 x 10 mm (a block every 15 mm, 5 mm from the page edges); every
//     block with ink is searched on the document page with the bitonal
//     matching kernel (BitonalMatch.h) over +-kLayoutRangeMM (14 mm, so
//     shifts up to 10 mm hold also under a turn of 1 degree) around no
//     shift. Each block found (agreement of its pixels at least 0.5, its
//     place not at the edge of the search: there the true place may lie
//     beyond it, and a form's repeated rows would fit one row off) is a
//     match region: its centre and its shift. When the kernel's whole-page
//     estimate (within +-kPageRangeMM) lies beyond half the block range,
//     the blocks are searched a second time around it, and the search whose
//     fit (below) more regions agree with stands: a page moved beyond the
//     block range is placed where it is, not one form row off, while a
//     wrong estimate cannot displace a good fit. A robust fit (every pair of regions proposes a
//     turn and shift; the proposal most regions follow within 3 pixels
//     wins, then a least-squares affine fit on those regions) gives the
//     global shift, skew and stretch. A region that disagrees (a repeated
//     pattern such as a line of text or a row of table rules fits elsewhere
//     too) is compared pixel by pixel within +-kGuidedPixels of where the
//     fit puts it and takes the best place there when that fits about as
//     well as its own (the fit itself is made before, from the regions
//     that agree on their own, last as a least-squares rigid fit - turn
//     and shift - of those within kTightPixels of it);
//     the confidence is the share of the regions found that then agree with
//     the fit (within 3 pixels). Fewer than 3 regions found: not measurable.
//   - Lines (mode 2): LinesDetection::DetectLines on both pages; each
//     reference line is paired with the document line of the same direction
//     and length (within 20%) whose offset falls within the range; the most
//     common offset (3-pixel bins, vertical lines give x, horizontal lines
//     y; a direction without lines gives 0) is the shift; the confidence is
//     the share of reference lines whose pair agrees with it within 3
//     pixels. No line on the reference page: not measurable.
//   - OCR (mode 4): the words of the reference document's page
//     (SetPageIndex) and the document's page (SetPageIndex2) whose text
//     (at least 2 characters) occurs once on each page are paired; the most
//     common offset of their left/top corners is the shift; the confidence
//     is the share of pairs agreeing within 3 pixels. No pair: not
//     measurable.
//   - Match tries the modes set in the order 1, 2, 4 and returns the first
//     whose confidence reaches its minimum, else the best one tried; null
//     when no mode could measure. The result carries the global correction
//     only (its projection is the affine fit, exact to the pixel, where a
//     nearest-region projection would lose the turn between regions); the
//     regions of the last layout match are kept on the registration.
//   - LocalMatchZone projects the zone's corners with the match, then
//     matches the zone with a margin of 2 mm on each side within the
//     largest shifts around that projection; an agreement below
//     kLocalMinAgreement (0.6), or a zone too empty or ambiguous to
//     measure, is a failure and keeps the projected corners.
// Costs: layout Match is one pass over each page to build the kernel's maps
// plus one window search per block (twice for a page moved far); lines mode one line detection per
// page; OCR mode O(words log words).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class Image;
class MatchResult;
class XDocument;
class BitonalMatcher;

// A rectangle by its sides (right and bottom inclusive).
struct tagRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// A rectangle by its corner and size, in pixels of a document page.
struct tagZoneRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Where a zone was placed by the page registration and where it lies after
// the local re-match; a new entry is all zero.
struct SLocalRegInfo {
  int32_t regLeft = 0, regTop = 0, regRight = 0, regBottom = 0, regWidth = 0, regHeight = 0;
  int32_t curLeft = 0, curTop = 0, curRight = 0, curBottom = 0, curWidth = 0, curHeight = 0;
  int32_t page = 0;
  bool failed = false;
};

class TARN_EXPORT AutoRegistration {
 public:
  static constexpr double kLayoutRangeMM = 14.0;
  // How far the whole-page estimate looks: a quarter of an A4 page's width.
  static constexpr double kPageRangeMM = 52.0;
  static constexpr double kLayoutBlockMM = 10.0;
  static constexpr double kLayoutStepMM = 15.0;
  static constexpr double kBlockMinAgreement = 0.5;
  static constexpr int32_t kAgreePixels = 3;
  // The final layout fit uses only the blocks within this many pixels of the
  // rough fit (when at least six are).
  static constexpr double kTightPixels = 1.5;
  // The guided pass compares a disagreeing block within this many pixels of
  // the fitted place and takes that place when its agreement is at least
  // the block's own best agreement less kGuidedSlack.
  static constexpr int32_t kGuidedPixels = 2;
  static constexpr double kGuidedSlack = 0.1;
  static constexpr double kLocalMarginMM = 2.0;
  static constexpr double kLocalMinAgreement = 0.6;

  static AutoRegistration* Create();
  int32_t AddRefCount();
  int32_t Release();

  AutoRegistration(const AutoRegistration&) = delete;
  AutoRegistration& operator=(const AutoRegistration&) = delete;

  void SetModes(int32_t modes) { modes_ = modes; }
  int32_t GetModes() const { return modes_; }
  // The reference page image (layout, lines, local re-match); takes a
  // reference of its own and gives back an earlier one.
  void AddTemplate(Image* image);
  // The reference document (OCR registration); takes a reference.
  void AddTemplate(XDocument* document);
  const Image* GetTemplateImage() const { return template_; }
  XDocument* GetTemplateDocument() const { return templateDocument_; }
  void SetPageIndex(int32_t index) { pageIndex_ = index; }
  void SetPageIndex2(int32_t index) { pageIndex2_ = index; }
  int32_t GetPageIndex() const { return pageIndex_; }
  int32_t GetPageIndex2() const { return pageIndex2_; }
  void SetTemplateFileName(const std::wstring& name) { templateFileName_ = name; }
  const std::wstring& GetTemplateFileName() const { return templateFileName_; }

  // A new match result (one reference for the caller) or null. A page
  // image that is not bitonal: ImageException 103.
  MatchResult* Match(Image* image, XDocument* document, double minConfImage, double minConfLines,
                     double minConfOCR);

  // Re-matches a zone (corners on the reference page in, on the document
  // page out) and fills both rectangles, the failed flag and nothing else
  // of the entry (which may be null).
  void LocalMatchZone(Image* image, MatchResult* match, int32_t& left, int32_t& top, int32_t& right,
                      int32_t& bottom, SLocalRegInfo* entry, int32_t maxShiftX, int32_t maxShiftY);

  struct Region {
    int32_t x, y, shiftX, shiftY;
    double agreement;
  };
  // The regions of the last layout match.
  const std::vector<Region>& GetLastRegions() const { return regions_; }

 protected:
  AutoRegistration();
  ~AutoRegistration();

 private:
  MatchResult* MatchLayout(Image* image, double* confidence);
  MatchResult* MatchLines(Image* image, double* confidence);
  MatchResult* MatchOCR(XDocument* document, double* confidence);
  const BitonalMatcher& MatcherFor(const Image* image);

  int32_t modes_ = 0;
  Image* template_ = nullptr;
  XDocument* templateDocument_ = nullptr;
  int32_t pageIndex_ = 0;
  int32_t pageIndex2_ = 0;
  std::wstring templateFileName_;
  std::vector<Region> regions_;
  std::unique_ptr<BitonalMatcher> matcher_;
  std::atomic<int32_t> refCount_{0};
};

}  // namespace Tarn
