// BitonalMatch: the one matching kernel of the registration stand-in. It
// finds where a window of a bitonal reference page lies on a bitonal
// document page, by translation only.
//
// Model: both pages are reduced to ink-density maps (cells of 4 x 4 and of
// 16 x 16 pixels, each cell the number of black pixels). The window is
// first searched over the whole range on the 16-pixel map (sum of absolute
// density differences), then within +-6 cells of that on the 4-pixel map,
// then within +-5 pixels of its three best positions (at least 2 cells apart)
// on the pixels themselves (number of differing
// pixels, 64 pixels per step). The agreement of a position is
// 1 - differing pixels / (black pixels of the window on both pages), 1 for
// an exact copy and about 0 for unrelated ink. A window is not measurable
// when it holds less than 0.5% ink, or when on the 4-pixel map a position at
// least 3 cells away from the best one fits within 3% as well (a window of
// plain parallel lines).
//
// The whole-page estimate (EstimatePageShift) compares the pages as a whole
// on cells of 64 x 64 pixels over its range, then within +-kPageRefineCells
// of that on the 16-pixel map: a shift to 16 pixels, for a search of the
// blocks around it. It costs (2R/64)^2 * WH/4096 + 81 * WH/256 operations.
//
// Cost: building the maps is one pass over each page; one window of
// W x H pixels within a range of +-R pixels costs about
// (2R/16)^2 * WH/256 + 169 * WH/16 + 3 * 121 * WH/64 operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class Image;

struct BitonalWindowMatch {
  bool measured = false;  // false: too little ink or ambiguous
  int32_t shiftX = 0;     // document position - reference position
  int32_t shiftY = 0;
  double agreement = 0.0;
};

class TARN_EXPORT BitonalMatcher {
 public:
  // Both images must be bitonal and outlive the matcher; ImageException 103
  // otherwise.
  BitonalMatcher(const Image* reference, const Image* document);

  const Image* GetReference() const { return reference_; }
  const Image* GetDocument() const { return document_; }

  // Matches the window (left, top, width, height) of the reference page
  // (clipped to it) with shifts in [guess - range, guess + range] on both
  // axes.
  BitonalWindowMatch MatchWindow(int32_t left, int32_t top, int32_t width, int32_t height, int32_t guessX,
                                 int32_t guessY, int32_t rangeX, int32_t rangeY) const;

  // The shift of the whole document page against the whole reference page
  // within [-range, range] on both axes, to 16 pixels; false when the
  // reference page holds too little ink to tell.
  bool EstimatePageShift(int32_t rangeX, int32_t rangeY, int32_t* shiftX, int32_t* shiftY) const;

  // Number of black pixels of the reference window and pixels that differ
  // from the document at the given shift (pixels outside a page are white).
  void CountDifference(int32_t left, int32_t top, int32_t width, int32_t height, int32_t shiftX, int32_t shiftY,
                       int64_t* referenceInk, int64_t* documentInk, int64_t* differing) const;

 private:
  struct DensityMap {
    int32_t cell = 1;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> counts;
    int32_t At(int32_t x, int32_t y) const {
      return (x < 0 || y < 0 || x >= width || y >= height) ? 0 : counts[size_t(y) * size_t(width) + size_t(x)];
    }
  };
  static DensityMap Reduce(const Image* image, int32_t cell);
  static DensityMap Reduce(const DensityMap& fine, int32_t factor);
  // Sum of absolute differences of the reference cells (cx..cx+cw, cy..cy+ch)
  // against the document cells shifted by (sx, sy) cells.
  static int64_t Sad(const DensityMap& ref, const DensityMap& doc, int32_t cx, int32_t cy, int32_t cw, int32_t ch,
                     int32_t sx, int32_t sy);
  // The same over the whole reference map, each row split into the part
  // that overlaps the shifted document map and the parts beyond it.
  static int64_t SadWhole(const DensityMap& ref, const DensityMap& doc, int32_t sx, int32_t sy);

  const Image* reference_;
  const Image* document_;
  DensityMap ref4_, doc4_, ref16_, doc16_;
};

}  // namespace Tarn
