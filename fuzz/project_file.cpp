// Fuzz target: the project file reader. The input is written as a project
// file and loaded; the test plug-in, profiles and preprocessing method are
// registered so that locator definitions and profiles are read through
// them. A refused file must end in the system's exceptions.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/Project.h"
#include "tarn/platform/Files.h"
#include "tarn/testing/TestPlugins.h"

namespace {

// Inputs above this size add nothing but time.
constexpr size_t kMaxInput = 64 * 1024;

const std::wstring& InputFile() {
  static const std::wstring file = [] {
    Tarn::testing::RegisterTestLocator();
    Tarn::testing::RegisterTestProfiles();
    Tarn::testing::RegisterTestInvert();
    return tarn::platform::TempFolder() + L"\\tarn_fuzz_project_" + std::to_wstring(getpid()) + L".xml";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::wstring& file = InputFile();
  if (!tarn::platform::WriteWholeFile(file, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  Tarn::Project* project = Tarn::Project::Create();
  try {
    if (project->Load(file)) {
      // What was accepted saves again.
      project->Save(file + L".out.xml");
    }
  } catch (const Tarn::BaseException&) {
  }
  project->Release();
  return 0;
}
