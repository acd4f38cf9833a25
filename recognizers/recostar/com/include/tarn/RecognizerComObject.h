// The part of a recognizer's COM object that page and zone recognizers
// share: a WrappingComObject (WrappingComObject.h) of one class-interface
// recognizer that answers the names, Init, Deinit and GetVersion over it.
// The page
// recognizer object (PageRecognizerComObject.h) and a zone recognizer's
// object derive from it and add Recognize and their dispatch table.
//
// Its traits, beside those of the object that derives from it:
//   using Kind;                         PageRecognizer or ZoneRecognizer, the
//                                       class the object holds and answers
// and those of WrappingComObject.
//
// Cost: every member is one guarded call on the wrapped recognizer.
#pragma once

#include <string>

#include "tarn/CvnRecogInterfaces.h"
#include "tarn/Recognizer.h"
#include "tarn/RecognizerComEdge.h"
#include "tarn/WrappingComObject.h"
#include "tarn/platform/ComObject.h"

namespace Tarn::com_edge {

template <typename TraitsType>
class RecognizerComObject : public WrappingComObject<TraitsType, typename TraitsType::Kind> {
  using Base = WrappingComObject<TraitsType, typename TraitsType::Kind>;

 public:
  using Traits = TraitsType;
  using R = typename Traits::Kind;
  using Base::Base;

  HRESULT get_Classname(BSTR* value) override { return this->Text(value, [](R& r) { return r.GetClassname(); }); }
  HRESULT get_Displayname(BSTR* value) override {
    return this->Text(value, [](R& r) { return r.GetDisplayname(); });
  }
  HRESULT get_Description(BSTR* value) override {
    return this->Text(value, [](R& r) { return r.GetDescription(); });
  }
  HRESULT Init() override {
    return this->With([](R& r) { return ResultOf(r.Init()); });
  }
  HRESULT Deinit() override {
    return this->With([](R& r) { return ResultOf(r.Deinit()); });
  }
  HRESULT GetVersion(BSTR* engine, BSTR* build) override {
    if (engine == nullptr || build == nullptr) return E_POINTER;
    return this->With([&](R& r) {
      std::wstring e, b;
      r.GetVersion(e, b);
      return TwoStrings(engine, e, build, b);
    });
  }

 protected:
  ~RecognizerComObject() override = default;
  // A negative answer of the recognizer crosses as it is.
  static HRESULT ResultOf(int32_t answered) { return answered < 0 ? static_cast<HRESULT>(answered) : S_OK; }
};

}  // namespace Tarn::com_edge
