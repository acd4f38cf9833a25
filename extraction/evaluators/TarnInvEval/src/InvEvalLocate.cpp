// Evaluation of the invoice evaluator (see InvoiceEvaluator.h): candidate
// lists per input, their reduction to the texts all checked inputs agree
// on, the position merge, confidence rescaling, state logs and the layout
// of the result field's alternatives.
//
// Every candidate list holds one reference on each of its candidates; a
// candidate leaves a list only with that reference given back.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_set>

#include "internal/InvEvalStrings.h"
#include "tarn/FieldFormatter.h"
#include "tarn/InvoiceEvaluator.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/StringUtils.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocFieldStateLog.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/evaluators/EvaluatorSupport.h"

namespace Tarn {

namespace {

namespace Text = detail::InvEvalText;
using Candidates = std::vector<XDocSubField*>;

// Owns the references of a candidate list for the length of a scope.
struct ListGuard {
  Candidates& list;
  ~ListGuard() { ReleaseAll(list); }
  // Empties the list before the first Release, so the list never shows an object that may be gone,
  // and a second call, such as a guard's after an explicit one, finds nothing left to give back.
  static void ReleaseAll(Candidates& items) {
    Candidates taken;
    taken.swap(items);
    for (XDocSubField* item : taken) item->Release();
  }
};

// Entries behind the index move up by one, which callers that walk the list by index have to allow
// for.
void Erase(Candidates& list, size_t index) {
  XDocSubField* item = list[index];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  item->Release();
}

// A negative page number marks a candidate without a place in the document; page 0 is a real page.
bool HasCoordinates(const XDocSubField* candidate) { return candidate->GetPageNr() >= 0; }

// A value rounded to two decimals.
double RoundConfidence(double x) { return std::floor(x * 100.0 + 0.5) / 100.0; }

// Tests the bit that belongs to the source; 0 and 3 share the rules-based bit. With kinds = 5 (1 +
// 4) sources 0, 2 and 3 pass and 1 does not. A source not listed passes whatever the kinds are,
// even 0.
bool SourceAdmitted(int32_t source, int32_t kinds) {
  switch (source) {
    case 0:
    case 3:
      return (kinds & IELA_RulesBased) != 0;
    case 1:
      return (kinds & IELA_Specific) != 0;
    case 2:
      return (kinds & IELA_Generic) != 0;
    default:
      return true;
  }
}

// The texts of the state logs, read once.
std::wstring* gLogTexts[4] = {};

const std::wstring& LogText(unsigned int id) {
  // Every id not named here falls into slot 3, which kConfidenceReduced uses. A further text needs
  // a slot of its own and a larger array, or it would share that cache entry.
  const size_t slot = id == Text::kStepSingle ? 0 : id == Text::kStepIdentical ? 1 : id == Text::kConfidenceChanged ? 2 : 3;
  return detail::InvEvalStrings().Cached(gLogTexts[slot], id);
}

// The values are put into a text looked up by id, so their number, order and types have to fit
// that text; the callers cast for this reason.
template <class... Values>
void AddStateLog(XDocSubField* candidate, unsigned int id, Values... values) {
  XDocFieldStateLog* log = XDocFieldStateLog::Create();
  candidate->GetStateLogs()->AppendItem(log);
  candidate->InitStateLog(log);
  log->SetInfoText(detail::FormatBounded(512, LogText(id).c_str(), values...));
  log->Release();
}

// Turns a whole alternative into a candidate, for inputs that name a locator without a sub-field.
// The characters are cloned, so later changes to the candidate do not reach the alternative. The
// caller owns the one reference on the result.
XDocSubField* CopyAlternativeToSubField(XDocFieldAlternative* alternative, const std::wstring& inputName) {
  XDocSubField* candidate = XDocSubField::Create();
  candidate->SetLeft(alternative->GetLeft());
  candidate->SetTop(alternative->GetTop());
  candidate->SetWidth(alternative->GetWidth());
  candidate->SetHeight(alternative->GetHeight());
  candidate->SetText(alternative->GetText());
  candidate->SetConfidence(alternative->GetConfidence());
  candidate->SetPageNr(alternative->GetPageNr());
  candidate->SetStringTag(inputName);
  XDocChars* chars = alternative->GetChars();
  if (chars != nullptr && chars->GetCount() > 0) {
    XDocChars* clone = chars->Clone();
    candidate->SetChars(clone, false);
    clone->Release();
  } else {
    candidate->SetChars(nullptr, false);
  }
  return candidate;
}

// Every candidate of A and of B whose text occurs in both lists, grouped by
// text, best confidence first. The result holds its own references.
Candidates PairwiseEquality(const Candidates& listA, const Candidates& listB) {
  // Working copies of the pointers, without references of their own: entries are struck out below
  // once they are grouped, while the caller's lists stay as they are. With A = {x, x, y} and B =
  // {x, z} the result holds all three x, and y and z drop out.
  Candidates a = listA;
  Candidates b = listB;
  Candidates result;
  for (size_t i = 0; i < a.size(); ++i) {
    Candidates group;
    const std::wstring text = a[i]->GetText();
    // Runs backwards so that erasing an entry does not shift the ones still to be visited.
    for (size_t j = b.size(); j-- > 0;) {
      if (b[j]->GetText() != text) continue;
      // The entry from A joins with the first match, so a group stays empty when B does not have
      // the text.
      if (group.empty()) group.push_back(a[i]);
      group.push_back(b[j]);
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(j));
    }
    if (group.size() > 1) {
      // Collects the other entries of A with this text now and strikes them out, so that they do
      // not form a group of their own later.
      for (size_t j = a.size(); j-- > 0;) {
        if (j == i || a[j]->GetText() != text) continue;
        group.push_back(a[j]);
        a.erase(a.begin() + static_cast<std::ptrdiff_t>(j));
        if (j < i) --i;
      }
    }
    for (XDocSubField* item : group) {
      // The result takes references in addition to those of the two input lists, so the caller can
      // release the inputs and the survivors remain.
      item->AddRefCount();
      result.push_back(item);
    }
  }
  detail::SortByConfidence(result);
  return result;
}

// Keeps the first entry of every candidate listed more than once.
void RemoveDoublePointers(Candidates& list) {
  // Each entry stands for one reference, so a repeated entry gives back its own while the first
  // one keeps the object alive.
  std::unordered_set<const XDocSubField*> seen;
  Candidates kept;
  for (XDocSubField* item : list) {
    if (seen.insert(item).second) {
      kept.push_back(item);
    } else {
      item->Release();
    }
  }
  list.swap(kept);
}

// Equal texts: an entry without coordinates goes into the one it equals
// (taking over the better confidence when neither has coordinates).
void MergeNoPositions(Candidates& list) {
  if (std::all_of(list.begin(), list.end(), HasCoordinates)) return;
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = list.size(); j-- > 0 && i < list.size();) {
      if (j == i) continue;
      // The entry that gets absorbed is one without coordinates; two entries that both have a
      // place are left to MergePositions.
      if (HasCoordinates(list[j]) || list[i]->GetText() != list[j]->GetText()) continue;
      // A keeper with coordinates retains its own confidence, and its LongTag is not raised
      // either. A text at 0.5 with a place that absorbs one at 0.9 without stays at 0.5 and, with
      // two checked inputs, later comes down to 1 / 2 * 0.5 = 0.25.
      if (!HasCoordinates(list[i])) {
        list[i]->SetConfidence(std::max(list[i]->GetConfidence(), list[j]->GetConfidence()));
      }
      Erase(list, j);
    }
  }
}

