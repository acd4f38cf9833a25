// City tokens (see internal/Tokens.h).
#include "internal/Tokens.h"

#include <algorithm>

#include "tarn/StrOvrlpEx.h"

namespace Tarn::addreval {

// Empty tokens are kept: "a--b" split at "-" gives "a", "" and "b", and a closing delimiter adds
// an empty last token. Only an empty text gives none.
size_t SplitTokens(const std::wstring& text, std::vector<std::wstring>& tokens, const std::wstring& delimiters) {
  tokens.clear();
  if (text.empty()) return 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (delimiters.find(text[i]) == std::wstring::npos) continue;
    tokens.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  tokens.push_back(text.substr(start));
  return tokens.size();
}

namespace {

// The strings are taken by value because the scorer wants pointers to writable characters.
double Overlap(StrOvrlpEx& scorer, std::wstring query, std::wstring candidate) {
  return scorer.ComputeStrOvrlp(query.size(), query.data(), candidate.size(), candidate.data(), true);
}

}  // namespace

double ScoreTokenOverlap(StrOvrlpEx& scorer, const std::wstring& queryCity, const std::wstring& recordCity) {
  std::vector<std::wstring> query, record;
  SplitTokens(queryCity, query, kCityDelimiters);
  SplitTokens(recordCity, record, kCityDelimiters);
  if (query.empty() || record.empty()) return 0.0;
  // The first tokens are compared whatever their length, so a short one-word name still gets a
  // score.
  double best = Overlap(scorer, query.front(), record.front());
  if (query.size() > 1 || record.size() > 1) {
    for (const std::wstring& q : query) {
      // Tokens of one or two characters are skipped here: for St, Gallen against Gallen, the
      // second round compares only Gallen with Gallen.
      if (q.size() <= 2) continue;
      for (const std::wstring& r : record) {
        if (r.size() <= 2) continue;
        best = std::max(best, Overlap(scorer, q, r));
      }
    }
  }
  return best;
}

}  // namespace Tarn::addreval
