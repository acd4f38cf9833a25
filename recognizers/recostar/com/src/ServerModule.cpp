// The in-process server of CvnRecoStar2: its entry points, class factories
// and registration scripts (the application id, script 101, and one script
// per class, 103, 104, 106 and 107; the type library's keys last).
#include "tarn/CvnRecoStarServer.h"

#include "ComSupport.h"
#include "internal/Resources.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/ZoneRecogProfileRecoStar.h"
#include "tarn/platform/ComServer.h"

namespace Tarn::recostar_com {

tarn::com::ComModule& Module() {
  // Constant-initialised: usable from the first construction to the last
  // release, whatever order the library's objects are set up in.
  static constinit tarn::com::ComModule module;
  return module;
}

namespace {

using tarn::com::ServerClass;
using tarn::com::ServerInterface;

// The object map, in this order.
const ServerClass kClasses[] = {
    {&CLSID_CvnPageRecognizerRecoStar, L"CvnPageRecognizerRecoStar", L"CvnRecoStar.CvnPageRecognizerRecoStar.1",
     L"CvnRecoStar.CvnPageRecognizerRecoStar", CreatePageRecognizer},
    {&CLSID_CvnPageRecogProfileRecoStar, L"CvnPageRecogProfileRecoStar", L"CvnRecoStar.CvnPageRecogProfileRecoSt.1",
     L"CvnRecoStar.CvnPageRecogProfileRecoStar", CreatePageProfile},
    {&CLSID_CvnZoneRecognizerRecoStar, L"CvnZoneRecognizerRecoStar", L"CvnRecoStar.CvnZoneRecognizerRecoStar.1",
     L"CvnRecoStar.CvnZoneRecognizerRecoStar", CreateZoneRecognizer},
    {&CLSID_CvnZoneRecogProfileRecoStar, L"CvnZoneRecogProfileRecoStar", L"CvnRecoStar.CvnZoneRecogProfileRecoSt.1",
     L"CvnRecoStar.CvnZoneRecogProfileRecoStar", CreateZoneProfile},
};

// The dual interfaces: the shared page and zone ones, each followed by the
// server's own.
const ServerInterface kInterfaces[] = {
    {L"{9AC3653F-233B-45DC-90C2-93D123B150A3}", L"ICvnPageRecognizer"},
    {L"{A5F2B83B-1C4D-4FC4-B5FD-AD9FA6AD5C7E}", L"ICvnPageRecognizerRecoStar"},
    {L"{E5F4B606-289B-4EAE-9461-65F68BDEFCA4}", L"ICvnRecogProfile"},
    {L"{5A855C32-6956-4A2F-B372-32E3C5EE651E}", L"ICvnPageRecogProfile"},
    {L"{5CAB0412-2A4A-4780-8861-C39706D694FE}", L"ICvnPageRecogProfileRecoStar"},
    {L"{6BEC6E54-DED8-4C4D-98B9-3799A4366A0F}", L"ICvnZoneRecognizer"},
    {L"{A5E57115-A86E-4859-B4E1-C668F8B06FFE}", L"ICvnZoneRecognizerRecoStar"},
    {L"{1A8E5D4B-E195-4488-825B-C720C5E560BA}", L"ICvnZoneRecogProfile"},
    {L"{4A5137C1-7637-491E-B19C-6E132F33DD41}", L"ICvnZoneRecogProfileRecoStar"},
};

constexpr tarn::com::ServerTable kServer{
    .app_id = L"{09ACDF03-5F7E-4ECB-9B74-894964CB92BF}", .app_name = L"CvnRecoStar", .app_id_kept = false,
    .classes = kClasses, .lib_id = L"{4DBE7A4C-5637-40EF-ACBD-FAB629687539}", .lib_name = L"CvnRecoStarLib",
    .lib_version = L"5.0", .lib_locale = L"409", .interfaces = kInterfaces,
    .earlier_class_keys = tarn::com::EarlierClassKeys::kKept};

}  // namespace
}  // namespace Tarn::recostar_com

using namespace Tarn::recostar_com;

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      // The class names that the registries compare with are made here, so
      // that they are destroyed only after the detach step.
      Tarn::PageRecogProfileRecoStar::ClassName();
      Tarn::ZoneRecogProfileRecoStar::ClassName();
      Tarn::RecoStarResources();
    } else if (reason == DLL_PROCESS_DETACH) {
      Tarn::UnregisterZoneRecogProfileRecoStar();
      Tarn::UnregisterPageRecogProfileRecoStar();
      Tarn::ReleaseRecoStarResources();
    }
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

TARN_COM_SERVER_ENTRIES(kServer, Module())
