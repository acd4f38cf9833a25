/*
 * Scores two strings by turning each into a sorted list of packed adjacent-character pairs and
 * counting the shared ones in a single merge walk.
 */
#include "internal/StringOverlap.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Rivo2::detail {

namespace {

// Frame marks outside every character the engine indexes.
constexpr uint64_t kBegin = 0x110000;
constexpr uint64_t kEnd = 0x110001;

}  // namespace

std::vector<uint64_t> LetterPairs(std::wstring_view text) {
  std::vector<uint64_t> pairs;
  pairs.reserve(text.size() + 1);
  uint64_t previous = kBegin;
  for (wchar_t c : text) {
    // Going through uint32_t stops a negative wchar_t from sign-extending into the half that holds
    // the previous character.
    const auto current = static_cast<uint64_t>(static_cast<uint32_t>(c));
    pairs.push_back(previous << 32 | current);
    previous = current;
  }
  pairs.push_back(previous << 32 | kEnd);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

double PairOverlap(std::wstring_view a, std::wstring_view b) {
  if (a == b) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  const std::vector<uint64_t> pa = LetterPairs(a);
  const std::vector<uint64_t> pb = LetterPairs(b);
  size_t common = 0;
  // Relies on both lists being sorted; a match advances both sides, so repeated pairs count only
  // as often as both have them.
  for (size_t i = 0, j = 0; i < pa.size() && j < pb.size();) {
    if (pa[i] < pb[j]) {
      ++i;
    } else if (pb[j] < pa[i]) {
      ++j;
    } else {
      ++common;
      ++i;
      ++j;
    }
  }
  // "ab" against "abb": 3 shared pairs of 3 and 4 give 6/7.
  return 2.0 * static_cast<double>(common) / static_cast<double>(pa.size() + pb.size());
}

}  // namespace Rivo2::detail
