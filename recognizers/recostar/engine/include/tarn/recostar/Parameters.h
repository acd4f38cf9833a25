// Client classes of the engine's parameters: the integer, enumeration and text
// parameters of operators, and the zone of a field operator.
#pragma once

#include <cstdint>

#include "tarn/recostar/PObject.h"

namespace RecoStar::Parameter {

class PParameter : public PObject {
  RECOSTAR_ENGINE_TYPE("Parameter")

 protected:
  stdapi::IParameter* Value() const { return As<stdapi::IParameter>(stdapi::kKindParameter); }
};

class PInt : public PParameter {
  RECOSTAR_ENGINE_TYPE("Int")

 public:
  bool SetValue(int32_t value);
};

class PEnum : public PInt {
  RECOSTAR_ENGINE_TYPE("Enum")
};

class PString : public PParameter {
  RECOSTAR_ENGINE_TYPE("String")

 public:
  // The wide text reaches the engine as UTF-16.
  bool SetStringValue(const wchar_t* value);
};

// The five values of a zone, set in this order by the job: the second to the
// fifth to 0, then the first to 1. The engine's answer is not passed on.
class PZone : public PParameter {
  RECOSTAR_ENGINE_TYPE("Zone")

 public:
  bool SetValue1(int32_t value);
  bool SetValue2(int32_t value);
  bool SetValue3(int32_t value);
  bool SetValue4(int32_t value);
  bool SetValue5(int32_t value);

 private:
  template <bool (stdapi::IZone::*Setter)(int32_t)>
  bool SetZoneValue(int32_t value);
};

}  // namespace RecoStar::Parameter
