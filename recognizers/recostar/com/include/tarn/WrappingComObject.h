// The base of the recognizer servers' COM objects that wrap one
// class-interface object (a recognizer or a profile, one reference): it
// makes the wrapped object, answers the default interface, IDispatch and
// the shared interfaces it derives from, ISupportErrorInfo for the default
// one, and the internal interface; and it offers the members' edge (With,
// Text, Value) and the internal get and set (Current, Replace).
// RecognizerComObject.h and RecogProfileComObject.h build on it.
//
// Its traits:
//   using Interface, Internal;          the default and the internal interface
//   using Wrapped;                      the class a set must be
//   static constexpr const IID& kIid, kInternalIid;
//   static bool IsShared(REFIID);       the shared interfaces the default one derives from
//   static constexpr const wchar_t* kSource;   the ProgID for error information
//   static constexpr const wchar_t* kForeignText;  the refusal of a foreign set
//                                       (null: a plain E_FAIL, without error information)
//   static Held* Create();              the wrapped object, one reference
//   static tarn::com::ComModule& Module();
//   static HRESULT NothingWrapped();    the answer of an object that wraps nothing
//
// Cost: every member is one guarded call on the wrapped object.
#pragma once

#include <string>

#include "tarn/RecognizerComEdge.h"
#include "tarn/platform/ComObject.h"

namespace Tarn::com_edge {

template <typename TraitsType, typename Held>
class WrappingComObject : public tarn::com::ComObject,
                          public TraitsType::Interface,
                          public ISupportErrorInfo,
                          public TraitsType::Internal {
 public:
  using Traits = TraitsType;

  explicit WrappingComObject(IUnknown* outer) : ComObject(outer, Traits::Module()) {}
  HRESULT Construct() {
    return Guarded(Traits::kIid, Traits::kSource, [&] {
      wrapped_ = Traits::Create();
      return S_OK;
    });
  }
  TARN_COM_UNKNOWN

  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return IsEqualIID(iid, Traits::kIid) ? S_OK : S_FALSE; }

 protected:
  ~WrappingComObject() override {
    if (wrapped_ != nullptr) wrapped_->Release();
  }
  void* FindInterface(REFIID iid) override {
    if (IsEqualIID(iid, Traits::kIid) || IsEqualIID(iid, IID_IDispatch) || Traits::IsShared(iid))
      return static_cast<typename Traits::Interface*>(this);
    if (IsEqualIID(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
    if (IsEqualIID(iid, Traits::kInternalIid)) return static_cast<typename Traits::Internal*>(this);
    return nullptr;
  }
  HRESULT Fail(const wchar_t* text) { return tarn::com::ReportError(E_FAIL, text, Traits::kIid, Traits::kSource); }
  // The body over the wrapped object, guarded; NothingWrapped() without one.
  template <typename Body>
  HRESULT With(Body&& body) {
    if (wrapped_ == nullptr) return Traits::NothingWrapped();
    return Guarded(Traits::kIid, Traits::kSource, [&] { return body(*wrapped_); });
  }
  template <typename Get>
  HRESULT Text(BSTR* value, Get&& get) {
    if (value == nullptr) return E_POINTER;
    return With([&](Held& w) { return OutString(value, get(w)); });
  }
  template <typename T, typename Get>
  HRESULT Value(T* value, Get&& get) {
    if (value == nullptr) return E_POINTER;
    return With([&](Held& w) {
      *value = get(w);
      return S_OK;
    });
  }
  // The internal gets: the wrapped object (null when there is none), no
  // reference added.
  template <typename Base>
  HRESULT Current(Base** out) {
    if (out == nullptr) return E_POINTER;
    *out = wrapped_;
    return S_OK;
  }
  // The internal sets: the old object goes; null is accepted; one of
  // another class leaves the object wrapping nothing.
  template <typename Base>
  HRESULT Replace(Base* object) {
    return Guarded(Traits::kIid, Traits::kSource, [&] {
      if (wrapped_ != nullptr) wrapped_->Release();
      wrapped_ = nullptr;
      if (object == nullptr) return S_OK;
      auto* accepted = dynamic_cast<typename Traits::Wrapped*>(object);
      if (accepted == nullptr) {
        if constexpr (Traits::kForeignText == nullptr)
          return E_FAIL;
        else
          return Fail(Traits::kForeignText);
      }
      accepted->AddRefCount();
      wrapped_ = accepted;
      return S_OK;
    });
  }

  Held* wrapped_ = nullptr;
};

}  // namespace Tarn::com_edge
