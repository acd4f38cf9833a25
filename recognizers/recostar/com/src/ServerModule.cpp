// The in-process server of CvnRecoStar2: its entry points, class factories
// and registration scripts (the application id, script 101, and one script
// per class, 103, 104, 106 and 107; the type library's keys last), all from
// the table below (tarn/platform/ComServer.h).
#include "tarn/CvnRecoStarServer.h"

#include "ComSupport.h"
#include "internal/Resources.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/RecognizerServerInterfaces.h"
#include "tarn/ZoneRecogProfileRecoStar.h"
#include "tarn/platform/ComServer.h"

namespace Tarn::recostar_com {

TARN_COM_SERVER_MODULE(Module);

namespace {

// The object map, in this order.
const tarn::com::ServerClass kClasses[] = {
    TARN_COM_SERVER_CLASS(CvnRecoStar, CvnPageRecognizerRecoStar, L"CvnRecoStar.CvnPageRecognizerRecoStar.1",
                          CreatePageRecognizer),
    TARN_COM_SERVER_CLASS(CvnRecoStar, CvnPageRecogProfileRecoStar, L"CvnRecoStar.CvnPageRecogProfileRecoSt.1",
                          CreatePageProfile),
    TARN_COM_SERVER_CLASS(CvnRecoStar, CvnZoneRecognizerRecoStar, L"CvnRecoStar.CvnZoneRecognizerRecoStar.1",
                          CreateZoneRecognizer),
    TARN_COM_SERVER_CLASS(CvnRecoStar, CvnZoneRecogProfileRecoStar, L"CvnRecoStar.CvnZoneRecogProfileRecoSt.1",
                          CreateZoneProfile),
};

// The page interfaces, then the zone ones.
constexpr auto kInterfaces = com_edge::Joined(
    com_edge::PageServerInterfaces({L"{A5F2B83B-1C4D-4FC4-B5FD-AD9FA6AD5C7E}", L"ICvnPageRecognizerRecoStar"},
                                   {L"{5CAB0412-2A4A-4780-8861-C39706D694FE}", L"ICvnPageRecogProfileRecoStar"}),
    com_edge::ZoneServerInterfaces({L"{A5E57115-A86E-4859-B4E1-C668F8B06FFE}", L"ICvnZoneRecognizerRecoStar"},
                                   {L"{4A5137C1-7637-491E-B19C-6E132F33DD41}", L"ICvnZoneRecogProfileRecoStar"}));

// The class names that the registries compare with are made at attach, so
// that they are destroyed only after the detach step.
void Attach() {
  PageRecogProfileRecoStar::ClassName();
  ZoneRecogProfileRecoStar::ClassName();
  RecoStarResources();
}
void Detach() {
  UnregisterZoneRecogProfileRecoStar();
  UnregisterPageRecogProfileRecoStar();
  ReleaseRecoStarResources();
}

constexpr tarn::com::ServerTable kServer{
    .app_id = L"{09ACDF03-5F7E-4ECB-9B74-894964CB92BF}", .app_name = L"CvnRecoStar", .app_id_kept = false,
    .classes = kClasses, .lib_id = L"{4DBE7A4C-5637-40EF-ACBD-FAB629687539}", .lib_name = L"CvnRecoStarLib",
    .lib_version = L"5.0", .lib_locale = L"409", .interfaces = kInterfaces,
    .earlier_class_keys = tarn::com::EarlierClassKeys::kKept, .attach = Attach, .detach = Detach};

}  // namespace
}  // namespace Tarn::recostar_com

TARN_COM_SERVER_ENTRIES(Tarn::recostar_com::kServer, Tarn::recostar_com::Module())
