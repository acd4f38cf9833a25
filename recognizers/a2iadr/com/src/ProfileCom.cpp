// CvnPageRecogProfileA2iADR: the cursive page profile as a COM object: the
// shared profile members (tarn/RecogProfileComObject.h), the recognizer it
// creates by class id, and language, vocabulary and threshold. An object
// that wraps nothing refuses every member that reads the profile, the
// control info and the recognizer too.
#include <string>

#include "ComSupport.h"
#include "tarn/PageRecogProfileA2iADR.h"
#include "tarn/RecogProfileComObject.h"

namespace Tarn::a2iadr_com {
namespace {

using tarn::com::FromBstr;

// Compile-time settings that tie the shared profile object to this kind of profile: its
// interfaces, wrapped class, error texts and recognizer. ProfileObject takes them as a template
// argument, so they add no state to an object.
struct ProfileTraits {
  using Interface = ICvnPageRecogProfileA2iADR;
  using Internal = ICvnPageRecogProfileInt;
  using Wrapped = PageRecogProfileA2iADR;
  static constexpr const IID& kIid = IID_ICvnPageRecogProfileA2iADR;
  static constexpr const IID& kInternalIid = IID_ICvnPageRecogProfileInt;
  static constexpr const IID& kKindIid = IID_ICvnPageRecogProfile;
  static constexpr const wchar_t* kSource = kProfileProgId;
  static constexpr const wchar_t* kControlDll = L"Zelkor.PR.A2iADR";
  static constexpr const wchar_t* kControlClass = L"ctlPrProfileA2iADR";
  static constexpr const wchar_t* kForeignText = L"The profile is not a cursive page profile.";
  static constexpr bool kXmlFailuresAnswered = true;
  static constexpr bool kEveryMemberNeedsProfile = true;
  static constexpr bool kRegistrationKeepsLibrary = false;
  static constexpr const CLSID& kRecognizerClsid = CLSID_CvnPageRecognizerA2iADR;
  static constexpr const IID& kRecognizerIid = IID_ICvnPageRecognizerA2iADR;
  // The namespace name is needed: inside this struct a bare Module() would find this very function
  // and call itself without end. NothingWrapped below is qualified for the same reason.
  static tarn::com::ComModule& Module() { return a2iadr_com::Module(); }
  static HRESULT NothingWrapped() { return a2iadr_com::NothingWrapped(kIid, kSource); }
  static void Register() { RegisterPageRecogProfileA2iADR(); }
  // The engine splits words itself: no separators.
  static std::wstring WordSeparators(Wrapped&) { return std::wstring(); }
};

using W = PageRecogProfileA2iADR;

// GetLanguageCount and GetLanguageInfo reach the profile through Value and With, which hand their
// lambda a reference to the wrapped PageRecogProfileA2iADR.
class ProfileObject final : public com_edge::PageRecogProfileMembers<com_edge::RecogProfileComObject<ProfileTraits>> {
 public:
  using PageRecogProfileMembers::PageRecogProfileMembers;
  TARN_COM_DISPATCH(kTable, ICvnPageRecogProfileA2iADR)

  // ---- ICvnPageRecogProfileA2iADR
  HRESULT GetLanguageCount(LONG* count) override {
    return Value(count, [](W& p) { return static_cast<LONG>(p.GetLanguageCount()); });
  }
  HRESULT GetLanguageInfo(LONG index, CvnA2iADRLanguage* language, BSTR* name) override {
    // Both out pointers are tested before the profile is touched, so a call with one null pointer
    // writes nothing through the other.
    if (language == nullptr || name == nullptr) return E_POINTER;
    return With([&](W& p) {
      A2iADRLanguage code{};
      std::wstring text;
      p.GetLanguageInfo(index, code, text);
      const HRESULT made = OutString(name, text);
      // Written only once the name has been made, so a failed string leaves the caller's language
      // as it was.
      if (SUCCEEDED(made)) *language = static_cast<CvnA2iADRLanguage>(code);
      return made;
    });
  }
  TARN_PROFILE_VALUE_PROPERTY(Language, CvnA2iADRLanguage, A2iADRLanguage, GetLanguage, SetLanguage)
  TARN_PROFILE_STRING_PROPERTY(Vocabulary, GetVocabulary, SetVocabulary)
  TARN_PROFILE_VALUE_PROPERTY(Threshold, double, double, GetThreshold, SetThreshold)

 private:
  static const tarn::com::DispMember kMembers[];
  static const tarn::com::DispTable kTable;
};

using I = ICvnPageRecogProfileA2iADR;
// Late-bound callers use these numbers, so a number in use must keep its member. The two Threshold
// rows share 104 because the get and the put of one property have one id. In GetLanguageInfo
// argument 0 goes in, and 1 and 2 come back.
const tarn::com::DispMember ProfileObject::kMembers[] = {
    TARN_RECOG_PROFILE_DISP_ROWS(I),
    TARN_PAGE_PROFILE_DISP_ROWS(I),
    TARN_DISP_RESULT(I, 100, GetLanguageCount, LONG, TARN_DISP_RET(VT_I4)),
    {101, L"GetLanguageInfo", DISPATCH_METHOD,
     [](void* s, const tarn::com::DispCall& c) {
       return static_cast<I*>(s)->GetLanguageInfo(c.Long(0), c.Out<CvnA2iADRLanguage>(1), c.Out<BSTR>(2));
     },
     3, {TARN_DISP_IN(VT_I4), TARN_DISP_OUT(VT_I4), TARN_DISP_OUT(VT_BSTR)}},
    TARN_DISP_PROP_E(I, 102, Language, CvnA2iADRLanguage),
    TARN_DISP_PROP_S(I, 103, Vocabulary),
    TARN_DISP_GET(I, 104, Threshold, VT_R8, double),
    TARN_DISP_PUT(I, 104, Threshold, VT_R8, c.Double(0)),
};
// Must stay below kMembers, because the table is made from those rows.
const tarn::com::DispTable ProfileObject::kTable = tarn::com::MakeDispTable(ProfileObject::kMembers);

}  // namespace

// Outside the unnamed namespace so that the class table in ServerModule.cpp can name it as the
// creator; ProfileObject itself stays private to this file.
HRESULT CreatePageProfile(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<ProfileObject>(outer, iid, object);
}

}  // namespace Tarn::a2iadr_com
