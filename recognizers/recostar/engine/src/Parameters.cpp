/*
 * Sets integer, string and zone values on engine objects through typed wrappers. Each setter first
 * fetches the engine interface behind the wrapper and answers with NotValid() when there is none,
 * so the engine is never called through a null pointer. Wide strings are converted to UTF-16 on
 * the way.
 */
#include "tarn/recostar/Parameters.h"

#include <string>

#include "tarn/platform/Text.h"
#include "tarn/recostar/EngineMessages.h"

namespace RecoStar::Parameter {

bool PInt::SetValue(int32_t value) {
  stdapi::IParameter* parameter = Value();
  if (parameter == nullptr) return NotValid();
  return parameter->SetIntValue(value);
}

bool PString::SetStringValue(const wchar_t* value) {
  MethodScope scope("PString::SetStringValue", GetObject());
  stdapi::IParameter* parameter = Value();
  if (parameter == nullptr) return NotValid();
  // A null value is sent to the engine as an empty string.
  const std::u16string text = tarn::platform::ToUtf16(value != nullptr ? value : L"");
  return parameter->SetStringValue(text.c_str());
}

// The engine setter is a template argument, so the numbered setters below share one kind check.
template <bool (stdapi::IZone::*Setter)(int32_t)>
bool PZone::SetZoneValue(int32_t value) {
  auto* zone = As<stdapi::IZone>(stdapi::kKindZone);
  if (zone == nullptr) return NotValid();
  (zone->*Setter)(value);
  return true;
}

bool PZone::SetValue1(int32_t value) { return SetZoneValue<&stdapi::IZone::SetValue1>(value); }
bool PZone::SetValue2(int32_t value) { return SetZoneValue<&stdapi::IZone::SetValue2>(value); }
bool PZone::SetValue3(int32_t value) { return SetZoneValue<&stdapi::IZone::SetValue3>(value); }
bool PZone::SetValue4(int32_t value) { return SetZoneValue<&stdapi::IZone::SetValue4>(value); }
bool PZone::SetValue5(int32_t value) { return SetZoneValue<&stdapi::IZone::SetValue5>(value); }

}  // namespace RecoStar::Parameter