// Equal texts at the same place become one candidate that counts them: the
// first of them in the list takes the others in, with the best confidence.
// Found through a map of places, so O(n log n).
void MergePositions(Candidates& list) {
  using Place = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, std::wstring>;
  // Maps each place and text to the candidate that stays. The pointers are borrowed; the
  // references move on to the kept list.
  std::map<Place, XDocSubField*> first;
  Candidates kept;
  for (XDocSubField* item : list) {
    if (!HasCoordinates(item)) {
      kept.push_back(item);
      continue;
    }
    // try_emplace leaves an existing entry alone and returns it, so the first candidate at a place
    // remains the keeper. The text is part of the key, so different texts at the same place stay
    // apart.
    const auto [found, inserted] = first.try_emplace(
        Place{item->GetLeft(), item->GetTop(), item->GetWidth(), item->GetHeight(), item->GetPageNr(), item->GetText()},
        item);
    if (inserted) {
      kept.push_back(item);
      continue;
    }
    XDocSubField* keeper = found->second;
    // Adds 1 because every candidate comes out of FilterAltMinConf with a LongTag of 1: three
    // equal finds end at 3. EvaluateSubField divides this count by the number of checked inputs.
    keeper->SetLongTag(keeper->GetLongTag() + 1);
    keeper->SetConfidence(std::max(keeper->GetConfidence(), item->GetConfidence()));
    item->Release();
  }
  list.swap(kept);
}

