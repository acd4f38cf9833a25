// Code 39 reading of the health target straight from pixel rows; see
// HealthTarget.h. A row is cut into dark runs (bars), each followed by the
// light run after it (its space); the decoder looks for a start character,
// takes the narrow units from it, and tries stop candidates one character
// apart until every character between them decodes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pageprep/HealthTarget.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/QuarterTurn.h"

namespace {

// The 44 characters of the symbology: five bar marks and four space marks
// (1 wide), the space text closed by a constant "0".
struct code39_entry {
  char character;
  const char* bars;
  const char* spaces;
};

// Each entry has exactly three wide elements of nine: two bars and one space in the first forty,
// three spaces and no bar in the last four. decode_element_group relies on this when it counts
// wide elements before searching here.
constexpr code39_entry kCode39[] = {
    {'1', "10001", "01000"}, {'2', "01001", "01000"}, {'3', "11000", "01000"}, {'4', "00101", "01000"},
    {'5', "10100", "01000"}, {'6', "01100", "01000"}, {'7', "00011", "01000"}, {'8', "10010", "01000"},
    {'9', "01010", "01000"}, {'0', "00110", "01000"}, {'A', "10001", "00100"}, {'B', "01001", "00100"},
    {'C', "11000", "00100"}, {'D', "00101", "00100"}, {'E', "10100", "00100"}, {'F', "01100", "00100"},
    {'G', "00011", "00100"}, {'H', "10010", "00100"}, {'I', "01010", "00100"}, {'J', "00110", "00100"},
    {'K', "10001", "00010"}, {'L', "01001", "00010"}, {'M', "11000", "00010"}, {'N', "00101", "00010"},
    {'O', "10100", "00010"}, {'P', "01100", "00010"}, {'Q', "00011", "00010"}, {'R', "10010", "00010"},
    {'S', "01010", "00010"}, {'T', "00110", "00010"}, {'U', "10001", "10000"}, {'V', "01001", "10000"},
    {'W', "11000", "10000"}, {'X', "00101", "10000"}, {'Y', "10100", "10000"}, {'Z', "01100", "10000"},
    {'-', "00011", "10000"}, {'.', "10010", "10000"}, {' ', "01010", "10000"}, {'*', "00110", "10000"},
    {'$', "00000", "11100"}, {'/', "00000", "11010"}, {'+', "00000", "10110"}, {'%', "00000", "01110"},
};

int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

// The start/stop pattern (bars n n w w n, spaces w n n n) with the units.
bool is_stop_character(const int32_t* bars, const int32_t* spaces, int32_t nb, int32_t ns) {
  // The tolerance is one unit plus a pixel. With nb = 4, narrow bars may be up to 9 wide and wide
  // bars 7 to 17, so the ranges overlap and blurred edges still pass.
  for (int k : {0, 1, 4})
    if (iabs(bars[k] - nb) > nb + 1) return false;
  for (int k : {2, 3})
    if (iabs(bars[k] - 3 * nb) > nb + 1) return false;
  if (iabs(spaces[0] - 3 * ns) > ns + 1) return false;
  for (int k : {1, 2, 3})
    if (iabs(spaces[k] - ns) > ns + 1) return false;
  return true;
}

// No units are known yet, so the first bar serves as the narrow bar and a third of the first space
// as the narrow space. Reads five bars and five spaces, which the caller must have available.
bool is_start_character(const int32_t* bars, const int32_t* spaces) {
  const int32_t b0 = bars[0];
  if (spaces[0] <= b0 + 1) return false;
  // With bars of at least one pixel, the test above leaves spaces[0] at 3 or more, so s is at
  // least 1.
  const int32_t s = spaces[0] / 3;
  if (iabs(bars[1] - b0) > b0 + 1 || iabs(bars[4] - b0) > b0 + 1) return false;
  if (iabs(bars[2] - 3 * b0) > b0 + 1 || iabs(bars[3] - 3 * b0) > b0 + 1) return false;
  for (int k : {1, 2, 3})
    if (iabs(spaces[k] - s) > s + 1) return false;
  // The fifth space is the gap to the next character. It only has an upper limit: with s = 3 it
  // must be below 15.
  return spaces[4] < 3 * (s + 2);
}

// One data character at bars/spaces; 0 on an error.
char decode_element_group(const int32_t* bars, const int32_t* spaces, int32_t nb, int32_t ns) {
  // Six bytes each, because decode_code39_character writes the terminators and the constant fifth
  // space mark into these arrays.
  char b[6], s[6];
  int32_t wide = 0;
  for (int k = 0; k < 5; ++k) {
    // With nb = 3, bars of 1 to 5 are narrow, 6 to 11 wide, and 12 or more an error. The space
    // limits below are one pixel more lenient: with ns = 3, up to 6 is narrow, 7 to 12 wide.
    if (bars[k] >= 4 * nb) return 0;
    b[k] = bars[k] >= 2 * nb ? '1' : '0';
    wide += b[k] == '1';
  }
  for (int k = 0; k < 4; ++k) {
    if (spaces[k] > 4 * ns) return 0;
    s[k] = spaces[k] > 2 * ns ? '1' : '0';
    wide += s[k] == '1';
  }
  if (wide != 3) return 0;
  const char c = decode_code39_character(b, s);
  return c == '#' ? 0 : c;
}

// The runs of one row between x0 and x1 (exclusive) at one threshold.
struct row_runs {
  // Parallel arrays: bar n begins at column starts[n], is bars[n] wide and is followed by
  // spaces[n] light pixels. The vectors keep their full size between rows, so only the first
  // `count` entries are valid.
  std::vector<int32_t> bars, starts, spaces;
  int32_t count = 0;
  void reserve(int32_t n) {
    bars.assign(static_cast<size_t>(n), 0);
    starts.assign(static_cast<size_t>(n), 0);
    spaces.assign(static_cast<size_t>(n), 0);
  }
};

// Pixel x of a row is dark: 1-bit clear bit, gray below the threshold,
// colour by its second byte.
template <int Kind>
inline bool dark_at(const uint8_t* row, int32_t x, int32_t step, uint8_t threshold) {
  // The leftmost pixel is the top bit of its byte: x = 10 reads bit 5 of byte 1.
  if constexpr (Kind == 1) return ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
  else if constexpr (Kind == 8) return row[x] < threshold;
  else return row[static_cast<size_t>(x) * step + 1] < threshold;
}

// Light pixels before the first bar get no entry. For light, dark, dark, light, light, light, dark
// from column 0, the bars are 2 and 1, the starts 1 and 6, the spaces 3 and 0.
template <int Kind>
void cut_row_runs(const uint8_t* row, int32_t x0, int32_t x1, int32_t step, uint8_t threshold, row_runs* out) {
  int32_t n = 0;
  int32_t x = x0;
  const int32_t capacity = static_cast<int32_t>(out->bars.size());
  while (x < x1) {
    const bool dark = dark_at<Kind>(row, x, step, threshold);
    int32_t e = x + 1;
    while (e < x1 && dark_at<Kind>(row, e, step, threshold) == dark) ++e;
    if (!dark) {
      x = e;
      continue;
    }
    if (n >= capacity) break;
    out->bars[n] = e - x;
    out->starts[n] = x;
    int32_t f = e;
    while (f < x1 && !dark_at<Kind>(row, f, step, threshold)) ++f;
    // The last space ends at x1, and is 0 when the bar touches the end of the range.
    out->spaces[n] = f - e;
    ++n;
    x = f;
  }
  out->count = n;
}

// The pixel format is chosen once per row here, so the inner loops need no format test per pixel.
void cut_runs(const image_record& image, int32_t y, int32_t x0, int32_t x1, uint8_t threshold, row_runs* out) {
  const uint8_t* row = image.rows[y];
  if (image.bits_per_pixel == 1) cut_row_runs<1>(row, x0, x1, 1, threshold, out);
  else if (image.bits_per_pixel == 8) cut_row_runs<8>(row, x0, x1, 1, threshold, out);
  else cut_row_runs<24>(row, x0, x1, image.bits_per_pixel / 8, threshold, out);
}

// The expected texts must include the asterisks at both ends, since the decoder writes the start
// and stop characters into its text.
bool matches_expected(const char* text, const char* a, const char* b, const char* c) {
  return std::strcmp(text, a) == 0 || std::strcmp(text, b) == 0 || std::strcmp(text, c) == 0;
}

// Decodes the runs forward and, when allowed, backward; on a match writes
// the symbol's columns.
bool match_row(const row_runs& runs, row_runs* reversed, int32_t row_start, int32_t min_chars, bool allow_reversed,
               const char* a, const char* b, const char* c, char* text, int32_t* left, int32_t* right) {
  int32_t found = 0, start = 0;
  decode_code39_runs(runs.bars.data(), runs.spaces.data(), runs.count, &found, text, min_chars, &start);
  const int32_t n = runs.count;
  if (found == 1 && matches_expected(text, a, b, c)) {
    // Every character takes five bars, the asterisks included. For "*AB*" starting at bar 2, the
    // last bar is 2 + 15 + 4 = 21. The right column is one past that bar.
    const int32_t last = start + 5 * (static_cast<int32_t>(std::strlen(text)) - 1) + 4;
    *left = runs.starts[start];
    *right = runs.starts[last] + runs.bars[last];
    return true;
  }
  if (!allow_reversed) return false;
  for (int32_t k = 0; k < n; ++k) {
    reversed->bars[k] = runs.bars[n - 1 - k];
    // Read backward, the space after a bar is the one to its left in the row. The final bar
    // therefore takes the light margin between row_start and the first bar.
    reversed->spaces[k] = k < n - 1 ? runs.spaces[n - 2 - k] : runs.starts[0] - row_start;
  }
  reversed->count = n;
  decode_code39_runs(reversed->bars.data(), reversed->spaces.data(), n, &found, text, min_chars, &start);
  if (found != 1 || !matches_expected(text, a, b, c)) return false;
  // Index k of the reversed runs is bar n - 1 - k of the row, so the symbol's last bar is its
  // leftmost. With n = 30, start = 3 and last = 22, it covers bars 7 to 26.
  const int32_t last = start + 5 * (static_cast<int32_t>(std::strlen(text)) - 1) + 4;
  *left = runs.starts[n - 1 - last];
  *right = runs.starts[n - 1 - start] + runs.bars[n - 1 - start];
  return true;
}

}  // namespace

