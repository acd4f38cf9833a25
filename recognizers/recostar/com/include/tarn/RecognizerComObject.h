// The part of a recognizer's COM object that page and zone recognizers
// share: it wraps one class-interface recognizer (one reference) and
// answers the names, Init, Deinit and GetVersion over it, ISupportErrorInfo
// for its default interface, and the internal get and set. The page
// recognizer object (PageRecognizerComObject.h) and a zone recognizer's
// object derive from it and add Recognize and their dispatch table.
//
// Its traits, beside those of the object that derives from it:
//   using Interface, Internal;          the default and the internal interface
//   using Kind;                         PageRecognizer or ZoneRecognizer
//   using Wrapped;                      the class a set must be
//   static constexpr const IID& kIid, kKindIid, kInternalIid;
//                                       the default, the shared page or zone
//                                       recognizer and the internal interface
//   static constexpr const wchar_t* kSource;   the ProgID for error information
//   static constexpr const wchar_t* kForeignText;  the refusal of a foreign set
//                                       (null: a plain E_FAIL, without error information)
//   static Kind* Create();              the wrapped recognizer, one reference
//   static tarn::com::ComModule& Module();
//   static HRESULT NothingWrapped();    the answer of an object that wraps nothing
//
// Cost: every member is one guarded call on the wrapped recognizer.
#pragma once

#include <string>

#include "tarn/CvnRecogInterfaces.h"
#include "tarn/Recognizer.h"
#include "tarn/RecognizerComEdge.h"
#include "tarn/platform/ComObject.h"

namespace Tarn::com_edge {

template <typename TraitsType>
class RecognizerComObject : public tarn::com::ComObject,
                            public TraitsType::Interface,
                            public ISupportErrorInfo,
                            public TraitsType::Internal {
 public:
  using Traits = TraitsType;
  using R = typename Traits::Kind;

  explicit RecognizerComObject(IUnknown* outer) : ComObject(outer, Traits::Module()) {}
  HRESULT Construct() {
    return Guarded(Traits::kIid, Traits::kSource, [&] {
      recognizer_ = Traits::Create();
      return S_OK;
    });
  }
  TARN_COM_UNKNOWN

  HRESULT get_Classname(BSTR* value) override { return Text(value, [](R& r) { return r.GetClassname(); }); }
  HRESULT get_Displayname(BSTR* value) override { return Text(value, [](R& r) { return r.GetDisplayname(); }); }
  HRESULT get_Description(BSTR* value) override { return Text(value, [](R& r) { return r.GetDescription(); }); }
  HRESULT Init() override {
    return With([](R& r) { return ResultOf(r.Init()); });
  }
  HRESULT Deinit() override {
    return With([](R& r) { return ResultOf(r.Deinit()); });
  }
  HRESULT GetVersion(BSTR* engine, BSTR* build) override {
    if (engine == nullptr || build == nullptr) return E_POINTER;
    return With([&](R& r) {
      std::wstring e, b;
      r.GetVersion(e, b);
      return TwoStrings(engine, e, build, b);
    });
  }

  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return IsEqualIID(iid, Traits::kIid) ? S_OK : S_FALSE; }

 protected:
  ~RecognizerComObject() override {
    if (recognizer_ != nullptr) recognizer_->Release();
  }
  void* FindInterface(REFIID iid) override {
    if (IsEqualIID(iid, Traits::kIid) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, Traits::kKindIid))
      return static_cast<typename Traits::Interface*>(this);
    if (IsEqualIID(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
    if (IsEqualIID(iid, Traits::kInternalIid)) return static_cast<typename Traits::Internal*>(this);
    return nullptr;
  }
  // A negative answer of the recognizer crosses as it is.
  static HRESULT ResultOf(int32_t answered) { return answered < 0 ? static_cast<HRESULT>(answered) : S_OK; }
  // The body over the wrapped recognizer, guarded; NothingWrapped() without one.
  template <typename Body>
  HRESULT With(Body&& body) {
    if (recognizer_ == nullptr) return Traits::NothingWrapped();
    return Guarded(Traits::kIid, Traits::kSource, [&] { return body(*recognizer_); });
  }
  template <typename Get>
  HRESULT Text(BSTR* value, Get&& get) {
    if (value == nullptr) return E_POINTER;
    return With([&](R& r) { return OutString(value, get(r)); });
  }
  // The internal get: the wrapped recognizer (null when there is none), no
  // reference added.
  HRESULT Current(R** recognizer) {
    if (recognizer == nullptr) return E_POINTER;
    *recognizer = recognizer_;
    return S_OK;
  }
  // The internal set: the old recognizer goes; null is accepted; one of
  // another class leaves the object wrapping nothing.
  HRESULT Replace(R* recognizer) {
    return Guarded(Traits::kIid, Traits::kSource, [&] {
      if (recognizer_ != nullptr) recognizer_->Release();
      recognizer_ = nullptr;
      if (recognizer == nullptr) return S_OK;
      if (dynamic_cast<typename Traits::Wrapped*>(recognizer) == nullptr) {
        if constexpr (Traits::kForeignText == nullptr)
          return E_FAIL;
        else
          return tarn::com::ReportError(E_FAIL, Traits::kForeignText, Traits::kIid, Traits::kSource);
      }
      recognizer->AddRefCount();
      recognizer_ = recognizer;
      return S_OK;
    });
  }

  R* recognizer_ = nullptr;
};

}  // namespace Tarn::com_edge
