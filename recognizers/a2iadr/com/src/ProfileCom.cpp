// CvnPageRecogProfileA2iADR: the cursive page profile as a COM object:
// the shared profile members, the recognizer it creates by class id, and
// language, vocabulary and threshold.
#include <string>

#include "ComSupport.h"
#include "tarn/PageRecogProfileA2iADR.h"

namespace Tarn::a2iadr_com {
namespace {

using tarn::com::DispCall;
using tarn::com::FromBstr;
using tarn::com::ParamKind;

constexpr const IID& kIid = IID_ICvnPageRecogProfileA2iADR;
constexpr const wchar_t* kSource = kProfileProgId;
// The in-process, local and remote contexts, as the recognizer is asked for.
constexpr DWORD kRecognizerContext = 0x17;

using W = PageRecogProfileA2iADR;

class ProfileObject : public tarn::com::ComObject,
                      public ICvnPageRecogProfileA2iADR,
                      public ISupportErrorInfo,
                      public ICvnPageRecogProfileInt {
 public:
  explicit ProfileObject(IUnknown* outer) : ComObject(outer, Module()) {}
  HRESULT Construct() {
    return Guarded(kIid, kSource, [&] {
      profile_ = W::Create(-1);
      return S_OK;
    });
  }
  TARN_COM_UNKNOWN
  TARN_COM_DISPATCH(kTable, ICvnPageRecogProfileA2iADR)

  // ---- ICvnRecogProfile
  HRESULT get_Classname(BSTR* value) override { return Text(value, [](W& p) { return p.GetClassname(); }); }
  HRESULT get_Displayname(BSTR* value) override { return Text(value, [](W& p) { return p.GetDisplayname(); }); }
  HRESULT get_Description(BSTR* value) override { return Text(value, [](W& p) { return p.GetDescription(); }); }
  HRESULT get_Type(CvnRecogType* value) override {
    return Value(value, [](W& p) { return static_cast<CvnRecogType>(p.GetType()); });
  }
  HRESULT get_Subtype(CvnRecogSubtype* value) override {
    return Value(value, [](W& p) { return static_cast<CvnRecogSubtype>(p.GetSubtype()); });
  }
  HRESULT GetControlInfo(BSTR* dll_name, BSTR* class_name) override {
    if (dll_name == nullptr || class_name == nullptr) return E_POINTER;
    return With([&](W&) { return TwoStrings(dll_name, L"Zelkor.PR.A2iADR", class_name, L"ctlPrProfileA2iADR"); });
  }
  HRESULT get_DataXML(BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    return With([&](W& p) {
      std::wstring xml;
      if (!p.SaveXML(xml)) return Fail(L"The profile could not be written as XML.");
      return OutString(value, xml);
    });
  }
  HRESULT put_DataXML(BSTR value) override {
    return With([&](W& p) {
      std::wstring xml = FromBstr(value);
      if (!p.LoadXML(xml)) return Fail(L"The profile could not be read from the XML text.");
      return S_OK;
    });
  }
  HRESULT get_Name(BSTR* value) override { return Text(value, [](W& p) { return p.GetName(); }); }
  HRESULT put_Name(BSTR value) override {
    return With([&](W& p) {
      p.SetName(FromBstr(value));
      return S_OK;
    });
  }
  HRESULT get_Id(LONG* value) override {
    return Value(value, [](W& p) { return static_cast<LONG>(p.GetId()); });
  }
  HRESULT put_Id(LONG value) override {
    return With([&](W& p) {
      p.SetId(value);
      return S_OK;
    });
  }

  // ---- ICvnPageRecogProfile
  HRESULT CreateRecognizer(ICvnPageRecognizer** recognizer) override {
    if (recognizer == nullptr) return E_POINTER;
    *recognizer = nullptr;
    if (profile_ == nullptr) return NothingWrapped(kIid, kSource);
    return CoCreateInstance(CLSID_CvnPageRecognizerA2iADR, nullptr, kRecognizerContext, IID_ICvnPageRecognizerA2iADR,
                            reinterpret_cast<void**>(recognizer));
  }
  HRESULT get_DetectOrientation(VARIANT_BOOL* value) override {
    return Value(value, [](W& p) { return ToVariantBool(p.GetDetectOrientation()); });
  }
  HRESULT put_DetectOrientation(VARIANT_BOOL value) override {
    return With([&](W& p) {
      p.SetDetectOrientation(FromVariantBool(value));
      return S_OK;
    });
  }
  HRESULT GetWordSeparators(BSTR* value) override {
    return Text(value, [](W&) { return std::wstring(); });
  }

  // ---- ICvnPageRecogProfileA2iADR
  HRESULT GetLanguageCount(LONG* count) override {
    return Value(count, [](W& p) { return static_cast<LONG>(p.GetLanguageCount()); });
  }
  HRESULT GetLanguageInfo(LONG index, CvnA2iADRLanguage* language, BSTR* name) override {
    if (language == nullptr || name == nullptr) return E_POINTER;
    return With([&](W& p) {
      A2iADRLanguage code{};
      std::wstring text;
      p.GetLanguageInfo(index, code, text);
      const HRESULT made = OutString(name, text);
      if (SUCCEEDED(made)) *language = static_cast<CvnA2iADRLanguage>(code);
      return made;
    });
  }
  HRESULT get_Language(CvnA2iADRLanguage* value) override {
    return Value(value, [](W& p) { return static_cast<CvnA2iADRLanguage>(p.GetLanguage()); });
  }
  HRESULT put_Language(CvnA2iADRLanguage value) override {
    return With([&](W& p) {
      p.SetLanguage(static_cast<A2iADRLanguage>(value));
      return S_OK;
    });
  }
  HRESULT get_Vocabulary(BSTR* value) override { return Text(value, [](W& p) { return p.GetVocabulary(); }); }
  HRESULT put_Vocabulary(BSTR value) override {
    return With([&](W& p) {
      p.SetVocabulary(FromBstr(value));
      return S_OK;
    });
  }
  HRESULT get_Threshold(double* value) override {
    return Value(value, [](W& p) { return p.GetThreshold(); });
  }
  HRESULT put_Threshold(double value) override {
    return With([&](W& p) {
      p.SetThreshold(value);
      return S_OK;
    });
  }

  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return IsEqualIID(iid, kIid) ? S_OK : S_FALSE; }

