// The zone, sub-field and mapping lists of the A2iA zone locator's
// definition stream: any bytes load or are refused (false, or the strict
// reader's FileIOException); what loads saves and loads back to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tarn/A2iAZoneLocModel.h"
#include "tarn/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  using namespace Tarn;
  A2iAZoneLocZones* zones = A2iAZoneLocZones::Create(nullptr);
  A2iAZoneLocSubfields* subfields = A2iAZoneLocSubfields::Create();
  A2iAZoneLocMappings* mappings = A2iAZoneLocMappings::Create();
  std::stringstream in(std::string(reinterpret_cast<const char*>(data), size));
  bool loaded = false;
  try {
    loaded = zones->Load(&in) && subfields->Load(&in) && mappings->Load(&in);
  } catch (const BaseException&) {
  }
  if (loaded) {
    std::stringstream out;
    zones->Save(&out);
    subfields->Save(&out);
    mappings->Save(&out);
    std::stringstream back(out.str());
    if (!(zones->Load(&back) && subfields->Load(&back) && mappings->Load(&back))) __builtin_trap();
    std::stringstream again;
    zones->Save(&again);
    subfields->Save(&again);
    mappings->Save(&again);
    if (again.str() != out.str()) __builtin_trap();
  }
  mappings->Release();
  subfields->Release();
  zones->Release();
  return 0;
}
