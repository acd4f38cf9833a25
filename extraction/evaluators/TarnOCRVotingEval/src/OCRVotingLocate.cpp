// The OCR voting evaluator's Locate: pairing of the two readings by their
// character boxes, the vote of each pair of groups and the XML report (see
// OCRVotingEvaluator.h).
#include <cmath>
#include <cstdlib>
#include <utility>

#include "tarn/OCRVotingEvaluator.h"
#include "tarn/LocatorDef.h"
#include "tarn/StringUtils.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/XmlOutStream.h"
#include "tarn/XmlSaxParser.h"
#include "tarn/evaluators/EvaluatorSupport.h"

namespace Tarn {

namespace {

// A character collection owned for the length of a scope.
class Group {
 public:
  Group() : m_chars(XDocChars::Create()) {}
  // Takes over a reference the caller already holds and does not add one. A caller that also keeps
  // the collection must call AddRefCount first.
  explicit Group(XDocChars* adopted) : m_chars(adopted) {}
  Group(Group&& other) noexcept : m_chars(std::exchange(other.m_chars, nullptr)) {}
  Group& operator=(Group&& other) noexcept {
    // The swap hands the old collection to `other`, whose destructor releases it.
    std::swap(m_chars, other.m_chars);
    return *this;
  }
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
  ~Group() {
    if (m_chars != nullptr) m_chars->Release();
  }
  XDocChars* get() const { return m_chars; }
  XDocChars* operator->() const { return m_chars; }

 private:
  XDocChars* m_chars;
};

// Moves the first `count` characters of `from` into a new group.
Group TakeFront(XDocChars* from, unsigned int count) {
  Group taken;
  for (unsigned int k = 0; k < count; ++k) {
    // Index 0 is right on each turn, because removing the front character moves the next one up.
    XDocChar* c = from->GetItem(0);
    // The extra reference keeps the character alive between leaving one collection and joining the
    // other; it is given back once the new group has it.
    c->AddRefCount();
    from->RemoveItem(0);
    taken->AppendItem(c);
    c->Release();
  }
  return taken;
}

std::wstring Spaceless(XDocChars* group) { return Replace(group->GetText(), L" ", L""); }

bool SameText(const std::wstring& a, const std::wstring& b) { return TarnStrICmp(a, b) == 0; }

// Characters whose text does not begin with a space are rejected and lose
// their confidence.
void MarkRejected(XDocChars* group) {
  for (unsigned int i = 0; i < group->GetCount(); ++i) {
    XDocChar* c = group->GetItem(static_cast<int32_t>(i));
    // Only a leading space spares a character; one with empty text is rejected too.
    if (!c->GetText().empty() && c->GetText()[0] == L' ') continue;
    c->SetIsRejected(true);
    c->SetConf(0.0);
  }
}

// Decides one pair of groups per call and adds the chosen group to `output`, so calling it in pair
// order keeps the characters in reading order.
struct Vote {
  double minConf1;
  double minConf2;
  EvaluationType type;
  std::vector<Group>& output;

  void Output(Group&& group, bool rejected) {
    if (rejected) MarkRejected(group.get());
    output.push_back(std::move(group));
  }

  // Types 0, 1 and 2: output as it is, or rejected.
  void ByType(Group&& group, bool rejectUnder1, bool rejectUnder2) {
    switch (type) {
      case ET_Standard:
        Output(std::move(group), false);
        break;
      case ET_RejectDoubtful:
        Output(std::move(group), rejectUnder1);
        break;
      case ET_RejectAlternatives:
        Output(std::move(group), rejectUnder2);
        break;
      default:
        break;
    }
  }

