// Amount candidates and the tuple searches of the invoice header locator.
//
// Candidates are the amounts input's alternatives read by the project's
// amount formatter (|value| > 0.02), largest magnitude first. The searches
// keep the order of plain nested loops over the list (the first combination
// found, and the order in which tuples are collected, are those of the
// loops) but find the partners of a combination through an index of the
// values: a tax amount must lie within the tolerance of net x rate and the
// closing amount of a sum within the tolerance of what is left, so each
// inner loop visits only the candidates whose value can fit (plus a margin
// of 1e-6 for rounding; every test is then made exactly as written). The
// five-amount search also skips a second net value whose net + tax cannot
// close the sum (within twice the tolerance), and the six-amount search a
// second net value for which no closing extra amount exists. The five- and
// six-amount searches take at most kMaxTupleCandidates candidates.
#include <algorithm>
#include <cmath>

#include "internal/InvHeaderLocRun.h"
#include "tarn/AmountFormatter.h"
#include "tarn/CountrySetting.h"
#include "tarn/Project.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Format.h"

namespace Tarn {

namespace {

constexpr double kMargin = 1e-6;
constexpr double kMinAmount = 0.02;

// Candidates by value, to find the ones within a distance of a target.
class ValueIndex {
 public:
  // Indexes the first `count` entries, which must not exceed the size of the list. Each value is
  // paired with its position, so results refer to the caller's list, which must keep its order
  // while the index is in use.
  explicit ValueIndex(const std::vector<CAmount>& a, size_t count) {
    for (size_t i = 0; i < count; ++i) m_sorted.push_back({a[i].value, int32_t(i)});
    std::sort(m_sorted.begin(), m_sorted.end());
  }
  // Positions (ascending) of the candidates whose value may lie within
  // `tolerance` of `target`, from `first` on.
  const std::vector<int32_t>& Near(double target, double tolerance, int32_t first) {
    m_out.clear();
    if (!std::isfinite(target)) return m_out;
    // Positions start at 0, so the -1 places the search key before every candidate that has
    // exactly the lower bound as its value.
    auto lo = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::pair<double, int32_t>{target - tolerance - kMargin, -1});
    for (auto it = lo; it != m_sorted.end() && it->first <= target + tolerance + kMargin; ++it)
      if (it->second >= first) m_out.push_back(it->second);
    // The range was walked in order of value. Sorting by position brings back the order in which a
    // plain loop over the list would meet the candidates.
    std::sort(m_out.begin(), m_out.end());
    return m_out;
  }
  bool Any(double target, double tolerance, int32_t first) { return !Near(target, tolerance, first).empty(); }

 private:
  std::vector<std::pair<double, int32_t>> m_sorted;
  std::vector<int32_t> m_out;
};

// Length of the run of equal values at the front. The list must already be sorted by magnitude:
// 119, 119, 100, 100, 19 gives 2 here and 2 for the second run below.
int32_t CountMaxValues(const std::vector<CAmount>& a) {
  if (a.empty()) return 0;
  int32_t n = 1;
  while (size_t(n) < a.size() && a[size_t(n)].value == a[0].value) ++n;
  return n;
}

int32_t CountSecondMaxValues(const std::vector<CAmount>& a) {
  size_t start = size_t(CountMaxValues(a));
  // Every amount has the same value, or the list is empty, so there is no second run.
  if (start >= a.size()) return 0;
  int32_t n = 1;
  while (start + size_t(n) < a.size() && a[start + size_t(n)].value == a[start].value) ++n;
  return n;
}

// The halving is done in integers, so a width of 15 puts the centre 7 to the right of the left
// edge.
double CentreX(const CAmount& c) { return double(c.left + c.width / 2); }
double CentreY(const CAmount& c) { return double(c.top + c.height / 2); }
double Distance(const CAmount& x, const CAmount& y) { return std::hypot(CentreX(x) - CentreX(y), CentreY(x) - CentreY(y)); }

}  // namespace

