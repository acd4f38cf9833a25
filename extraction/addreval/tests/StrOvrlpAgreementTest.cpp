// The string overlap scorer against a plain form of the same recurrence kept
// here: dense matrices with bounds-checked reads, position lists, seeding and
// chaining as two passes, everything built anew for each comparison. The
// scorer's own layout (query masks, guard diagonals, one pass, cells reset
// one by one) must give the very same result, fraction and clusters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tarn/StrOvrlpEx.h"

namespace Tarn {
namespace {

// Up to 61 text characters and two framing characters make 63, so a step index always stays below
// 64. The same number limits the chain ids.
constexpr int kMaxLen = 64;  // the scorer's capacity in characters, framing included

// The zeros and the empty list are also the answer when no cluster opens at all.
struct Outcome {
  double result = 0.0;
  double fraction = 0.0;
  std::vector<_clustEx> clusters;
};

// The recurrence as written, on the parameters of `p` (a scorer used only
// for its settings). len1 is the query length as the caller passes it.
Outcome Reference(const StrOvrlpEx& p, unsigned long len1, const std::string& query, const std::string& candidate,
                  unsigned long capacity) {
  // Cuts the text to 61 characters and puts the framing characters around it, so 70 characters
  // become 63. Only the text is case-folded, not the frame. The detour over unsigned char is
  // needed because tolower is undefined for negative values.
  auto frame = [&](const std::string& text) {
    std::string framed(1, static_cast<char>(p.StrBeginChar));
    for (size_t i = 0; i < std::min<size_t>(text.size(), kMaxLen - 3); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      framed.push_back(static_cast<char>(p.IgnoreCase ? std::tolower(c) : c));
    }
    framed.push_back(static_cast<char>(p.StrEndChar));
    return framed;
  };
  const std::string qb = frame(query), cb = frame(candidate);
  const int ql = static_cast<int>(qb.size()), cl = static_cast<int>(cb.size());
  // For each byte value, the ascending positions it has in the framed query. A candidate character
  // then finds its matching cells by one lookup.
  std::vector<std::vector<int>> lists(256);
  for (int q = 0; q < ql; ++q) lists[static_cast<unsigned char>(qb[q])].push_back(q);
  // Looks at the framed query only. A wildcard in the candidate has no special meaning, while a
  // framing character that equals WildCard switches the wildcard path on for any query.
  const bool wildcard = !lists[p.WildCard].empty();
  const int minLen = std::min(ql, cl), maxLen = std::max(ql, cl);
  // The diagonals on which a chain may open its cluster at step 0. Framed lengths 8 and 4 give
  // diagonals 4 to 7, and equal lengths give none.
  auto inBand = [&](int d) { return minLen <= d && d < maxLen; };
  // Short queries get a shorter end zone. With PrmEndLen 3, a query of 12 characters keeps 3, one
  // of 7 gets 2 and one of 3 gets 1. Below 6 the value is 1 whatever the setting.
  int e = p.PrmEndLen;
  if (len1 < 9) e = std::min<int>(p.PrmEndLen, 2);
  if (len1 < 6) e = 1;
  const int16_t endBonus = static_cast<int16_t>(p.PrmEnd * e);

  // Cells are addressed as diagonal * 64 + step. The largest diagonal is 62 + 62 = 124, within the
  // 128 rows. A score of 0 means no match.
  std::vector<int16_t> score(2 * kMaxLen * kMaxLen, 0);
  std::vector<uint16_t> chainOf(2 * kMaxLen * kMaxLen, 0);
  auto inside = [](int d, int k) { return d >= 0 && d < 2 * kMaxLen && k >= 0 && k < kMaxLen; };
  // Reads outside the matrix answer 0, which means no match, so the rules below need no separate
  // treatment of the borders.
  auto S = [&](int d, int k) -> int16_t { return inside(d, k) ? score[d * kMaxLen + k] : int16_t{0}; };
  auto C = [&](int d, int k) -> uint16_t { return inside(d, k) ? chainOf[d * kMaxLen + k] : uint16_t{0}; };
  // Maps candidate position i and query position q to a diagonal, shifted by ql - 1 so that it is
  // never negative, and a step along it. The begin bonus goes to a match of the two first text
  // characters. The end bonus goes to the last e text characters on the diagonal where both ends
  // line up: with minLen 7 and e = 2 these are steps 4 and 5, just before the closing frame at 6.
  auto seed = [&](int q, int i, int16_t value) {
    const int d = i - q + ql - 1, k = std::min(i, q);
    int16_t s = value;
    if (k == 1 && d == ql - 1) s = static_cast<int16_t>(s + p.PrmBegin);
    if (d == cl - 1 && minLen - e - 1 <= k && k < minLen - 1) s = static_cast<int16_t>(s + p.PrmEnd);
    score[d * kMaxLen + k] = s;
  };
  for (int i = 0; i < cl; ++i)
    for (int q : lists[static_cast<unsigned char>(cb[i])]) seed(q, i, p.PrmBase);
  // Runs second so that PrmBase2 replaces PrmBase where the candidate holds the wildcard character
  // itself. A wildcard pairs with every candidate position, the framing included.
  if (wildcard)
    for (int i = 0; i < cl; ++i)
      for (int q : lists[p.WildCard]) seed(q, i, p.PrmBase2);

  // Gives the table index of the cluster that belongs to a chain id, or -1 while the chain has
  // none. Ids are handed out from 1, and 0 is what an unvisited cell reads as.
  std::vector<int16_t> toCluster(kMaxLen, -1);
  std::vector<_clustEx> table;
  int next = 1;
  auto open = [&](int chain, int d, int k) {
    toCluster[chain] = static_cast<int16_t>(table.size());
    table.push_back({static_cast<uint8_t>(d), static_cast<uint8_t>(d), static_cast<uint8_t>(k),
                     static_cast<uint8_t>(k), 0});
  };
  // The cell rule; false to stop the innermost loop.
  auto visit = [&](int d, int k, bool matchScan) {
    const int16_t s = S(d, k);
    // Nothing lies before step 0, so the cell starts a chain. Inside the band it gets a cluster at
    // once; elsewhere the cluster waits until a later cell extends the chain.
    if (k == 0) {
      if (next >= kMaxLen) return false;
      if (inBand(d)) {
        open(next, d, 0);
        table.back().score = s;
      }
      chainOf[d * kMaxLen + k] = static_cast<uint16_t>(next++);
      return true;
    }
    int16_t best = s;
    int chain = -1, od = 0, ok = 0;
    // Each row holds a diagonal shift, the number of steps back, and the points added to the sum
    // of both cells. The rows with two steps back skip one position: they credit PrmBase for it
    // and subtract the cost of the error.
    const int weighs[6][3] = {{0, 1, 0},
                              {1, 1, -p.PrmDelete},
                              {-1, 1, -p.PrmInsert},
                              {0, 2, p.PrmBase - p.PrmSubstitution},
                              {1, 2, p.PrmBase - p.PrmSubstDelete},
                              {-1, 2, p.PrmBase - p.PrmSubstInsert}};
    for (int w = 0; w < 6; ++w) {
      const int cd = d + weighs[w][0], ck = k - weighs[w][1];
      if (ck < 0 || S(cd, ck) == 0) continue;
      const int value = s + S(cd, ck) + weighs[w][2];
      // A direct predecessor is taken whenever it exists. The other rows must be strictly better,
      // so on a tie the earlier row wins.
      if (w == 0 || value > best) {
        best = static_cast<int16_t>(value);
        chain = C(cd, ck);
        od = cd;
        ok = ck;
      }
    }
    // A skipped first position has no cell before it that the rows with two steps back could
    // reach, so its credit is given here. The raised value is stored only if the loop above found
    // a chain to continue.
    if (k == 1 && inBand(d)) {
      for (int cost : {p.PrmSubstitution, p.PrmSubstDelete, p.PrmSubstInsert})
        best = static_cast<int16_t>(std::max<int>(best, s + p.PrmBase - cost));
    }
    if (k == 2 && inBand(d) && matchScan) {
      od = d;
      ok = -1;
      // The cell itself, credit for both swapped characters, less the cost of the swap.
      const int t = s + 2 * p.PrmBase - p.PrmTranspose;
      const int pairs[3][5] = {{1, 0, -1, 0, 0}, {1, 1, -1, 0, 1}, {1, 0, -1, 1, 0}};  // two cells, chain from
      for (const auto& pr : pairs) {
        if (S(d + pr[0], pr[1]) != 0 && S(d + pr[2], pr[3]) != 0 && best < t) {
          best = static_cast<int16_t>(t);
          chain = C(d + 1, pr[4]);
        }
      }
    }
    // A swap inside the text: the cell three steps back must be a match, and the two crossed
    // characters must lie on the neighbouring diagonals in the same chain as that cell. In
    // "Frankfurt" against "Frnakfurt" the k is at diagonal 10, step 5, the r before the swap at
    // step 2, and the crossed n and a at step 3 on diagonals 9 and 11.
    if (k > 2) {
      od = d;
      ok = k - 3;
      const int t = s + S(d, k - 3) + 2 * p.PrmBase - p.PrmTranspose;
      const uint16_t back = C(d, k - 3);
      auto same = [&](int d1, int k1, int d2, int k2) {
        return S(d1, k1) != 0 && S(d2, k2) != 0 && C(d1, k1) == back && C(d2, k2) == back;
      };
      if (S(d, k - 3) != 0 && best < t &&
          (same(d + 1, k - 2, d - 1, k - 2) || same(d + 1, k - 1, d - 1, k - 2) ||
           same(d + 1, k - 2, d - 1, k - 1))) {
        best = static_cast<int16_t>(t);
        chain = back;
      }
    }
    // The cell's seed is replaced by the running total, which later cells then read through S. The
    // cluster takes the score and end of the latest cell visited in its chain, even if an earlier
    // one scored higher.
    if (chain >= 0) {
      score[d * kMaxLen + k] = best;
      chainOf[d * kMaxLen + k] = static_cast<uint16_t>(chain);
      if (toCluster[chain] == -1) open(chain, od, ok);
      _clustEx& cluster = table[toCluster[chain]];
      cluster.score = best;
      cluster.endDiag = static_cast<uint8_t>(d);
      cluster.endStep = static_cast<uint8_t>(k);
      return true;
    }
    // A cell without a predecessor begins a chain and keeps its seed as its score. After id 63 is
    // given out, visit returns false, which ends only the innermost loop; cells of later rows can
    // still extend existing chains.
    if (next >= kMaxLen) return false;
    chainOf[d * kMaxLen + k] = static_cast<uint16_t>(next++);
    return next < kMaxLen;
  };
  // Without a wildcard the matches are visited candidate character by candidate character, with
  // ascending query positions.
  if (!wildcard) {
    for (int i = 0; i < cl; ++i)
      for (int q : lists[static_cast<unsigned char>(cb[i])])
        if (!visit(i - q + ql - 1, std::min(i, q), true)) break;
  } else {
    // With a wildcard the order is step by step across the diagonals. The extra round at k equal
    // to minLen lies past the last match, where cells hold 0, yet it visits the band so that
    // chains there can be carried one step further. The bound uses len1 as passed, so the prepared
    // form may scan further than the others.
    const int lastD = static_cast<int>(std::min<unsigned long>(len1 + candidate.size() + 1, 2 * kMaxLen - 2));
    for (int k = 0; k <= minLen && k < kMaxLen; ++k)
      for (int d = 1; d <= lastD; ++d)
        if ((k < minLen ? S(d, k) != 0 : inBand(d)) && !visit(d, k, false)) break;
  }

  Outcome out;
  if (table.empty()) return out;
  const int16_t twoBase = static_cast<int16_t>(2 * p.PrmBase);
  // Only clusters of more than two full matches compete, which is more than 26 points with a
  // PrmBase of 13.
  std::vector<_clustEx> kept;
  for (const _clustEx& c : table)
    if (c.score > twoBase) kept.push_back(c);
  if (kept.empty()) kept.push_back(table[0]);  // record 0 is then the first cluster registered
  // Stays 0 when the fallback record was used. That record still feeds the result, but no cluster
  // is then reported.
  int n = static_cast<int>(std::count_if(table.begin(), table.end(), [&](const _clustEx& c) { return c.score > twoBase; }));
  auto sortAndCount = [&]() {
    // Stable, so clusters of equal score stay in the order in which they were opened.
    std::stable_sort(kept.begin(), kept.begin() + n, [](const _clustEx& a, const _clustEx& b) { return a.score > b.score; });
    int m = 0;
    while (m < n && kept[m].score >= twoBase) ++m;
    n = std::max(m, 1);
  };
  if (n > 1) sortAndCount();
  const double perfect = p.PrmBase * minLen + endBonus + p.PrmBegin;
  out.fraction = perfect != 0.0 ? kept[0].score / perfect : 0.0;
  if (n > 1) {
    // Turns a cell back into its candidate and query positions, the inverse of the mapping in
    // seed. With ql = 7, diagonal 5 and step 3 give candidate 3 and query 4.
    auto point = [&](int d, int k) { return d <= ql - 1 ? std::pair{k, k - d + ql - 1} : std::pair{d + k - ql + 1, k}; };
    auto spans = [&](const _clustEx& r) {
      const auto lo = point(std::min(r.startDiag, r.endDiag), std::min(r.startStep, r.endStep));
      const auto hi = point(std::max(r.startDiag, r.endDiag), std::max(r.startStep, r.endStep));
      return std::pair{lo, hi};  // (candidate, query) at the start and the end
    };
    // A weaker cluster is zeroed when its stretch of the candidate or of the query lies inside
    // that of a stronger one, with one position of slack at the end. The same characters are thus
    // not credited twice when two clusters are joined.
    for (int a = 0; a < n - 1; ++a) {
      const auto [as, ae] = spans(kept[a]);
      for (int b = a + 1; b < n && kept[b].score >= 1; ++b) {
        const auto [bs, be] = spans(kept[b]);
        if (bs.first >= as.first && be.first <= ae.first + 1) kept[b].score = 0;
        if (bs.second >= as.second && be.second <= ae.second + 1) kept[b].score = 0;
      }
    }
    // Moves the zeroed clusters behind the others and lowers n to leave them out, though never
    // below 1.
    sortAndCount();
  }
  // The capacity limits only what is handed out; the score below still uses the two best clusters.
  out.clusters.assign(kept.begin(), kept.begin() + std::min<long>(n, static_cast<long>(capacity)));
  int16_t best = kept[0].score;
  // Two clusters may count together: their sum is capped, then reduced by a joining cost that
  // depends on how far apart their diagonals lie. The join never lowers the score, because the
  // best single cluster remains the minimum.
  if (n >= 2) {
    const bool far = kept[0].startDiag + 1 < kept[1].endDiag || kept[1].startDiag + 1 < kept[0].endDiag;
    const int16_t cap = static_cast<int16_t>(p.PrmBase * p.PrmJoinLen + p.PrmBegin + 3 * p.PrmEnd);
    const int16_t joined = static_cast<int16_t>(std::min<int16_t>(static_cast<int16_t>(kept[0].score + kept[1].score), cap) -
                                                (far ? p.PrmJoin2Clust : p.PrmJoinClust));
    best = std::max(joined, kept[0].score);
  }
  // Scales the score so that 0 stands for two matches and 1 for a perfect text. The fallback
  // cluster can lie below that: "abcdef" against "xy" has 13 points, so r = (13 - 26) / 26 = -0.5
  // and the result is about 0.02.
  const double denominator = p.PrmBase * (minLen - 2) + endBonus + p.PrmBegin;
  if (denominator != 0.0) {
    const double r = (best - twoBase) / denominator;
    out.result = (std::exp(-2.0) + 1.0) / (std::exp(-4.0 * (r - 0.5)) + 1.0);
  }
  return out;
}

// ORs the given bits into every character. The query is widened with 0x100 and the candidate with
// 0, so the two agree only if the scorer looks at the low byte alone.
std::wstring Widen(const std::string& text, wchar_t high) {
  std::wstring wide;
  for (unsigned char c : text) wide.push_back(static_cast<wchar_t>(c | high));
  return wide;
}

// Compares the scorer in its 8-bit, wide and prepared-query forms with the
// reference; `scorer` may have served earlier comparisons.
void ExpectAgreement(StrOvrlpEx& scorer, const std::string& query, const std::string& candidate) {
  SCOPED_TRACE("query \"" + query + "\", candidate \"" + candidate + "\"");
  if (query.empty()) return;  // every form answers 0.0 without comparing
  constexpr unsigned long kCapacity = 6;
  const Outcome expected = Reference(scorer, query.size(), query, candidate, kCapacity);
  // Doubles are compared exactly, without tolerance, so the scorer must do the same arithmetic in
  // the same order. The ASSERT on the count leaves the lambda before the loop could read clusters
  // the reference does not have.
  auto check = [&](double result, double fraction, unsigned long count, const _clustEx* clusters) {
    EXPECT_EQ(result, expected.result);
    EXPECT_EQ(fraction, expected.fraction);
    ASSERT_EQ(count, expected.clusters.size());
    for (unsigned long c = 0; c < count; ++c) {
      EXPECT_EQ(clusters[c].startDiag, expected.clusters[c].startDiag);
      EXPECT_EQ(clusters[c].endDiag, expected.clusters[c].endDiag);
      EXPECT_EQ(clusters[c].startStep, expected.clusters[c].startStep);
      EXPECT_EQ(clusters[c].endStep, expected.clusters[c].endStep);
      EXPECT_EQ(clusters[c].score, expected.clusters[c].score);
    }
  };
  std::string q = query, c = candidate;
  // Reset before each call to a value no comparison returns, so a result left over from the
  // previous form cannot pass.
  double fraction = -1.0;
  unsigned long count = kCapacity;
  _clustEx clusters[kCapacity];
  const double narrow = scorer.ComputeStrOvrlp(q.size(), q.data(), c.size(), c.data(), true, &fraction, &count, clusters);
  check(narrow, fraction, count, clusters);
  // The wide form reads the low byte only; it answers 0.0 at once for an
  // empty candidate.
  std::wstring wq = Widen(query, 0x100), wc = Widen(candidate, 0);
  if (!candidate.empty()) {
    fraction = -1.0;
    count = kCapacity;
    const double wide = scorer.ComputeStrOvrlp(wq.size(), wq.data(), wc.size(), wc.data(), true, &fraction, &count,
                                               clusters);
    check(wide, fraction, count, clusters);
  }
  // The prepared query counts its framed length as len1.
  ASSERT_TRUE(scorer.InitQuery(q.size(), q.data()));
  // A query of 7 characters counts as 9 here and so escapes the shorter end zone that the two-text
  // forms apply. That is why a second reference run is needed.
  const Outcome prepared = Reference(scorer, std::min<size_t>(q.size(), kMaxLen - 3) + 2, query, candidate, 1);
  if (!candidate.empty()) {
    EXPECT_EQ(scorer.ComputeStrOvrlp(c.size(), c.data()), prepared.result);
    EXPECT_EQ(scorer.ComputeStrOvrlp(wc.size(), wc.data()), prepared.result);
  }
}

const std::string kLong = "Oberschleissheimer Landstrasse Nord, Hinterhaus links, 3. Stock rechts";  // > 61

TEST(StringScorerAgreement, EdgeCases) {
  struct Case {
    std::string query, candidate;
  };
  const std::vector<Case> cases = {
      {"a", ""},
      {"a", "a"},
      {"a", "b"},
      {"ab", "ba"},
      {"_", "_"},
      {kLong, kLong},
      {kLong, kLong.substr(5)},
      {kLong.substr(0, 20), kLong},
      {"M\xfcnchen", "Muenchen"},                  // Windows-1252 u umlaut
      {"\xc4\xd6\xdc\xdf\x80\xff", "\xe4\xf6\xfc\xdf\x80\xff"},
      {"K\xf6ln", "K\xd6LN"},
      {std::string(33, 'a'), std::string(33, 'a')},  // the chain ids run out
      {std::string(61, 'a'), std::string(61, 'a')},
      {std::string(70, 'x'), std::string(3, 'x')},
      {"abababababab", "babababababa"},
      {"Berl?n", "Berlin"},
      {"????", "abcd"},
      {"?", ""},
      {"a?b?c", std::string(64, 'c')},
      {"Frankfurt am Main", "Frnakfurt a. M."},
      {"St. Peter-Ording", "Sankt Peter Ording"},
  };
  for (bool ignoreCase : {false, true}) {
    // One scorer serves the whole list, so cells it failed to reset would show up in a later case.
    StrOvrlpEx scorer;
    scorer.SetIgnoreCase(ignoreCase);
    for (const Case& c : cases) {
      ExpectAgreement(scorer, c.query, c.candidate);
      ExpectAgreement(scorer, c.candidate, c.query);
    }
  }
}

// Chosen so that framing and text collide: the begin character 'a' also occurs in the texts, and
// the wildcard equals the closing frame character, so every query takes the wildcard path.
TEST(StringScorerAgreement, BonusesAndFramingCharacters) {
  StrOvrlpEx scorer;
  scorer.SetPrmBegin(5);
  scorer.SetPrmEnd(4);
  scorer.SetPrmEndLen(3);
  scorer.SetStrBeginChar('a');
  scorer.SetWildCard('_');
  for (const char* q : {"abc", "Hauptstrasse", "a_a_a", "strasse"})
    for (const char* c : {"abc", "Hauptstr", "aaaa", "Strasse", ""}) ExpectAgreement(scorer, q, c);
}

// Random pairs over small alphabets (many equal characters, wildcards,
// framing characters and high bytes among them), with the parameters
// changed now and then, on one scorer that serves them all.
TEST(StringScorerAgreement, RandomPairs) {
  // The fixed seed makes mt19937 produce the same sequence on every run, so a failing pair comes
  // back.
  std::mt19937 rng(47);
  const std::vector<std::string> alphabets = {"ab", "ab_", "aA?_ ", "abcdefgh", "\xe4\xc4?ab\xff", "etaoinsr lc"};
  StrOvrlpEx scorer;
  for (int round = 0; round < 1500; ++round) {
    // Rounds 99, 199 and so on. Assigning a default scorer first keeps settings from piling up;
    // the first 99 rounds run on the defaults.
    if (round % 100 == 99) {
      StrOvrlpEx defaults;
      scorer = defaults;
      scorer.SetIgnoreCase(rng() % 2 == 0);
      scorer.SetPrmBegin(static_cast<short>(rng() % 8));
      scorer.SetPrmEnd(static_cast<short>(rng() % 8));
      scorer.SetPrmEndLen(static_cast<short>(rng() % 4));
      scorer.SetPrmTranspose(static_cast<short>(rng() % 30));
      scorer.SetPrmDelete(static_cast<short>(rng() % 15));
    }
    const std::string& alphabet = alphabets[rng() % alphabets.size()];
    auto text = [&]() {
      // About one text in ten may have up to 69 characters and so pass the cut at 61. The rest
      // have 0 to 15.
      const size_t length = rng() % 10 == 0 ? rng() % 70 : rng() % 16;
      std::string s;
      for (size_t i = 0; i < length; ++i) s.push_back(alphabet[rng() % alphabet.size()]);
      return s;
    };
    const std::string query = text();
    ExpectAgreement(scorer, query, rng() % 8 == 0 ? query : text());
    // Stops at the first pair that disagrees, whose trace names both texts.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace Tarn