char decode_code39_character(char bars[6], char spaces[6]) {
  // Only the first five bar marks and four space marks are input. The rest is overwritten here, so
  // both arrays must be writable and six bytes long.
  bars[5] = 0;
  spaces[4] = '0';
  spaces[5] = 0;
  for (const code39_entry& e : kCode39)
    if (std::strcmp(e.bars, bars) == 0 && std::strcmp(e.spaces, spaces) == 0) return e.character;
  // '#' is not in the table, so it can stand for an unknown pattern.
  return '#';
}

// Returns the first start character for which some stop candidate works, and looks no further
// along the row. When nothing decodes, `text` is empty and `start_index` is left untouched.
void decode_code39_runs(const int32_t* bar_widths, const int32_t* space_widths, int32_t count, int32_t* found,
                        char* text, int32_t min_chars, int32_t* start_index) {
  *found = 0;
  text[0] = 0;
  // A symbol has at least its start and stop characters.
  min_chars = std::max(min_chars, 2);
  // The last start tried still leaves room for min_chars characters: 30 bars and 4 characters
  // allow starts 0 to 10. As min_chars is at least 2, the reads of the start test stay within the
  // runs.
  const int32_t bound = count - 5 * min_chars + 1;
  for (int32_t i = 0; i < bound; ++i) {
    if (!is_start_character(bar_widths + i, space_widths + i)) continue;
    int32_t bar_sum = 0, space_sum = 0;
    for (int k = 0; k < 5; ++k) bar_sum += bar_widths[i + k];
    for (int k = 0; k < 4; ++k) space_sum += space_widths[i + k];
    // The start character spans 9 bar units (three narrow, two of width 3) and 6 space units.
    // Summing evens out single-edge errors: bars 3, 3, 9, 9, 3 give (27 + 5) / 9 = 3.
    const int32_t nb = (bar_sum + 5) / 9, ns = (space_sum + 3) / 6;
    for (int32_t j = i + 5; j < count - 4; j += 5) {
      const int32_t characters = (j - i) / 5 + 1;
      // At most 255 characters plus the terminator fit the caller's buffer.
      if (characters >= kHealthTextBytes) break;
      // A wide gap before the candidate rules out only this stop position; later ones are still
      // tried.
      if (space_widths[j - 1] >= 3 * ns) continue;
      if (!is_stop_character(bar_widths + j, space_widths + j, nb, ns)) continue;
      int32_t length = 0;
      text[length++] = '*';
      bool ok = true;
      for (int32_t k = i + 5; k < j && ok; k += 5) {
        const char ch = decode_element_group(bar_widths + k, space_widths + k, nb, ns);
        if (ch == 0) ok = false;
        else text[length++] = ch;
      }
      if (!ok) {
        // The failed attempt left an unterminated piece of text behind, so it is cleared before
        // the next candidate.
        text[0] = 0;
        continue;
      }
      text[length++] = '*';
      text[length] = 0;
      *found = 1;
      *start_index = i;
      return;
    }
  }
}