// Reduces the step's lists (each holding its references) to one.
void FilterEquality(std::vector<Candidates>& lists) {
  // Needs at least two lists, which the caller ensures by k > 1. Each further list is compared
  // with what is left so far, so a text missing from any one list is gone for good.
  Candidates acc = PairwiseEquality(lists[0], lists[1]);
  for (size_t j = 2; j < lists.size(); ++j) {
    Candidates next = PairwiseEquality(acc, lists[j]);
    ListGuard::ReleaseAll(acc);
    acc.swap(next);
  }
  // The survivors live on through the references that PairwiseEquality took for its result.
  for (Candidates& list : lists) ListGuard::ReleaseAll(list);
  lists.clear();
  RemoveDoublePointers(acc);
  detail::SortByConfidence(acc);
  // Entries without a place are merged first, so they can go into one that has a place. The sort
  // before each merge matters because both keep an entry by its position in the list.
  MergeNoPositions(acc);
  detail::SortByConfidence(acc);
  MergePositions(acc);
  // The lists are replaced by the single reduced one, which the caller picks up as the front.
  lists.push_back(std::move(acc));
}

void NormalizeConfidence(Candidates& list, double outputConf, bool logging) {
  if (list.empty()) return;
  const double best = list.front()->GetConfidence();
  // A best of 0 cannot be scaled, as that would divide by zero; every candidate then gets the
  // output confidence, without a log entry.
  if (best == 0.0) {
    for (XDocSubField* candidate : list) candidate->SetConfidence(outputConf);
    return;
  }
  for (XDocSubField* candidate : list) {
    const double old = candidate->GetConfidence();
    const double now = outputConf / best * old;
    // The log shows percentages rounded to two decimals; the confidence stored below is not
    // rounded.
    if (logging) AddStateLog(candidate, Text::kConfidenceChanged, RoundConfidence(old * 100), RoundConfidence(now * 100));
    candidate->SetConfidence(now);
  }
}

void AddEvalStepStateLog(Candidates& list, int32_t step, int32_t k) {
  for (XDocSubField* candidate : list) {
    // Held in a local variable so that the character pointer passed to the log stays valid during
    // the call.
    const std::wstring tag = candidate->GetStringTag();
    if (k == 1) {
      // Steps count from 0 in the code and from 1 in the log.
      AddStateLog(candidate, Text::kStepSingle, static_cast<unsigned int>(step + 1), tag.c_str());
    } else {
      AddStateLog(candidate, Text::kStepIdentical, static_cast<unsigned int>(step + 1), static_cast<unsigned int>(k),
                  tag.c_str());
    }
  }
}

}  // namespace

