// The COM object of a page recognizer, shared by the recognizer servers: it
// wraps one class-interface PageRecognizer (one reference), answers the
// page recognizer interface, IDispatch by its table, ISupportErrorInfo and
// the internal interface, and takes the document and the profile out of
// their COM objects through their internal interfaces to recognise.
//
// It is a RecognizerComObject (RecognizerComObject.h) of the page kind. A
// server instantiates it with traits:
//   using Interface = ...;              the class's default interface
//   static constexpr const IID& kIid;   its id
//   static constexpr const wchar_t* kSource;  the ProgID for error information
//   using Wrapped = ...;                the class a set must be
//   static Tarn::PageRecognizer* Create();     the wrapped recognizer, one reference
//   static tarn::com::ComModule& Module();
//   static HRESULT NothingWrapped();    the answer of an object that wraps nothing
//   static std::wstring FailureText(HRESULT);  the description of a failed Recognize
//   static constexpr const wchar_t* kForeignText;  the refusal of a foreign set
//                                       (null: a plain E_FAIL, without error information)
#pragma once

#include <string>

#include "tarn/CvnRecogInterfaces.h"
#include "tarn/Recognizer.h"
#include "tarn/RecognizerComEdge.h"
#include "tarn/RecognizerComObject.h"
#include "tarn/platform/ComObject.h"

namespace Tarn::com_edge {

// The page kind of a recognizer object's traits (RecognizerComObject.h).
template <typename Traits>
struct PageRecognizerKind : Traits {
  using Internal = ICvnPageRecognizerInt;
  using Kind = PageRecognizer;
  static constexpr const IID& kInternalIid = IID_ICvnPageRecognizerInt;
  static bool IsShared(REFIID iid) { return IsEqualIID(iid, IID_ICvnPageRecognizer); }
};

template <typename Traits>
class PageRecognizerComObject : public RecognizerComObject<PageRecognizerKind<Traits>> {
  using Base = RecognizerComObject<PageRecognizerKind<Traits>>;

 public:
  using I = typename Traits::Interface;
  using Base::Base;
  TARN_COM_DISPATCH(kTable, I)

  HRESULT get_IsParallelizable(VARIANT_BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    return this->With([&](PageRecognizer& r) {
      *value = ToVariantBool(r.IsParallelizable());
      return S_OK;
    });
  }
  HRESULT Recognize(IPnxXDocument* document, ICvnPageRecogProfile* profile, LONG page) override {
    return RecognizeObjects(document, profile, page);
  }
  // Recognize over the two objects as they come: each is only asked for its
  // internal interface, so an object of another kind answers E_NOINTERFACE.
  // Invoke calls it with its VT_DISPATCH arguments as they are, which may be
  // any object at all.
  HRESULT RecognizeObjects(IUnknown* document, IUnknown* profile, LONG page) {
    if (document == nullptr || profile == nullptr) return E_POINTER;
    if (this->wrapped_ == nullptr) return Traits::NothingWrapped();
    struct Held {
      IUnknown* p = nullptr;
      ~Held() {
        if (p != nullptr) p->Release();
      }
    } documentInt, profileInt;
    // Failures of the system's own calls pass through as they came, without
    // error information.
    HRESULT result = document->QueryInterface(IID_IPnxXDocumentInt, reinterpret_cast<void**>(&documentInt.p));
    if (FAILED(result)) return result;
    XDocument* wrappedDocument = nullptr;
    result = static_cast<IPnxXDocumentInt*>(documentInt.p)->GetXDocument(&wrappedDocument);
    if (FAILED(result)) return result;
    result = profile->QueryInterface(IID_ICvnPageRecogProfileInt, reinterpret_cast<void**>(&profileInt.p));
    if (FAILED(result)) return result;
    PageRecogProfile* wrappedProfile = nullptr;
    result = static_cast<ICvnPageRecogProfileInt*>(profileInt.p)->GetPageRecogProfile(&wrappedProfile);
    if (FAILED(result)) return result;
    return Guarded(Traits::kIid, Traits::kSource, [&]() -> HRESULT {
      const int32_t answered = this->wrapped_->Recognize(wrappedDocument, wrappedProfile, page);
      if (answered < 0)
        return tarn::com::ReportError(answered, Traits::FailureText(answered), Traits::kIid, Traits::kSource);
      return S_OK;
    });
  }

  HRESULT GetPageRecognizer(PageRecognizer** recognizer) override { return this->Current(recognizer); }
  HRESULT SetPageRecognizer(PageRecognizer* recognizer) override { return this->Replace(recognizer); }

 private:
  ~PageRecognizerComObject() override = default;

  using DispCall = tarn::com::DispCall;
  using ParamKind = tarn::com::ParamKind;
  static constexpr tarn::com::DispMember kMembers[] = {
      {1, L"Classname", DISPATCH_PROPERTYGET,
       [](void* s, const DispCall& c) { return static_cast<I*>(s)->get_Classname(c.template Out<BSTR>(0)); }, 1,
       {{VT_BSTR, ParamKind::RetVal}}},
      {2, L"Displayname", DISPATCH_PROPERTYGET,
       [](void* s, const DispCall& c) { return static_cast<I*>(s)->get_Displayname(c.template Out<BSTR>(0)); }, 1,
       {{VT_BSTR, ParamKind::RetVal}}},
      {3, L"Description", DISPATCH_PROPERTYGET,
       [](void* s, const DispCall& c) { return static_cast<I*>(s)->get_Description(c.template Out<BSTR>(0)); }, 1,
       {{VT_BSTR, ParamKind::RetVal}}},
      {4, L"Init", DISPATCH_METHOD, [](void* s, const DispCall&) { return static_cast<I*>(s)->Init(); }, 0, {}},
      {5, L"Deinit", DISPATCH_METHOD, [](void* s, const DispCall&) { return static_cast<I*>(s)->Deinit(); }, 0, {}},
      {6, L"Recognize", DISPATCH_METHOD,
       [](void* s, const DispCall& c) {
         return static_cast<PageRecognizerComObject*>(static_cast<I*>(s))
             ->RecognizeObjects(c.Unknown(0), c.Unknown(1), c.Long(2));
       },
       3, {{VT_DISPATCH, ParamKind::In}, {VT_DISPATCH, ParamKind::In}, {VT_I4, ParamKind::In}}},
      {7, L"GetVersion", DISPATCH_METHOD,
       [](void* s, const DispCall& c) {
         return static_cast<I*>(s)->GetVersion(c.template Out<BSTR>(0), c.template Out<BSTR>(1));
       },
       2, {{VT_BSTR, ParamKind::Out}, {VT_BSTR, ParamKind::Out}}},
      {8, L"IsParallelizable", DISPATCH_PROPERTYGET,
       [](void* s, const DispCall& c) {
         return static_cast<I*>(s)->get_IsParallelizable(c.template Out<VARIANT_BOOL>(0));
       },
       1, {{VT_BOOL, ParamKind::RetVal}}},
  };
  static constexpr tarn::com::DispTable kTable = tarn::com::MakeDispTable(kMembers);
};

}  // namespace Tarn::com_edge