std::vector<CAmount> InvHeaderLocRun::AmountCandidates(XDocField* amounts) {
  std::vector<CAmount> list;
  Project* project = m_loc.GetProject();
  AmountFormatter* formatter = nullptr;
  if (project != nullptr && project->FormatterExists(m_loc.m_amountFormatterName))
    formatter = dynamic_cast<AmountFormatter*>(project->GetFormatter(m_loc.m_amountFormatterName));
  // Without a usable formatter this stays 0, every alternative fails the minimum test below, and
  // the candidate list comes out empty.
  double value = 0.0;
  for (unsigned int i = 0; i < amounts->GetAlternativeCount(); ++i) {
    XDocFieldAlternative* alt = amounts->GetAlternative(i);
    if (formatter != nullptr) {
      AmountField field;
      formatter->FormatTextToAmount(alt->GetText(), &field);
      value = field.GetValue();
    }
    // Written as a negated comparison so that NaN is dropped too; infinities pass it and are
    // caught by isfinite.
    if (!(std::fabs(value) > kMinAmount) || !std::isfinite(value)) continue;
    CAmount c;
    c.confidence = alt->GetConfidence();
    c.left = alt->GetLeft();
    c.width = alt->GetWidth();
    c.top = alt->GetTop();
    c.height = alt->GetHeight();
    c.page = alt->GetPageNr();
    c.line = alt->GetWordCount() > 0 ? alt->GetWord(0)->GetTextLineIndex() : 0;
    c.value = value;
    // Sorting changes the position in the list, so the number of the alternative is kept here. The
    // searches compare it to stop one alternative from filling two roles of a sum.
    c.index = int32_t(i);
    list.push_back(c);
  }
  // Being stable, the sort leaves amounts of equal magnitude in the order of the input's
  // alternatives, which decides which of them a search meets first.
  std::stable_sort(list.begin(), list.end(),
                   [](const CAmount& x, const CAmount& y) { return std::fabs(x.value) > std::fabs(y.value); });
  return list;
}

std::vector<TaxRates> InvHeaderLocRun::RateSources(bool ownList) const {
  std::vector<TaxRates> sources;
  if (ownList) {
    // The own list holds percentages and has no rounding setting, so it gets a fixed tolerance of
    // 0.02. When it is used, the country settings are not consulted.
    sources.push_back(TaxRates{m_loc.m_taxes, 0.02, true});
    return sources;
  }
  Project* project = m_loc.GetProject();
  if (project == nullptr) return sources;
  for (int32_t id : m_loc.m_geoIds) {
    CountrySetting* s = project->GetCountrySettingByGeoID(id);
    // A GeoID that the project does not know, or a country without rates, adds no source. Each
    // remaining country stays a source of its own, so its rates are tested with its own tolerance
    // and never combined with those of another country.
    if (s == nullptr || s->GetTaxCount() == 0) continue;
    TaxRates r;
    for (unsigned int i = 0; i < s->GetTaxCount(); ++i) r.rates.push_back(s->GetTax(i));
    r.tolerance = s->GetMaxRoundingError();
    sources.push_back(std::move(r));
  }
  return sources;
}

