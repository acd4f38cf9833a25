// The in-process server of CvnMixed2: its entry points, class factories and
// registration scripts (the application id, one script per class, the type
// library's keys last), all from the table below (tarn/platform/ComServer.h).
#include "tarn/CvnMixedServer.h"

#include "ComSupport.h"
#include "MixedEngine.h"
#include "Resources.h"
#include "tarn/RecogProfileMixed.h"
#include "tarn/RecognizerServerInterfaces.h"
#include "tarn/platform/ComServer.h"

namespace Tarn::mixed_com {

TARN_COM_SERVER_MODULE(Module);

namespace {

// The versioned ProgID of the profile is the one the product has always
// registered.
const tarn::com::ServerClass kClasses[] = {
    TARN_COM_SERVER_CLASS(CvnMixed, CvnPageRecognizerMixed, L"CvnMixed.CvnPageRecognizerMixed.1", CreatePageRecognizer),
    TARN_COM_SERVER_CLASS(CvnMixed, CvnPageRecogProfileMixed, L"CvnMixed.CvnPageRecogProfileRecoSt.1",
                          CreatePageProfile),
};

constexpr auto kInterfaces =
    com_edge::PageServerInterfaces({L"{2100FF21-F9DB-4E15-8B7A-AD4178199E28}", L"ICvnPageRecognizerMixed"},
                                   {L"{A09F3587-1FBB-430A-A82B-603FCDF38763}", L"ICvnPageRecogProfileMixed"});

// The class name that the registry compares with is made at attach, so
// that it is destroyed only after the detach step; the detach step takes
// back the factory, the detector library and the string table.
void Attach() { PageRecogProfileMixed::ClassName(); }
void Detach() {
  UnregisterPageRecogProfileMixed();
  std::wstring ignored;
  MixedEngine::UnloadDetector(ignored);
  ReleaseMixedResources();
}

// The class keys are written whole: what an earlier registration left below
// them goes first.
constexpr tarn::com::ServerTable kServer{
    .app_id = L"{E387DAE1-8B62-4f59-BF64-14C71FF7CDBB}", .app_name = L"CvnMixed", .app_id_kept = true,
    .classes = kClasses, .lib_id = L"{7BF39927-5DDC-4852-8CA6-135F020D6CA3}", .lib_name = L"CvnMixedLib",
    .lib_version = L"4.0", .lib_locale = L"409", .interfaces = kInterfaces,
    .earlier_class_keys = tarn::com::EarlierClassKeys::kRemoved, .attach = Attach, .detach = Detach};

}  // namespace
}  // namespace Tarn::mixed_com

TARN_COM_SERVER_ENTRIES(Tarn::mixed_com::kServer, Tarn::mixed_com::Module())