// The ends x1 and y1 are exclusive. The box receives left column, top row, right column
// (exclusive) and bottom row (inclusive) over all matches. `text` and `threshold_out` are written
// only on matches, so callers must look at `found` first.
int32_t scan_code39_rows(image_record image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t threshold_count,
                         const uint8_t* thresholds, int32_t required, int32_t allow_reversed, int32_t bottom_up,
                         const char* text_a, const char* text_b, const char* text_c, int32_t* found,
                         uint8_t* threshold_out, char* text, int32_t search_box[4], double* mean_width) {
  *mean_width = 0;
  *found = 0;
  // Start values that any match replaces through min and max; they remain when nothing matches.
  search_box[0] = search_box[1] = 99999;
  search_box[2] = search_box[3] = -1;
  const int32_t min_chars =
      static_cast<int32_t>(std::min({std::strlen(text_a), std::strlen(text_b), std::strlen(text_c)}));
  // Bars need a light pixel between them, so a row of 7 pixels has at most 4; one entry is spare.
  const int32_t capacity = (image.width + 1) / 2 + 1;
  row_runs runs, reversed;
  try {
    runs.reserve(capacity);
    if (allow_reversed == 1) reversed.reserve(capacity);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Callers may ask for more rows than the page has, as with a top band on a short scan; the range
  // is cut to the image here.
  const int32_t first_row = std::max(y0, 0), last_row = std::min(image.height - 1, y1 - 1);
  const int32_t from = std::max(x0, 0), to = std::min(x1, image.width);
  const bool bitonal = image.bits_per_pixel == 1;
  // Thresholds have no effect on 1-bit pixels, so further passes would only count the same reading
  // again.
  const int32_t passes = bitonal ? 1 : threshold_count;
  int32_t matches = 0;
  double width_sum = 0;
  char decoded[kHealthTextBytes];
  bool done = false;
  for (int32_t n = 0; n <= last_row - first_row && !done; ++n) {
    const int32_t y = bottom_up == 1 ? last_row - n : first_row + n;
    for (int32_t t = 0; t < passes; ++t) {
      const uint8_t threshold = bitonal ? 0 : thresholds[t];
      cut_runs(image, y, from, to, threshold, &runs);
      if (runs.count < 5 * min_chars) continue;
      int32_t left = 0, right = 0;
      if (!match_row(runs, &reversed, from, min_chars, allow_reversed == 1, text_a, text_b, text_c, decoded, &left,
                     &right))
        continue;
      // Matches are counted per row and threshold: a row that reads at both 128 and 80 adds two.
      ++matches;
      // The decoder overwrites `decoded` on every attempt, so the matching text is copied out and
      // survives later failures.
      std::strcpy(text, decoded);
      search_box[0] = std::min(search_box[0], left);
      search_box[1] = std::min(search_box[1], y);
      search_box[2] = std::max(search_box[2], right);
      search_box[3] = std::max(search_box[3], y);
      width_sum += right - left;
      // Equality holds once, so the reported threshold is the one that completed the count, even
      // if further passes of this row match too.
      if (matches == required) {
        if (bitonal) {
          done = true;
          break;
        }
        *threshold_out = threshold;
        done = true;  // this row's other thresholds still count
      }
    }
  }
  *found = matches >= required ? 1 : 0;
  if (matches > 0) *mean_width = width_sum / matches;
  return 0;
}

int32_t check_health_image(const image_record& image) {
  if (image.x_dpi <= 0 || image.y_dpi <= 0) return -3;
  if (image.width <= 0 || image.height <= 0 || image.rows == nullptr) return -4;
  // Bytes a row must hold: 10 pixels need 2 bytes at 1 bit and 30 at three samples. The product is
  // taken in 64 bits so that a huge width cannot overflow.
  const int64_t needed = image.bits_per_pixel == 1 ? (int64_t{image.width} + 7) / 8
                                                   : int64_t{image.samples_per_pixel} * image.width;
  if (image.bits_per_pixel != 1 && image.bits_per_pixel != 8 && image.bits_per_pixel != 24 &&
      image.bits_per_pixel != 32)
    return -5;
  // Ties the sample count to the depth, because `needed` is computed from samples while the pixel
  // readers step by bits_per_pixel / 8.
  if (image.bits_per_pixel != 1 && image.bits_per_pixel != 8 * image.samples_per_pixel) return -5;
  if (needed > image.bytes_per_row) return -5;
  return 0;
}

int32_t find_top_target_barcodes(const health_settings& settings, image_record image, int32_t* found,
                                 uint8_t* threshold_out, char* text, int32_t search_box[4], double* mean_width) {
  *found = 0;
  const int32_t r = check_health_image(image);
  if (r < 0) return r;
  static constexpr uint8_t kTopThresholds[] = {128, 80, 176};
  // Computed in 64 bits and clamped, as the setting and the resolution are both free values. Three
  // inches at 300 dpi give rows 0 to 899.
  const int64_t band = int64_t{settings.TopInchsToCheck} * image.y_dpi;
  const int32_t bottom = static_cast<int32_t>(std::clamp<int64_t>(band, INT32_MIN, INT32_MAX));
  return scan_code39_rows(image, 0, 0, image.width, bottom, 3, kTopThresholds, settings.NumReqMatches, 0, 0,
                          settings.portrait_text, settings.landscape_text, settings.header_text, found,
                          threshold_out, text, search_box, mean_width);
}

int32_t locate_target_barcodes(const health_settings& settings, image_record image, int32_t frame[4],
                               int32_t* bottom_found, int32_t* right_found, int32_t* left_found, double* top_width,
                               double* bottom_width, double* left_width, double* right_width) {
  static constexpr uint8_t kFrameThresholds[] = {128, 80, 176, 96, 160, 64, 192};
  // frame[1] is not reset: it and the four widths are written only when their barcode is found,
  // and otherwise keep the caller's values.
  frame[0] = frame[2] = frame[3] = -1;
  *bottom_found = *right_found = *left_found = 0;
  int32_t found = 0, box[4];
  uint8_t threshold = 128;
  char text[kHealthTextBytes];
  double width = 0;
  // All scans share `found`, `box` and `width`, so each result must be copied out before the next
  // call.
  auto scan = [&](const image_record& img, int32_t y0, int32_t y1, int32_t reversed, int32_t bottom_up) {
    return scan_code39_rows(img, 0, y0, img.width, y1, 7, kFrameThresholds, settings.NumReqMatches, reversed,
                            bottom_up, settings.portrait_text, settings.landscape_text, settings.header_text, &found,
                            &threshold, text, box, &width);
  };
  // The lower half is read from the bottom edge upward, also backward, so the outermost rows of
  // the barcode are met first.
  int32_t r = scan(image, image.height / 2, image.height, 1, 1);
  if (r < 0) return r;
  if (found == 1) {
    *bottom_found = 1;
    frame[3] = box[3];
    *bottom_width = width;
  }
  image_record turned;
  // Initialised before the turn, because the failure path below frees it as well.
  init_image_record(&turned);
  r = rotate_image_quarter_turns(image, &turned, 1);
  if (r < 0) {
    free_image_record(&turned);
    return r;
  }
  // Row y of the turned page corresponds to a page column counted from the right, so its upper
  // half holds the right side. With a width of 2000, a first matching row of 100 puts the frame's
  // right at 1900.
  r = scan(turned, 0, turned.height / 2, 0, 0);
  if (r >= 0 && found == 1) {
    *right_found = 1;
    frame[2] = image.width - box[1];
    *right_width = width;
  }
  if (r >= 0) r = scan(turned, turned.height / 2, turned.height, 1, 1);
  if (r >= 0 && found == 1) {
    *left_found = 1;
    // The lowest matching row is the outermost column on the left: width 2000 and row 1880 give
    // 120.
    frame[0] = image.width - box[3];
    *left_width = width;
  }
  // Errors of the two side scans are held in r until here, so the turned page is released on every
  // path.
  free_image_record(&turned);
  if (r < 0) return r;
  r = scan(image, 0, image.height / 2, 0, 0);
  if (r < 0) return r;
  if (found == 1) {
    // The topmost matching row becomes the frame's top, the counterpart of box[3] at the bottom.
    frame[1] = box[1];
    *top_width = width;
  }
  return 0;
}
