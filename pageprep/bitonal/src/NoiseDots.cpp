// Assessment of isolated dots and dot-matrix print; see NoiseDots.h.
#include "pageprep/NoiseDots.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "internal/BitonalDetail.h"
#include "pageprep/BitonalCleanup.h"
#include "pageprep/BitonalScale.h"
#include "pageprep/BitonalUtils.h"
#include "pageprep/ImageRecord.h"

using pageprep::bitonal::OwnedImage;

namespace {

// Judges whether a 1-bit page suffers from isolated specks and whether they may be dot-matrix
// print. Specks are removed from copies, at full size and then at half size, where larger ones
// have shrunk enough to be caught, and the number of affected blocks becomes a score. A score
// above its threshold can start a search for text lines that continue across neighbouring strips.
// Removed pixels are recorded as black in a speck mask, and the page itself is not changed.
int32_t saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A setting x dpi / 200 in 64 bits, held within the 32-bit range.
int32_t scaled(int32_t value, int32_t dpi) { return saturate(int64_t{value} * dpi / 200); }

bool is_black(const image_record& page, int32_t x, int32_t y) {
  return !pageprep::bitonal::bit_white(page.rows[y], x);
}

// A start of 0 marks an unused slot; real lines start at 1 or later because the scan begins at BL
// + 1.
struct line_record {
  int32_t start;
  int32_t end;
  int32_t matched;
};

}  // namespace

// Removes the specks from image while counting them, so the caller passes a copy and can compare
// it with the original afterwards.
int32_t count_speck_blocks(bitonal_settings s, image_record* image, int32_t* count) {
  *count = 0;
  const int32_t step = std::max(s.block_step, 1);
  // A block cannot hold more specks than it has pixels: buckets beyond that
  // stay empty, so they are not allocated.
  const int64_t most = std::min<int64_t>(int64_t{step} * step, int64_t{image->width} * image->height);
  // Counts run from 0 to most, hence most + 1 buckets at the limit: step 16 gives at most 257.
  const int32_t buckets = static_cast<int32_t>(std::clamp<int64_t>(s.max_speck_count, 1, most + 1));
  // Rounded up so that partial blocks get a cell: width 100 with step 32 needs 4.
  const int64_t per_row = (int64_t{image->width} + step - 1) / step;
  const int64_t rows = (int64_t{image->height} + step - 1) / step;
  std::vector<int32_t> bucket;
  std::vector<speck_cell> cells;
  try {
    bucket.assign(static_cast<size_t>(buckets), 0);
    cells.assign(static_cast<size_t>(per_row * rows), speck_cell{0, 999999, 0, 999999, 0});
  } catch (const std::bad_alloc&) {
    return kPpNoMemory;
  }
  int32_t removed = 0;
  remove_two_pixel_specks_counted(image, 1, &removed, cells.data(), step, static_cast<int32_t>(per_row));
  for (const speck_cell& c : cells) {
    // Many specks in a narrow band are taken for part of a line. With speck_line_min 5 and
    // speck_spread 10, eight specks spanning 40 x 6 are ignored, while 40 x 20 counts.
    const bool scattered = c.count < s.speck_line_min ||
                           (int64_t{c.max_x} - c.min_x > s.speck_spread && int64_t{c.max_y} - c.min_y > s.speck_spread);
    // The last bucket also collects all larger counts.
    if (scattered) ++bucket[static_cast<size_t>(std::min(c.count, buckets - 1))];
  }
  int64_t sum = 0;
  for (int32_t b = std::max(s.min_speck_count, 0); b < buckets; ++b) sum += bucket[static_cast<size_t>(b)];
  *count = saturate(sum);
  return kPpOk;
}

