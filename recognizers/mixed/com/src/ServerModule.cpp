// The in-process server of CvnMixed2: its entry points, class factories and
// registration scripts (the application id, one script per class, the type
// library's keys last).
#include "tarn/CvnMixedServer.h"


#include "ComSupport.h"
#include "MixedEngine.h"
#include "Resources.h"
#include "tarn/RecogProfileMixed.h"
#include "tarn/platform/ComServer.h"

namespace Tarn::mixed_com {

tarn::com::ComModule& Module() {
  static constinit tarn::com::ComModule module;
  return module;
}

namespace {

using tarn::com::ServerClass;
using tarn::com::ServerInterface;

// The versioned ProgID of the profile is the one the product has always
// registered.
const ServerClass kClasses[] = {
    {&CLSID_CvnPageRecognizerMixed, L"CvnPageRecognizerMixed", L"CvnMixed.CvnPageRecognizerMixed.1",
     L"CvnMixed.CvnPageRecognizerMixed", CreatePageRecognizer},
    {&CLSID_CvnPageRecogProfileMixed, L"CvnPageRecogProfileMixed", L"CvnMixed.CvnPageRecogProfileRecoSt.1",
     L"CvnMixed.CvnPageRecogProfileMixed", CreatePageProfile},
};

const ServerInterface kInterfaces[] = {
    {L"{9AC3653F-233B-45DC-90C2-93D123B150A3}", L"ICvnPageRecognizer"},
    {L"{2100FF21-F9DB-4E15-8B7A-AD4178199E28}", L"ICvnPageRecognizerMixed"},
    {L"{E5F4B606-289B-4EAE-9461-65F68BDEFCA4}", L"ICvnRecogProfile"},
    {L"{5A855C32-6956-4A2F-B372-32E3C5EE651E}", L"ICvnPageRecogProfile"},
    {L"{A09F3587-1FBB-430A-A82B-603FCDF38763}", L"ICvnPageRecogProfileMixed"},
};

// The class keys are written whole: what an earlier registration left below
// them goes first.
constexpr tarn::com::ServerTable kServer{
    .app_id = L"{E387DAE1-8B62-4f59-BF64-14C71FF7CDBB}", .app_name = L"CvnMixed", .app_id_kept = true,
    .classes = kClasses, .lib_id = L"{7BF39927-5DDC-4852-8CA6-135F020D6CA3}", .lib_name = L"CvnMixedLib",
    .lib_version = L"4.0", .lib_locale = L"409", .interfaces = kInterfaces,
    .earlier_class_keys = tarn::com::EarlierClassKeys::kRemoved};

}  // namespace
}  // namespace Tarn::mixed_com

using namespace Tarn::mixed_com;

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      Tarn::PageRecogProfileMixed::ClassName();
    } else if (reason == DLL_PROCESS_DETACH) {
      Tarn::UnregisterPageRecogProfileMixed();
      std::wstring ignored;
      Tarn::MixedEngine::UnloadDetector(ignored);
      Tarn::ReleaseMixedResources();
    }
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

TARN_COM_SERVER_ENTRIES(kServer, Module())
