// The in-process server of CvnA2iADR2: its entry points, class factories
// and registration scripts (the application id, one script per class and
// the type library's keys last), all from the table below
// (tarn/platform/ComServer.h).
#include "tarn/CvnA2iADRServer.h"

#include "ComSupport.h"
#include "internal/Resources.h"
#include "tarn/PageRecogProfileA2iADR.h"
#include "tarn/RecognizerServerInterfaces.h"
#include "tarn/platform/ComServer.h"

namespace Tarn::a2iadr_com {

TARN_COM_SERVER_MODULE(Module);

namespace {

const tarn::com::ServerClass kClasses[] = {
    TARN_COM_SERVER_CLASS(CvnA2iADR, CvnPageRecognizerA2iADR, kRecognizerProgId, CreatePageRecognizer),
    TARN_COM_SERVER_CLASS(CvnA2iADR, CvnPageRecogProfileA2iADR, kProfileProgId, CreatePageProfile),
};

constexpr auto kInterfaces =
    com_edge::PageServerInterfaces({L"{1C9CD5AD-5D6D-4A00-973D-703764C57266}", L"ICvnPageRecognizerA2iADR"},
                                   {L"{3C5518D6-933A-40F7-84E1-059062E9D9DB}", L"ICvnPageRecogProfileA2iADR"});

// Made at attach so that they are destroyed only after the detach step.
void Attach() {
  PageRecogProfileA2iADR::ClassName();
  A2iADRResources();
}
void Detach() {
  UnregisterPageRecogProfileA2iADR();
  ReleaseA2iADRResources();
}

// The class keys are written whole: what an earlier registration left goes
// first. The type library is filed under the neutral locale.
constexpr tarn::com::ServerTable kServer{
    .app_id = L"{EAF73171-EDA7-463a-A7B0-48EE40BC9E24}", .app_name = L"CvnA2iADR", .app_id_kept = true,
    .classes = kClasses, .lib_id = L"{DD5D40B2-5685-4B35-B340-6FA2FDC04618}", .lib_name = L"CvnA2iADRLib",
    .lib_version = L"4.0", .lib_locale = L"0", .interfaces = kInterfaces,
    .earlier_class_keys = tarn::com::EarlierClassKeys::kRemoved, .attach = Attach, .detach = Detach};

}  // namespace
}  // namespace Tarn::a2iadr_com

TARN_COM_SERVER_ENTRIES(Tarn::a2iadr_com::kServer, Tarn::a2iadr_com::Module())
