// CvnPageRecognizerMixed: the mixed-print page recognizer as a COM object.
// It takes the document and the profile out of their COM objects through
// their internal interfaces and recognises one page or all. An object whose
// internal set was refused (or set to null) wraps nothing: its members then
// answer E_UNEXPECTED.
#include "ComSupport.h"
#include "PageRecognizerMixed.h"
#include "tarn/HResultText.h"
#include "tarn/RecogProfile.h"

namespace Tarn::mixed_com {
namespace {

using tarn::com::DispCall;
using tarn::com::ParamKind;

constexpr const wchar_t* kSource = L"CvnMixed.CvnPageRecognizerMixed.1";

class PageRecognizerObject : public tarn::com::ComObject,
                             public ICvnPageRecognizerMixed,
                             public ISupportErrorInfo,
                             public ICvnPageRecognizerInt {
 public:
  explicit PageRecognizerObject(IUnknown* outer) : ComObject(outer, Module()) {}
  HRESULT Construct() {
    return Guarded(IID_ICvnPageRecognizerMixed, kSource, [&] {
      recognizer_ = PageRecognizerMixed::Create();
      return S_OK;
    });
  }
  TARN_COM_UNKNOWN
  TARN_COM_DISPATCH(kTable, ICvnPageRecognizerMixed)

  HRESULT get_Classname(BSTR* value) override {
    return Strings(value, [](PageRecognizer& r) { return r.GetClassname(); });
  }
  HRESULT get_Displayname(BSTR* value) override {
    return Strings(value, [](PageRecognizer& r) { return r.GetDisplayname(); });
  }
  HRESULT get_Description(BSTR* value) override {
    return Strings(value, [](PageRecognizer& r) { return r.GetDescription(); });
  }
  HRESULT Init() override {
    return With([](PageRecognizer& r) {
      const int32_t result = r.Init();
      return result < 0 ? static_cast<HRESULT>(result) : S_OK;
    });
  }
  HRESULT Deinit() override {
    return With([](PageRecognizer& r) {
      const int32_t result = r.Deinit();
      return result < 0 ? static_cast<HRESULT>(result) : S_OK;
    });
  }
  HRESULT GetVersion(BSTR* engine, BSTR* build) override {
    if (engine == nullptr || build == nullptr) return E_POINTER;
    return With([&](PageRecognizer& r) {
      std::wstring e, b;
      r.GetVersion(e, b);
      BSTR first = tarn::com::AllocBstr(e);
      BSTR second = tarn::com::AllocBstr(b);
      if (first == nullptr || second == nullptr) {
        SysFreeString(first);
        SysFreeString(second);
        return E_OUTOFMEMORY;
      }
      *engine = first;
      *build = second;
      return S_OK;
    });
  }
  HRESULT get_IsParallelizable(VARIANT_BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    return With([&](PageRecognizer& r) {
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
    if (recognizer_ == nullptr) return E_UNEXPECTED;
    struct Held {
      IUnknown* p = nullptr;
      ~Held() {
        if (p != nullptr) p->Release();
      }
    } documentInt, profileInt;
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
    return Guarded(IID_ICvnPageRecognizerMixed, kSource, [&]() -> HRESULT {
      const int32_t answered = recognizer_->Recognize(wrappedDocument, wrappedProfile, page);
      if (answered < 0)
        return tarn::com::ReportError(answered, HResultToString(answered, L"CvnPageRecognizerMixed", L"Recognize"),
                                      IID_ICvnPageRecognizerMixed, kSource);
      return S_OK;
    });
  }

  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
    return IsEqualIID(iid, IID_ICvnPageRecognizerMixed) ? S_OK : S_FALSE;
  }

  HRESULT GetPageRecognizer(PageRecognizer** recognizer) override {
    if (recognizer == nullptr) return E_POINTER;
    *recognizer = recognizer_;
    return S_OK;
  }
  HRESULT SetPageRecognizer(PageRecognizer* recognizer) override {
    return Guarded(IID_ICvnPageRecognizerMixed, kSource, [&] {
      if (recognizer_ != nullptr) recognizer_->Release();
      recognizer_ = nullptr;
      if (recognizer == nullptr) return S_OK;
      auto* mixed = dynamic_cast<PageRecognizerMixed*>(recognizer);
      if (mixed == nullptr) return E_FAIL;
      mixed->AddRefCount();
      recognizer_ = mixed;
      return S_OK;
    });
  }

 private:
  ~PageRecognizerObject() override {
    if (recognizer_ != nullptr) recognizer_->Release();
  }
  void* FindInterface(REFIID iid) override {
    if (IsEqualIID(iid, IID_ICvnPageRecognizerMixed) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, IID_ICvnPageRecognizer))
      return static_cast<ICvnPageRecognizerMixed*>(this);
    if (IsEqualIID(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
    if (IsEqualIID(iid, IID_ICvnPageRecognizerInt)) return static_cast<ICvnPageRecognizerInt*>(this);
    return nullptr;
  }
  template <typename Body>
  HRESULT With(Body&& body) {
    if (recognizer_ == nullptr) return E_UNEXPECTED;
    return Guarded(IID_ICvnPageRecognizerMixed, kSource, [&] { return body(*recognizer_); });
  }
  template <typename Get>
  HRESULT Strings(BSTR* value, Get&& get) {
    if (value == nullptr) return E_POINTER;
    return With([&](PageRecognizer& r) { return OutString(value, get(r)); });
  }

  static const tarn::com::DispMember kMembers[];
  static const tarn::com::DispTable kTable;
  PageRecognizerMixed* recognizer_ = nullptr;
};

using I = ICvnPageRecognizerMixed;
const tarn::com::DispMember PageRecognizerObject::kMembers[] = {
    {1, L"Classname", DISPATCH_PROPERTYGET,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->get_Classname(c.Out<BSTR>(0)); }, 1,
     {{VT_BSTR, ParamKind::RetVal}}},
    {2, L"Displayname", DISPATCH_PROPERTYGET,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->get_Displayname(c.Out<BSTR>(0)); }, 1,
     {{VT_BSTR, ParamKind::RetVal}}},
    {3, L"Description", DISPATCH_PROPERTYGET,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->get_Description(c.Out<BSTR>(0)); }, 1,
     {{VT_BSTR, ParamKind::RetVal}}},
    {4, L"Init", DISPATCH_METHOD, [](void* s, const DispCall&) { return static_cast<I*>(s)->Init(); }, 0, {}},
    {5, L"Deinit", DISPATCH_METHOD, [](void* s, const DispCall&) { return static_cast<I*>(s)->Deinit(); }, 0, {}},
    {6, L"Recognize", DISPATCH_METHOD,
     [](void* s, const DispCall& c) {
       return static_cast<PageRecognizerObject*>(static_cast<I*>(s))
           ->RecognizeObjects(c.Unknown(0), c.Unknown(1), c.Long(2));
     },
     3, {{VT_DISPATCH, ParamKind::In}, {VT_DISPATCH, ParamKind::In}, {VT_I4, ParamKind::In}}},
    {7, L"GetVersion", DISPATCH_METHOD,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->GetVersion(c.Out<BSTR>(0), c.Out<BSTR>(1)); }, 2,
     {{VT_BSTR, ParamKind::Out}, {VT_BSTR, ParamKind::Out}}},
    {8, L"IsParallelizable", DISPATCH_PROPERTYGET,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->get_IsParallelizable(c.Out<VARIANT_BOOL>(0)); }, 1,
     {{VT_BOOL, ParamKind::RetVal}}},
};
const tarn::com::DispTable PageRecognizerObject::kTable = tarn::com::MakeDispTable(PageRecognizerObject::kMembers);

}  // namespace

HRESULT CreatePageRecognizer(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<PageRecognizerObject>(outer, iid, object);
}

}  // namespace Tarn::mixed_com