// Cuts the page into strips S wide, finds inked bands in them that have the shape of dot-matrix
// text lines, and counts those with a similar band in an adjacent strip. Setting transposed swaps
// x and y, for text running down the page. Returns -1 when memory runs out.
int32_t count_dot_matrix_lines(bitonal_settings s, image_record page, int32_t transposed) {
  const int32_t W = transposed ? page.height : page.width;
  const int32_t H = transposed ? page.width : page.height;
  const int32_t r = page.x_dpi;
  // A multiple of 8 puts strip edges on byte boundaries, which the byte-based count below needs:
  // dm_step 50 at 300 dpi gives 75, cut to 72.
  const int32_t S = std::max(scaled(s.dm_step, r) / 8 * 8, 8);
  const int32_t LH = std::max(scaled(s.dm_line_height, r), 1);
  const int32_t LD = scaled(s.dm_line_height_delta, r);
  const int32_t LJ = scaled(s.dm_line_jump, r);
  const int32_t LI = scaled(s.dm_line_increase, r);
  const int32_t BL = std::max(scaled(s.dm_blank_lines, r), 0);
  const int32_t BC = scaled(s.dm_blank_lines_count, r);
  const int32_t BG = scaled(s.dm_blank_gap, r);
  if (W <= 0 || H <= 0) return 0;
  const int32_t slots = H / LH;
  const int32_t strips = W / S;
  std::vector<line_record> records;
  std::vector<int32_t> profile, columns;
  try {
    records.assign(static_cast<size_t>(int64_t{strips} * slots), line_record{0, 0, 0});
    profile.assign(static_cast<size_t>(H), 0);
    columns.assign(static_cast<size_t>(S), 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  auto blank = [&](int32_t l) { return profile[static_cast<size_t>(l)] <= BC; };
  // Strips that are not scanned keep zeroed records, which read as empty.
  for (int32_t st = 0; int64_t{st} * S < int64_t{W} - S; ++st) {
    const int32_t x0 = st * S;
    for (int32_t l = 0; l < H; ++l) {
      if (!transposed) {
        profile[static_cast<size_t>(l)] = count_black_pixels_in_rect(page, l, x0 / 8, l, (x0 + S) / 8 - 1);
      } else {
        int32_t n = 0;
        for (int32_t y = x0; y < x0 + S; ++y) n += is_black(page, l, y);
        profile[static_cast<size_t>(l)] = n;
      }
    }
    line_record* strip = records.data() + static_cast<size_t>(st) * static_cast<size_t>(slots);
    int32_t stored = 0;
    // Leaves room for the BL + 1 blank rows checked before a start; the loop limits do the same
    // for the BL rows after an end.
    int32_t l = BL + 1;
    while (l < H - BL - 1) {
      bool starts = !blank(l);
      for (int32_t j = l - BL - 1; starts && j < l; ++j) starts = blank(j);
      if (!starts) {
        ++l;
        continue;
      }
      int32_t e = -1;
      // A line ends at the first inked row followed by BL blank ones, so shorter gaps stay inside
      // it. With BL 3, ink in rows 10 to 14 and 17 to 20 is one line ending at 20.
      for (int32_t c = l; c < H - BL - 1 && e < 0; ++c) {
        if (blank(c)) continue;
        bool closed = true;
        for (int32_t j = c + 1; closed && j <= c + BL; ++j) closed = blank(j);
        if (closed) e = c;
      }
      // No line can be closed from here on, so the rest of the strip is given up.
      if (e < 0) break;
      const int32_t h = e - l + 1;
      bool accepted = h >= LH - LD && h <= LH + LD;
      if (accepted) {
        int64_t ink = 0;
        for (int32_t j = l; j <= e; ++j) ink += profile[static_cast<size_t>(j)];
        const int64_t fill = ink * 100 / (int64_t{h} * S);
        accepted = fill > s.dm_min_fill_perc && fill < s.dm_max_fill_perc;
      }
      if (accepted) {
        for (int32_t k = 0; k < S; ++k) {
          int32_t n = 0;
          for (int32_t j = l; j <= e; ++j) n += transposed ? is_black(page, j, x0 + k) : is_black(page, x0 + k, j);
          columns[static_cast<size_t>(k)] = n;
        }
        // Eight columns hold 8 x h pixels. With h 20 and dm_vert_fill_thr 10 the limit is 100 of
        // 160, so a solid vertical stroke rejects the line.
        const int64_t group_limit = int64_t{h} * s.dm_vert_fill_thr / 2;
        for (int32_t g = 0; accepted && g < S / 8; ++g) {
          int64_t n = 0;
          for (int32_t k = 8 * g; k < 8 * g + 8; ++k) n += columns[static_cast<size_t>(k)];
          accepted = n <= group_limit;
        }
        // q is the first column of the current inked span, or -1 between spans; z counts blank
        // columns since the last ink.
        int32_t q = -1, z = 0;
        for (int32_t k = 0; accepted && k < S; ++k) {
          if (columns[static_cast<size_t>(k)] > 0) {
            z = 0;
            if (q < 0) q = k;
          } else if (q >= 0 && ++z >= BG) {
            // Rejects a span wider than the line is high. With h 20, ink from column 5 to 25 and
            // BG 4, k is 29 and 29 - 5 - 4 = 20 exceeds 19.
            if (k - q - z > h - 1) accepted = false;
            q = -1;
          }
        }
        if (accepted && q >= 0 && S - q - z > h - 1) accepted = false;
      }
      if (accepted && stored < slots) strip[stored++] = line_record{l, e, 0};
      // The earliest row that can have BL + 1 blank rows between it and e.
      l = e + BL + 2;
    }
  }
  for (int32_t st = 0; st + 1 < strips; ++st) {
    line_record* a = records.data() + static_cast<size_t>(st) * static_cast<size_t>(slots);
    line_record* b = a + slots;
    // Records fill a strip from the front, so the first start of 0 ends the list.
    for (int32_t i = 0; i < slots && a[i].start != 0; ++i)
      for (int32_t j = 0; j < slots && b[j].start != 0; ++j)
        if (std::abs(a[i].start - b[j].start) <= LJ && std::abs(a[i].end - b[j].end) <= LJ &&
            std::abs((a[i].end - a[i].start) - (b[j].end - b[j].start)) <= LI)
          a[i].matched = b[j].matched = 1;
  }
  // The flag counts a line once even with partners on both sides; text crossing five strips can
  // add 5.
  int32_t matched = 0;
  for (const line_record& rec : records) matched += rec.matched;
  return matched;
}

// The second direction is tried only if the first stays within the limit, and its count then
// replaces the first.
int32_t dot_matrix_score(bitonal_settings s, image_record page, int32_t faint_limit) {
  int32_t r = count_dot_matrix_lines(s, page, 0);
  if (r <= faint_limit) r = count_dot_matrix_lines(s, page, 1);
  return r;
}

int32_t mark_large_specks(image_record page, image_record half, image_record cleaned_half, image_record* mask) {
  OwnedImage work;
  int32_t r = alloc_image(work.get(), 1, 1, half.width, half.height, half.x_dpi, half.y_dpi, half.reserved, 0);
  if (r < 0) return r;
  // Bits that the cleanup changed become black, all others white.
  for (int32_t y = 0; y < half.height; ++y)
    for (int32_t i = 0; i < half.bytes_per_row; ++i)
      work->rows[y][i] = static_cast<uint8_t>(~(half.rows[y][i] ^ cleaned_half.rows[y][i]));
  if ((r = upscale_bitonal_by_2(*work, mask)) < 0) return r;
  const int32_t bytes = std::min(mask->bytes_per_row, page.bytes_per_row);
  const int32_t rows = std::min(mask->height, page.height);
  // Keeps black only where the page is black too, since a doubled pixel can cover white ones.
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t i = 0; i < bytes; ++i) mask->rows[y][i] |= page.rows[y][i];
  return kPpOk;
}

// Only clears mask bits, so it must run after mark_large_specks, which writes the mask anew.
void mark_small_specks(image_record page, image_record cleaned, image_record* mask) {
  const int32_t rows = std::min(mask->height, page.height);
  const int32_t bytes = std::min(cleaned.bytes_per_row, page.bytes_per_row);
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t i = 0; i < bytes; ++i)
      mask->rows[y][i] &= static_cast<uint8_t>(~(page.rows[y][i] ^ cleaned.rows[y][i]));
}