  void operator()(XDocChars* g1, XDocChars* g2) {
    if (SameText(Spaceless(g1), Spaceless(g2))) {
      std::vector<XDocChar*> first;
      std::vector<XDocChar*> second;
      for (unsigned int i = 0; i < g1->GetCount(); ++i) {
        XDocChar* c = g1->GetItem(static_cast<int32_t>(i));
        // Single spaces are left out so that equal positions mean the same character: "1 0" and
        // "10" both become two entries.
        if (c->GetText() != L" ") first.push_back(c);
      }
      for (unsigned int i = 0; i < g2->GetCount(); ++i) {
        XDocChar* c = g2->GetItem(static_cast<int32_t>(i));
        if (c->GetText() != L" ") second.push_back(c);
      }
      // Both sizes limit the loop, since equal texts need not be split into the same number of
      // characters.
      for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
        if (first[i]->GetConf() < second[i]->GetConf()) first[i]->SetConf(second[i]->GetConf());
      }
      // The pair keeps its own reference to g1, so the output group needs one of its own to
      // release.
      g1->AddRefCount();
      output.emplace_back(g1);
      return;
    }
    // A confidence equal to the minimum is not low.
    const bool low1 = g1->GetConfMin() < minConf1;
    const bool low2 = g2->GetConfMin() < minConf2;
    auto shared = [](XDocChars* g) {
      g->AddRefCount();
      return Group(g);
    };
    // A group below its minimum gives way to the other, and if both are low the first is kept.
    // With minimums of 0.8 and confidences of 0.9 and 0.6, g1 is output: unmarked under type 0,
    // rejected under types 1 and 2.
    if (low1 && low2) return ByType(shared(g1), true, true);
    if (low1) return ByType(shared(g2), true, true);
    if (low2) return ByType(shared(g1), true, true);
    // Both groups are trusted but differ. Alternatives can settle this only between two single
    // characters; longer or empty groups give the first one, rejected under every type.
    if (g1->GetCount() != 1 || g2->GetCount() != 1) return Output(shared(g1), true);