// Collects each total x, net b and tax c on one page with b * rate = c and b + c = x within the
// tolerance. Since x < b < c in a list sorted by magnitude, the net is never larger than the
// total, nor the tax larger than the net. Matches are appended to `out`, and the result is true if
// `out` holds anything, including entries from earlier calls.
bool InvHeaderLocRun::FindTriples(const std::vector<CAmount>& a, const TaxRates& rates, bool extended,
                                  std::vector<Triple>* out) {
  const int32_t n = int32_t(a.size());
  const double tol = rates.tolerance;
  // Only the largest amounts are tried as total. With 119, 119, 100, 19 the runs count 2 and 1, so
  // the limit is 5, or 7 when extended. Sorting by page raises it to 100, because a total on an
  // early page may be smaller than amounts on later ones.
  int32_t limit = m_loc.m_sortAmountsByPage ? 100 : CountMaxValues(a) + CountSecondMaxValues(a) + (extended ? 4 : 2);
  ValueIndex index(a, a.size());
  std::vector<std::pair<int32_t, size_t>> partners;
  for (int32_t x = 0; x < std::min(n, limit); ++x)
    for (int32_t b = x + 1; b < n; ++b) {
      if (a[size_t(b)].page != a[size_t(x)].page) continue;
      partners.clear();
      for (size_t r = 0; r < rates.rates.size(); ++r)
        for (int32_t c : index.Near(a[size_t(b)].value * rates.Fraction(r), tol, b + 1)) partners.push_back({c, r});
      // The partners were gathered rate by rate. Sorting the pairs puts them in order of tax
      // position and then of rate, as if the rate loop were the innermost.
      std::sort(partners.begin(), partners.end());
      for (auto [c, r] : partners) {
        const CAmount &B = a[size_t(b)], &C = a[size_t(c)];
        if (C.page != B.page) continue;
        // Both tests are strict, so a tolerance of 0 finds nothing. With 119, 100 and 19 at a rate
        // of 0.19 both differences are about 0 and the triple is kept. A tax amount that fits two
        // rates gives one triple for each.
        if (std::fabs(B.value * rates.Fraction(r) - C.value) < tol && std::fabs(B.value + C.value - a[size_t(x)].value) < tol)
          out->push_back(Triple{x, b, c, rates.rates[r], 0.0, a[size_t(x)].page});
      }
    }
  return !out->empty();
}

// Looks for sums such as 129 = 100 + 19 + 10, where 19 is the tax on 100 and 10 is the untaxed
// extra. Only the first five candidates are tried as total. The extra amount may be larger than
// the net, so its search starts right after the total.
bool InvHeaderLocRun::FindQuadruples(const std::vector<CAmount>& a, const TaxRates& rates, std::vector<Quadruple>* out) {
  const int32_t n = int32_t(a.size());
  const double tol = rates.tolerance;
  ValueIndex index(a, a.size());
  ValueIndex sums(a, a.size());
  std::vector<int32_t> taxes;
  for (int32_t x = 0; x < std::min(n, 5); ++x)
    for (int32_t b = x + 1; b < n; ++b) {
      const CAmount& B = a[size_t(b)];
      if (B.page != a[size_t(x)].page) continue;
      taxes.clear();
      for (size_t r = 0; r < rates.rates.size(); ++r)
        for (int32_t c : index.Near(B.value * rates.Fraction(r), tol, b + 1)) taxes.push_back(c);
      std::sort(taxes.begin(), taxes.end());
      // Two close rates can return the same tax position. Without removing duplicates, the rate
      // loop further down would report each combination once more per repetition.
      taxes.erase(std::unique(taxes.begin(), taxes.end()), taxes.end());
      for (int32_t c : taxes) {
        const CAmount& C = a[size_t(c)];
        if (C.page != B.page || C.index == B.index) continue;
        bool anyRate = false;
        for (size_t r = 0; r < rates.rates.size() && !anyRate; ++r)
          anyRate = std::fabs(B.value * rates.Fraction(r) - C.value) < tol;
        if (!anyRate) continue;
        const CAmount& A = a[size_t(x)];
        for (int32_t d : sums.Near(A.value - B.value - C.value, tol, x + 1)) {
          const CAmount& D = a[size_t(d)];
          if (D.page != C.page || D.index == B.index || D.index == C.index) continue;
          if (!(std::fabs(B.value + C.value + D.value - A.value) < tol)) continue;
          for (size_t r = 0; r < rates.rates.size(); ++r) {
            if (!(std::fabs(B.value * rates.Fraction(r) - C.value) < tol)) continue;
            // The layout must read like an invoice: the net not on a later line than the tax, nor
            // starting beyond the tax's right edge on the same line, and the tax not on a later
            // line than the total.
            if (B.line > C.line || (B.line == C.line && B.left > C.left + C.width) || C.line > A.line) continue;
            // An extra amount on a line strictly between net and tax would break up the pair, so
            // such a combination is passed over.
            if (D.line > B.line && D.line < C.line) continue;
            out->push_back(Quadruple{x, b, c, d, rates.rates[r], 0.0, A.page});
          }
        }
      }
    }
  return !out->empty();
}

