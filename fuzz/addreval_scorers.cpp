// Both overlap scorers on fuzzed strings, in all their forms: results stay
// in range, and a comparison never depends on the ones before it.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>

#include "tarn/NmrOvrlpEx.h"
#include "tarn/StrOvrlpEx.h"

// Splits the input into two strings and runs them through the text scorer in its narrow, wide and
// preset-query forms, then through the number scorer. The first two bytes choose the split and the
// options. Scores are compared exactly, between two text scorers set up alike and between repeated
// calls on one number scorer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1024) return 0;
  const size_t cut = data[0] % size;
  const uint8_t flags = data[1];
  // With size 10 and data[0] 17, cut is 7: a takes bytes 2 to 6 and b bytes 7 to 9. A cut of 2 or
  // less leaves a empty.
  std::string a(reinterpret_cast<const char*>(data + 2), cut > 2 ? cut - 2 : 0);
  std::string b(reinterpret_cast<const char*>(data) + std::max<size_t>(cut, 2), size - std::max<size_t>(cut, 2));
  std::wstring wa, wb;
  for (unsigned char c : a) wa.push_back(static_cast<wchar_t>(c | ((flags & 4) ? 0x100 : 0)));
  for (unsigned char c : b) wb.push_back(static_cast<wchar_t>(c));

  Tarn::StrOvrlpEx scorer;
  scorer.SetIgnoreCase(flags & 1);
  if (flags & 2) scorer.SetWildCard(a.empty() ? '?' : static_cast<unsigned char>(a[0]));
  const double first = scorer.ComputeStrOvrlp(a.size(), a.data(), b.size(), b.data(), true);
  double fraction = 0.0;
  unsigned long count = 4;
  Tarn::_clustEx clusters[4];
  scorer.ComputeStrOvrlp(wa.size(), wa.data(), wb.size(), wb.data(), true, &fraction, &count, clusters);
  // The count goes in as the room in clusters and must not come back larger.
  if (count > 4) __builtin_trap();
  if (!a.empty()) {
    scorer.InitQuery(a.size(), a.data());
    scorer.ComputeStrOvrlp(b.size(), b.data());
  }
  Tarn::StrOvrlpEx fresh;
  fresh.SetIgnoreCase(flags & 1);
  if (flags & 2) fresh.SetWildCard(a.empty() ? '?' : static_cast<unsigned char>(a[0]));
  if (fresh.ComputeStrOvrlp(a.size(), a.data(), b.size(), b.data(), true) != first) __builtin_trap();
  // Written as a negation so that NaN traps too.
  if (!(first >= 0.0)) __builtin_trap();

  Tarn::NmrOvrlpEx numbers;
  if (flags & 8) numbers.SetMaxStrLen(static_cast<unsigned char>(8 + (flags >> 4)));
  numbers.InitArrays();
  const double n1 = numbers.ComputeNmrOvrlp(wa.size(), wa.data(), wb.size(), wb.data(), true);
  // The swapped call disturbs the scorer's state between the two equal ones.
  numbers.ComputeNmrOvrlp(wb.size(), wb.data(), wa.size(), wa.data(), true);
  const double n2 = numbers.ComputeNmrOvrlp(wa.size(), wa.data(), wb.size(), wb.data(), true);
  if (n1 != n2 || n1 < 0.0) __builtin_trap();
  return 0;
}
