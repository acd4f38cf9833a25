// CvnPageRecognizerRecoStar: the RecoStar page recognizer as a COM object
// (the shared page recognizer object, tarn/PageRecognizerComObject.h).
#include <cwchar>

#include "ComSupport.h"
#include "PageRecognizerRecoStar.h"
#include "tarn/PageRecognizerComObject.h"

namespace Tarn::recostar_com {
namespace {

// Gives the shared page recognizer object its RecoStar side: the wrapped class, the class a set
// must be, and the texts for a refused set and a failed recognition.
struct PageRecognizerTraits {
  using Interface = ICvnPageRecognizerRecoStar;
  static constexpr const IID& kIid = IID_ICvnPageRecognizerRecoStar;
  static constexpr const wchar_t* kSource = L"CvnRecoStar.CvnPageRecognizerRecoStar.1";
  static constexpr const wchar_t* kForeignText = L"The recognizer is not a RecoStar page recognizer.";
  using Wrapped = PageRecognizerRecoStar;
  static PageRecognizer* Create() { return PageRecognizerRecoStar::Create(); }
  static tarn::com::ComModule& Module() { return recostar_com::Module(); }
  static HRESULT NothingWrapped() { return recostar_com::NoWrappedObject(kIid, kSource); }
  // The component, the operation and the code.
  static std::wstring FailureText(HRESULT code) {
    wchar_t text[16];
    // %X takes an unsigned int and HRESULT is a signed long, so the code is cast first. E_FAIL
    // becomes 0x80004005: ten characters and the terminator, 11 of the 16 places.
    std::swprintf(text, 16, L"0x%08X", static_cast<unsigned int>(code));
    return std::wstring(L"CvnPageRecognizerRecoStar: Recognize failed with error ") + text + L".";
  }
};

}  // namespace

// Called by the class factory through kClasses in ServerModule.cpp; the traits stay private to
// this source file.
HRESULT CreatePageRecognizer(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<com_edge::PageRecognizerComObject<PageRecognizerTraits>>(outer, iid, object);
}

}  // namespace Tarn::recostar_com
