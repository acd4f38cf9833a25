// Keyword search and the number and date passes of the invoice header
// locator.
//
// Keyword hits: the plain keywords of a list become records 1.. of a small
// in-memory index (keyword i is record i + 1, one item per word part), and
// each document word, split into parts, is one keyword query of up to 10
// results scoring at least 0.5. A word that matches the next item of a
// keyword found on the same text line within 3 words extends that hit
// (union of boxes, summed score); otherwise it opens a hit of its own, kept
// unless a better hit of the same word span and keyword exists. Every
// result counts, whatever its record id: a dictionary's own index may number
// its records from 0 or use all 64 bits. The keyword index is the low 32 bits
// of id - 1 (a dictionary hit takes its keyword's index afterwards), and only
// a result whose id fits in 32 bits may extend an earlier hit.
//
// Candidates: a number or date is scored by the best hit of its own list
// that stands near it (left on its line, or one or two lines above and
// aligned, within a third of the page extent), less half the best hit of
// the opposite list; only hits on the candidate's page count. Dates gain a
// bonus for standing on the line of the chosen number.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "internal/InvHeaderLocRun.h"
#include "tarn/Dictionary.h"
#include "tarn/Exceptions.h"
#include "tarn/FieldFormatter.h"
#include "tarn/Project.h"
#include "tarn/RecordFilter.h"
#include "tarn/RecordSearch.h"
#include "tarn/RivoException.h"
#include "tarn/RivoQuery.h"
#include "tarn/RivoResults.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"