  // ---- ICvnPageRecogProfileInt
  HRESULT GetRecogProfile(RecogProfile** profile) override {
    if (profile == nullptr) return E_POINTER;
    *profile = profile_;
    return S_OK;
  }
  HRESULT SetRecogProfile(RecogProfile* profile) override { return Replace(profile); }
  HRESULT GetPageRecogProfile(PageRecogProfile** profile) override {
    if (profile == nullptr) return E_POINTER;
    *profile = profile_;
    return S_OK;
  }
  HRESULT SetPageRecogProfile(PageRecogProfile* profile) override { return Replace(profile); }
  HRESULT RegisterFactory() override {
    return Guarded(kIid, kSource, [&] {
      RegisterPageRecogProfileA2iADR();
      return S_OK;
    });
  }

 private:
  ~ProfileObject() override {
    if (profile_ != nullptr) profile_->Release();
  }
  void* FindInterface(REFIID iid) override {
    if (IsEqualIID(iid, kIid) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_ICvnRecogProfile) ||
        IsEqualIID(iid, IID_ICvnPageRecogProfile))
      return static_cast<ICvnPageRecogProfileA2iADR*>(this);
    if (IsEqualIID(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
    if (IsEqualIID(iid, IID_ICvnPageRecogProfileInt)) return static_cast<ICvnPageRecogProfileInt*>(this);
    return nullptr;
  }
  HRESULT Fail(const wchar_t* text) { return tarn::com::ReportError(E_FAIL, text, kIid, kSource); }
  template <typename Body>
  HRESULT With(Body&& body) {
    if (profile_ == nullptr) return NothingWrapped(kIid, kSource);
    return Guarded(kIid, kSource, [&] { return body(*profile_); });
  }
  template <typename Get>
  HRESULT Text(BSTR* value, Get&& get) {
    if (value == nullptr) return E_POINTER;
    return With([&](W& p) { return OutString(value, get(p)); });
  }
  template <typename T, typename Get>
  HRESULT Value(T* value, Get&& get) {
    if (value == nullptr) return E_POINTER;
    return With([&](W& p) {
      *value = get(p);
      return S_OK;
    });
  }
  static HRESULT TwoStrings(BSTR* first, const std::wstring& a, BSTR* second, const std::wstring& b) {
    BSTR x = tarn::com::AllocBstr(a);
    BSTR y = tarn::com::AllocBstr(b);
    if (x == nullptr || y == nullptr) {
      SysFreeString(x);
      SysFreeString(y);
      return E_OUTOFMEMORY;
    }
    *first = x;
    *second = y;
    return S_OK;
  }
  // The internal sets: the old profile goes; null is accepted; a profile of
  // another class leaves the object wrapping nothing.
  template <typename Base>
  HRESULT Replace(Base* profile) {
    return Guarded(kIid, kSource, [&] {
      if (profile_ != nullptr) profile_->Release();
      profile_ = nullptr;
      if (profile == nullptr) return S_OK;
      auto* cursive = dynamic_cast<W*>(profile);
      if (cursive == nullptr) return Fail(L"The profile is not a cursive page profile.");
      cursive->AddRefCount();
      profile_ = cursive;
      return S_OK;
    });
  }

  static const tarn::com::DispMember kMembers[];
  static const tarn::com::DispTable kTable;
  W* profile_ = nullptr;
};

#define RET(vt) {vt, ParamKind::RetVal}
#define IN(vt) {vt, ParamKind::In}
#define OUT(vt) {vt, ParamKind::Out}
#define GET(id, Name, vt, T)                                                                           \
  {id, L## #Name, DISPATCH_PROPERTYGET,                                                               \
   [](void* s, const DispCall& c) { return static_cast<I*>(s)->get_##Name(c.Out<T>(0)); }, 1, {RET(vt)}}
#define PUT(id, Name, vt, Read)                                                                        \
  {id, L## #Name, DISPATCH_PROPERTYPUT,                                                               \
   [](void* s, const DispCall& c) { return static_cast<I*>(s)->put_##Name(Read); }, 1, {IN(vt)}}

using I = ICvnPageRecogProfileA2iADR;
const tarn::com::DispMember ProfileObject::kMembers[] = {
    GET(1, Classname, VT_BSTR, BSTR),
    GET(2, Displayname, VT_BSTR, BSTR),
    GET(3, Description, VT_BSTR, BSTR),
    GET(4, Type, VT_I4, CvnRecogType),
    GET(5, Subtype, VT_I4, CvnRecogSubtype),
    {7, L"GetControlInfo", DISPATCH_METHOD,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->GetControlInfo(c.Out<BSTR>(0), c.Out<BSTR>(1)); }, 2,
     {OUT(VT_BSTR), OUT(VT_BSTR)}},
    GET(8, DataXML, VT_BSTR, BSTR),
    PUT(8, DataXML, VT_BSTR, c.Bstr(0)),
    GET(9, Name, VT_BSTR, BSTR),
    PUT(9, Name, VT_BSTR, c.Bstr(0)),
    GET(10, Id, VT_I4, LONG),
    PUT(10, Id, VT_I4, c.Long(0)),
    {20, L"CreateRecognizer", DISPATCH_METHOD,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->CreateRecognizer(c.Out<ICvnPageRecognizer*>(0)); },
     1, {RET(VT_DISPATCH)}},
    GET(21, DetectOrientation, VT_BOOL, VARIANT_BOOL),
    PUT(21, DetectOrientation, VT_BOOL, c.Bool(0)),
    {22, L"GetWordSeparators", DISPATCH_METHOD,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->GetWordSeparators(c.Out<BSTR>(0)); }, 1,
     {RET(VT_BSTR)}},
    {100, L"GetLanguageCount", DISPATCH_METHOD,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->GetLanguageCount(c.Out<LONG>(0)); }, 1,
     {RET(VT_I4)}},
    {101, L"GetLanguageInfo", DISPATCH_METHOD,
     [](void* s, const DispCall& c) {
       return static_cast<I*>(s)->GetLanguageInfo(c.Long(0), c.Out<CvnA2iADRLanguage>(1), c.Out<BSTR>(2));
     },
     3, {IN(VT_I4), OUT(VT_I4), OUT(VT_BSTR)}},
    GET(102, Language, VT_I4, CvnA2iADRLanguage),
    PUT(102, Language, VT_I4, static_cast<CvnA2iADRLanguage>(c.Long(0))),
    GET(103, Vocabulary, VT_BSTR, BSTR),
    PUT(103, Vocabulary, VT_BSTR, c.Bstr(0)),
    GET(104, Threshold, VT_R8, double),
    PUT(104, Threshold, VT_R8, c.Double(0)),
};
const tarn::com::DispTable ProfileObject::kTable = tarn::com::MakeDispTable(ProfileObject::kMembers);

}  // namespace

HRESULT CreatePageProfile(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<ProfileObject>(outer, iid, object);
}

}  // namespace Tarn::a2iadr_com
