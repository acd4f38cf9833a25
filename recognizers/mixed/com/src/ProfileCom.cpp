// CvnPageRecogProfileMixed: the mixed-print profile as a COM object. An
// object whose internal set was refused (or set to null) wraps nothing: its
// members then answer E_UNEXPECTED.
#include <string>

#include "ComSupport.h"
#include "tarn/RecogProfileMixed.h"

namespace Tarn::mixed_com {
namespace {

using tarn::com::DispCall;
using tarn::com::FromBstr;
using tarn::com::ParamKind;

constexpr const wchar_t* kSource = L"CvnMixed.CvnPageRecogProfileRecoSt.1";
constexpr const IID& kIid = IID_ICvnPageRecogProfileMixed;
using W = PageRecogProfileMixed;

class ProfileObject final : public tarn::com::ComObject,
                            public ICvnPageRecogProfileMixed,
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
  TARN_COM_DISPATCH(kTable, ICvnPageRecogProfileMixed)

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
    return Guarded(kIid, kSource, [&] {
      if (FAILED(OutString(dll_name, L"Zelkor.PR.Mixed"))) return E_OUTOFMEMORY;
      if (FAILED(OutString(class_name, L"ctlPrProfileMixed"))) {
        SysFreeString(*dll_name);
        *dll_name = nullptr;
        return E_OUTOFMEMORY;
      }
      return S_OK;
    });
  }
  HRESULT get_DataXML(BSTR* value) override {
    return Text(value, [](W& p) {
      std::wstring xml;
      p.SaveXML(xml);
      return xml;
    });
  }
  // S_OK whatever the load gives, as the host's editing control expects.
  HRESULT put_DataXML(BSTR value) override {
    return With([&](W& p) {
      std::wstring xml = FromBstr(value);
      p.LoadXML(xml);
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
  HRESULT get_Id(LONG* value) override { return Value(value, [](W& p) { return LONG(p.GetId()); }); }
  HRESULT put_Id(LONG value) override {
    return With([&](W& p) {
      p.SetId(value);
      return S_OK;
    });
  }

  // ---- ICvnPageRecogProfile
  HRESULT CreateRecognizer(ICvnPageRecognizer** recognizer) override {
    if (recognizer == nullptr) return E_POINTER;
    return CoCreateInstance(CLSID_CvnPageRecognizerMixed, nullptr, 0x17, IID_ICvnPageRecognizerMixed,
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
  HRESULT GetWordSeparators(BSTR* value) override { return Text(value, [](W& p) { return p.GetWordSeparators(); }); }

  // ---- ICvnPageRecogProfileMixed
  HRESULT get_MachinePrintProfileID(LONG* value) override {
    return Value(value, [](W& p) { return LONG(p.GetMachinePrintProfileID()); });
  }
  HRESULT put_MachinePrintProfileID(LONG value) override {
    return With([&](W& p) {
      p.SetMachinePrintProfileID(value);
      return S_OK;
    });
  }
  HRESULT get_HandPrintProfileID(LONG* value) override {
    return Value(value, [](W& p) { return LONG(p.GetHandPrintProfileID()); });
  }
  HRESULT put_HandPrintProfileID(LONG value) override {
    return With([&](W& p) {
      p.SetHandPrintProfileID(value);
      return S_OK;
    });
  }
  HRESULT get_UseSingleProfileOnly(VARIANT_BOOL* value) override {
    return Value(value, [](W& p) { return ToVariantBool(p.GetUseSingleProfileOnly()); });
  }
  HRESULT put_UseSingleProfileOnly(VARIANT_BOOL value) override {
    return With([&](W& p) {
      p.SetUseSingleProfileOnly(FromVariantBool(value));
      return S_OK;
    });
  }
  HRESULT get_MinHandPrint(LONG* value) override { return Value(value, [](W& p) { return LONG(p.GetMinHandPrint()); }); }
  HRESULT put_MinHandPrint(LONG value) override {
    return With([&](W& p) {
      p.SetMinHandPrint(value);
      return S_OK;
    });
  }
  HRESULT get_RemoveLines(VARIANT_BOOL* value) override {
    return Value(value, [](W& p) { return ToVariantBool(p.GetRemoveLines()); });
  }
  HRESULT put_RemoveLines(VARIANT_BOOL value) override {
    return With([&](W& p) {
      p.SetRemoveLines(FromVariantBool(value));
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
      RegisterPageRecogProfileMixed();
      // Kept for the life of the process: the registered factory's code
      // must stay loaded.
      Module().Lock();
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
      return static_cast<ICvnPageRecogProfileMixed*>(this);
    if (IsEqualIID(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
    if (IsEqualIID(iid, IID_ICvnPageRecogProfileInt)) return static_cast<ICvnPageRecogProfileInt*>(this);
    return nullptr;
  }
  template <typename Body>
  HRESULT With(Body&& body) {
    if (profile_ == nullptr) return E_UNEXPECTED;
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
  // The old profile goes; null is accepted; a profile of another class
  // leaves the object without one and answers E_FAIL.
  template <typename Base>
  HRESULT Replace(Base* profile) {
    return Guarded(kIid, kSource, [&] {
      if (profile_ != nullptr) profile_->Release();
      profile_ = nullptr;
      if (profile == nullptr) return S_OK;
      W* accepted = dynamic_cast<W*>(profile);
      if (accepted == nullptr) return E_FAIL;
      accepted->AddRefCount();
      profile_ = accepted;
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
#define GET(id, Name, vt, T)                                                                          \
  {id, L## #Name, DISPATCH_PROPERTYGET,                                                              \
   [](void* s, const DispCall& c) { return static_cast<I*>(s)->get_##Name(c.Out<T>(0)); }, 1, {RET(vt)}}
#define PUT(id, Name, vt, Read)                                                                       \
  {id, L## #Name, DISPATCH_PROPERTYPUT,                                                              \
   [](void* s, const DispCall& c) { return static_cast<I*>(s)->put_##Name(Read); }, 1, {IN(vt)}}
#define PROP_S(id, Name) GET(id, Name, VT_BSTR, BSTR), PUT(id, Name, VT_BSTR, c.Bstr(0))
#define PROP_B(id, Name) GET(id, Name, VT_BOOL, VARIANT_BOOL), PUT(id, Name, VT_BOOL, c.Bool(0))
#define PROP_L(id, Name) GET(id, Name, VT_I4, LONG), PUT(id, Name, VT_I4, c.Long(0))

using I = ICvnPageRecogProfileMixed;
const tarn::com::DispMember ProfileObject::kMembers[] = {
    GET(1, Classname, VT_BSTR, BSTR),
    GET(2, Displayname, VT_BSTR, BSTR),
    GET(3, Description, VT_BSTR, BSTR),
    GET(4, Type, VT_I4, CvnRecogType),
    GET(5, Subtype, VT_I4, CvnRecogSubtype),
    {7, L"GetControlInfo", DISPATCH_METHOD,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->GetControlInfo(c.Out<BSTR>(0), c.Out<BSTR>(1)); }, 2,
     {OUT(VT_BSTR), OUT(VT_BSTR)}},
    PROP_S(8, DataXML),
    PROP_S(9, Name),
    PROP_L(10, Id),
    {20, L"CreateRecognizer", DISPATCH_METHOD,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->CreateRecognizer(c.Out<ICvnPageRecognizer*>(0)); },
     1, {RET(VT_DISPATCH)}},
    PROP_B(21, DetectOrientation),
    {22, L"GetWordSeparators", DISPATCH_METHOD,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->GetWordSeparators(c.Out<BSTR>(0)); }, 1,
     {RET(VT_BSTR)}},
    PROP_L(100, MachinePrintProfileID),
    PROP_L(101, HandPrintProfileID),
    PROP_B(102, UseSingleProfileOnly),
    PROP_L(103, MinHandPrint),
    PROP_B(104, RemoveLines),
};
const tarn::com::DispTable ProfileObject::kTable = tarn::com::MakeDispTable(ProfileObject::kMembers);

#undef RET
#undef IN
#undef OUT
#undef GET
#undef PUT
#undef PROP_S
#undef PROP_B
#undef PROP_L

}  // namespace

HRESULT CreatePageProfile(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<ProfileObject>(outer, iid, object);
}

}  // namespace Tarn::mixed_com