    XDocChar* c1 = g1->GetItem(0);
    XDocChar* c2 = g2->GetItem(0);
    auto hasAlternative = [](XDocChar* c, double minimum, const std::wstring& text) {
      for (int32_t k = 0; k < c->GetAlternativeCount(); ++k) {
        XDocChar* alternative = c->GetAlternative(k);
        // An alternative has to be above the minimum here; being equal to it is not enough.
        if (alternative->GetConf() > minimum && SameText(alternative->GetText(), text)) return true;
      }
      return false;
    };
    // If the first character reads "O" and the second "0" with "O" among its alternatives, g1 is
    // output, and only type 2 rejects it. This test comes first, so the first reading wins when
    // each character lists the other's text.
    if (hasAlternative(c2, minConf2, c1->GetText())) return ByType(shared(g1), false, true);
    if (hasAlternative(c1, minConf1, c2->GetText())) return ByType(shared(g2), false, true);
    // Last, a third text that both characters list above their minimums still counts as weak
    // agreement: types 1 and 2 reject the output, type 0 does not. Without one, the line after the
    // loop rejects under every type.
    for (int32_t k = 0; k < c1->GetAlternativeCount(); ++k) {
      XDocChar* alternative = c1->GetAlternative(k);
      if (alternative->GetConf() > minConf1 && hasAlternative(c2, minConf2, alternative->GetText())) {
        Group single;
        single->AppendItem(c1);
        return ByType(std::move(single), true, true);
      }
    }
    Output(shared(g1), true);
  }
};

// The result sub-field's input: the first alternative's sub-field of the
// entry, when the entry is "locator.sub-field" and the sub-field has
// characters.
XDocSubField* Input(XDocument* document, const std::wstring& entry) {
  // Splits at the first dot, so "Ocr.Net.Sum" means locator "Ocr" and sub-field "Net.Sum".
  const size_t dot = entry.find(L'.');
  if (dot == std::wstring::npos || dot == 0) return nullptr;
  XDocField* field = detail::FindLocatorField(document, entry.substr(0, dot));
  if (field == nullptr || field->GetAlternativeCount() == 0) return nullptr;
  XDocSubField* subField = nullptr;
  // A sub-field name that is not found may end in an exception; it is treated like any other
  // missing input.
  try {
    subField = field->GetAlternative(0)->GetSubFieldByName(entry.substr(dot + 1));
  } catch (const BaseException&) {
    return nullptr;
  }
  if (subField == nullptr || subField->GetChars() == nullptr || subField->GetChars()->GetCount() == 0) return nullptr;
  return subField;
}

void DoVoting(XDocChars* chars1, XDocChars* chars2, double minConf1, double minConf2, EvaluationType type,
              Group& out, std::wstring& report) {
  // Works on clones, because TakeFront empties the collections and the vote changes confidences
  // and rejection marks.
  Group a(chars1->Clone());
  Group b(chars2->Clone());
  // The origins are read once, before any character is taken away. Reading them again later would
  // measure from a different character and shift the two readings against each other.
  const int32_t xA = a->GetCount() > 0 ? a->GetItem(0)->GetLeft() : -1;
  const int32_t yA = a->GetCount() > 0 ? a->GetItem(0)->GetTop() : -1;
  const int32_t xB = b->GetCount() > 0 ? b->GetItem(0)->GetLeft() : -1;

  std::vector<std::pair<Group, Group>> pairs;
  unsigned int i = 0;
  while (i < a->GetCount()) {
    const XDocChar* ca = a->GetItem(static_cast<int32_t>(i));
    XDocRECT rectA;
    rectA.left = ca->GetLeft() - xA;
    rectA.top = ca->GetTop() - yA;
    // The right and bottom edges are the last pixels inside the box, so IsOverlapped computes with
    // width - 1 and height - 1.
    rectA.right = rectA.left + ca->GetWidth() - 1;
    rectA.bottom = rectA.top + ca->GetHeight() - 1;
    int32_t match = -1;
    for (unsigned int j = 0; j < b->GetCount() && match < 0; ++j) {
      const XDocChar* cb = b->GetItem(static_cast<int32_t>(j));
      XDocRECT rectB;
      rectB.left = cb->GetLeft() - xB;
      rectB.right = rectB.left + cb->GetWidth() - 1;
      // The second box borrows the first one's top and bottom, so only horizontal position and
      // width decide the match.
      rectB.top = rectA.top;
      rectB.bottom = rectA.bottom;
      if (OCRVotingEvaluator::IsOverlapped(rectA, rectB)) match = static_cast<int32_t>(j);
    }
    if (match < 0) {
      // The character stays in `a` and becomes part of the group in front of the next match.
      ++i;
      continue;
    }
    // Characters skipped on either side go out as a pair of their own, one half of which may be
    // empty. If `a` holds A, B, C and `b` holds A, X, Y, C, with the boxes of A and C matching,
    // the pairs are A/A, B/XY and C/C.
    if (i > 0 || match > 0) {
      Group before1 = TakeFront(a.get(), i);
      Group before2 = TakeFront(b.get(), static_cast<unsigned int>(match));
      pairs.emplace_back(std::move(before1), std::move(before2));
    }
    Group one1 = TakeFront(a.get(), 1);
    Group one2 = TakeFront(b.get(), 1);
    pairs.emplace_back(std::move(one1), std::move(one2));
    // Everything up to the match has been removed from both sides, so the search starts again at
    // the new front and matches can't cross.
    i = 0;
  }
  if (a->GetCount() > 0 || b->GetCount() > 0) {
    Group rest1 = TakeFront(a.get(), a->GetCount());
    Group rest2 = TakeFront(b.get(), b->GetCount());
    pairs.emplace_back(std::move(rest1), std::move(rest2));
  }

  std::vector<Group> output;
  Vote vote{minConf1, minConf2, type, output};
  for (auto& [g1, g2] : pairs) vote(g1.get(), g2.get());

  for (const Group& group : output) out->AppendItems(group.get());

  // Written after the vote, so the pairs show raised confidences and rejection marks wherever an
  // output group is the same collection as one of theirs.
  TarnXmlOutStream writer(TarnXmlOutStream::StorageString);
  writer.CreateNode("Tag");
  writer.AddProperty("Count", std::to_wstring(pairs.size()));
  for (auto& [g1, g2] : pairs) {
    g1->Save(&writer, "Chars");
    g2->Save(&writer, "Chars");
  }
  for (const Group& group : output) group->Save(&writer, "Chars");
  writer.CloseNode("Tag");
  const std::string xml = writer.getXmlString();
  XmlSaxParser::ConvertString(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()),
                              report);
  // An output group can be the very collection held by a pair, so both lists must be cleared
  // before the groups are gone.
  output.clear();
  pairs.clear();
  // The groups gave up the characters they shared with the result; they
  // belong to it alone now.
  for (unsigned int k = 0; k < out->GetCount(); ++k) out->GetItem(static_cast<int32_t>(k))->SetCallback(out.get());
}

}  // namespace