int32_t assess_specks(bitonal_settings s, image_record page, int32_t picture_percentage, image_record* speck_mask,
                      int32_t* small_score, int32_t* large_score, int32_t* dm_score, int32_t* kind) {
  *kind = kNoSpeckProblem;
  *small_score = *large_score = *dm_score = -1;
  int32_t r = alloc_image(speck_mask, 1, 1, page.width, page.height, page.x_dpi, page.y_dpi, page.reserved, 0);
  if (r < 0) return r;
  fill_image(speck_mask, 0xFF);
  const int64_t step = std::max(s.block_step, 1);
  const int64_t share = 100 - std::clamp(picture_percentage, 0, 100);
  // Counts blocks outside pictures: 2400 x 3200 with step 32 and 25 percent pictures gives 5625.
  const int64_t blocks = share * page.width * page.height / 100 / step / step;
  // Also keeps the score divisions below from dividing by zero; the mask is left all white.
  if (blocks <= 0) return kPpOk;

  OwnedImage copy1, half, copy2;
  if ((r = clone_image(page, copy1.get())) != 0) return r;
  int32_t c1 = 0;
  if ((r = count_speck_blocks(s, copy1.get(), &c1)) != 0) return r;
  *small_score = saturate(int64_t{s.speck_score_coeff} * c1 / blocks);
  bool done = false;
  if (*small_score > s.small_speck_thr) {
    if (s.dot_matrix_enable == 1) {
      *dm_score = dot_matrix_score(s, page, s.image_faint_dm_thr);
      if (*dm_score > s.image_faint_dm_thr) {
        *kind = kSmallSpecksDotMatrix;
        done = true;
      }
    }
    if (!done) *kind = kSmallSpecks;
  }
  // copy1 has already lost its small specks, so the half-size pass finds what remained.
  if (!done && copy1->width >= 2 && copy1->height >= 2) {
    if ((r = reduce_bitonal_by_2(*copy1, half.get())) != 0) return r;
    if ((r = clone_image(*half, copy2.get())) != 0) return r;
    int32_t c2 = 0;
    if ((r = count_speck_blocks(s, copy2.get(), &c2)) != 0) return r;
    mark_large_specks(page, *half, *copy2, speck_mask);
    *large_score = saturate(int64_t{s.speck_score_coeff} * c2 / blocks);
    if (*large_score > s.large_speck_thr) {
      bool dot_matrix = false;
      // A score already computed was not above the limit, or done would be set, so it is not
      // computed again.
      if (s.dot_matrix_enable == 1 && *dm_score == -1) {
        *dm_score = dot_matrix_score(s, page, s.image_faint_dm_thr);
        dot_matrix = *dm_score > s.image_faint_dm_thr;
      }
      *kind = dot_matrix ? kLargeSpecksDotMatrix : kLargeSpecks;
    }
  }
  mark_small_specks(page, *copy1, speck_mask);
  return kPpOk;
}
