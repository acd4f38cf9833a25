// CvnPageRecognizerMixed: the mixed-print page recognizer as a COM object
// (the shared page recognizer object, tarn/PageRecognizerComObject.h). An
// object whose internal set was refused (or set to null) wraps nothing: its
// members then answer E_UNEXPECTED, and a refused set a plain E_FAIL, both
// without error information. A failed recognition is described by the
// host's HResultToString.
#include "ComSupport.h"
#include "PageRecognizerMixed.h"
#include "tarn/HResultText.h"
#include "tarn/PageRecognizerComObject.h"

namespace Tarn::mixed_com {
namespace {

struct RecognizerTraits {
  using Interface = ICvnPageRecognizerMixed;
  static constexpr const IID& kIid = IID_ICvnPageRecognizerMixed;
  static constexpr const wchar_t* kSource = L"CvnMixed.CvnPageRecognizerMixed.1";
  static constexpr const wchar_t* kForeignText = nullptr;
  using Wrapped = PageRecognizerMixed;
  static PageRecognizer* Create() { return PageRecognizerMixed::Create(); }
  static tarn::com::ComModule& Module() { return mixed_com::Module(); }
  static HRESULT NothingWrapped() { return E_UNEXPECTED; }
  static std::wstring FailureText(HRESULT code) {
    return HResultToString(code, L"CvnPageRecognizerMixed", L"Recognize");
  }
};

}  // namespace

HRESULT CreatePageRecognizer(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<com_edge::PageRecognizerComObject<RecognizerTraits>>(outer, iid, object);
}

}  // namespace Tarn::mixed_com