bool OCRVotingEvaluator::IsOverlapped(const XDocRECT& r1, const XDocRECT& r2) {
  XDocRECT both;
  if (!IntersectRect(&both, &r1, &r2)) return false;
  // The edges are widened to 64 bits before subtracting, so that extreme coordinates can't
  // overflow.
  const double a1 = static_cast<double>(int64_t(r1.right) - r1.left) * static_cast<double>(int64_t(r1.bottom) - r1.top);
  // Also keeps the divisions below from dividing by zero; a character one pixel wide has no area
  // here and finds no partner.
  if (a1 <= 0.0) return false;
  const double a2 = static_cast<double>(int64_t(r2.right) - r2.left) * static_cast<double>(int64_t(r2.bottom) - r2.top);
  const double ai =
      static_cast<double>(int64_t(both.right) - both.left) * static_cast<double>(int64_t(both.bottom) - both.top);
  // Take a first box 20 wide and 30 high, area 600. The same box moved right by 1 overlaps in 19 x
  // 30 = 570, a difference of 0.05, and pairs. Moved by 2 it overlaps in 540, a difference of 0.1,
  // which is no longer below the limit.
  return std::fabs(a1 - a2) / a1 < 0.1 && std::fabs(a1 - ai) / a1 < 0.1;
}

void OCRVotingEvaluator::Locate(XDocument* document, LocatorDef* locatorDef) {
  XDocField* result = document->GetLocatorByName(locatorDef->GetName());
  // Records are read across all six lists; lists out of step give no result.
  if (!ListsAligned()) return;
  XDocFieldAlternative* alternative = XDocFieldAlternative::Create();
  // Releases the local reference on each way out, including an exception from a record below.
  struct Release {
    XDocFieldAlternative* p;
    ~Release() { p->Release(); }
  } guard{alternative};
  for (size_t i = 0; i < m_firstInputs.size(); ++i) {
    XDocSubField* subField = XDocSubField::Create();
    subField->SetIndex(static_cast<int32_t>(i));
    subField->SetName(m_names[i]);
    try {
      XDocSubField* first = Input(document, m_firstInputs[i]);
      // The second input is looked up only when the first was found, since a vote needs both.
      XDocSubField* second = first == nullptr ? nullptr : Input(document, m_secondInputs[i]);
      if (second != nullptr) {
        Group voted;
        std::wstring report;
        DoVoting(first->GetChars(), second->GetChars(), m_minConf1[i], m_minConf2[i], m_types[i], voted, report);
        subField->SetText(voted->GetText());
        subField->SetStringTag(report);
        subField->SetChars(voted.get(), false);
        // Rejected characters have confidence 0, so a single one brings the whole sub-field down
        // to 0.
        subField->SetConfidence(voted->GetConfMin());
        subField->SetPageNr(first->GetPageNr());
        subField->SetLeft(first->GetLeft());
        subField->SetTop(first->GetTop());
        subField->SetWidth(first->GetWidth());
        subField->SetHeight(first->GetHeight());
      }
      // Added even when an input is missing, with just its index and name, so that the results
      // keep the positions set up in SetupLocatorDef.
      alternative->AddSubField(subField);
    } catch (...) {
      subField->Release();
      throw;
    }
    subField->Release();
  }
  // Comes last, so an exception in a record leaves the document's field without a half-filled
  // alternative.
  result->AddAlternative(alternative);
}

}  // namespace Tarn
