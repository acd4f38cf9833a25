// AdvZoneLoc: zone results into the mapped sub-fields, the confidence rules
// of a weak registration, the local re-registration check and the
// registration-confidence sub-fields (see AdvZoneLoc.h).
#include <algorithm>
#include <cstdio>

#include "internal/AdvZoneLocTexts.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocRun.h"
#include "tarn/AutoRegistration.h"
#include "tarn/Exceptions.h"
#include "tarn/Held.h"
#include "tarn/MatchResult.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocZone.h"
#include "tarn/platform/Format.h"

namespace Tarn {
namespace {

// Turns the zone results of a run into sub-fields and corrects them where registration was weak.
// SaveResult fills or extends the sub-fields mapped to a zone; CheckLocalRegistration then moves
// or empties those whose zone failed its local re-match, so it has to run after the results are
// saved. Both work on the run's map of sub-fields, which owns its entries.
// AppendRegistrationConfidence reports the page matches as extra sub-fields. Character positions
// count from the corner of their sub-field, so they must shift whenever that corner moves.
void MoveChars(XDocChars* chars, int64_t dx, int64_t dy) {
  if (chars == nullptr || (dx == 0 && dy == 0)) return;
  for (unsigned i = 0; i < chars->GetCount(); ++i) {
    XDocChar* c = chars->GetItem(int32_t(i));
    // Added in 64 bits and then clamped, so an extreme shift stops at the int32 limits and does
    // not wrap round.
    c->SetLeft(int32_t(std::clamp<int64_t>(c->GetLeft() + dx, INT32_MIN, INT32_MAX)));
    c->SetTop(int32_t(std::clamp<int64_t>(c->GetTop() + dy, INT32_MIN, INT32_MAX)));
  }
}

void Fill(XDocSubField* field, const ZoneResult& result) {
  field->SetPageNr(result.page);
  field->SetText(result.text);
  field->SetConfidence(result.confidence);
  field->SetLeft(result.left);
  field->SetTop(result.top);
  field->SetWidth(result.width);
  field->SetHeight(result.height);
  // A result without characters gets an empty list, so the characters of an earlier, weaker result
  // do not stay behind the new text.
  Held<XDocChars> none(result.characters == nullptr ? XDocChars::Create() : nullptr);
  field->SetChars(result.characters != nullptr ? result.characters : none.object, true);
}

// The delimiter's characters, then the zone's own moved from the zone's
// origin to that of the sub-field (left L, top T).
XDocChars* AppendedChars(const std::wstring& delimiter, const ZoneResult& result, int64_t L, int64_t T) {
  Held<XDocChars> appended(XDocChars::Create());
  for (wchar_t d : delimiter) {
    Held<XDocChar> c(XDocChar::Create());
    c->SetText(std::wstring(1, d));
    c->SetIsRejected(false);
    // Delimiter characters were not recognised from the image, so they count as certain and get no
    // position here.
    c->SetConf(1.0);
    appended->AppendItem(c.object);
  }
  if (result.characters != nullptr) {
    for (unsigned k = 0; k < result.characters->GetCount(); ++k) {
      // A clone is moved, not the original, because the same result may go into several sub-fields
      // with different corners.
      Held<XDocChar> c(result.characters->GetItem(int32_t(k))->Clone());
      // A character at 5 in a zone whose left is 200 lands at 55 in a sub-field whose left is 150.
      c->SetLeft(int32_t(std::clamp<int64_t>(c->GetLeft() + (result.left - L), INT32_MIN, INT32_MAX)));
      c->SetTop(int32_t(std::clamp<int64_t>(c->GetTop() + (result.top - T), INT32_MIN, INT32_MAX)));
      appended->AppendItem(c.object);
    }
  }
  return appended.Take();
}

// Appends a further result to a sub-field that holds n: the texts joined by
// the delimiter, the mean confidence, the characters, and the rectangle
// grown to hold both.
void AppendResult(XDocSubField* field, const std::wstring& delimiter, const ZoneResult& result, int32_t n) {
  // The old rectangle is read before the setters below change it; the character shifts and the
  // union both depend on it.
  const int64_t L = field->GetLeft(), T = field->GetTop(), W = field->GetWidth(), H = field->GetHeight();
  field->SetText(field->GetText() + delimiter + result.text);
  // A running mean over n earlier results: with n 2, a mean of 0.6 and a new 0.9, it becomes (1.2
  // + 0.9) / 3 = 0.7.
  field->SetConfidence((n * field->GetConfidence() + result.confidence) / (n + 1));
  Held<XDocChars> appended(AppendedChars(delimiter, result, L, T));
  field->AppendChars(appended.object);
  const int64_t newLeft = std::min<int64_t>(L, result.left), newTop = std::min<int64_t>(T, result.top);
  // The edges are inclusive: a field at 100 of width 50 and a result at 120 of width 60 give
  // max(180, 150) - 1 = 179, so the width becomes 179 - 100 + 1 = 80.
  const int64_t newRight = std::max<int64_t>(int64_t(result.left) + result.width, L + W) - 1;
  const int64_t newBottom = std::max<int64_t>(int64_t(result.top) + result.height, T + H) - 1;
  field->SetLeft(int32_t(newLeft));
  field->SetTop(int32_t(newTop));
  field->SetWidth(int32_t(std::clamp<int64_t>(newRight - newLeft + 1, INT32_MIN, INT32_MAX)));
  field->SetHeight(int32_t(std::clamp<int64_t>(newBottom - newTop + 1, INT32_MIN, INT32_MAX)));
  // Comes after AppendChars, since old and new characters alike are still relative to the old
  // corner. If the left edge goes from 150 to 120, they all move right by 30.
  MoveChars(field->GetChars(), L - newLeft, T - newTop);
}

}  // namespace

// A zone feeds every sub-field mapped to it, and several zones may feed the same one. The first
// result creates the sub-field; later ones compete with it or are appended, depending on the
// sub-field's result type.
void AdvZoneLocRun::SaveResult(AdvZoneLocZone* zone, const ZoneResult& result) {
  if (singleZone_) {
    // The single-zone test keeps one result: a later one replaces it. The
    // map's entry exists before the new sub-field is handed to it.
    Held<XDocSubField> kept(XDocSubField::Create());
    kept->SetText(result.text);
    kept->SetConfidence(result.confidence);
    // Key 0 is the only entry in this mode; the mappings are not consulted.
    XDocSubField*& slot = subFields_[0];
    if (slot != nullptr) slot->Release();
    slot = kept.Take();
    return;
  }
  AdvZoneLocMappings* mappings = locator_.m_mappings;
  for (unsigned i = 0; i < mappings->GetCount(); ++i) {
    AdvZoneLocMapping* mapping = mappings->GetItem(int32_t(i));
    if (mapping->GetZoneId() != zone->GetId()) continue;
    AdvZoneLocSubfield* definition = locator_.m_subfields->GetItemById(mapping->GetSubfieldId());
    const int32_t key = definition->GetId();
    auto found = subFields_.find(key);
    if (found == subFields_.end()) {
      Held<XDocSubField> field(XDocSubField::Create());
      field->SetName(definition->GetName());
      Fill(field.object, result);
      // The map's entry first, then the hand-over: the run's destructor
      // gives back what the map holds.
      XDocSubField*& slot = subFields_[key];
      slot = field.Take();
      resultCounts_[key] = 1;
      continue;
    }
    XDocSubField* field = found->second;
    // A missing count reads as 0 from the map; at least 1 is used because the sub-field already
    // holds a result.
    const int32_t n = std::max(1, resultCounts_[key]);
    resultCounts_[key] = n + 1;
    switch (definition->GetResultType()) {
      case 0:
        // The best result wins. The small margin lets the earlier one stay when two confidences
        // differ only by rounding.
        if (result.confidence > field->GetConfidence() + 0.000001) Fill(field, result);
        break;
      case 1:
        AppendResult(field, definition->GetDelimiter(), result, n);
        break;
      default:
        // Reached only by a second result, since the first is stored before the type is looked at.
        throw BaseException(ErrorId::kNotSupported);
    }
  }
}

void AdvZoneLocRun::SaveEmptyResult(AdvZoneLocZone* zone) {
  // Goes through SaveResult, so the empty result still counts: an appending sub-field that already
  // holds one gets another delimiter and a further value in its mean.
  SaveResult(zone, ZoneResult{});
  if (zone->GetGroupId() == -1) return;
  AdvZoneLocZones* zones = locator_.m_zones;
  for (unsigned i = 0; i < zones->GetCount(); ++i) {
    AdvZoneLocZone* member = zones->GetItem(int32_t(i));
    // Members carry the id of the leading zone as their group id. The leading zone itself is
    // skipped because its empty result was saved above.
    if (member->GetGroupId() == zone->GetId() && member->GetId() != member->GetGroupId())
      SaveResult(member, ZoneResult{});
  }
}

namespace {

// Whether a weak registration voids the zone's confidence.
bool Voids(AdvZoneLoc* self, AutoRegistration* registration, MatchResult* match, XDocZone* stored) {
  // Without a registration the zone was not moved, so there is nothing to doubt.
  if (registration == nullptr) return false;
  // Without a match, a stored placement vouches for the zone; with neither, the confidence is
  // void.
  if (match == nullptr) return stored == nullptr;
  const double c = match->GetMatchConfidence();
  switch (match->GetUsedRegMode()) {
    case RegNone:
      return true;
    case RegImage:
      // Each mode is held against its own minimum, and reaching it is enough: with a minimum of
      // 0.5, 0.5 is kept and 0.49 is voided.
      return c < self->GetRegMinConfImage();
    case RegLines:
      return c < self->GetRegMinConfLines();
    case RegOCR:
      return c < self->GetRegMinConfOCR();
    default:
      return false;
  }
}

}  // namespace

void AdvZoneLoc::AdjustConfidence(double& confidence, AutoRegistration* registration, MatchResult* match,
                                  XDocZone* storedPlacement) {
  if (Voids(this, registration, match, storedPlacement)) confidence = 0.0;
}

void AdvZoneLoc::AdjustConfidence(std::vector<double>& confidences, AutoRegistration* registration,
                                  MatchResult* match, XDocZone* storedPlacement) {
  // The registration concerns the zone as a whole, so all its confidences fall together; the
  // vector keeps its length.
  if (Voids(this, registration, match, storedPlacement)) std::fill(confidences.begin(), confidences.end(), 0.0);
}

// Copies only the rectangle of a corrected zone; text and confidence stay as recognised. Nothing
// happens when the zone has no mapping or no saved sub-field.
void AdvZoneLoc::CorrectSubfield(SubFieldMap& subFields, int32_t zoneId, SLocalRegInfo* entry) {
  AdvZoneLocMapping* mapping = m_mappings->GetItemByZoneId(zoneId);
  if (mapping == nullptr || entry == nullptr || !m_subfields->ItemExistsById(mapping->GetSubfieldId())) return;
  auto found = subFields.find(mapping->GetSubfieldId());
  if (found == subFields.end() || found->second == nullptr) return;
  found->second->SetLeft(entry->curLeft);
  found->second->SetTop(entry->curTop);
  found->second->SetWidth(entry->curWidth);
  found->second->SetHeight(entry->curHeight);
}

// Empties the text and confidence of the zone's sub-field and of the one belonging to its group's
// leading zone. With no positive message id the string tag is left as it was.
void AdvZoneLoc::MakeSubfieldsInvalid(SubFieldMap& subFields, int32_t zoneId, SLocalRegInfo* entry,
                                      int32_t messageId) {
  const std::wstring message = messageId > 0 ? AdvZoneLocString(unsigned(messageId)) : std::wstring();
  auto invalidate = [&](int32_t id, bool rectangle) {
    AdvZoneLocMapping* mapping = m_mappings->GetItemByZoneId(id);
    if (mapping == nullptr || !m_subfields->ItemExistsById(mapping->GetSubfieldId())) return;
    auto found = subFields.find(mapping->GetSubfieldId());
    if (found == subFields.end() || found->second == nullptr) return;
    XDocSubField* field = found->second;
    field->SetText(L"");
    field->SetConfidence(0.0);
    if (rectangle && entry != nullptr) {
      // Negative corners are cut to 0 and the size is counted from there: regLeft -5 and regRight
      // 20 give left 0 and width 21, while regRight -3 gives width 0.
      const int32_t left = std::max(0, entry->regLeft), top = std::max(0, entry->regTop);
      field->SetLeft(left);
      field->SetTop(top);
      field->SetWidth(int32_t(std::max<int64_t>(0, int64_t(entry->regRight) - left + 1)));
      field->SetHeight(int32_t(std::max<int64_t>(0, int64_t(entry->regBottom) - top + 1)));
    }
    if (messageId > 0) field->SetStringTag(message);
  };
  invalidate(zoneId, true);
  if (m_zones->ItemExistsById(zoneId)) {
    const int32_t group = m_zones->GetItemById(zoneId)->GetGroupId();
    // The group's sub-field keeps its rectangle, because the entry describes only this member. A
    // leading zone is not handled twice.
    if (group != -1 && group != zoneId) invalidate(group, false);
  }
}

namespace {

// The local vectors of a page's re-matched zones; answers the counts of all,
// failed and good entries on the page.
void LocalVectorsOfPage(const AdvZoneLocRun::LocalRegMap& entries, int32_t page, MatchResult* m, int32_t& total,
                        int32_t& failed, int32_t& good) {
  total = failed = good = 0;
  for (auto& [zoneId, e] : entries) {
    if (e.page != page) continue;
    ++total;
    if (e.failed) {
      ++failed;
      continue;
    }
    ++good;
    // Each good zone adds two vectors, one for the top left and one for the bottom right corner:
    // regLeft 100 and curLeft 104 give a horizontal shift of 4. Failed zones add none, as their
    // shift is what has to be estimated.
    m->AddMatchRegion(e.regLeft, e.regTop, double(e.curLeft) - e.regLeft, double(e.curTop) - e.regTop, 1.0, 1.0, 1.0);
    m->AddMatchRegion(e.regRight, e.regBottom, double(e.curRight) - e.regRight, double(e.curBottom) - e.regBottom, 1.0,
                      1.0, 1.0);
  }
}

}  // namespace

// Estimates, page by page, where zones that failed their local re-match should lie from the shifts
// of those that succeeded. A plausible estimate is accepted as a correction; otherwise the
// sub-field is emptied, if the settings ask for that.
void AdvZoneLocRun::CheckLocalRegistration() {
  const RegistrationSettings& settings = locator_.m_settings;
  SubFieldMap& subFields = subFields_;
  LocalRegMap& localRegInfo = localRegInfo_;
  const int32_t maxShiftX = shape_.maxShiftX, maxShiftY = shape_.maxShiftY;
  for (int32_t p = 0; p < shape_.documentPageCount; ++p) {
    // A fresh match for each page keeps the shifts of one page out of the estimates for another.
    Held<MatchResult> held(MatchResult::Create());
    MatchResult* m = held.object;
    m->SetUseLocalVectors(false, 0, 0);
    int32_t total = 0, failed = 0, good = 0;
    LocalVectorsOfPage(localRegInfo, p, m, total, failed, good);
    for (auto& [zoneId, e] : localRegInfo) {
      if (e.page != p || !e.failed) continue;
      // Fewer than five good zones are too few for an estimate, so no correction is tried. Without
      // localInvalidates the sub-field then stays unchanged.
      if (good < 5) {
        if (settings.localInvalidates)
          locator_.MakeSubfieldsInvalid(subFields, zoneId, &e, int32_t(AdvZoneLocText::kLocalNotEnoughData));
        continue;
      }
      // The corners are projected on copies, so a refused estimate leaves the entry as it was.
      int32_t l = e.regLeft, t = e.regTop, r = e.regRight, b = e.regBottom;
      m->ProjectCoordinates(&l, &t);
      m->ProjectCoordinates(&r, &b);
      auto near = [](int32_t a, int32_t c, int32_t limit) { return std::abs(int64_t(a) - c) <= limit; };
      // All four edges must lie within the limit of the current ones: with maxShiftX 40 and
      // curLeft 100, a projected left of 140 passes and 141 does not.
      if (near(l, e.curLeft, maxShiftX) && near(t, e.curTop, maxShiftY) && near(r, e.curRight, maxShiftX) &&
          near(b, e.curBottom, maxShiftY)) {
        e.curLeft = l;
        e.curTop = t;
        e.curRight = r;
        e.curBottom = b;
        e.curWidth = r - l + 1;
        e.curHeight = b - t + 1;
        e.failed = false;
        locator_.CorrectSubfield(subFields, zoneId, &e);
        // Corrected zones no longer count towards the page's failures below. The good count is not
        // raised, so estimates rest on real re-matches only.
        --failed;
      } else if (settings.localInvalidates) {
        locator_.MakeSubfieldsInvalid(subFields, zoneId, &e, int32_t(AdvZoneLocText::kLocalCorrectionFailed));
      }
    }
    // Judges the page as a whole once corrections are done: with 8 entries and a limit of 0.25, 3
    // failures exceed 2.0 and 2 do not. A limit of 1.0 can never be exceeded.
    if (settings.localInvalidates && total >= 5 && failed > total * settings.localImageMaxErrors) {
      // All of the page's zones are emptied, good and corrected ones included, and this message
      // replaces any set above.
      for (auto& [zoneId, e] : localRegInfo)
        if (e.page == p)
          locator_.MakeSubfieldsInvalid(subFields, zoneId, &e, int32_t(AdvZoneLocText::kLocalTooManyFailures));
    }
  }
}

void AdvZoneLoc::JoinGroupTexts(const std::vector<std::wstring>& texts, const std::vector<double>& confidences,
                                std::wstring& text, double& confidence) {
  std::wstring joined, single;
  int32_t nonEmpty = 0;
  for (const std::wstring& t : texts) {
    // The bar is added only once something has been joined, so leading empty texts vanish while
    // later ones keep their place: "", "A", "B" gives "A|B", but "A", "", "B" gives "A||B".
    if (!joined.empty()) joined += L"|";
    joined += t;
    if (!t.empty()) {
      ++nonEmpty;
      single = t;
    }
  }
  // A single non-empty text stands alone: "A" followed by "" gives "A", not "A|".
  text = nonEmpty == 1 ? single : joined;
  double sum = 0.0;
  for (double c : confidences) sum += c;
  // The mean covers all confidences, those of empty texts too; an empty list gives 0.0 and avoids
  // a division by zero.
  confidence = confidences.empty() ? 0.0 : sum / double(confidences.size());
}

namespace {

// "<confidence>% <mode>" of a page's match; confidence 0.0 for a mode
// without a name.
void DescribeMatch(MatchResult* match, std::wstring& text, double& confidence) {
  confidence = 1.0;
  // The match's own figure appears only in the text, 0.8734 as "87.34% "; the confidence handed
  // back is just 1.0 or 0.0.
  text = tarn::platform::FormatW(L"%0.2f%% ", match->GetMatchConfidence() * 100.0);
  switch (match->GetUsedRegMode()) {
    case RegImage:
      text += AdvZoneLocString(AdvZoneLocText::kLayout);
      break;
    case RegLines:
      text += AdvZoneLocString(AdvZoneLocText::kLines);
      break;
    case RegOCR:
      text += AdvZoneLocString(AdvZoneLocText::kOcr);
      break;
    default:
      confidence = 0.0;
      text += AdvZoneLocString(AdvZoneLocText::kUnknownMode);
      break;
  }
  // The host's sub-field text buffer holds 127 characters.
  if (text.size() > 127) text.resize(127);
}

}  // namespace

void AdvZoneLocRun::AppendRegistrationConfidence(XDocFieldAlternative* alternative) {
  const int32_t documentPageCount = shape_.documentPageCount;
  // Limits the table lookups below; an index beyond either table is reported as having no
  // registration.
  const int32_t slots = int32_t(std::min(autoRegistrations_.size(), matchResults_.size()));
  // Runs one past the last page to include the slot for page -1: 3 pages give sub-fields 0 to 3,
  // and number 3 carries page number 2.
  for (int32_t i = 0; i <= documentPageCount; ++i) {
    Held<XDocSubField> held(XDocSubField::Create());
    XDocSubField* field = held.object;
    field->SetName(tarn::platform::FormatW(L"__RegistrationConfidence_%d", i));
    field->SetLeft(0);
    field->SetTop(0);
    field->SetWidth(0);
    field->SetHeight(0);
    field->SetPageNr(i < documentPageCount ? i : documentPageCount - 1);
    AutoRegistration* registration = i < slots ? autoRegistrations_[size_t(i)] : nullptr;
    MatchResult* match = i < slots ? matchResults_[size_t(i)] : nullptr;
    if (registration == nullptr) {
      // No registration is not a failure and counts as fully certain, whereas a registration that
      // found no match gets 0.0.
      field->SetConfidence(1.0);
      field->SetText(AdvZoneLocString(AdvZoneLocText::kNoRegistration));
    } else if (match == nullptr) {
      field->SetConfidence(0.0);
      field->SetText(AdvZoneLocString(AdvZoneLocText::kNoMatch));
    } else {
      double confidence = 1.0;
      std::wstring text;
      DescribeMatch(match, text, confidence);
      field->SetConfidence(confidence);
      field->SetText(text);
    }
    alternative->AddSubField(field);
  }
}

}  // namespace Tarn
