// The relation evaluator (see RelationEvaluator.h).
#include "tarn/RelationEvaluator.h"

#include <cmath>
#include <cstdlib>
#include <istream>
#include <new>
#include <ostream>

#include "internal/StdEvalStrings.h"
#include "tarn/Exceptions.h"
#include "tarn/LocatorDef.h"
#include "tarn/StreamHelper.h"
#include "tarn/StringUtils.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/evaluators/EvaluatorSupport.h"

namespace Tarn {

namespace {

namespace Text = detail::StdEvalText;

// The first alternative of the locator's field, or its sub-field of that
// name as a new alternative; null when there is none. One reference for
// the caller.
XDocFieldAlternative* Anchor(XDocument* document, const std::wstring& input) {
  // The flag decides which name is looked up. Without a dot the whole input is the locator name,
  // with one only the part before it.
  std::wstring locator;
  std::wstring subName;
  const bool hasSub = Split(input, L".", locator, subName);
  XDocField* field = detail::FindLocatorField(document, hasSub ? locator : input);
  if (field == nullptr || field->GetAlternativeCount() == 0) return nullptr;
  // Only the first alternative can act as anchor. Later ones of the same input play no part in
  // Locate.
  XDocFieldAlternative* first = field->GetAlternative(0);
  if (!hasSub) {
    // This extra reference makes both paths alike: the caller releases what it gets once, whether
    // it is the field's own alternative or one made from a sub-field.
    first->AddRefCount();
    return first;
  }
  XDocSubField* subField = first->GetSubFieldByName(subName);
  return subField == nullptr ? nullptr : subField->CreateAlternative();
}

bool SameLine(const XDocFieldAlternative* candidate, const XDocFieldAlternative* anchor) {
  const auto inside = [anchor](int32_t y) { return y > anchor->GetTop() && y < anchor->GetBottom(); };
  return inside(candidate->GetTop()) || inside(candidate->GetBottom());
}

// Edits an input entry when the locator it names was renamed (to `renamed`)
// or deleted (`renamed` empty): a plain name equal to the locator, or
// "locator.sub" with that locator part.
void FollowLocator(std::wstring& entry, const std::wstring& locator, const std::wstring* renamed) {
  // The locator part is compared as a whole, so "Date2.Day" does not follow a change to "Date".
  // Renaming "Date" to "When" turns "Date.Day" into "When.Day", and deleting it empties the entry.
  std::wstring part;
  std::wstring subName;
  const bool hasSub = Split(entry, L".", part, subName);
  if (!hasSub) {
    if (entry == locator) entry = renamed != nullptr ? *renamed : std::wstring();
    return;
  }
  if (part != locator) return;
  if (renamed == nullptr) {
    entry.clear();
  } else if (!subName.empty()) {
    entry = *renamed + L"." + subName;
  }
}

}  // namespace

RelationEvaluator::RelationEvaluator() {
  GetDisplayName();
  GetDescription();
}

RelationEvaluator::~RelationEvaluator() = default;

// A failed allocation hands null to Counted instead of throwing std::bad_alloc.
RelationEvaluator* RelationEvaluator::Create() { return detail::Counted(new (std::nothrow) RelationEvaluator()); }

eExtractionFieldType RelationEvaluator::GetRequiredFieldType() { return static_cast<eExtractionFieldType>(1); }

// Counts the inputs that are filled in, so the result is 0, 1 or 2. GetInputLocator numbers them
// the same way, and the two must stay in step for a caller that loops over the inputs.
int32_t RelationEvaluator::GetInputLocatorCount(int32_t index) {
  if (index != 0) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, index, 0);
  return (m_locator1.empty() ? 0 : 1) + (m_locator2.empty() ? 0 : 1);
}

// Numbers the filled inputs without gaps. If just m_locator2 is set, n = 0 returns it and n = 1
// throws; with both set, 0 and 1 give the first and the second. The name comes back without its
// sub-field, which goes to subName.
std::wstring RelationEvaluator::GetInputLocator(int32_t /*index*/, int32_t n, std::wstring& subName) {
  if (n < 0) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, n, 0);
  const std::wstring* selected = nullptr;
  if (!m_locator1.empty() && !m_locator2.empty()) {
    if (n > 1) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, n, 2);
    selected = n == 0 ? &m_locator1 : &m_locator2;
  } else if (!m_locator1.empty() || !m_locator2.empty()) {
    if (n > 0) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, n, 1);
    selected = m_locator1.empty() ? &m_locator2 : &m_locator1;
  } else {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, n, 0);
  }
  std::wstring locator;
  SplitLocatorName(*selected, locator, subName);
  return locator;
}

// Both inputs are required, since Locate does nothing without them. The sub-field check needs the
// locator definition, so an evaluator that has none yet passes once its two inputs are set.
bool RelationEvaluator::ValidateDefinition(std::wstring& message, eWarningType& /*level*/) {
  if (m_locator1.empty() || m_locator2.empty()) {
    message = detail::StdEvalStrings().Get(Text::kRelationNeedsTwoLocators);
    return false;
  }
  return GetLocatorDef() == nullptr || GetLocatorDef()->ValidateSubFields(message);
}

