// Fuzz target: the advanced zone locator's import of export streams and of
// the predecessor's streams (versions 1 to 3) into a project that holds an
// FR, an OMR and a cleanup profile. A refused import must end in the
// system's exceptions and leave the project's profiles and the locator's
// definition as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tarn/AdvZoneLoc.h"
#include "tarn/Exceptions.h"
#include "tarn/ImageCleanupProfile.h"
#include "tarn/ImageCleanupProfiles.h"
#include "tarn/Project.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogProfiles.h"
#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/ZoneRecogProfileOMR.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

void RegisterOnce() {
  static const bool registered = [] {
    Tarn::ZoneRecogProfileRegistry::GetInstance().AddFactory(Tarn::ZoneRecogProfileFactoryFR::Create());
    Tarn::ZoneRecogProfileRegistry::GetInstance().AddFactory(Tarn::ZoneRecogProfileFactoryOMR::Create());
    return true;
  }();
  (void)registered;
}

Tarn::Project* MakeProject() {
  Tarn::Project* project = Tarn::Project::Create();
  Tarn::RecogProfiles* recog = project->GetRecogProfiles();
  Tarn::ZoneRecogProfileFR* fr = Tarn::ZoneRecogProfileFR::Create(0);
  fr->SetId(recog->GetNextId(true));
  recog->AppendItem(fr);
  fr->Release();
  Tarn::ZoneRecogProfileOMR* omr = Tarn::ZoneRecogProfileOMR::Create(0);
  omr->SetId(recog->GetNextId(true));
  recog->AppendItem(omr);
  omr->Release();
  recog->SetDefaultProfileIdZrOcr(0);
  recog->SetDefaultProfileIdZrOmr(1);
  Tarn::ImageCleanupProfile* cleanup = Tarn::ImageCleanupProfile::Create();
  cleanup->SetId(project->GetImageCleanupProfiles()->GetNextId(true));
  cleanup->SetName(L"Cleanup");
  project->GetImageCleanupProfiles()->AppendItem(cleanup);
  cleanup->Release();
  return project;
}

std::string Saved(Tarn::AdvZoneLoc* locator) {
  std::ostringstream out;
  locator->Save(&out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  RegisterOnce();
  Tarn::Project* project = MakeProject();
  Tarn::AdvZoneLoc* locator = Tarn::AdvZoneLoc::Create();
  locator->SetProject(project);
  const std::string before = Saved(locator);
  try {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    locator->Import(&in, L"");
  } catch (const Tarn::BaseException&) {
    if (Saved(locator) != before || project->GetRecogProfiles()->GetCount() != 2 ||
        project->GetImageCleanupProfiles()->GetCount() != 1)
      std::abort();
  }
  locator->Release();
  project->Release();
  return 0;
}
