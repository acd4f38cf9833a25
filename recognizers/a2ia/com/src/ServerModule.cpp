// The in-process server of CvnA2iA2: its entry points, its class factory and
// its registration (script 101, the application id; script 106, the class;
// then the type library's keys).
#include "ComServer.h"
#include "internal/A2iAEngineRegistry.h"
#include "internal/Resources.h"
#include "tarn/CvnA2iALib.h"
#include "tarn/CvnA2iAServer.h"
#include "tarn/ZoneRecognizerA2iA.h"
#include "tarn/platform/ComServer.h"

namespace Tarn::a2ia_com {

tarn::com::ComModule& Module() {
  static constinit tarn::com::ComModule module;
  return module;
}

namespace {

using tarn::com::ServerClass;
using tarn::com::ServerInterface;

// The class key is written with "4c19" in lower case, as it always was.
const ServerClass kClasses[] = {
    {&CLSID_CvnZoneRecognizerA2iA, L"CvnZoneRecognizerA2iA", kZoneRecognizerProgId, L"CvnA2iA.CvnZoneRecognizerA2iA",
     CreateZoneRecognizer, L"{6AC6B1CD-B9ED-4c19-B95C-B48CCC5F214A}"},
};

const ServerInterface kInterfaces[] = {
    {L"{6A5B327D-A886-41AD-8195-C7081AA7756B}", L"ICvnZoneRecognizerA2iA Interface"},
};

// Only the class key (with its Programmable key) is made afresh.
constexpr tarn::com::ServerTable kServer{
    .app_id = L"{E620B725-301E-4041-8B36-FBAA44C9D79F}", .app_name = L"CvnA2iA", .app_id_kept = false,
    .classes = kClasses, .lib_id = L"{2DDC0F6F-56FB-4660-BB34-08BB78B6CCEC}", .lib_name = L"Zelkor Corvane A2iA 4.0",
    .lib_version = L"4.0", .lib_locale = L"0", .interfaces = kInterfaces,
    .earlier_class_keys = tarn::com::EarlierClassKeys::kClassTreeRemoved};

}  // namespace
}  // namespace Tarn::a2ia_com

using namespace Tarn::a2ia_com;

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_DETACH) {
      Tarn::ZoneRecognizerA2iA::ReleaseAll();
      Tarn::a2ia_detail::ReleaseEngineWrappers();
      Tarn::ReleaseA2iAResources();
    }
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

TARN_COM_SERVER_ENTRIES(kServer, Module())
