// Fuzz target: the form definition reader. The input is written as a form
// definition file and loaded; the test preprocessing method is registered
// so that preprocessing entries are read through it. A refused file must
// end in the system's exceptions.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/FormDef.h"
#include "tarn/platform/Files.h"
#include "tarn/testing/TestPlugins.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

const std::wstring& InputFile() {
  static const std::wstring file = [] {
    Tarn::testing::RegisterTestInvert();
    return tarn::platform::TempFolder() + L"\\tarn_fuzz_formdef_" + std::to_wstring(getpid()) + L".mfd";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::wstring& file = InputFile();
  if (!tarn::platform::WriteWholeFile(file, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  Tarn::FormDef* form = Tarn::FormDef::Create();
  try {
    form->Load(file);
    form->Save(file + L".out");
  } catch (const Tarn::BaseException&) {
  }
  form->Release();
  return 0;
}