// Runs the text through a temporary field, since the formatter works on fields. The candidate's
// text changes only when the formatting succeeds; false tells the caller to drop the candidate.
// Without a formatter every text is accepted unchanged.
bool InvoiceEvaluator::FormatSubField(XDocSubField* candidate, FieldFormatter* formatter) {
  if (formatter == nullptr) return true;
  XDocField* field = XDocField::Create();
  bool accepted = false;
  try {
    XDocValidationItem* item = field;
    item->SetText(candidate->GetText());
    formatter->FormatField(field);
    accepted = !field->GetFormattingFailed();
    if (accepted) candidate->SetText(field->GetText());
  } catch (...) {
    field->Release();
    throw;
  }
  field->Release();
  return accepted;
}

void InvoiceEvaluator::FilterAltMinConf(Candidates& list, const std::wstring& inputName,
                                        const InvEvalEvalStepLoc& stepLoc, XDocument* document,
                                        FieldFormatter* formatter) {
  std::wstring locatorName;
  std::wstring subName;
  // An input like Totals.Net asks for the sub-field Net in each alternative of the locator Totals;
  // without a dot the whole name is the locator's.
  const bool hasSub = Split(inputName, L".", locatorName, subName);
  XDocField* field = detail::FindLocatorField(document, hasSub ? locatorName : inputName);
  // The caller has already counted this input in k. With several checked inputs, a locator that is
  // not found therefore leaves an empty list, and the step yields nothing.
  if (field == nullptr) return;
  for (unsigned int a = 0; a < field->GetAlternativeCount(); ++a) {
    XDocFieldAlternative* alternative = field->GetAlternative(a);
    // The filter looks at the alternative's source even when the input names a sub-field, while
    // the threshold is compared with the confidence of the sub-field itself.
    if (!SourceAdmitted(alternative->GetSource(), stepLoc.GetInputLocAlg())) continue;
    XDocSubField* candidate = nullptr;
    if (hasSub) {
      XDocSubField* source = alternative->GetSubFieldByName(subName);
      // A confidence equal to the threshold is still admitted.
      if (source == nullptr || source->GetConfidence() < stepLoc.GetInputThreshold()) continue;
      candidate = XDocSubField::Create();
      source->CopyTo(candidate);
    } else {
      if (alternative->GetConfidence() < stepLoc.GetInputThreshold()) continue;
      candidate = CopyAlternativeToSubField(alternative, inputName);
    }
    bool accepted = false;
    try {
      accepted = FormatSubField(candidate, formatter);
    } catch (...) {
      candidate->Release();
      throw;
    }
    if (!accepted) {
      candidate->Release();
      continue;
    }
    // Set for both kinds of candidates, whatever a copied sub-field held before: the logs name the
    // input by this tag, and the position merge counts up from the 1.
    candidate->SetStringTag(inputName);
    candidate->SetLongTag(1);
    list.push_back(candidate);  // the list takes the creator's reference
  }
}

