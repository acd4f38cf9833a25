// Ink runs and 8-connected components.
//
// Runs are found a byte at a time with per-bit-position run tables. The
// components are a union-find over the runs: each set keeps a linked list of
// its runs; merging walks the smaller list. Runs that stop being the head of
// a list are marked, so the unmarked runs, taken from the last to the first,
// start the components (this fixes the numbering order).
#include <algorithm>
#include <array>
#include <cstring>

#include "Detector.h"

namespace tarn::handprint {
namespace {

// Lookup tables with bit position 0 as the leftmost, most significant bit. An entry in `run`
// counts equal bits from p to the byte's right end: for v = 0xF0, p = 1 and colour 1 it is 3, and
// for colour 0 it is 0.
struct RunTables {
  // [colour][p][v]: colour 0 ink (cleared bits), 1 background (set bits).
  uint8_t run[2][8][256];
  uint8_t partial[8][8];  // bits i..k cleared, others set
  RunTables() {
    for (int v = 0; v < 256; ++v)
      for (int p = 0; p < 8; ++p)
        for (int colour = 0; colour < 2; ++colour) {
          int n = 0;
          while (p + n < 8 && ((v >> (7 - (p + n))) & 1) == colour) ++n;
          run[colour][p][v] = static_cast<uint8_t>(n);
        }
    for (int i = 0; i < 8; ++i)
      for (int k = 0; k < 8; ++k) {
        // partial[2][4] clears bits 2, 3 and 4 and is 0xC7. Pairs with i > k stay 0xFF, which
        // changes nothing when ANDed.
        uint8_t m = 0xFF;
        if (i <= k)
          for (int b = i; b <= k; ++b) m = static_cast<uint8_t>(m & ~(0x80 >> b));
        partial[i][k] = m;
      }
  }
};

// Built on the first call and shared by all later ones; the language makes this initialisation
// happen once even with several threads.
const RunTables& Tables() {
  static const RunTables tables;
  return tables;
}

}  // namespace

int run_length_at(uint8_t* const* rows, int row, int x, int width, int bytes_per_row, int limit,
                  bool* ink) {
  // Returns the length of the single-colour run that starts at x, cut off at `limit`, and reports
  // its colour through `ink`. At or past the width it returns 0 and leaves `ink` untouched.
  if (x >= width) return 0;
  limit = std::min(limit, width);
  const RunTables& t = Tables();
  const uint8_t* line = rows[row];
  const int p = x & 7;
  const int index = x >> 3;
  const uint8_t v = line[index];
  const int colour = (v >> (7 - p)) & 1;
  if (ink != nullptr) *ink = colour == 0;
  int length = t.run[colour][p][v];
  if (length >= limit - x) return limit - x;
  // The run stopped before the byte's last bit, so the following bytes cannot extend it.
  if (length < 8 - p) return length;
  const uint8_t whole = colour ? 0xFF : 0x00;
  int b = index + 1;
  // Only bytes lying wholly before the limit are taken eight pixels at a time. With width 20, x =
  // 3 and a row full of ink, the first byte gives 5, the second 8, and the tail below adds 4,
  // making 17.
  while (b < limit / 8 && line[b] == whole) {
    length += 8;
    ++b;
  }
  // Adds the part of the run in the next byte, clipped so that padding bits past the limit are not
  // counted. The index test avoids reading beyond a row whose pixels fill it exactly.
  if (b < bytes_per_row) length += std::min<int>(t.run[colour][0][line[b]], limit - 8 * b);
  return std::min(length, limit - x);
}

int extract_runs(const image_record& page, run_list& out) {
  out.runs.clear();
  out.row_first.assign(static_cast<size_t>(page.height), 0);
  out.row_count.assign(static_cast<size_t>(page.height), 0);
  // One row can hold (width + 1) / 2 runs; keep room for a whole row ahead.
  const size_t row_room = (static_cast<size_t>(page.width) + 1) / 2;
  out.runs.reserve(std::max<size_t>(static_cast<size_t>(page.width),
                                    static_cast<size_t>(page.width) * page.height / 20));
  for (int y = 0; y < page.height; ++y) {
    // Doubling is enough, since the first reservation holds at least `width` runs and a row needs
    // about half of that.
    if (out.runs.capacity() - out.runs.size() < row_room) out.runs.reserve(out.runs.capacity() * 2);
    int x = 0;
    while (x < page.width) {
      bool ink = false;
      const int n = run_length_at(page.rows, y, x, page.width, page.bytes_per_row, page.width, &ink);
      // Guards against a step of zero, which would keep x in place forever.
      if (n <= 0) break;
      if (ink) {
        // Rows without ink keep a first index of 0, which is also a real index, so test the row's
        // count before using it.
        if (out.row_count[y] == 0) out.row_first[y] = static_cast<int32_t>(out.runs.size());
        ++out.row_count[y];
        out.runs.push_back({static_cast<int16_t>(y), static_cast<int16_t>(x),
                            static_cast<int16_t>(x + n - 1)});
      }
      x += n;
    }
  }
  return 0;
}

int label_components(const run_list& list, int width, int height,
                     std::vector<component_record>& out) {
  // Expects runs sorted by row and then by column, with row tables to match, as extract_runs
  // delivers them. Both the scan of the row above and the numbering depend on that order.
  out.clear();
  const auto& runs = list.runs;
  const int n = static_cast<int>(runs.size());
  if (n == 0) return 0;
  // `set` maps a run to its set number, while `size` and `head` are indexed by that number. `next`
  // chains the runs of a set, and -1 ends a chain. A set that has been absorbed keeps size 0 and
  // head -1.
  std::vector<int32_t> set(n), size(n, 1), head(n), next(n, -1);
  std::vector<uint8_t> marked(n, 0);
  for (int i = 0; i < n; ++i) set[i] = head[i] = i;

  auto merge = [&](int i, int d) {
    int big = set[i], small = set[d];
    if (size[small] > size[big]) std::swap(big, small);
    // Walk the smaller list, relabel, mark every run after its head.
    int r = head[small], last = r;
    bool first = true;
    while (r != -1) {
      set[r] = big;
      if (!first) marked[r] = 1;
      first = false;
      last = r;
      r = next[r];
    }
    // The smaller list goes in front of the larger one, so the larger one's old head loses its
    // place and must be marked. Without the mark it would start a second component from the tail
    // of the same list.
    next[last] = head[big];
    marked[head[big]] = 1;
    head[big] = head[small];
    size[big] += size[small];
    size[small] = 0;
    head[small] = -1;
  };

  int first_row = runs[0].row;
  int prev_row = -1, resume = 0;
  for (int i = 0; i < n; ++i) {
    const int row = runs[i].row;
    const bool first_of_row = row != prev_row;
    prev_row = row;
    if (row == first_row) continue;
    const int above = row - 1;
    // A blank row above leaves the run as its own set; its row table entry would otherwise point
    // at run 0.
    if (list.row_count[above] == 0) continue;
    const int above_begin = list.row_first[above];
    const int above_end = above_begin + list.row_count[above];
    // Scanning restarts at the beginning of the row above only for a row's first run. Later runs
    // resume at the last run touched, which may be wide enough to reach them as well.
    if (first_of_row) resume = above_begin;
    bool joined = false;
    int touched_last = -1;
    for (int d = resume; d < above_end; ++d) {
      // Runs above are in column order, so once one starts more than a pixel past this run's end,
      // none after it can touch.
      if (runs[d].first > runs[i].last + 1) break;
      // The extra pixel on each side admits diagonal contact: a run 5 to 8 touches 9 to 12 in the
      // row above, but not 10 to 12.
      if (runs[d].last + 1 >= runs[i].first && runs[i].last + 1 >= runs[d].first) {
        touched_last = d;
        // The first contact puts the run at the front of the set above, which is cheaper than a
        // merge. Further contacts join sets only if they still differ, since merging a set with
        // itself would make its list circular.
        if (!joined) {
          const int s = set[d];
          set[i] = s;
          next[i] = head[s];
          marked[head[s]] = 1;
          head[s] = i;
          ++size[s];
          size[i] = 0;  // run i's own one-run set is now empty
          head[i] = -1;
          joined = true;
        } else if (set[d] != set[i]) {
          merge(i, d);
        }
      }
    }
    if (touched_last >= 0) resume = touched_last;
  }

  // Limits the output to half the pixel count of the image, or to the number of runs if that is
  // lower; components beyond it are dropped.
  const long long cap = std::min<long long>(n, static_cast<long long>(width) * height / 2);
  for (int r = n - 1; r >= 0 && static_cast<long long>(out.size()) < cap; --r) {
    if (marked[r]) continue;
    component_record c{};
    // The box starts inside out, so the first run sets all four sides through min and max.
    c.left = width;
    c.top = height;
    c.right = -1;
    c.bottom = -1;
    c.label = static_cast<int32_t>(out.size());
    size_t length = 0;
    for (int k = r; k != -1; k = next[k]) ++length;
    c.runs.reserve(length);
    for (int k = r; k != -1; k = next[k]) {
      const pixel_run& run = runs[k];
      c.left = std::min<int32_t>(c.left, run.first);
      c.right = std::max<int32_t>(c.right, run.last);
      c.top = std::min<int32_t>(c.top, run.row);
      c.bottom = std::max<int32_t>(c.bottom, run.row);
      c.pixels += run.last - run.first + 1;
      c.runs.push_back(run);
    }
    out.push_back(std::move(c));
  }
  return 0;
}

void build_block_label_map(const std::vector<block_record>& blocks, int width,
                           std::vector<int32_t>& label_map) {
  // Writes only pixels covered by ink, so the caller must supply a map of full size already filled
  // with the no-block value. Blocks up to BLOCK_SMALL are left out and so cannot be found as
  // neighbours. Where runs coincide, the later block wins.
  for (size_t b = 0; b < blocks.size(); ++b) {
    if (blocks[b].cls <= BLOCK_SMALL) continue;
    for (const pixel_run& r : blocks[b].component->runs)
      std::fill(label_map.begin() + static_cast<ptrdiff_t>(r.row) * width + r.first,
                label_map.begin() + static_cast<ptrdiff_t>(r.row) * width + r.last + 1,
                static_cast<int32_t>(b));
  }
}

int draw_runs_bitonal(image_record& image, const component_record& c) {
  // Returns -9 for any other depth and leaves the image as it was.
  if (image.bits_per_pixel != 1) return -9;
  const RunTables& t = Tables();
  for (const pixel_run& r : c.runs) {
    uint8_t* line = image.rows[r.row];
    const int a = r.first / 8, b = r.last / 8;
    // A run inside one byte needs a single mask for both ends. A run from 3 to 12 spans two bytes,
    // masked with 0xE0 and 0x07, so pixels 0 to 2 and 13 to 15 keep their values.
    if (a == b) {
      line[a] &= t.partial[r.first % 8][r.last % 8];
    } else {
      line[a] &= t.partial[r.first % 8][7];
      if (b > a + 1) std::memset(line + a + 1, 0, static_cast<size_t>(b - a - 1));
      line[b] &= t.partial[0][r.last % 8];
    }
  }
  return 0;
}

int draw_runs(image_record& image, const component_record& c) {
  if (image.bits_per_pixel == 1) return draw_runs_bitonal(image, c);
  // Other depths step by the samples per pixel but blank three bytes, so in a four-sample pixel
  // the fourth byte is kept.
  const int stride = image.bits_per_pixel == 8 ? 1 : std::max(image.samples_per_pixel, 1);
  const int touched = image.bits_per_pixel == 8 ? 1 : 3;
  for (const pixel_run& r : c.runs)
    for (int x = r.first; x <= r.last; ++x)
      std::memset(image.rows[r.row] + static_cast<size_t>(x) * stride, 0, touched);
  return 0;
}

// Touching here means sharing a pixel column in the same row; runs that are merely adjacent, or
// diagonal across rows, give 0.
int runs_touch(const component_record& a, const component_record& b) {
  // Both run arrays are ordered by row within a component only loosely
  // (list order), so compare by row through a sorted copy of b.
  std::vector<pixel_run> sorted = b.runs;
  std::sort(sorted.begin(), sorted.end(), [](const pixel_run& x, const pixel_run& y) {
    return x.row != y.row ? x.row < y.row : x.first < y.first;
  });
  for (const pixel_run& r : a.runs) {
    // The binary search finds the first run of b in this row and relies on the sort above; the
    // loop then tries each run of that row.
    auto it = std::lower_bound(sorted.begin(), sorted.end(), r.row,
                               [](const pixel_run& x, int row) { return x.row < row; });
    for (; it != sorted.end() && it->row == r.row; ++it)
      if (it->first <= r.last && r.first <= it->last) return 1;
  }
  return 0;
}

int alloc_bitonal_image(owned_image& image, int width, int height, int x_dpi, int y_dpi) {
  // Rows are padded to a multiple of four bytes: a width of 33 needs 5 bytes and gets 8. The 0xFF
  // fill makes every pixel background, since ink is a cleared bit.
  const int bpr = ((width + 7) / 8 + 3) / 4 * 4;
  image.pixels.assign(static_cast<size_t>(bpr) * height, 0xFF);
  image.rows.resize(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) image.rows[y] = image.pixels.data() + static_cast<size_t>(y) * bpr;
  // The record points into the image's own vectors, so it is valid only while they live and are
  // not reallocated.
  image.record = {image.pixels.data(), image.rows.data(), width, height, bpr, 1, 1, x_dpi, y_dpi, 0};
  return 0;
}

int copy_image_pixels(image_record& d, const image_record& s) {
  // Everything except the pointers must agree, or nothing is copied and -9 is returned. Copying
  // row by row lets the two images order their rows differently in memory.
  if (d.width != s.width || d.height != s.height || d.bytes_per_row != s.bytes_per_row ||
      d.samples_per_pixel != s.samples_per_pixel || d.bits_per_pixel != s.bits_per_pixel ||
      d.x_dpi != s.x_dpi || d.y_dpi != s.y_dpi || d.reserved != s.reserved)
    return -9;
  for (int y = 0; y < d.height; ++y)
    std::memcpy(d.rows[y], s.rows[y], static_cast<size_t>(d.bytes_per_row));
  return 0;
}

int make_blank_work_image(const image_record& page, owned_image& work) {
  work.pixels.assign(static_cast<size_t>(page.height) * page.bytes_per_row, 0xFF);
  work.rows.resize(static_cast<size_t>(page.height));
  for (int y = 0; y < page.height; ++y)
    work.rows[y] = work.pixels.data() + static_cast<size_t>(y) * page.bytes_per_row;
  // The page's record is copied for its geometry, then both pointers are replaced. Without that,
  // drawing into the work image would change the page itself.
  work.record = page;
  work.record.pixels = work.pixels.data();
  work.record.rows = work.rows.data();
  return 0;
}

}  // namespace tarn::handprint