// Keeps both inputs in line with changes to the locators of the class. A handled command returns
// true even when neither input named the locator; other commands go to the base class.
bool RelationEvaluator::Command(eCommandName command, const std::wstring& first, const std::wstring& second,
                                std::wstring& result) {
  switch (command) {
    case CMD_LocatorRenamed:
      FollowLocator(m_locator1, first, &second);
      FollowLocator(m_locator2, first, &second);
      return true;
    case CMD_LocatorDeleted:
      FollowLocator(m_locator1, first, nullptr);
      FollowLocator(m_locator2, first, nullptr);
      return true;
    default:
      return ExtractionMethod::Command(command, first, second, result);
  }
}

// Returns the distance between two boxes in the units of their coordinates, or -1.0 when a box has
// a negative top or left or no extent. Example: a spans x 100 to 200 and y 100 to 120, b spans x
// 230 to 300 and y 160 to 180. Then v = min(80, 40) = 40, h = min(200, 30) = 30, and the result is
// 50.
double RelationEvaluator::CalcDistanceValue(const XDocFieldAlternative* a, const XDocFieldAlternative* b) {
  if (a->GetTop() < 0 || a->GetLeft() < 0 || b->GetTop() < 0 || b->GetLeft() < 0 || a->GetHeight() <= 0 ||
      a->GetWidth() <= 0 || b->GetHeight() <= 0 || b->GetWidth() <= 0) {
    return -1.0;
  }
  // In 64 bits: edges far apart must not overflow.
  const int64_t v = std::min(std::llabs(int64_t(a->GetTop()) - b->GetBottom()),
                             std::llabs(int64_t(b->GetTop()) - a->GetBottom()));
  int64_t h = 0;
  // The horizontal part counts when the boxes are apart sideways. If their x ranges overlap or
  // touch, h stays 0 and the vertical part alone makes the distance.
  if (a->GetRight() < b->GetLeft() || b->GetRight() < a->GetLeft()) {
    h = std::min(std::llabs(int64_t(a->GetLeft()) - b->GetRight()), std::llabs(int64_t(b->GetLeft()) - a->GetRight()));
  }
  return std::sqrt(static_cast<double>(v * v + h * h));
}