// Finds a total made of two net amounts with their taxes, plus an extra amount if asked. Net 1
// goes with the first rate of the source and net 2 with the second; further rates are not tried.
// The first match is written to `out` and ends the search, and `out` stays untouched when there is
// none.
bool InvHeaderLocRun::FindQuintuple(const std::vector<CAmount>& all, const TaxRates& rates, bool withExtra, Quintuple* out) {
  if (rates.rates.size() < 2) return false;
  const int32_t n = int32_t(std::min(all.size(), InvoiceHeaderLocator::kMaxTupleCandidates));
  const std::vector<CAmount>& a = all;
  const double tol = rates.tolerance;
  const double r1 = rates.Fraction(0), r2 = rates.Fraction(1);
  ValueIndex taxIndex(a, size_t(n));
  ValueIndex tax2Index(a, size_t(n));
  ValueIndex extraIndex(a, size_t(n));
  // Only the two largest amounts can be the total here.
  for (int32_t x = 0; x < std::min(n, 2); ++x) {
    const CAmount& A = a[size_t(x)];
    for (int32_t b = x + 1; b < n; ++b) {
      const CAmount& B = a[size_t(b)];
      if (B.page != A.page) continue;
      std::vector<int32_t> taxes = taxIndex.Near(B.value * r1, tol, x + 1);
      for (int32_t c : taxes) {
        const CAmount& C = a[size_t(c)];
        if (C.page != B.page || c == b || C.index == B.index) continue;
        if (!(std::fabs(B.value * r1 - C.value) < tol)) continue;
        const double rest = A.value - B.value - C.value;
        for (int32_t d = x + 1; d < n; ++d) {
          const CAmount& D = a[size_t(d)];
          if (D.page != C.page || d == b || d == c) continue;
          // E lies within tol of D * r2 and D + E within tol of the rest, so D * (1 + r2) can be
          // at most 2 * tol away. With A = 226, B = 100, C = 19 and r2 = 0.07 the rest is 107: D =
          // 100 passes, D = 50 gives 53.5 and is skipped before any tax lookup.
          if (!withExtra && !(std::fabs(D.value * (1.0 + r2) - rest) < 2 * tol + kMargin)) continue;
          // With an extra amount the gap need not be zero, but some candidate must be able to fill
          // it.
          if (withExtra && !extraIndex.Any(rest - D.value * (1.0 + r2), 2 * tol, x + 1)) continue;
          std::vector<int32_t> taxes2 = tax2Index.Near(D.value * r2, tol, x + 1);
          for (int32_t e : taxes2) {
            const CAmount& E = a[size_t(e)];
            if (E.page != D.page || e == b || e == c || e == d) continue;
            if (!(std::fabs(D.value * r2 - E.value) < tol)) continue;
            if (!withExtra) {
              if (!(std::fabs(B.value + C.value + D.value + E.value - A.value) < tol)) continue;
              // A tax amount printed on the total's line must not start beyond the right edge of
              // the total. This is asked only without an extra amount.
              if (C.line == A.line && C.left > A.left + A.width) continue;
              if (E.line == A.line && E.left > A.left + A.width) continue;
              *out = Quintuple{b, c, d, e, -1, x, rates.rates[0], rates.rates[1]};
              return true;
            }
            for (int32_t f : extraIndex.Near(A.value - B.value - C.value - D.value - E.value, tol, x + 1)) {
              const CAmount& F = a[size_t(f)];
              if (F.page != A.page || f == b || f == c || f == d || f == e) continue;
              if (!(std::fabs(B.value + C.value + D.value + E.value + F.value - A.value) < tol)) continue;
              *out = Quintuple{b, c, d, e, f, x, rates.rates[0], rates.rates[1]};
              return true;
            }
          }
        }
      }
    }
  }
  return false;
}

