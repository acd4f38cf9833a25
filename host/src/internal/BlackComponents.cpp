// The black regions of a bitonal image; see BlackComponents.h.
#include "internal/BlackComponents.h"

#include <algorithm>
#include <cstring>

#include "tarn/Image.h"

namespace Tarn::detail {
namespace {

struct Run {
  int32_t start, end;  // inclusive
  int32_t y;
};

// The black runs of one row (bit 0x80 of byte 0 is pixel 0), appended.
void RowRuns(const unsigned char* row, int32_t width, int32_t y, std::vector<Run>& runs) {
  int32_t x = 0;
  while (x < width) {
    // Skip white a byte at a time, then find the first black bit.
    const int32_t byte = x >> 3;
    const unsigned bits = unsigned(row[byte]) & (0xFFu >> (x & 7));
    if (bits == 0) {
      x = (byte + 1) << 3;
      continue;
    }
    x = (byte << 3) + (__builtin_clz(bits) - 24);
    if (x >= width) break;
    const int32_t start = x;
    // Then the first white bit after it.
    for (;;) {
      const int32_t b = x >> 3;
      const unsigned white = ~unsigned(row[b]) & 0xFFu & (0xFFu >> (x & 7));
      if (white != 0) {
        x = (b << 3) + (__builtin_clz(white) - 24);
        break;
      }
      x = (b + 1) << 3;
      if (x >= width) break;
    }
    runs.push_back({start, std::min(x, width) - 1, y});
  }
}

int32_t Root(std::vector<int32_t>& parent, int32_t i) {
  while (parent[size_t(i)] != i) {
    parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    i = parent[size_t(i)];
  }
  return i;
}

void Join(std::vector<int32_t>& parent, int32_t a, int32_t b) {
  a = Root(parent, a), b = Root(parent, b);
  // The lower index stays the root, so a region's root is its first run.
  if (a < b) parent[size_t(b)] = a;
  else if (b < a) parent[size_t(a)] = b;
}

}  // namespace

std::vector<BlackComponent> FindBlackComponents(const Image& image) {
  std::vector<BlackComponent> components;
  if (!image.IsBinary() || image.GetData() == nullptr) return components;
  const int32_t w = int32_t(image.GetImageWidth()), h = int32_t(image.GetImageHeight());
  std::vector<Run> runs;
  std::vector<int32_t> parent;
  size_t above = 0, current = 0;  // first runs of the row above and of this row
  for (int32_t y = 0; y < h; ++y) {
    current = runs.size();
    RowRuns(image.GetRow(uint32_t(y)), w, y, runs);
    for (size_t i = current; i < runs.size(); ++i) parent.push_back(int32_t(i));
    // Runs of both rows are in left-to-right order: walk them together.
    size_t j = above;
    for (size_t i = current; i < runs.size(); ++i) {
      while (j < current && runs[j].end + 1 < runs[i].start) ++j;
      for (size_t k = j; k < current && runs[k].start <= runs[i].end + 1; ++k) Join(parent, int32_t(i), int32_t(k));
    }
    above = current;
  }
  // Every region adds up its runs at its root, which is its first run:
  // regions come out in the order of their first pixel.
  std::vector<int32_t> slot(runs.size(), -1);
  for (size_t i = 0; i < runs.size(); ++i) {
    const int32_t root = Root(parent, int32_t(i));
    const Run& r = runs[i];
    if (root == int32_t(i)) {
      slot[i] = int32_t(components.size());
      components.push_back({r.start, r.y, r.end, r.y, 0});
    }
    BlackComponent& c = components[size_t(slot[size_t(root)])];
    c.left = std::min(c.left, r.start);
    c.right = std::max(c.right, r.end);
    c.bottom = std::max(c.bottom, r.y);
    c.pixels += r.end - r.start + 1;
  }
  return components;
}

}  // namespace Tarn::detail