void InvoiceEvaluator::EvaluateSubField(InvEvalSubField& subField, XDocument* document, bool logging,
                                        Candidates& result) {
  FieldFormatter* formatter = nullptr;
  if (!subField.GetFormatterName().empty() && GetProject() != nullptr) {
    formatter = GetProject()->GetFormatter(subField.GetFormatterName());
  }
  // Steps run in order until one leaves candidates in the result; the later ones are then not
  // evaluated at all.
  for (int32_t s = 0; s < subField.EvalStepCount() && result.empty(); ++s) {
    InvEvalEvalStep& step = *subField.GetEvalStep(s);
    if (!step.GetUse()) continue;
    std::vector<Candidates> lists;
    // Gives back whatever is still in the lists when the step ends, whether by a continue, an
    // exception or normally. After a successful swap the front list is empty, so the winners are
    // not released here.
    struct ListsGuard {
      std::vector<Candidates>& lists;
      ~ListsGuard() {
        for (Candidates& list : lists) ListGuard::ReleaseAll(list);
      }
    } guard{lists};
    int32_t k = 0;
    const int32_t slots = std::min(step.GetEvalStepLocsCount(), subField.InputLocatorCount());
    for (int32_t i = 0; i < slots; ++i) {
      const std::wstring inputName = subField.GetInputLocatorName(i);
      const InvEvalEvalStepLoc& stepLoc = *step.GetEvalStepLoc(i);
      if (inputName.empty() || !stepLoc.GetCheck()) continue;
      // Counted before the input is read, so an input without any candidate still raises k and
      // still takes part in the comparison.
      ++k;
      lists.emplace_back();
      FilterAltMinConf(lists.back(), inputName, stepLoc, document, formatter);
    }
    // A single input skips the reduction: equal texts stay separate candidates and, with LongTag 1
    // and k = 1, keep their confidence.
    if (k > 1) FilterEquality(lists);
    // No input was checked. Leaving here protects the access to the front list and the division by
    // k below.
    if (lists.empty()) continue;
    Candidates& list = lists.front();
    if (logging) AddEvalStepStateLog(list, s, k);
    for (XDocSubField* candidate : list) {
      if (!HasCoordinates(candidate)) continue;
      const double old = candidate->GetConfidence();
      // Agreement at the same place keeps the confidence and a lone find loses: with two checked
      // inputs, 0.8 stays 0.8 for a LongTag of 2 and becomes 0.4 for a LongTag of 1.
      const double now = static_cast<double>(candidate->GetLongTag()) / static_cast<double>(k) * old;
      if (logging && now * 100 != old * 100) {
        AddStateLog(candidate, Text::kConfidenceReduced, RoundConfidence(old * 100), RoundConfidence(now * 100));
      }
      candidate->SetConfidence(now);
    }
    // The factors differ between candidates, so the earlier order may no longer hold, and
    // NormalizeConfidence relies on the best being first.
    detail::SortByConfidence(list);
    if (step.GetOverwriteOutputConf()) NormalizeConfidence(list, step.GetOutputConf(), logging);
    // The name has to be the output sub-field's before the candidate reaches Locate, which
    // compares the two and throws when they differ.
    for (XDocSubField* candidate : list) candidate->SetName(subField.GetName());
    if (!list.empty()) result.swap(list);
  }
}

void InvoiceEvaluator::Locate(XDocument* document, LocatorDef* locatorDef) {
  const bool logging = locatorDef->GetStateLogging();
  XDocField* field = document->GetLocatorByName(locatorDef->GetName());

  // One list per output sub-field, under the same index as in m_subFields. The guard below gives
  // back these references at the end; the alternatives hold their own.
  std::vector<Candidates> results(m_subFields.size());
  struct ResultsGuard {
    std::vector<Candidates>& results;
    ~ResultsGuard() {
      for (Candidates& list : results) ListGuard::ReleaseAll(list);
    }
  } guard{results};
  // All sub-fields are evaluated before the result field is touched, so an exception in a
  // formatter leaves the field as it was.
  for (size_t q = 0; q < m_subFields.size(); ++q) EvaluateSubField(*m_subFields[q], document, logging, results[q]);

  detail::InitLocatorField(field, 2);
  size_t rows = 0;
  // The longest list decides the number of alternatives. With three candidates for one sub-field
  // and one for another there are three, the last two with a placeholder for the second sub-field.
  for (const Candidates& list : results) rows = std::max(rows, list.size());
  for (size_t a = 0; a < rows; ++a) {
    XDocFieldAlternative* alternative = XDocFieldAlternative::Create();
    field->AddAlternative(alternative);
    alternative->Release();  // the field holds it
    for (size_t q = 0; q < m_subFields.size(); ++q) {
      if (results[q].size() > a) {
        alternative->AddSubField(results[q][a]);
      } else {
        // The placeholder keeps the columns aligned: sub-field q is found at index q in every
        // alternative, which the check below enforces.
        XDocSubField* placeholder = XDocSubField::Create();
        placeholder->SetIsPlaceholder(true);
        placeholder->SetName(m_subFields[q]->GetName());
        alternative->AddSubField(placeholder);
        placeholder->Release();
      }
      if (alternative->GetSubField(static_cast<unsigned int>(q))->GetName() != m_subFields[q]->GetName()) {
        throw BaseException(-1, L"wrong subfield assignment");
      }
    }
  }
}

}  // namespace Tarn