// Last resort for invoices without a visible tax: the same amount printed twice, one above the
// other on one page. The later one goes to `lower` and is reported as the total.
bool InvHeaderLocRun::FindTuple(const std::vector<CAmount>& a, int32_t* upper, int32_t* lower) {
  const int32_t n = int32_t(a.size());
  const int32_t limit = CountMaxValues(a) + CountSecondMaxValues(a) + 1;
  for (int32_t x = 0; x < std::min(n, limit); ++x) {
    const CAmount& A = a[size_t(x)];
    bool smallerBelow = false;
    // A smaller amount of full confidence on a later line of the page suggests that the sum has
    // not been reached yet, so this candidate is not taken as the total.
    for (const CAmount& s : a)
      if (s.value < A.value && s.page == A.page && s.line > A.line && s.confidence == 1.0) smallerBelow = true;
    if (smallerBelow) continue;
    // Starts at 0 and not after x, because of two equal amounts the upper one may stand on either
    // side in the list.
    for (int32_t b = 0; b < n; ++b) {
      const CAmount& B = a[size_t(b)];
      if (b == x || B.page != A.page || B.index == A.index) continue;
      if (!(std::fabs(A.value - B.value) < 0.02) || !(B.line < A.line)) continue;
      // The boxes must share some horizontal range, that is, one left edge must lie within the
      // other box: left 340 falls within 300 to 350.
      bool overlap = (A.left >= B.left && A.left <= B.left + B.width) || (B.left >= A.left && B.left <= A.left + A.width);
      if (!overlap) continue;
      *upper = b;
      *lower = x;
      return true;
    }
  }
  return false;
}

// Rates a triple by its layout, weighted with the mean confidence of its amounts. The result can
// exceed 1 and is scaled later by SortAndNormalize. It needs m_document for the size of the page,
// and a page that is unknown or has no height gives 0.
double InvHeaderLocRun::Eval(const std::vector<CAmount>& a, const Triple& t) {
  const CAmount &T = a[size_t(t.total)], &N = a[size_t(t.net)], &X = a[size_t(t.tax)];
  XDocPage* page = (T.page >= 0 && unsigned(T.page) < m_document->GetPageCount()) ? m_document->GetPage(unsigned(T.page)) : nullptr;
  const double lines = page ? double(page->GetTextLineCount()) : 0.0;
  const double W = page ? double(page->GetWidth()) : 0.0, H = page ? double(page->GetHeight()) : 0.0;
  const double spread = std::fabs(double(T.line - N.line)) + std::fabs(double(N.line - X.line)) + std::fabs(double(X.line - T.line));
  const double r1 = lines > 0 ? ((lines - spread) / lines) * ((lines - spread) / lines) : 0.0;
  const double xspread = std::fabs(CentreX(T) - CentreX(N)) + std::fabs(CentreX(T) - CentreX(X)) + std::fabs(CentreX(N) - CentreX(X));
  const double r2 = W > 0 ? (W - xspread) / W : 0.0;
  const double dTN = Distance(T, N), dTX = Distance(T, X), dNX = Distance(N, X);
  // Measures how unequal the three distances are, not how long they are. Three evenly spaced
  // amounts in a row at distances d, d and 2d give 2d.
  const double dd = std::fabs(dTN - dTX) + std::fabs(dTN - dNX) + std::fabs(dTX - dNX);
  const double bonus = (r1 >= 0.92 || r2 >= 0.8) ? 1.0 : 0.0;
  if (!(H > 0)) return 0.0;
  const double maxCy = std::max({CentreY(T), CentreY(N), CentreY(X)}), minCy = std::min({CentreY(T), CentreY(N), CentreY(X)});
  // The two centre terms grow towards the foot of the page, so of two equally shaped triples the
  // lower one wins.
  return (bonus + (2 * H - dd) / (2 * H) + maxCy / H + minCy / H) * (T.confidence + N.confidence + X.confidence) / 3;
}

