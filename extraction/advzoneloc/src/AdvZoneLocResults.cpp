// AdvZoneLoc: zone results into the mapped sub-fields, the confidence rules
// of a weak registration, the local re-registration check and the
// registration-confidence sub-fields (see AdvZoneLoc.h).
#include <algorithm>
#include <cstdio>

#include "internal/AdvZoneLocTexts.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AutoRegistration.h"
#include "tarn/Exceptions.h"
#include "tarn/MatchResult.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocZone.h"
#include "tarn/platform/Format.h"

namespace Tarn {
namespace {

void Fill(XDocSubField* field, int32_t page, int32_t left, int32_t top, int32_t width, int32_t height,
          const std::wstring& text, double confidence, XDocChars* characters) {
  field->SetPageNr(page);
  field->SetText(text);
  field->SetConfidence(confidence);
  field->SetLeft(left);
  field->SetTop(top);
  field->SetWidth(width);
  field->SetHeight(height);
  XDocChars* none = nullptr;
  if (characters == nullptr) none = XDocChars::Create();
  field->SetChars(characters != nullptr ? characters : none, true);
  if (none != nullptr) none->Release();
}

void MoveChars(XDocChars* chars, int64_t dx, int64_t dy) {
  if (chars == nullptr || (dx == 0 && dy == 0)) return;
  for (unsigned i = 0; i < chars->GetCount(); ++i) {
    XDocChar* c = chars->GetItem(int32_t(i));
    c->SetLeft(int32_t(std::clamp<int64_t>(c->GetLeft() + dx, INT32_MIN, INT32_MAX)));
    c->SetTop(int32_t(std::clamp<int64_t>(c->GetTop() + dy, INT32_MIN, INT32_MAX)));
  }
}

}  // namespace

void AdvZoneLoc::ReleaseSubFields(SubFieldMap& subFields) {
  for (auto& entry : subFields)
    if (entry.second != nullptr) entry.second->Release();
  subFields.clear();
}

void AdvZoneLoc::SaveResultToMappedSubfields(AdvZoneLocZone* zone, int32_t page, int32_t left, int32_t top,
                                             int32_t width, int32_t height, const std::wstring& text,
                                             double confidence, XDocChars* characters, SubFieldMap& subFields,
                                             ResultCountMap& resultCounts, bool test) {
  if (test) {
    // The single-zone test keeps one result: a later one replaces it.
    XDocSubField* result = XDocSubField::Create();
    result->SetText(text);
    result->SetConfidence(confidence);
    auto found = subFields.find(0);
    if (found != subFields.end()) {
      if (found->second != nullptr) found->second->Release();
      found->second = result;
    } else {
      subFields[0] = result;
    }
    return;
  }
  for (unsigned i = 0; i < m_mappings->GetCount(); ++i) {
    AdvZoneLocMapping* mapping = m_mappings->GetItem(int32_t(i));
    if (mapping->GetZoneId() != zone->GetId()) continue;
    AdvZoneLocSubfield* definition = m_subfields->GetItemById(mapping->GetSubfieldId());
    const int32_t key = definition->GetId();
    auto found = subFields.find(key);
    if (found == subFields.end()) {
      XDocSubField* field = XDocSubField::Create();
      subFields[key] = field;
      resultCounts[key] = 1;
      field->SetName(definition->GetName());
      Fill(field, page, left, top, width, height, text, confidence, characters);
      continue;
    }
    XDocSubField* field = found->second;
    const int32_t n = std::max(1, resultCounts[key]);
    resultCounts[key] = n + 1;
    switch (definition->GetResultType()) {
      case 0:
        if (confidence > field->GetConfidence() + 0.000001)
          Fill(field, page, left, top, width, height, text, confidence, characters);
        break;
      case 1: {
        const int64_t L = field->GetLeft(), T = field->GetTop(), W = field->GetWidth(), H = field->GetHeight();
        const std::wstring& delimiter = definition->GetDelimiter();
        field->SetText(field->GetText() + delimiter + text);
        field->SetConfidence((n * field->GetConfidence() + confidence) / (n + 1));
        XDocChars* appended = XDocChars::Create();
        struct Give {
          XDocChars* c;
          ~Give() { c->Release(); }
        } give{appended};
        for (wchar_t d : delimiter) {
          XDocChar* c = XDocChar::Create();
          c->SetText(std::wstring(1, d));
          c->SetIsRejected(false);
          c->SetConf(1.0);
          appended->AppendItem(c);
          c->Release();
        }
        if (characters != nullptr) {
          for (unsigned k = 0; k < characters->GetCount(); ++k) {
            XDocChar* c = characters->GetItem(int32_t(k))->Clone();
            c->SetLeft(int32_t(std::clamp<int64_t>(c->GetLeft() + (left - L), INT32_MIN, INT32_MAX)));
            c->SetTop(int32_t(std::clamp<int64_t>(c->GetTop() + (top - T), INT32_MIN, INT32_MAX)));
            appended->AppendItem(c);
            c->Release();
          }
        }
        field->AppendChars(appended);
        const int64_t newLeft = std::min<int64_t>(L, left), newTop = std::min<int64_t>(T, top);
        const int64_t newRight = std::max<int64_t>(int64_t(left) + width, L + W) - 1;
        const int64_t newBottom = std::max<int64_t>(int64_t(top) + height, T + H) - 1;
        field->SetLeft(int32_t(newLeft));
        field->SetTop(int32_t(newTop));
        field->SetWidth(int32_t(std::clamp<int64_t>(newRight - newLeft + 1, INT32_MIN, INT32_MAX)));
        field->SetHeight(int32_t(std::clamp<int64_t>(newBottom - newTop + 1, INT32_MIN, INT32_MAX)));
        MoveChars(field->GetChars(), L - newLeft, T - newTop);
        break;
      }
      default:
        throw BaseException(ErrorId::kNotSupported);
    }
  }
}

void AdvZoneLoc::SaveEmptyResultToMappedSubfields(AdvZoneLocZone* zone, SubFieldMap& subFields,
                                                  ResultCountMap& resultCounts, bool test) {
  SaveResultToMappedSubfields(zone, -1, 0, 0, 0, 0, L"", 0.0, nullptr, subFields, resultCounts, test);
  if (zone->GetGroupId() == -1) return;
  for (unsigned i = 0; i < m_zones->GetCount(); ++i) {
    AdvZoneLocZone* member = m_zones->GetItem(int32_t(i));
    if (member->GetGroupId() == zone->GetId() && member->GetId() != member->GetGroupId())
      SaveResultToMappedSubfields(member, -1, 0, 0, 0, 0, L"", 0.0, nullptr, subFields, resultCounts, test);
  }
}

namespace {

// Whether a weak registration voids the zone's confidence.
bool Voids(AdvZoneLoc* self, AutoRegistration* registration, MatchResult* match, XDocZone* stored) {
  if (registration == nullptr) return false;
  if (match == nullptr) return stored == nullptr;
  const double c = match->GetMatchConfidence();
  switch (match->GetUsedRegMode()) {
    case RegNone:
      return true;
    case RegImage:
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
  if (Voids(this, registration, match, storedPlacement)) std::fill(confidences.begin(), confidences.end(), 0.0);
}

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
    if (group != -1 && group != zoneId) invalidate(group, false);
  }
}

void AdvZoneLoc::CheckLocalRegistration(SubFieldMap& subFields, LocalRegMap& localRegInfo,
                                        int32_t documentPageCount, int32_t maxShiftX, int32_t maxShiftY) {
  for (int32_t p = 0; p < documentPageCount; ++p) {
    MatchResult* m = MatchResult::Create();
    struct Give {
      MatchResult* m;
      ~Give() { m->Release(); }
    } give{m};
    m->SetUseLocalVectors(false, 0, 0);
    int32_t total = 0, failed = 0, good = 0;
    for (auto& [zoneId, e] : localRegInfo) {
      if (e.page != p) continue;
      ++total;
      if (e.failed) {
        ++failed;
        continue;
      }
      ++good;
      m->AddMatchRegion(e.regLeft, e.regTop, double(e.curLeft) - e.regLeft, double(e.curTop) - e.regTop, 1.0, 1.0,
                        1.0);
      m->AddMatchRegion(e.regRight, e.regBottom, double(e.curRight) - e.regRight, double(e.curBottom) - e.regBottom,
                        1.0, 1.0, 1.0);
    }
    for (auto& [zoneId, e] : localRegInfo) {
      if (e.page != p || !e.failed) continue;
      if (good < 5) {
        if (m_settings.localInvalidates)
          MakeSubfieldsInvalid(subFields, zoneId, &e, int32_t(AdvZoneLocText::kLocalNotEnoughData));
        continue;
      }
      int32_t l = e.regLeft, t = e.regTop, r = e.regRight, b = e.regBottom;
      m->ProjectCoordinates(&l, &t);
      m->ProjectCoordinates(&r, &b);
      auto near = [](int32_t a, int32_t c, int32_t limit) { return std::abs(int64_t(a) - c) <= limit; };
      if (near(l, e.curLeft, maxShiftX) && near(t, e.curTop, maxShiftY) && near(r, e.curRight, maxShiftX) &&
          near(b, e.curBottom, maxShiftY)) {
        e.curLeft = l;
        e.curTop = t;
        e.curRight = r;
        e.curBottom = b;
        e.curWidth = r - l + 1;
        e.curHeight = b - t + 1;
        e.failed = false;
        CorrectSubfield(subFields, zoneId, &e);
        --failed;
      } else if (m_settings.localInvalidates) {
        MakeSubfieldsInvalid(subFields, zoneId, &e, int32_t(AdvZoneLocText::kLocalCorrectionFailed));
      }
    }
    if (m_settings.localInvalidates && total >= 5 && failed > total * m_settings.localImageMaxErrors) {
      for (auto& [zoneId, e] : localRegInfo)
        if (e.page == p) MakeSubfieldsInvalid(subFields, zoneId, &e, int32_t(AdvZoneLocText::kLocalTooManyFailures));
    }
  }
}

void AdvZoneLoc::JoinGroupTexts(const std::vector<std::wstring>& texts, const std::vector<double>& confidences,
                                std::wstring& text, double& confidence) {
  std::wstring joined, single;
  int32_t nonEmpty = 0;
  for (const std::wstring& t : texts) {
    if (!joined.empty()) joined += L"|";
    joined += t;
    if (!t.empty()) {
      ++nonEmpty;
      single = t;
    }
  }
  text = nonEmpty == 1 ? single : joined;
  double sum = 0.0;
  for (double c : confidences) sum += c;
  confidence = confidences.empty() ? 0.0 : sum / double(confidences.size());
}

void AdvZoneLoc::SetPageRegistration(int32_t slot, AutoRegistration* registration, MatchResult* match) {
  if (slot < 0 || size_t(slot) >= m_autoRegistrations.size() || size_t(slot) >= m_matchResults.size()) return;
  if (registration != nullptr) registration->AddRefCount();
  if (match != nullptr) match->AddRefCount();
  if (m_autoRegistrations[size_t(slot)] != nullptr) m_autoRegistrations[size_t(slot)]->Release();
  if (m_matchResults[size_t(slot)] != nullptr) m_matchResults[size_t(slot)]->Release();
  m_autoRegistrations[size_t(slot)] = registration;
  m_matchResults[size_t(slot)] = match;
}

void AdvZoneLoc::AppendRegistrationConfidence(XDocFieldAlternative* alternative, int32_t documentPageCount) {
  const int32_t slots = int32_t(std::min(m_autoRegistrations.size(), m_matchResults.size()));
  for (int32_t i = 0; i <= documentPageCount; ++i) {
    XDocSubField* field = XDocSubField::Create();
    struct Give {
      XDocSubField* f;
      ~Give() { f->Release(); }
    } give{field};
    field->SetName(tarn::platform::FormatW(L"__RegistrationConfidence_%d", i));
    field->SetLeft(0);
    field->SetTop(0);
    field->SetWidth(0);
    field->SetHeight(0);
    field->SetPageNr(i < documentPageCount ? i : documentPageCount - 1);
    AutoRegistration* registration = i < slots ? m_autoRegistrations[size_t(i)] : nullptr;
    MatchResult* match = i < slots ? m_matchResults[size_t(i)] : nullptr;
    if (registration == nullptr) {
      field->SetConfidence(1.0);
      field->SetText(AdvZoneLocString(AdvZoneLocText::kNoRegistration));
    } else if (match == nullptr) {
      field->SetConfidence(0.0);
      field->SetText(AdvZoneLocString(AdvZoneLocText::kNoMatch));
    } else {
      double confidence = 1.0;
      std::wstring text = tarn::platform::FormatW(L"%0.2f%% ", match->GetMatchConfidence() * 100.0);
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
      if (text.size() > 127) text.resize(127);
      field->SetConfidence(confidence);
      field->SetText(text);
    }
    alternative->AddSubField(field);
  }
}

}  // namespace Tarn
