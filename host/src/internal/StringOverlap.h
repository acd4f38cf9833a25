// The string comparison of the record-search stand-in: the Dice coefficient
// of the letter pairs of two strings, each framed by a begin and an end
// mark, so that short strings and their ends count. Equal strings score
// 1.0; two empty strings also score 1.0, an empty against a non-empty one
// 0.0. Cost: O(n log n) in the longer string's length.
#pragma once

#include <string_view>

namespace Rivo2::detail {

double PairOverlap(std::wstring_view a, std::wstring_view b);

}  // namespace Rivo2::detail