void RelationEvaluator::Locate(XDocument* document, LocatorDef* locatorDef) {
  // With an input missing the method returns before it touches the result field. From here on the
  // field is initialised first, so a missing anchor still leaves it prepared, just without new
  // alternatives.
  if (m_locator1.empty() || m_locator2.empty()) return;
  XDocField* result = document->GetLocatorByName(locatorDef->GetName());
  detail::InitLocatorField(result, 1);
  XDocFieldAlternative* anchor = Anchor(document, m_locator1);
  if (anchor == nullptr) return;

  std::vector<XDocFieldAlternative*> results;
  // Releases the anchor and the collected copies on every way out, exceptions included. It is
  // declared after both variables, so it runs before they are destroyed, and it holds references
  // to them, so it sees their state at that moment.
  struct Guard {
    XDocFieldAlternative*& anchor;
    std::vector<XDocFieldAlternative*>& results;
    ~Guard() {
      if (anchor != nullptr) anchor->Release();
      for (XDocFieldAlternative* item : results) item->Release();
    }
  } guard{anchor, results};

  std::wstring locator;
  std::wstring subName;
  const bool hasSub = Split(m_locator2, L".", locator, subName);
  XDocField* field = detail::FindLocatorField(document, hasSub ? locator : m_locator2);
  const int32_t pages = static_cast<int32_t>(document->GetPageCount());
  // A null field just skips the loop; the code after it then finds no results to add.
  for (unsigned int a = 0; field != nullptr && a < field->GetAlternativeCount(); ++a) {
    XDocFieldAlternative* alternative = field->GetAlternative(a);
    const XDocFieldAlternative* candidate = alternative;
    XDocFieldAlternative* made = nullptr;
    if (hasSub) {
      XDocSubField* subField = alternative->GetSubFieldByName(subName);
      if (subField == nullptr) continue;
      made = subField->CreateAlternative();
      candidate = made;
    }
    // Gives back the alternative made from a sub-field at the end of the pass, also on each
    // continue. As candidate may point to it, what has to outlive the pass must be a copy.
    struct Made {
      XDocFieldAlternative* p;
      ~Made() {
        if (p != nullptr) p->Release();
      }
    } madeGuard{made};
    // Distances and relations make sense on one page only. The range check below must come before
    // GetPage is called with the anchor's page number.
    if (candidate->GetPageNr() != anchor->GetPageNr()) continue;
    if (anchor->GetPageNr() < 0 || anchor->GetPageNr() >= pages) continue;
    XDocFieldAlternative* copy = candidate->CreateCopy();
    const double d = CalcDistanceValue(anchor, copy);
    // An exact comparison works here because -1.0 is returned as a literal and a square root
    // cannot be negative.
    if (d == -1.0) {
      copy->Release();
      continue;
    }
    XDocPage* page = document->GetPage(static_cast<unsigned int>(anchor->GetPageNr()));
    // The factor falls with the distance relative to the page height: 50 on a page 1000 high gives
    // 0.95. A distance beyond the page height makes it negative, and a confidence that turns
    // negative this way drops the candidate at the end.
    const double factor = 1.0 - d / page->GetHeight();
    if (m_confidenceType == CT_DistanceFactor) copy->SetConfidence(factor);
    if (m_confidenceType == CT_ScaledByDistance) copy->SetConfidence(copy->GetConfidence() * factor);
    // From here the guard owns the copy. It is stored before the tests below, so a rejected copy
    // is released with the others.
    results.push_back(copy);

    // Dots divided by dots per inch give inches, and 25.4 turns them into millimetres: 150 dots at
    // 300 dpi are 12.7 mm. m_distance is therefore a limit in millimetres.
    const double mm = d / document->GetPage(static_cast<unsigned int>(copy->GetPageNr()))->GetXResolution() * 25.4;
    bool accepted = true;
    if (m_useDistance && mm > m_distance) {
      accepted = false;
    } else {
      // Touching edges satisfy a relation: a candidate whose right edge equals the anchor's left
      // edge is left of it. m_sameLine matters just for left and right, and a value outside the
      // four relations accepts the candidate.
      switch (m_relation) {
        case REL_LeftOf:
          accepted = candidate->GetRight() <= anchor->GetLeft() && (!m_sameLine || SameLine(candidate, anchor));
          break;
        case REL_RightOf:
          accepted = candidate->GetLeft() >= anchor->GetRight() && (!m_sameLine || SameLine(candidate, anchor));
          break;
        case REL_Above:
          accepted = candidate->GetBottom() <= anchor->GetTop();
          break;
        case REL_Below:
          accepted = candidate->GetTop() >= anchor->GetBottom();
          break;
        default:
          break;
      }
    }
    // Rejection is marked in the confidence rather than by removal. The output loop stops at the
    // first negative value, so it relies on the sort putting the highest confidence first.
    if (!accepted) copy->SetConfidence(-1.0);
  }
  anchor->Release();
  // The guard would release the anchor a second time if the pointer were not cleared.
  anchor = nullptr;

  detail::SortByConfidence(results);
  // The comparison is signed, so a return count of zero or less yields nothing.
  for (size_t j = 0; static_cast<int64_t>(j) < m_numberOfReturns && j < results.size(); ++j) {
    XDocFieldAlternative* best = results[j];
    if (best->GetConfidence() < 0) break;
    XDocFieldAlternative* out = XDocFieldAlternative::Create();
    // The result is built as a new alternative. Words are carried over when there are some;
    // otherwise the page and box are set directly, so that the position is not lost.
    if (best->GetWordCount() > 0) {
      for (unsigned int w = 0; w < best->GetWordCount(); ++w) out->AddWord(best->GetWord(w));
    } else {
      out->SetPageNr(best->GetPageNr());
      out->SetLeft(best->GetLeft());
      out->SetTop(best->GetTop());
      out->SetWidth(best->GetWidth());
      out->SetHeight(best->GetHeight());
    }
    // Set after the words, so the values of the chosen alternative stand whatever adding words
    // does to them.
    out->SetConfidence(best->GetConfidence());
    out->SetText(best->GetText());
    result->AddAlternative(out);
    out->Release();
  }
}

// The order of the writes is the format: Load reads the same sequence. A new setting belongs at
// the end, with a higher version and a matching check in Load.
bool RelationEvaluator::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  StreamHelper::WriteLong(stream, m_relation);
  StreamHelper::WriteDouble(stream, m_distance);
  StreamHelper::WriteLong(stream, m_numberOfReturns);
  StreamHelper::WriteString(stream, m_locator1);
  StreamHelper::WriteString(stream, m_locator2);
  StreamHelper::WriteLong(stream, m_confidenceType);
  StreamHelper::WriteBool(stream, m_useDistance);
  StreamHelper::WriteBool(stream, m_sameLine);
  return true;
}

bool RelationEvaluator::Load(std::istream* stream) {
  const int32_t version = StreamHelper::ReadLong(stream);
  m_relation = static_cast<eRelation>(StreamHelper::ReadLong(stream));
  m_distance = StreamHelper::ReadDouble(stream);
  m_numberOfReturns = StreamHelper::ReadLong(stream);
  m_locator1 = StreamHelper::ReadString(stream);
  m_locator2 = StreamHelper::ReadString(stream);
  // The last three settings came with versions 2, 3 and 4. A version 2 stream sets the confidence
  // type and leaves m_useDistance and m_sameLine as they are.
  if (version >= 2) m_confidenceType = static_cast<eConfidenceType>(StreamHelper::ReadLong(stream));
  if (version >= 3) m_useDistance = StreamHelper::ReadBool(stream);
  if (version >= 4) m_sameLine = StreamHelper::ReadBool(stream);
  return true;
}

}  // namespace Tarn