namespace Tarn {

namespace {

constexpr double kAcceptConfidence = 0.4;
constexpr int32_t kMaxAccepted = 10;
constexpr int32_t kFarDistance = 99999999;
// Long tag of a result sub-field whose candidate has no words: no text line
// is near it.
constexpr int32_t kNoLine = -1000000;

struct FilterRef {
  RecordFilter* filter;
  ~FilterRef() {
    if (filter) filter->Release();
  }
};

int32_t ClosestDistance2(const SearchHit& hit, int32_t wordIndex, XDocument* document) {
  int32_t best = kFarDistance;
  const XDocWord* w = document->GetWord(unsigned(wordIndex));
  if (hit.textLine != w->GetTextLineIndex() || hit.page != w->GetPageIndex()) return best;
  for (int32_t k = hit.firstWord; k <= hit.lastWord; ++k) best = std::min(best, std::abs(k - wordIndex));
  return best;
}

bool FieldIDExists(const SearchHit& hit, uint16_t fieldId) {
  for (uint16_t f : hit.fieldIds)
    if (f >= fieldId) return true;
  return false;
}

void AddWordToHit(SearchHit& hit, const XDocWord* word, int32_t wordIndex) {
  int32_t right = std::max(hit.left + hit.width, word->GetRight());
  int32_t bottom = std::max(hit.top + hit.height, word->GetBottom());
  hit.left = std::min(hit.left, word->GetLeft());
  hit.top = std::min(hit.top, word->GetTop());
  hit.width = right - hit.left;
  hit.height = bottom - hit.top;
  hit.text += L" " + word->GetText();
  if (wordIndex < hit.firstWord)
    hit.firstWord = wordIndex;
  else if (wordIndex > hit.lastWord)
    hit.lastWord = wordIndex;
}

bool IsBestHit(const SearchHit& hit, std::vector<SearchHit>& hits) {
  bool rivalSeen = false;
  for (size_t i = 0; i < hits.size(); ++i) {
    const SearchHit& h = hits[i];
    if (h.firstWord != hit.firstWord || h.lastWord != hit.lastWord || h.keywordIndex != hit.keywordIndex) continue;
    if (h.score < hit.score) {
      hits.erase(hits.begin() + std::ptrdiff_t(i));
      return true;
    }
    rivalSeen = true;
  }
  return !rivalSeen;
}

int32_t CentreX(int32_t left, int32_t width) { return left + width / 2; }
int32_t CentreY(int32_t top, int32_t height) { return top + height / 2; }

// Gap between [a1, a2] and [b1, b2]: 0 when one starts inside the other.
int64_t Gap(int32_t a1, int32_t a2, int32_t b1, int32_t b2) {
  if ((a1 >= b1 && a1 <= b2) || (b1 >= a1 && b1 <= a2)) return 0;
  return std::min(std::llabs(int64_t(a1) - b2), std::llabs(int64_t(b1) - a2));
}

float Dist(const SearchHit& h, XDocFieldAlternative* a) {
  int64_t dx = Gap(h.left, h.left + h.width, a->GetLeft(), a->GetRight());
  int64_t dy = Gap(h.top, h.top + h.height, a->GetTop(), a->GetBottom());
  return float(std::sqrt(double(dx * dx + dy * dy)));
}

float Dist(XDocFieldAlternative* a, XDocSubField* s) {
  int64_t dy = Gap(a->GetTop(), a->GetBottom(), s->GetTop(), s->GetBottom());
  int64_t dx = std::min(std::llabs(int64_t(a->GetLeft()) - s->GetRight()), std::llabs(int64_t(s->GetLeft()) - a->GetRight()));
  return float(std::sqrt(double(dx * dx + dy * dy)));
}

double LeftOrAbove(const SearchHit& h, XDocFieldAlternative* a, int32_t extent) {
  const XDocWord* w = a->GetWord(0);
  if (h.textLine == w->GetTextLineIndex()) return (h.left + h.width < w->GetLeft()) ? 1.0 : 0.2;
  double dx = std::fabs(double(CentreX(h.left, h.width)) - CentreX(a->GetLeft(), a->GetWidth()));
  if (dx < extent * 0.035 && w->GetTextLineIndex() - 3 < h.textLine && h.textLine < w->GetTextLineIndex()) return 0.8;
  return 0.0;
}

double EvalDistance(const SearchHit& h, XDocFieldAlternative* a, int32_t extent) {
  int32_t g = h.textLine - a->GetWord(0)->GetTextLineIndex();
  if ((g >= 0 && g <= 1) || (g < 0 && g >= -3)) {
    float f = 1.0f - Dist(h, a) / float(extent);
    return double(f * f);
  }
  return 0.0;
}

}  // namespace

namespace invheader {

double Overlap(int32_t l1, int32_t t1, int32_t r1, int32_t b1, int32_t l2, int32_t t2, int32_t r2, int32_t b2) {
  if (!(r1 > l2 && l1 < r2 && t1 < b2 && b1 > t2)) return 0.0;
  auto area = [](int64_t x1, int64_t x2, int64_t y1, int64_t y2) { return std::llabs(x1 - x2) * std::llabs(y1 - y2); };
  int64_t inter = area(std::max(l1, l2), std::min(r1, r2), std::max(t1, t2), std::min(b1, b2));
  int64_t larger = std::max(area(l1, r1, t1, b1), area(l2, r2, t2, b2));
  return larger == 0 ? 0.0 : double(inter) / double(larger);
}

bool AlternativesAreTheSame(XDocFieldAlternative* x, XDocFieldAlternative* y) {
  return x->GetPageNr() == y->GetPageNr() &&
         Overlap(x->GetLeft(), x->GetTop(), x->GetRight(), x->GetBottom(), y->GetLeft(), y->GetTop(), y->GetRight(),
                 y->GetBottom()) > 0.2;
}

}  // namespace invheader

// Keyword search ------------------------------------------------------------------

Rivo2::RecordSearch* InvHeaderLocRun::InitRecordSearch(eKeywordList list) {
  KeywordList* keywords = m_loc.m_keywords[list];
  bool anyPlain = false;
  for (unsigned int i = 0; i < keywords->Count(); ++i) anyPlain |= keywords->GetKeyword(i)->GetDictionary().empty();
  if (!anyPlain) return nullptr;
  Rivo2::RecordSearch* index = nullptr;
  try {
    index = Rivo2::RecordSearch::Create();
  } catch (const Rivo2::RivoException&) {
    throw BaseException(ErrorId::kOutOfMemory);
  }
  if (index == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  try {
    FilterRef f{RecordFilter::Create()};
    f.filter->SetConvertToLowerCase(true);
    f.filter->SetDelimiterChars(L" ");
    uint64_t counter = 0;
    for (unsigned int i = 0; i < keywords->Count(); ++i) {
      ++counter;  // raised before each keyword: keyword i is record i + 1
      InvHeaderLocKeyword* k = keywords->GetKeyword(i);
      if (!k->GetDictionary().empty()) continue;
      std::vector<std::wstring> parts;
      f.filter->SplitLine(k->GetKeyword(), parts);
      index->InsertRecordHead(counter);
      for (const std::wstring& part : parts) index->InsertItem(part, 1, Rivo2::eStrTypeText, false);
      index->InsertRecord();
    }
    index->FixateActive();
  } catch (...) {
    index->Release();
    throw;
  }
  return index;
}

std::vector<SearchHit> InvHeaderLocRun::GetKeywordHits(Rivo2::RecordSearch* index) {
  std::vector<SearchHit> hits;
  if (index == nullptr) return hits;
  FilterRef f{RecordFilter::Create()};
  f.filter->SetConvertToLowerCase(true);
  f.filter->SetDelimiterChars(L" ");
  f.filter->SetRemoveChars(L":.");
  PerformSearch(index, &hits, f.filter);
  return hits;
}

void InvHeaderLocRun::AddDictionaryHits(std::vector<SearchHit>* hits, eKeywordList list) {
  KeywordList* keywords = m_loc.m_keywords[list];
  for (unsigned int i = 0; i < keywords->Count(); ++i) {
    std::wstring name = keywords->GetKeyword(i)->GetDictionary();
    if (name.empty()) continue;
    for (SearchHit& h : SearchDictionary(name)) {
      h.keywordIndex = int32_t(i);
      hits->push_back(std::move(h));
    }
  }
}

std::vector<SearchHit> InvHeaderLocRun::SearchDictionary(const std::wstring& name) {
  std::vector<SearchHit> hits;
  Project* project = m_loc.GetProject();
  Dictionary* dictionary = project ? project->GetDictionary(name) : nullptr;
  Rivo2::RecordSearch* index = dictionary ? dictionary->GetRecSearch() : nullptr;
  if (index == nullptr) return hits;
  FilterRef f{dictionary->CreateRecordFilter()};
  f.filter->SetRemoveChars(L":.");
  PerformSearch(index, &hits, f.filter);
  return hits;
}

void InvHeaderLocRun::PerformSearch(Rivo2::RecordSearch* index, std::vector<SearchHit>* hits, RecordFilter* filter) {
  const unsigned int words = m_document->GetWordCount();
  for (unsigned int w = 0; w < words; ++w) {
    const XDocWord* word = m_document->GetWord(w);
    std::vector<std::wstring> parts;
    filter->SplitLine(word->GetText(), parts);
    if (parts.empty()) continue;
    Rivo2::RivoQuery* query = Rivo2::RivoQuery::Create(Rivo2::eQueryTypeKeyword);
    Rivo2::ResultsStore* store = nullptr;
    try {
      for (const std::wstring& part : parts) query->InsertQueryWord(part, 1.0f, Rivo2::eStrTypeText, 0, 0);
      query->GetQueryParams().SetMaximumResults(10);
      query->GetQueryParams().SetMinThreshold(0.5);
      query->GetQueryParams().SetMap(Rivo2::eSearchMapKeyword);
      store = index->SearchForRecord(query);
    } catch (...) {
      query->Release();
      throw;
    }
    query->Release();
    if (store == nullptr) continue;
    for (const Rivo2::ResItem64& r : store->GetResults()) {
      uint16_t fieldId = r.GetFieldEdges().empty() ? 0 : r.GetFieldEdges().front().GetField();
      const int32_t keyword = int32_t(uint32_t(r.GetRecID() - 1));
      const bool mayExtend = (r.GetRecID() >> 32) == 0;
      SearchHit* extend = nullptr;
      for (SearchHit& h : *hits)
        if (mayExtend && h.keywordIndex == keyword && ClosestDistance2(h, int32_t(w), m_document) < 3) {
          extend = &h;
          break;
        }
      if (extend != nullptr && !FieldIDExists(*extend, fieldId)) {
        AddWordToHit(*extend, word, int32_t(w));
        extend->score += r.GetScore();
        continue;
      }
      SearchHit hit;
      hit.firstWord = hit.lastWord = int32_t(w);
      hit.text = word->GetText();
      hit.left = word->GetLeft();
      hit.top = word->GetTop();
      hit.width = word->GetWidth();
      hit.height = word->GetHeight();
      hit.page = word->GetPageIndex();
      hit.textLine = word->GetTextLineIndex();
      hit.score = r.GetScore();
      hit.keywordIndex = keyword;
      hit.fieldIds = {fieldId};
      if (IsBestHit(hit, *hits)) hits->push_back(std::move(hit));
    }
    store->Release();
  }
}

std::vector<SearchHit> InvHeaderLocRun::HitsOf(eKeywordList list) {
  Rivo2::RecordSearch* index = InitRecordSearch(list);
  std::vector<SearchHit> hits;
  try {
    hits = GetKeywordHits(index);
  } catch (...) {
    if (index) index->Release();
    throw;
  }
  if (index) index->Release();
  AddDictionaryHits(&hits, list);
  return hits;
}

// Candidates ------------------------------------------------------------------------

double InvHeaderLocRun::GetBestKeywordConf(const SearchHit& hit, XDocFieldAlternative* a) {
  // Text-line indexes mean nothing across pages: only hits on the
  // candidate's page count.
  if (hit.page != a->GetPageNr()) return 0.0;
  double dx = double(CentreX(hit.left, hit.width)) - CentreX(a->GetLeft(), a->GetWidth());
  double dy = double(CentreY(hit.top, hit.height)) - CentreY(a->GetTop(), a->GetHeight());
  double d = std::sqrt(dx * dx + dy * dy);
  if (double(m_extent / 3) < d) return 0.0;
  if (a->GetWordCount() == 0) return 0.0;
  return EvalDistance(hit, a, m_extent) * hit.score + LeftOrAbove(hit, a, m_extent);
}

double InvHeaderLocRun::BestEvidence(const std::vector<SearchHit>& hits, eKeywordList list, bool opposite,
                                     XDocFieldAlternative* a) {
  KeywordList* keywords = m_loc.m_keywords[list];
  double best = 0.0;
  for (const SearchHit& h : hits) {
    if (h.keywordIndex < 0 || unsigned(h.keywordIndex) >= keywords->Count()) continue;
    double weight = keywords->GetKeyword(unsigned(h.keywordIndex))->GetWeight();
    if (opposite && weight < 0) continue;
    double c = GetBestKeywordConf(h, a) * (opposite ? weight / 2.0 : weight);
    if (std::fabs(c) > std::fabs(best)) best = c;
  }
  return best;
}

void InvHeaderLocRun::FilterInput(XDocField* field, bool active, double threshold) {
  for (unsigned int i = field->GetAlternativeCount(); i-- > 0;)
    if (!active || field->GetAlternative(i)->GetConfidence() < threshold) field->DeleteAlternative(i);
}

std::wstring InvHeaderLocRun::FormatDate(const std::wstring& text) {
  Project* project = m_loc.GetProject();
  if (project == nullptr || !project->FormatterExists(m_loc.m_dateFormatterName)) return text;
  FieldFormatter* formatter = project->GetFormatter(m_loc.m_dateFormatterName);
  if (formatter == nullptr) return text;
  std::wstring out;
  // A failed formatting keeps the text as it was read.
  return formatter->FormatFieldText(text, out) ? out : text;
}

void InvHeaderLocRun::InitAlternative(int32_t i, XDocFieldAlternative* result, XDocField* input, int32_t s) {
  XDocFieldAlternative* from = input->GetAlternative(unsigned(i));
  XDocSubField* sub = result->GetSubField(unsigned(s));
  sub->SetText(s == 3 ? FormatDate(from->GetText()) : from->GetText());
  sub->SetConfidence(from->GetConfidence());
  sub->SetPageNr(from->GetPageNr());
  sub->SetTop(from->GetTop());
  sub->SetLeft(from->GetLeft());
  sub->SetWidth(from->GetWidth());
  sub->SetHeight(from->GetHeight());
  sub->SetLongTag(from->GetWordCount() > 0 ? from->GetWord(0)->GetTextLineIndex() : kNoLine);
}

void InvHeaderLocRun::NumberPass(XDocField* input, int32_t subField, bool product, eKeywordList own, eKeywordList other,
                                 const std::vector<SearchHit>& ownHits, const std::vector<SearchHit>& otherHits,
                                 XDocSubField* numberForDates, bool markFirst, bool skipMarked,
                                 XDocFieldAlternative* skipSame) {
  for (unsigned int i = 0; i < input->GetAlternativeCount(); ++i) {
    XDocFieldAlternative* a = input->GetAlternative(i);
    double c = product ? a->GetConfidence() * BestEvidence(ownHits, own, false, a)
                       : BestEvidence(ownHits, own, false, a);
    c -= BestEvidence(otherHits, other, true, a);
    if (numberForDates != nullptr && a->GetWordCount() > 0) {
      XDocSubField* s = numberForDates;
      bool near = std::llabs(int64_t(s->GetLongTag()) - a->GetWord(0)->GetTextLineIndex()) <= 1 &&
                  invheader::Overlap(s->GetLeft(), s->GetTop(), s->GetRight(), s->GetBottom(), a->GetLeft(),
                                     a->GetTop(), a->GetRight(), a->GetBottom()) <= 0;
      if (near) {
        float d = Dist(a, s);
        bool vertical = Gap(a->GetTop(), a->GetBottom(), s->GetTop(), s->GetBottom()) == 0;
        if (vertical) d = d / 2;
        float f = 1.0f - d / float(m_extent);
        c += double(f * f) * 1.5;
      }
    }
    a->SetConfidence(c);
  }
  input->SortAlternatives();
  int32_t accepted = 0;
  for (unsigned int i = 0; i < input->GetAlternativeCount() && accepted < kMaxAccepted; ++i) {
    XDocFieldAlternative* a = input->GetAlternative(i);
    if (skipMarked && a->GetLongTag() == 1) continue;
    if (skipSame != nullptr && invheader::AlternativesAreTheSame(a, skipSame)) continue;
    if (a->GetConfidence() <= kAcceptConfidence) continue;
    if (markFirst && accepted == 0) {
      a->SetLongTag(1);
      if (subField == 2) m_chosenInvoiceNumber = a;
    }
    InitAlternative(int32_t(i), ResultAlternative(accepted), input, subField);
    ++accepted;
  }
}

}  // namespace Tarn
