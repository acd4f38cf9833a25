// The in-process server of CvnA2iA2: its entry points, its class factory and
// its registration (script 101, the application id; script 106, the class;
// then the type library's keys), all from the table below
// (tarn/platform/ComServer.h).
#include "ComServer.h"
#include "internal/A2iAEngineRegistry.h"
#include "internal/Resources.h"
#include "tarn/CvnA2iALib.h"
#include "tarn/CvnA2iAServer.h"
#include "tarn/ZoneRecognizerA2iA.h"
#include "tarn/platform/ComServer.h"

namespace Tarn::a2ia_com {

TARN_COM_SERVER_MODULE(Module);

namespace {

// The class key is written with "4c19" in lower case, as it always was.
const tarn::com::ServerClass kClasses[] = {
    TARN_COM_SERVER_CLASS(CvnA2iA, CvnZoneRecognizerA2iA, kZoneRecognizerProgId, CreateZoneRecognizer,
                          L"{6AC6B1CD-B9ED-4c19-B95C-B48CCC5F214A}"),
};

const tarn::com::ServerInterface kInterfaces[] = {
    {L"{6A5B327D-A886-41AD-8195-C7081AA7756B}", L"ICvnZoneRecognizerA2iA Interface"},
};

// The recognizers, the engine wrappers and the string table go when the
// library is unloaded.
void Detach() {
  ZoneRecognizerA2iA::ReleaseAll();
  a2ia_detail::ReleaseEngineWrappers();
  ReleaseA2iAResources();
}

// Only the class key (with its Programmable key) is made afresh.
constexpr tarn::com::ServerTable kServer{
    .app_id = L"{E620B725-301E-4041-8B36-FBAA44C9D79F}", .app_name = L"CvnA2iA", .app_id_kept = false,
    .classes = kClasses, .lib_id = L"{2DDC0F6F-56FB-4660-BB34-08BB78B6CCEC}", .lib_name = L"Zelkor Corvane A2iA 4.0",
    .lib_version = L"4.0", .lib_locale = L"0", .interfaces = kInterfaces,
    .earlier_class_keys = tarn::com::EarlierClassKeys::kClassTreeRemoved, .detach = Detach};

}  // namespace
}  // namespace Tarn::a2ia_com

TARN_COM_SERVER_ENTRIES(Tarn::a2ia_com::kServer, Tarn::a2ia_com::Module())
