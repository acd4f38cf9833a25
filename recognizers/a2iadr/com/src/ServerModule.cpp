// The in-process server of CvnA2iADR2: its entry points, class factories
// and registration scripts (the application id, one script per class and
// the type library's keys last).
#include "tarn/CvnA2iADRServer.h"


#include "ComSupport.h"
#include "internal/Resources.h"
#include "tarn/PageRecogProfileA2iADR.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/ComServer.h"

namespace Tarn::a2iadr_com {

tarn::com::ComModule& Module() {
  static constinit tarn::com::ComModule module;
  return module;
}

namespace {

using tarn::com::ServerClass;
using tarn::com::ServerInterface;

const ServerClass kClasses[] = {
    {&CLSID_CvnPageRecognizerA2iADR, L"CvnPageRecognizerA2iADR", kRecognizerProgId,
     L"CvnA2iADR.CvnPageRecognizerA2iADR", CreatePageRecognizer},
    {&CLSID_CvnPageRecogProfileA2iADR, L"CvnPageRecogProfileA2iADR", kProfileProgId,
     L"CvnA2iADR.CvnPageRecogProfileA2iADR", CreatePageProfile},
};

const ServerInterface kInterfaces[] = {
    {L"{9AC3653F-233B-45DC-90C2-93D123B150A3}", L"ICvnPageRecognizer"},
    {L"{1C9CD5AD-5D6D-4A00-973D-703764C57266}", L"ICvnPageRecognizerA2iADR"},
    {L"{E5F4B606-289B-4EAE-9461-65F68BDEFCA4}", L"ICvnRecogProfile"},
    {L"{5A855C32-6956-4A2F-B372-32E3C5EE651E}", L"ICvnPageRecogProfile"},
    {L"{3C5518D6-933A-40F7-84E1-059062E9D9DB}", L"ICvnPageRecogProfileA2iADR"},
};

// The class keys are written whole: what an earlier registration left goes
// first. The type library is filed under the neutral locale.
constexpr tarn::com::ServerTable kServer{
    .app_id = L"{EAF73171-EDA7-463a-A7B0-48EE40BC9E24}", .app_name = L"CvnA2iADR", .app_id_kept = true,
    .classes = kClasses, .lib_id = L"{DD5D40B2-5685-4B35-B340-6FA2FDC04618}", .lib_name = L"CvnA2iADRLib",
    .lib_version = L"4.0", .lib_locale = L"0", .interfaces = kInterfaces,
    .earlier_class_keys = tarn::com::EarlierClassKeys::kRemoved};

}  // namespace
}  // namespace Tarn::a2iadr_com

using namespace Tarn::a2iadr_com;

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  try {
    if (reason == 1u) {
      // Made here so that they are destroyed only after the detach step.
      Tarn::PageRecogProfileA2iADR::ClassName();
      Tarn::A2iADRResources();
    } else if (reason == 0u) {
      Tarn::UnregisterPageRecogProfileA2iADR();
      Tarn::ReleaseA2iADRResources();
    }
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

TARN_COM_SERVER_ENTRIES(kServer, Module())
