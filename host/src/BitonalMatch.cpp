// The bitonal window matcher of tarn/BitonalMatch.h.
#include "tarn/BitonalMatch.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal/Raster.h"
#include "tarn/Image.h"

namespace Tarn {
namespace {

// Finds how far a document page is shifted against a reference page by comparing their ink. The
// constructor reduces both images to maps of ink counts per 4-pixel and 16-pixel cell. MatchWindow
// narrows the shift of one window from 16-pixel cells, when the range is wide, through 4-pixel
// cells to single pixels, while EstimatePageShift fits whole pages on 64-pixel and then 16-pixel
// cells. Throughout, reference position x is compared with document position x + shift. The
// matcher keeps both image pointers and reads pixels through them in later calls, so the images
// must outlive it.
constexpr int32_t kFineRange = 5;        // pixels around the 4-pixel result
// Counted in 4-pixel cells, so this stage reaches 24 pixels each way; MatchWindow runs the
// 16-pixel stage first only for a wider range.
constexpr int32_t kMidRange = 6;
constexpr size_t kFineCandidates = 3;   // positions of the 4-pixel map refined on the pixels         // 4-pixel cells around the 16-pixel result
constexpr double kMinInkShare = 0.005;   // a window with less ink is not measured
// Counted in 4-pixel cells along either axis, so a rival counts from 12 pixels away; nearer
// positions are taken as part of the same minimum.
constexpr int32_t kAmbiguityCells = 3;   // a rival this far away ...
constexpr double kAmbiguityShare = 0.03; // ... fitting within 3% makes the window ambiguous
constexpr int32_t kPageCellFactor = 4;   // 64-pixel cells of the whole-page estimate, from the 16-pixel map
constexpr int32_t kPageRefineCells = 4;  // 16-pixel cells around the 64-pixel result

// 64 pixels of row y starting at column x, pixel x in the highest bit;
// pixels outside the image are white.
uint64_t Bits64(const Image* image, int32_t y, int32_t x) {
  // Signed, so that the negative columns and rows produced by shifts compare correctly.
  const int32_t width = int32_t(image->GetImageWidth());
  if (y < 0 || y >= int32_t(image->GetImageHeight()) || x >= width || x + 64 <= 0) return 0;
  const unsigned char* row = image->GetRow(uint32_t(y));
  uint64_t bits = 0;
  // The fast path may read nine bytes starting at the one that holds x. Requiring 72 pixels from x
  // on keeps all nine within the row and free of padding bits.
  if (x >= 0 && x + 72 <= width) {
    // Eight bytes at once, the first in the highest byte, then the ninth's
    // leading bits.
    const int32_t byte = x >> 3, shift = x & 7;
    std::memcpy(&bits, row + byte, 8);
    if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
    // For a shift of 3 the eight bytes lose their top 3 bits, and the top 3 bits of the ninth
    // byte, moved down by 5, fill the gap at the bottom.
    if (shift != 0) bits = bits << shift | (uint64_t(row[byte + 8]) >> (8 - shift));
    return bits;
  }
  // Near the left and right edges each pixel is tested by itself, so columns off the page and
  // padding bits read as white.
  for (int i = 0; i < 64; ++i) {
    const int32_t px = x + i;
    bits <<= 1;
    if (px >= 0 && px < width && ((row[px >> 3] >> (7 - (px & 7))) & 1)) bits |= 1;
  }
  return bits;
}

// Keeps the leftmost count pixels of a chunk: a count of 10 leaves the top 10 bits. Shifting by 64
// would be undefined, hence the separate case for full chunks.
uint64_t MaskOf(int32_t count) { return count >= 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> count); }

// The pixels of a window, 64 a chunk and row after row, masked to the
// window: the reference side of every shift tried, taken once.
std::vector<uint64_t> WindowBits(const Image* image, int32_t left, int32_t top, int32_t width, int32_t height) {
  // A window 100 pixels wide takes 2 chunks a row, the second masked to its first 36 pixels.
  const int32_t chunks = (width + 63) / 64;
  std::vector<uint64_t> bits;
  bits.reserve(size_t(chunks) * size_t(std::max(height, 0)));
  for (int32_t y = top; y < top + height; ++y)
    for (int32_t x = left; x < left + width; x += 64) bits.push_back(Bits64(image, y, x) & MaskOf(left + width - x));
  return bits;
}

struct ShiftCounts {
  int64_t documentInk = 0, differing = 0;
};

// The document's ink in the window moved by the shift, and the pixels that
// differ from the window's reference bits. Counted with the processor's
// popcount where it has one (chosen at run time), else by the library's.
__attribute__((always_inline)) inline ShiftCounts CountShiftBody(const Image* document, const uint64_t* reference,
                                                                 int32_t left, int32_t top, int32_t width,
                                                                 int32_t height, int32_t shiftX, int32_t shiftY) {
  // Walks the window in the same order as WindowBits, so the reference bits must have been taken
  // with the same left, top, width and height; otherwise the pointer falls out of step or runs
  // past the end.
  ShiftCounts c;
  for (int32_t y = top; y < top + height; ++y)
    for (int32_t x = left; x < left + width; x += 64) {
      // Masked like the reference chunk, so the exclusive or below counts no pixel beyond the
      // window's right side.
      const uint64_t d = Bits64(document, y + shiftY, x + shiftX) & MaskOf(left + width - x);
      const uint64_t r = *reference++;
      c.documentInk += std::popcount(d);
      c.differing += std::popcount(r ^ d);
    }
  return c;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The body is always inlined, so it is compiled here with the popcnt instruction allowed. Call
// this only after the processor check, since a processor without the instruction would fault.
__attribute__((target("popcnt"))) ShiftCounts CountShiftPopcnt(const Image* document, const uint64_t* reference,
                                                               int32_t left, int32_t top, int32_t width,
                                                               int32_t height, int32_t shiftX, int32_t shiftY) {
  return CountShiftBody(document, reference, left, top, width, height, shiftX, shiftY);
}
#endif

ShiftCounts CountShift(const Image* document, const std::vector<uint64_t>& reference, int32_t left, int32_t top,
                       int32_t width, int32_t height, int32_t shiftX, int32_t shiftY) {
#if defined(__x86_64__) && defined(__GNUC__)
  // Static, so the processor is asked once, at the first call, and not for every shift tried.
  static const bool hardware = __builtin_cpu_supports("popcnt");
  if (hardware) return CountShiftPopcnt(document, reference.data(), left, top, width, height, shiftX, shiftY);
#endif
  return CountShiftBody(document, reference.data(), left, top, width, height, shiftX, shiftY);
}

int64_t InkOf(const std::vector<uint64_t>& bits) {
  int64_t ink = 0;
  for (const uint64_t b : bits) ink += std::popcount(b);
  return ink;
}

}  // namespace

BitonalMatcher::BitonalMatcher(const Image* reference, const Image* document)
    : reference_(reference), document_(document) {
  // Checked before reducing, because Reduce reads the rows as one bit per pixel.
  if (reference == nullptr || document == nullptr || !reference->IsBinary() || !document->IsBinary())
    detail::ThrowImageError(Image::kErrorArgument, L"matching needs two bitonal images");
  ref4_ = Reduce(reference, 4);
  doc4_ = Reduce(document, 4);
  // Built from the 4-pixel maps, which spares a second pass over the pixels. A 16-pixel cell holds
  // at most 256 ink pixels and a 64-pixel cell 4096, so 16-bit counters suffice.
  ref16_ = Reduce(ref4_, 4);
  doc16_ = Reduce(doc4_, 4);
}

BitonalMatcher::DensityMap BitonalMatcher::Reduce(const Image* image, int32_t cell) {
  DensityMap map;
  map.cell = cell;
  // Rounded up, so a partly covered last cell still counts: 10 pixels in cells of 4 make 3 cells.
  map.width = int32_t((image->GetImageWidth() + uint32_t(cell) - 1) / uint32_t(cell));
  map.height = int32_t((image->GetImageHeight() + uint32_t(cell) - 1) / uint32_t(cell));
  map.counts.assign(size_t(map.width) * size_t(map.height), 0);
  const int32_t width = int32_t(image->GetImageWidth());
  for (int32_t y = 0; y < int32_t(image->GetImageHeight()); ++y) {
    const unsigned char* row = image->GetRow(uint32_t(y));
    uint16_t* out = &map.counts[size_t(y / cell) * size_t(map.width)];
    for (int32_t byte = 0; byte * 8 < width; ++byte) {
      unsigned value = row[byte];
      if (value == 0) continue;
      // Clears the padding bits of the last byte: at width 10, byte 1 is masked with 0xFF << 6 and
      // keeps its 2 real pixels.
      if (byte * 8 + 8 > width) value &= 0xFFu << (byte * 8 + 8 - width);
      // A byte covers 8 pixels: two 4-pixel cells.
      for (int half = 0; half < 2; ++half) {
        // Half 0 is the upper nibble, the left four pixels. A nibble goes to one cell as a whole,
        // so the cell size must be a multiple of 4.
        const unsigned nibble = (value >> (4 * (1 - half))) & 0xF;
        if (nibble != 0) out[(byte * 8 + half * 4) / cell] += uint16_t(std::popcount(nibble));
      }
    }
  }
  return map;
}

BitonalMatcher::DensityMap BitonalMatcher::Reduce(const DensityMap& fine, int32_t factor) {
  DensityMap map;
  map.cell = fine.cell * factor;
  // Rounded up like the image reduction, so the leftover cells at the right and bottom are summed
  // as well.
  map.width = (fine.width + factor - 1) / factor;
  map.height = (fine.height + factor - 1) / factor;
  map.counts.assign(size_t(map.width) * size_t(map.height), 0);
  for (int32_t y = 0; y < fine.height; ++y)
    for (int32_t x = 0; x < fine.width; ++x)
      map.counts[size_t(y / factor) * size_t(map.width) + size_t(x / factor)] +=
          fine.counts[size_t(y) * size_t(fine.width) + size_t(x)];
  return map;
}

// Sums the absolute differences of ink counts over a window of cells, with the document read at
// the shift; lower is a better fit. The window must lie inside the reference map, which is indexed
// unchecked, while the shifted side may leave the document map.
int64_t BitonalMatcher::Sad(const DensityMap& ref, const DensityMap& doc, int32_t cx, int32_t cy, int32_t cw,
                            int32_t ch, int32_t sx, int32_t sy) {
  int64_t sum = 0;
  for (int32_t y = cy; y < cy + ch; ++y) {
    // When the whole shifted row lies in the document map it is indexed directly; otherwise each
    // cell goes through At.
    const bool inside = y + sy >= 0 && y + sy < doc.height && cx + sx >= 0 && cx + cw + sx <= doc.width;
    const uint16_t* r = &ref.counts[size_t(y) * size_t(ref.width)];
    if (inside) {
      const uint16_t* d = &doc.counts[size_t(y + sy) * size_t(doc.width)];
      for (int32_t x = cx; x < cx + cw; ++x) sum += std::abs(int32_t(r[x]) - int32_t(d[x + sx]));
    } else {
      for (int32_t x = cx; x < cx + cw; ++x) sum += std::abs(int32_t(r[x]) - doc.At(x + sx, y + sy));
    }
  }
  return sum;
}

int64_t BitonalMatcher::SadWhole(const DensityMap& ref, const DensityMap& doc, int32_t sx, int32_t sy) {
  int64_t sum = 0;
  // The reference columns that have a document column under the shift. With both maps 10 wide and
  // sx = 3 this is [0, 7), and columns 7 to 9 add their full ink as if the document were white
  // there. Document cells that no reference cell meets are not counted.
  const int32_t from = std::clamp(-sx, 0, ref.width), to = std::clamp(doc.width - sx, from, ref.width);
  for (int32_t y = 0; y < ref.height; ++y) {
    const uint16_t* r = &ref.counts[size_t(y) * size_t(ref.width)];
    const bool rowInside = y + sy >= 0 && y + sy < doc.height;
    const uint16_t* d = rowInside ? &doc.counts[size_t(y + sy) * size_t(doc.width)] : nullptr;
    for (int32_t x = 0; x < ref.width; ++x) {
      if (d != nullptr && x >= from && x < to) {
        sum += std::abs(int32_t(r[x]) - int32_t(d[x + sx]));
      } else {
        sum += r[x];
      }
    }
  }
  return sum;
}

void BitonalMatcher::CountDifference(int32_t left, int32_t top, int32_t width, int32_t height, int32_t shiftX,
                                     int32_t shiftY, int64_t* referenceInk, int64_t* documentInk,
                                     int64_t* differing) const {
  // The window is used as given, without the clipping and cell alignment of MatchWindow; any part
  // off a page reads as white.
  const std::vector<uint64_t> reference = WindowBits(reference_, left, top, width, height);
  const ShiftCounts c = CountShift(document_, reference, left, top, width, height, shiftX, shiftY);
  *referenceInk = InkOf(reference);
  *documentInk = c.documentInk;
  *differing = c.differing;
}

BitonalWindowMatch BitonalMatcher::MatchWindow(int32_t left, int32_t top, int32_t width, int32_t height,
                                               int32_t guessX, int32_t guessY, int32_t rangeX,
                                               int32_t rangeY) const {
  // The measured flag is set only at the very end, so each early return hands back the result as
  // constructed here.
  BitonalWindowMatch result;
  // No shift beyond both pages together is meaningful.
  const int32_t reach = int32_t(std::min<int64_t>(int64_t(reference_->GetImageWidth()) + document_->GetImageWidth() +
                                                       reference_->GetImageHeight() + document_->GetImageHeight(),
                                                   1 << 24));
  // With guess and range both capped at 2^24 at most, their sums and differences below fit in 32
  // bits.
  rangeX = std::min(rangeX, reach);
  rangeY = std::min(rangeY, reach);
  guessX = std::clamp(guessX, -reach, reach);
  guessY = std::clamp(guessY, -reach, reach);
  // Clip to the reference page and align to the 4-pixel cells.
  const int32_t pageW = int32_t(reference_->GetImageWidth()), pageH = int32_t(reference_->GetImageHeight());
  int32_t l = std::max(left, 0), t = std::max(top, 0);
  // Added in 64 bits, since left + width may exceed 32 bits before the page limit cuts it.
  int32_t r = std::min<int64_t>(int64_t(left) + width, pageW), b = std::min<int64_t>(int64_t(top) + height, pageH);
  // Rounds inwards to whole cells: a left side of 5 becomes 8 and a right side of 99 becomes 96.
  l = (l + 3) / 4 * 4;
  t = (t + 3) / 4 * 4;
  r = r / 4 * 4;
  b = b / 4 * 4;
  if (r - l < 16 || b - t < 16 || rangeX < 0 || rangeY < 0) return result;
  const int32_t cx = l / 4, cy = t / 4, cw = (r - l) / 4, ch = (b - t) / 4;
  int64_t ink = 0;
  for (int32_t y = cy; y < cy + ch; ++y)
    for (int32_t x = cx; x < cx + cw; ++x) ink += ref4_.At(x, y);
  // For a window of 96 by 96 pixels the limit is 46.08, so it needs at least 47 ink pixels.
  if (double(ink) < kMinInkShare * double(r - l) * double(b - t)) return result;

  // 16-pixel cells over the whole range (only when the range is wider than
  // the 4-pixel search reaches).
  int32_t bestX = guessX, bestY = guessY;
  if (rangeX > 4 * kMidRange || rangeY > 4 * kMidRange) {
    // Only 16-pixel cells wholly inside the window are used: l = 8 and r = 96 give cells 1 to 5.
    // With fewer than two cells either way this stage is skipped and the next one centres on the
    // guess.
    const int32_t c16x = (l + 15) / 16, c16y = (t + 15) / 16, c16w = r / 16 - c16x, c16h = b / 16 - c16y;
    if (c16w >= 2 && c16h >= 2) {
      int64_t best = INT64_MAX;
      // Rounds to the nearest cell, alike for both signs because integer division truncates
      // towards zero: 20 gives 1 and -20 gives -1.
      const int32_t gx = (guessX >= 0 ? guessX + 8 : guessX - 8) / 16, gy = (guessY >= 0 ? guessY + 8 : guessY - 8) / 16;
      const int32_t rx = (rangeX + 15) / 16, ry = (rangeY + 15) / 16;
      for (int32_t sy = gy - ry; sy <= gy + ry; ++sy)
        for (int32_t sx = gx - rx; sx <= gx + rx; ++sx) {
          const int64_t sad = Sad(ref16_, doc16_, c16x, c16y, c16w, c16h, sx, sy);
          const int64_t dist = int64_t(std::abs(sx - gx)) + std::abs(sy - gy);
          // Equal sums go to the shift nearest the guess. The first shift tried always beats
          // INT64_MAX, so bestX and bestY are whole cells by the time a tie is compared.
          if (sad < best || (sad == best && dist < int64_t(std::abs(bestX / 16 - gx)) + std::abs(bestY / 16 - gy))) {
            best = sad;
            bestX = sx * 16;
            bestY = sy * 16;
          }
        }
    }
  }

  // 4-pixel cells around it, kept inside the range.
  const int32_t lowX = (guessX - rangeX) / 4 - 1, highX = (guessX + rangeX) / 4 + 1;
  // The division truncates, so one more cell is allowed on each side: guess 0 and range 10 give
  // cells -3 to 3. The exact range is enforced later, on the pixels.
  const int32_t lowY = (guessY - rangeY) / 4 - 1, highY = (guessY + rangeY) / 4 + 1;
  const int32_t mx = bestX / 4, my = bestY / 4;
  std::vector<int64_t> sads;
  const int32_t span = 2 * kMidRange + 1;
  // INT64_MAX marks positions outside the limits, which the two later passes over this table skip.
  sads.assign(size_t(span) * size_t(span), INT64_MAX);
  int64_t best4 = INT64_MAX;
  int32_t b4x = mx, b4y = my;
  for (int32_t sy = my - kMidRange; sy <= my + kMidRange; ++sy)
    for (int32_t sx = mx - kMidRange; sx <= mx + kMidRange; ++sx) {
      if (sx < lowX || sx > highX || sy < lowY || sy > highY) continue;
      const int64_t sad = Sad(ref4_, doc4_, cx, cy, cw, ch, sx, sy);
      sads[size_t(sy - my + kMidRange) * size_t(span) + size_t(sx - mx + kMidRange)] = sad;
      if (sad < best4) {
        best4 = sad;
        b4x = sx;
        b4y = sy;
      }
    }
  if (best4 == INT64_MAX) return result;
  for (int32_t sy = my - kMidRange; sy <= my + kMidRange; ++sy)
    for (int32_t sx = mx - kMidRange; sx <= mx + kMidRange; ++sx) {
      const int64_t sad = sads[size_t(sy - my + kMidRange) * size_t(span) + size_t(sx - mx + kMidRange)];
      if (sad == INT64_MAX) continue;
      // The floor of a quarter of the ink gives a near-perfect best fit some tolerance too: with
      // ink 4000 and a best sum of 0, a distant rival within 30 makes the window ambiguous, and it
      // is left unmeasured.
      if (std::max(std::abs(sx - b4x), std::abs(sy - b4y)) >= kAmbiguityCells &&
          double(sad - best4) <= kAmbiguityShare * double(std::max<int64_t>(best4, ink / 4)))
        return result;
    }

  // Pixels around the best few positions of the 4-pixel map (text at a
  // regular pitch leaves rivals there that only the pixels tell apart).
  std::vector<std::pair<int64_t, std::pair<int32_t, int32_t>>> ranked;
  for (int32_t sy = my - kMidRange; sy <= my + kMidRange; ++sy)
    for (int32_t sx = mx - kMidRange; sx <= mx + kMidRange; ++sx) {
      const int64_t sad = sads[size_t(sy - my + kMidRange) * size_t(span) + size_t(sx - mx + kMidRange)];
      if (sad != INT64_MAX) ranked.push_back({sad, {sx, sy}});
    }
  // Pairs compare by sum, then by shift, so equal sums always rank in the same order.
  std::sort(ranked.begin(), ranked.end());
  std::vector<std::pair<int32_t, int32_t>> candidates;
  for (const auto& entry : ranked) {
    // A position next to a better one is dropped: it lies 4 pixels away along an axis, within the
    // 5 pixels searched around that one. This leaves the few places for separate rivals.
    bool apart = true;
    for (const auto& c : candidates)
      if (std::max(std::abs(c.first - entry.second.first), std::abs(c.second - entry.second.second)) < 2) apart = false;
    if (apart) candidates.push_back(entry.second);
    if (candidates.size() == kFineCandidates) break;
  }
  int64_t bestDiff = INT64_MAX, bestInk = 1;
  int32_t fx = b4x * 4, fy = b4y * 4;
  // The reference side is the same for every shift: taken once.
  const std::vector<uint64_t> reference = WindowBits(reference_, l, t, r - l, b - t);
  const int64_t refInk = InkOf(reference);
  for (const auto& candidate : candidates) {
    const int32_t ox = candidate.first * 4, oy = candidate.second * 4;
    for (int32_t sy = oy - kFineRange; sy <= oy + kFineRange; ++sy)
      for (int32_t sx = ox - kFineRange; sx <= ox + kFineRange; ++sx) {
        // Here the caller's range holds to the pixel, after the looser cell limits above.
        if (std::abs(sx - guessX) > rangeX || std::abs(sy - guessY) > rangeY) continue;
        const ShiftCounts c = CountShift(document_, reference, l, t, r - l, b - t, sx, sy);
        const int64_t docInk = c.documentInk, diff = c.differing;
        // On equal counts the earlier shift stays, so a better-ranked candidate wins over a later
        // one.
        if (diff < bestDiff) {
          bestDiff = diff;
          bestInk = std::max<int64_t>(refInk + docInk, 1);
          fx = sx;
          fy = sy;
        }
      }
  }
  // Reached without a result when every pixel shift tried lay outside the range.
  if (bestDiff == INT64_MAX) return result;
  result.measured = true;
  result.shiftX = fx;
  result.shiftY = fy;
  // The differing pixels cannot exceed the two inks together, so the value lies between 0 and 1:
  // inks of 1000 each with 200 differing give 0.9, and no overlap at all gives 0. The minimum of 1
  // in bestInk rules out a division by zero.
  result.agreement = 1.0 - double(bestDiff) / double(bestInk);
  return result;
}

// Finds one shift for the whole page, in steps of 16 pixels unless the final clamp cuts it to the
// range. A false return, for a page with too little ink or too few cells, leaves both shifts at 0.
bool BitonalMatcher::EstimatePageShift(int32_t rangeX, int32_t rangeY, int32_t* shiftX, int32_t* shiftY) const {
  *shiftX = 0;
  *shiftY = 0;
  int64_t ink = 0;
  for (uint16_t count : ref16_.counts) ink += count;
  const double area = double(reference_->GetImageWidth()) * double(reference_->GetImageHeight());
  if (double(ink) < kMinInkShare * area || ref16_.width < 2 || ref16_.height < 2) return false;
  const DensityMap ref64 = Reduce(ref16_, kPageCellFactor), doc64 = Reduce(doc16_, kPageCellFactor);
  const int32_t cell = ref64.cell;
  // Reaches past the range by up to one cell: a range of 100 gives 2 cells, or 128 pixels, and the
  // clamp at the end brings the result back. Negative ranges count as 0.
  const int32_t rx = std::max(rangeX, 0) / cell + 1, ry = std::max(rangeY, 0) / cell + 1;
  int64_t best = INT64_MAX;
  int32_t bx = 0, by = 0;
  for (int32_t sy = -ry; sy <= ry; ++sy)
    for (int32_t sx = -rx; sx <= rx; ++sx) {
      const int64_t sad = SadWhole(ref64, doc64, sx, sy);
      // Of equal fits the one nearest no shift.
      if (sad < best || (sad == best && std::abs(sx) + std::abs(sy) < std::abs(bx) + std::abs(by))) {
        best = sad;
        bx = sx;
        by = sy;
      }
    }
  // Starts afresh, because sums over 16-pixel cells do not compare with those over 64-pixel cells.
  best = INT64_MAX;
  // One 64-pixel cell is four 16-pixel cells, so the refinement of 4 cells each way covers a full
  // coarse cell around the first result.
  int32_t fx = bx * kPageCellFactor, fy = by * kPageCellFactor;
  const int32_t cx = fx, cy = fy;
  for (int32_t sy = cy - kPageRefineCells; sy <= cy + kPageRefineCells; ++sy)
    for (int32_t sx = cx - kPageRefineCells; sx <= cx + kPageRefineCells; ++sx) {
      const int64_t sad = SadWhole(ref16_, doc16_, sx, sy);
      if (sad < best) {
        best = sad;
        fx = sx;
        fy = sy;
      }
    }
  *shiftX = std::clamp(fx * ref16_.cell, -std::max(rangeX, 0), std::max(rangeX, 0));
  *shiftY = std::clamp(fy * ref16_.cell, -std::max(rangeY, 0), std::max(rangeY, 0));
  return true;
}

}  // namespace Tarn
