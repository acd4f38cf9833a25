// CvnPageRecognizerA2iADR: the cursive page recognizer as a COM object (the
// shared page recognizer object, tarn/PageRecognizerComObject.h). A failed
// recognition is described by the host's HResultToString.
#include "ComSupport.h"
#include "PageRecognizerA2iADR.h"
#include "tarn/HResultText.h"
#include "tarn/PageRecognizerComObject.h"

namespace Tarn::a2iadr_com {
namespace {

struct RecognizerTraits {
  using Interface = ICvnPageRecognizerA2iADR;
  static constexpr const IID& kIid = IID_ICvnPageRecognizerA2iADR;
  static constexpr const wchar_t* kSource = kRecognizerProgId;
  static constexpr const wchar_t* kForeignText = L"The recognizer is not a cursive page recognizer.";
  using Wrapped = PageRecognizerA2iADR;
  static PageRecognizer* Create() { return PageRecognizerA2iADR::Create(); }
  static tarn::com::ComModule& Module() { return a2iadr_com::Module(); }
  static HRESULT NothingWrapped() { return a2iadr_com::NothingWrapped(kIid, kSource); }
  static std::wstring FailureText(HRESULT code) {
    return HResultToString(code, L"CvnPageRecognizerA2iADR", L"Recognize");
  }
};

}  // namespace

HRESULT CreatePageRecognizer(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<com_edge::PageRecognizerComObject<RecognizerTraits>>(outer, iid, object);
}

}  // namespace Tarn::a2iadr_com
