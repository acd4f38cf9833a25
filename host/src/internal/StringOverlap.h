// The string comparison of the record-search stand-in: the Dice coefficient
// of the letter pairs of two strings, each framed by a begin and an end
// mark, so that short strings and their ends count. Equal strings score
// 1.0; two empty strings also score 1.0, an empty against a non-empty one
// 0.0. Cost: O(n log n) in the longer string's length.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Rivo2::detail {

double PairOverlap(std::wstring_view a, std::wstring_view b);

// The sorted letter pairs of a text, its begin and end marks included (a
// text of n characters has n + 1 of them); PairOverlap is 2 x the number of
// pairs two texts share (as multisets) over the sum of their counts.
std::vector<uint64_t> LetterPairs(std::wstring_view text);

}  // namespace Rivo2::detail
