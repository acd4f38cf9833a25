// CvnPageRecogProfileMixed: the mixed-print profile as a COM object: the
// shared profile members (tarn/RecogProfileComObject.h) and the choice of
// profiles and limits for hand and machine print. An object whose internal
// set was refused (or set to null) wraps nothing: its members then answer
// E_UNEXPECTED. XML that cannot be read or written is answered with S_OK,
// as the host's editing control expects.
#include <string>

#include "ComSupport.h"
#include "tarn/RecogProfileComObject.h"
#include "tarn/RecogProfileMixed.h"

namespace Tarn::mixed_com {
namespace {

struct ProfileTraits {
  using Interface = ICvnPageRecogProfileMixed;
  using Internal = ICvnPageRecogProfileInt;
  using Wrapped = PageRecogProfileMixed;
  static constexpr const IID& kIid = IID_ICvnPageRecogProfileMixed;
  static constexpr const IID& kInternalIid = IID_ICvnPageRecogProfileInt;
  static constexpr const IID& kKindIid = IID_ICvnPageRecogProfile;
  static constexpr const wchar_t* kSource = L"CvnMixed.CvnPageRecogProfileRecoSt.1";
  static constexpr const wchar_t* kControlDll = L"Zelkor.PR.Mixed";
  static constexpr const wchar_t* kControlClass = L"ctlPrProfileMixed";
  static constexpr const wchar_t* kForeignText = nullptr;
  static constexpr bool kXmlFailuresAnswered = false;
  static constexpr bool kEveryMemberNeedsProfile = false;
  static constexpr bool kRegistrationKeepsLibrary = true;
  static constexpr const CLSID& kRecognizerClsid = CLSID_CvnPageRecognizerMixed;
  static constexpr const IID& kRecognizerIid = IID_ICvnPageRecognizerMixed;
  static tarn::com::ComModule& Module() { return mixed_com::Module(); }
  static HRESULT NothingWrapped() { return E_UNEXPECTED; }
  static void Register() { RegisterPageRecogProfileMixed(); }
  static std::wstring WordSeparators(Wrapped& p) { return p.GetWordSeparators(); }
};

class ProfileObject final : public com_edge::PageRecogProfileMembers<com_edge::RecogProfileComObject<ProfileTraits>> {
 public:
  using PageRecogProfileMembers::PageRecogProfileMembers;
  TARN_COM_DISPATCH(kTable, ICvnPageRecogProfileMixed)

  // ---- ICvnPageRecogProfileMixed
  TARN_PROFILE_VALUE_PROPERTY(MachinePrintProfileID, LONG, int, GetMachinePrintProfileID, SetMachinePrintProfileID)
  TARN_PROFILE_VALUE_PROPERTY(HandPrintProfileID, LONG, int, GetHandPrintProfileID, SetHandPrintProfileID)
  TARN_PROFILE_BOOL_PROPERTY(UseSingleProfileOnly, GetUseSingleProfileOnly, SetUseSingleProfileOnly)
  TARN_PROFILE_VALUE_PROPERTY(MinHandPrint, LONG, int, GetMinHandPrint, SetMinHandPrint)
  TARN_PROFILE_BOOL_PROPERTY(RemoveLines, GetRemoveLines, SetRemoveLines)

 private:
  static const tarn::com::DispMember kMembers[];
  static const tarn::com::DispTable kTable;
};

using I = ICvnPageRecogProfileMixed;
const tarn::com::DispMember ProfileObject::kMembers[] = {
    TARN_RECOG_PROFILE_DISP_ROWS(I),
    TARN_PAGE_PROFILE_DISP_ROWS(I),
    TARN_DISP_PROP_L(I, 100, MachinePrintProfileID),
    TARN_DISP_PROP_L(I, 101, HandPrintProfileID),
    TARN_DISP_PROP_B(I, 102, UseSingleProfileOnly),
    TARN_DISP_PROP_L(I, 103, MinHandPrint),
    TARN_DISP_PROP_B(I, 104, RemoveLines),
};
const tarn::com::DispTable ProfileObject::kTable = tarn::com::MakeDispTable(ProfileObject::kMembers);

}  // namespace

HRESULT CreatePageProfile(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<ProfileObject>(outer, iid, object);
}

}  // namespace Tarn::mixed_com