double InvHeaderLocRun::Eval(const std::vector<CAmount>& a, const Quadruple& q) {
  const CAmount* p[4] = {&a[size_t(q.total)], &a[size_t(q.net)], &a[size_t(q.tax)], &a[size_t(q.extra)]};
  XDocPage* page = (p[0]->page >= 0 && unsigned(p[0]->page) < m_document->GetPageCount()) ? m_document->GetPage(unsigned(p[0]->page)) : nullptr;
  const double H = page ? double(page->GetHeight()) : 0.0;
  if (!(H > 0)) return 0.0;
  double sum = 0, maxCy = CentreY(*p[0]), minCy = maxCy, conf = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) sum += Distance(*p[i], *p[j]);
    maxCy = std::max(maxCy, CentreY(*p[i]));
    minCy = std::min(minCy, CentreY(*p[i]));
    conf += p[i]->confidence;
  }
  // Four amounts form six pairs, so this is their mean distance. Unlike for triples, closeness
  // itself counts here, and there is no bonus for alignment.
  const double m = sum / 6;
  return ((2 * H - m) / (2 * H) + maxCy / H + minCy / H) * (conf / 4);
}

// Puts the best tuple first and leaves equal scores in the order they were found. Scores are
// divided by the best one only if that exceeds 1: 2.5 and 2.0 become 1.0 and 0.8, while 0.9 and
// 0.6 stay as they are.
template <class T>
static void SortAndNormalize(std::vector<T>* list) {
  std::stable_sort(list->begin(), list->end(), [](const T& x, const T& y) { return x.confidence > y.confidence; });
  if (!list->empty() && list->front().confidence > 1.0) {
    const double best = list->front().confidence;
    for (T& t : *list) t.confidence /= best;
  }
}

bool InvHeaderLocRun::ScoreTriples(const std::vector<CAmount>& a, std::vector<Triple>* triples) {
  if (triples->empty()) return false;
  for (Triple& t : *triples) {
    t.confidence = Eval(a, t);
    // Favours early pages: in a document of three pages, page 0 adds 3 and page 2 adds 1. This
    // must come before the normalising step, which brings the sums back to 1 at most.
    if (m_loc.m_sortAmountsByPage) t.confidence += double(m_document->GetPageCount()) - t.page;
  }
  SortAndNormalize(triples);
  return true;
}

bool InvHeaderLocRun::ScoreQuadruples(const std::vector<CAmount>& a, std::vector<Quadruple>* quads) {
  if (quads->empty()) return false;
  for (Quadruple& q : *quads) {
    q.confidence = Eval(a, q);
    if (m_loc.m_sortAmountsByPage) q.confidence += double(m_document->GetPageCount()) - q.page;
  }
  SortAndNormalize(quads);
  return true;
}

void InvHeaderLocRun::SetAmount(int32_t k, int32_t s, const CAmount& amount, double confidence) {
  XDocSubField* sub = ResultSubField(k, s);
  sub->SetText(tarn::platform::FormatW(L"%.2f", amount.value));
  sub->SetLeft(amount.left);
  sub->SetTop(amount.top);
  sub->SetWidth(amount.width);
  sub->SetHeight(amount.height);
  sub->SetPageNr(amount.page);
  sub->SetConfidence(confidence);
}

// Writes the rate as its source holds it: 19 from the own list becomes 19.00, 0.19 from a country
// setting stays 0.19. No box is set, because the rate follows from the amounts and was not read
// from the page.
void InvHeaderLocRun::SetRate(int32_t k, int32_t s, double rate, double confidence) {
  XDocSubField* sub = ResultSubField(k, s);
  sub->SetText(tarn::platform::FormatW(L"%.2f", rate));
  sub->SetConfidence(confidence);
}

