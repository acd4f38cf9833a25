// The registry file reader: any text either parses and then writes back to
// a text that parses to the same keys, or is refused; a refused file is
// left exactly as it was by a change and gives REGDB_E_CLASSNOTREG to a
// lookup.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tarn/platform/Com.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"

namespace {

bool Same(const std::vector<tarn::platform::RegistryKeyRecord>& a,
          const std::vector<tarn::platform::RegistryKeyRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].path != b[i].path || a[i].values.size() != b[i].values.size()) return false;
    for (size_t j = 0; j < a[i].values.size(); ++j) {
      const auto& x = a[i].values[j];
      const auto& y = b[i].values[j];
      if (x.name != y.name || x.type != y.type || x.text != y.text || x.number != y.number) return false;
    }
  }
  return true;
}

const std::string& FilePath() {
  static const std::string path = [] {
    const std::string p = "/tmp/tarn_fuzz_registry_" + std::to_string(::getpid()) + ".reg";
    tarn::platform::SetEnv(L"TARN_REGISTRY_FILE", tarn::platform::FromUtf8(p));
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<tarn::platform::RegistryKeyRecord> keys;
  const bool parsed = tarn::platform::ParseRegistryText(text, keys);
  if (parsed) {
    std::vector<tarn::platform::RegistryKeyRecord> again;
    if (!tarn::platform::ParseRegistryText(tarn::platform::FormatRegistryText(keys), again) || !Same(keys, again))
      std::abort();
  }
  // Through the file, as CoCreateInstance and registration meet it.
  const std::string& file = FilePath();
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }
  CLSID clsid{};
  const HRESULT found = CLSIDFromProgID(u"CvnRecoStar.CvnZoneRecognizerRecoStar", &clsid);
  if (!parsed && found != REGDB_E_CLASSNOTREG) std::abort();
  HKEY key = nullptr;
  const LSTATUS created = RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Fuzz\\Key", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                          &key, nullptr);
  if (created == ERROR_SUCCESS) {
    RegCloseKey(key);
    if (!parsed) std::abort();
  } else if (parsed || created != static_cast<LSTATUS>(ERROR_BADDB)) {
    std::abort();
  } else {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream now;
    now << in.rdbuf();
    if (now.str() != text) std::abort();  // a refused file stays as it was
  }
  return 0;
}