void InvHeaderLocRun::AmountPass(XDocField* amounts) {
  const std::vector<CAmount> a = AmountCandidates(amounts);
  const bool own = !m_loc.m_taxes.empty();
  // The switch for multiple rates applies to the own tax list only; with country settings the
  // larger tuples are always tried.
  const bool multiple = !own || m_loc.m_multipleTaxRates;
  const std::vector<TaxRates> sources = RateSources(own);
  // Fills alternative 0 from the first source that has a match. The sub-fields keep the confidence
  // of their own amounts, and each rate takes that of its tax amount, since no layout score is
  // computed here.
  auto quintuple = [&](bool withExtra) {
    for (const TaxRates& r : sources) {
      Quintuple q;
      if (!FindQuintuple(a, r, withExtra, &q)) continue;
      const CAmount &n1 = a[size_t(q.net1)], &t1 = a[size_t(q.tax1)], &n2 = a[size_t(q.net2)], &t2 = a[size_t(q.tax2)];
      SetAmount(0, 5, n1, n1.confidence);
      SetAmount(0, 9, n2, n2.confidence);
      SetAmount(0, 4, a[size_t(q.total)], a[size_t(q.total)].confidence);
      SetAmount(0, 6, t1, t1.confidence);
      SetAmount(0, 10, t2, t2.confidence);
      SetRate(0, 7, q.rate1, t1.confidence);
      SetRate(0, 11, q.rate2, t2.confidence);
      if (withExtra) SetAmount(0, 8, a[size_t(q.extra)], a[size_t(q.extra)].confidence);
      return true;
    }
    return false;
  };
  // Pools the matches of all sources before scoring, so the countries compete with each other and
  // the best ten tuples become the alternatives in order of rank.
  auto quadruples = [&]() {
    std::vector<Quadruple> all;
    for (const TaxRates& r : sources) FindQuadruples(a, r, &all);
    if (!ScoreQuadruples(a, &all)) return false;
    for (size_t k = 0; k < all.size() && k < size_t(InvoiceHeaderLocator::kAlternativeCount); ++k) {
      const Quadruple& q = all[k];
      SetAmount(int32_t(k), 5, a[size_t(q.net)], q.confidence);
      SetAmount(int32_t(k), 4, a[size_t(q.total)], q.confidence);
      SetAmount(int32_t(k), 6, a[size_t(q.tax)], q.confidence);
      SetRate(int32_t(k), 7, q.rate, q.confidence);
      SetAmount(int32_t(k), 8, a[size_t(q.extra)], q.confidence);
    }
    return true;
  };
  auto triples = [&](bool extended) {
    std::vector<Triple> all;
    for (const TaxRates& r : sources) FindTriples(a, r, extended, &all);
    if (!ScoreTriples(a, &all)) return false;
    for (size_t k = 0; k < all.size() && k < size_t(InvoiceHeaderLocator::kAlternativeCount); ++k) {
      const Triple& t = all[k];
      SetAmount(int32_t(k), 5, a[size_t(t.net)], t.confidence);
      SetAmount(int32_t(k), 4, a[size_t(t.total)], t.confidence);
      SetAmount(int32_t(k), 6, a[size_t(t.tax)], t.confidence);
      SetRate(int32_t(k), 7, t.rate, t.confidence);
    }
    return true;
  };
  // The order is a ranking. Each search writes its result fields as soon as it succeeds, and the
  // short circuit keeps a later one from overwriting them. Two rates come before one, and the
  // version with two rates and an extra amount comes last, as five free summands fit by chance
  // most easily.
  bool found = (multiple && quintuple(false)) || (multiple && quadruples()) || triples(false) ||
               (multiple && quintuple(true));
  if (!found) {
    int32_t upper = 0, lower = 0;
    if (FindTuple(a, &upper, &lower)) {
      // The upper print goes to sub-field 8, which otherwise takes the extra amount, and the lower
      // one to the total in 4. Net, tax and rate are not written.
      SetAmount(0, 8, a[size_t(upper)], a[size_t(upper)].confidence);
      SetAmount(0, 4, a[size_t(lower)], a[size_t(lower)].confidence);
      found = true;
    }
  }
  // Only when even the repeated amount was not found are triples searched once more, with two
  // further candidates allowed as total.
  if (!found) triples(true);
}

}  // namespace Tarn
