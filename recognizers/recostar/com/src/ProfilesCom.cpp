// CvnPageRecogProfileRecoStar and CvnZoneRecogProfileRecoStar: the RecoStar
// recognition profiles as COM objects. Both offer the same settings
// (one template, ProfileObject); the page profile adds orientation
// detection, the zone profile the pattern and character set tests.
#include <string>

#include "ComSupport.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/ZoneRecogProfileRecoStar.h"

namespace Tarn::recostar_com {
namespace {

using tarn::com::DispCall;
using tarn::com::FromBstr;
using tarn::com::ParamKind;

struct PageTraits {
  using Interface = ICvnPageRecogProfileRecoStar;
  using Internal = ICvnPageRecogProfileInt;
  using Wrapped = PageRecogProfileRecoStar;
  using Kind = PageRecogProfile;
  static constexpr const IID& kIid = IID_ICvnPageRecogProfileRecoStar;
  static constexpr const IID& kInternalIid = IID_ICvnPageRecogProfileInt;
  static constexpr const wchar_t* kSource = L"CvnRecoStar.CvnPageRecogProfileRecoSt.1";
  static constexpr const wchar_t* kDll = L"Zelkor.PR.RecoStar";
  static constexpr const wchar_t* kControl = L"ctlPrProfileRecoStar";
  static bool IsBase(REFIID iid) {
    return IsEqualIID(iid, IID_ICvnRecogProfile) || IsEqualIID(iid, IID_ICvnPageRecogProfile);
  }
  static void Register() { RegisterPageRecogProfileRecoStar(); }
};

struct ZoneTraits {
  using Interface = ICvnZoneRecogProfileRecoStar;
  using Internal = ICvnZoneRecogProfileInt;
  using Wrapped = ZoneRecogProfileRecoStar;
  using Kind = ZoneRecogProfile;
  static constexpr const IID& kIid = IID_ICvnZoneRecogProfileRecoStar;
  static constexpr const IID& kInternalIid = IID_ICvnZoneRecogProfileInt;
  static constexpr const wchar_t* kSource = L"CvnRecoStar.CvnZoneRecogProfileRecoSt.1";
  static constexpr const wchar_t* kDll = L"Zelkor.ZR.RecoStar";
  static constexpr const wchar_t* kControl = L"ctlZrProfileRecoStar";
  static bool IsBase(REFIID iid) {
    return IsEqualIID(iid, IID_ICvnRecogProfile) || IsEqualIID(iid, IID_ICvnZoneRecogProfile);
  }
  static void Register() { RegisterZoneRecogProfileRecoStar(); }
};

#define STRING_PROPERTY(Name, Get, Set)                                                          \
  HRESULT get_##Name(BSTR* value) override {                                                    \
    if (value == nullptr) return E_POINTER;                                                     \
    return With([&](W& p) { return OutString(value, p.Get()); });                               \
  }                                                                                             \
  HRESULT put_##Name(BSTR value) override {                                                     \
    return With([&](W& p) {                                                                     \
      p.Set(FromBstr(value));                                                                   \
      return S_OK;                                                                              \
    });                                                                                         \
  }
#define BOOL_PROPERTY(Name, Get, Set)                                                            \
  HRESULT get_##Name(VARIANT_BOOL* value) override {                                            \
    if (value == nullptr) return E_POINTER;                                                     \
    return With([&](W& p) {                                                                     \
      *value = ToVariantBool(p.Get());                                                          \
      return S_OK;                                                                              \
    });                                                                                         \
  }                                                                                             \
  HRESULT put_##Name(VARIANT_BOOL value) override {                                             \
    return With([&](W& p) {                                                                     \
      p.Set(FromVariantBool(value));                                                            \
      return S_OK;                                                                              \
    });                                                                                         \
  }
#define VALUE_PROPERTY(Name, ComType, AdapterType, Get, Set)                                     \
  HRESULT get_##Name(ComType* value) override {                                                 \
    if (value == nullptr) return E_POINTER;                                                     \
    return With([&](W& p) {                                                                     \
      *value = static_cast<ComType>(p.Get());                                                   \
      return S_OK;                                                                              \
    });                                                                                         \
  }                                                                                             \
  HRESULT put_##Name(ComType value) override {                                                  \
    return With([&](W& p) {                                                                     \
      p.Set(static_cast<AdapterType>(value));                                                   \
      return S_OK;                                                                              \
    });                                                                                         \
  }

template <typename Traits>
class ProfileObject : public tarn::com::ComObject,
                      public Traits::Interface,
                      public ISupportErrorInfo,
                      public Traits::Internal {
 public:
  using W = typename Traits::Wrapped;
  explicit ProfileObject(IUnknown* outer) : ComObject(outer, Module()) {}
  HRESULT Construct() {
    return Guarded(Traits::kIid, Traits::kSource, [&] {
      profile_ = W::Create(-1);
      return S_OK;
    });
  }
  TARN_COM_UNKNOWN

  // ---- ICvnRecogProfile
  HRESULT get_Classname(BSTR* value) override { return Text(value, [](W& p) { return p.GetClassname(); }); }
  HRESULT get_Displayname(BSTR* value) override { return Text(value, [](W& p) { return p.GetDisplayname(); }); }
  HRESULT get_Description(BSTR* value) override { return Text(value, [](W& p) { return p.GetDescription(); }); }
  HRESULT get_Type(CvnRecogType* value) override {
    if (value == nullptr) return E_POINTER;
    return With([&](W& p) {
      *value = static_cast<CvnRecogType>(p.GetType());
      return S_OK;
    });
  }
  HRESULT get_Subtype(CvnRecogSubtype* value) override {
    if (value == nullptr) return E_POINTER;
    return With([&](W& p) {
      *value = static_cast<CvnRecogSubtype>(p.GetSubtype());
      return S_OK;
    });
  }
  HRESULT GetControlInfo(BSTR* dll_name, BSTR* class_name) override {
    if (dll_name == nullptr || class_name == nullptr) return E_POINTER;
    return Guarded(Traits::kIid, Traits::kSource, [&] {
      if (FAILED(OutString(dll_name, Traits::kDll))) return E_OUTOFMEMORY;
      if (FAILED(OutString(class_name, Traits::kControl))) {
        SysFreeString(*dll_name);
        *dll_name = nullptr;
        return E_OUTOFMEMORY;
      }
      return S_OK;
    });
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
    if (value == nullptr) return E_POINTER;
    return With([&](W& p) {
      *value = p.GetId();
      return S_OK;
    });
  }
  HRESULT put_Id(LONG value) override {
    return With([&](W& p) {
      p.SetId(value);
      return S_OK;
    });
  }

  // ---- The RecoStar settings
  HRESULT GetLanguageCount(LONG* count) override { return Count(count, [](W& p) { return p.GetLanguageCount(); }); }
  HRESULT GetLanguageInfo(LONG index, BSTR* internal_name, BSTR* external_name) override {
    if (internal_name == nullptr || external_name == nullptr) return E_POINTER;
    return With([&](W& p) {
      std::wstring key, display;
      p.GetLanguageInfo(index, key, display);
      return TwoStrings(internal_name, key, external_name, display);
    });
  }
  STRING_PROPERTY(Languages, GetLanguages, SetLanguages)
  STRING_PROPERTY(WordSeparators, GetWordSeparators, SetWordSeparators)
  BOOL_PROPERTY(CorrectSplitNumbers, GetCorrectSplitNumbers, SetCorrectSplitNumbers)
  VALUE_PROPERTY(Font, CvnRecoStarFontType, RecoStarFontType, GetFont, SetFont)
  VALUE_PROPERTY(Syntax, CvnRecoStarSyntaxType, RecoStarSyntaxType, GetSyntax, SetSyntax)
  VALUE_PROPERTY(TrigramMode, CvnRecoStarTrigramType, RecoStarTrigramType, GetTrigramMode, SetTrigramMode)
  BOOL_PROPERTY(LogicalContext, GetLogicalContext, SetLogicalContext)
  STRING_PROPERTY(CharacterSet, GetCharacterSet, SetCharacterSet)
  VALUE_PROPERTY(Engine, CvnRecoStarEngineType, RecoStarEngineType, GetEngine, SetEngine)
  STRING_PROPERTY(Dictionary, GetDictionary, SetDictionary)
  // The dictionaries travel through Dictionary; the count is always 0 and
  // the info leaves its out-argument alone.
  HRESULT GetDictionaryCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetDictionaryInfo(LONG, BSTR* name) override { return name == nullptr ? E_POINTER : S_OK; }
  VALUE_PROPERTY(VotingRisk, LONG, int32_t, GetVotingRisk, SetVotingRisk)
  VALUE_PROPERTY(VotingBias, LONG, int32_t, GetVotingBias, SetVotingBias)
  STRING_PROPERTY(IPP, GetIPP, SetIPP)
  HRESULT GetIPPCount(LONG* count) override { return Count(count, [](W& p) { return p.GetIPPCount(); }); }
  HRESULT GetIPPInfo(LONG index, BSTR* name) override {
    return Indexed(name, [index](W& p, std::wstring& out) { p.GetIPPInfo(index, out); });
  }
  VALUE_PROPERTY(Lines, CvnRecoStarLinesType, RecoStarLinesType, GetLines, SetLines)
  VALUE_PROPERTY(MachinePitch, CvnRecoStarPitchType, RecoStarPitchType, GetMachinePitch, SetMachinePitch)
  VALUE_PROPERTY(HandPitch, CvnRecoStarPitchType, RecoStarPitchType, GetHandPitch, SetHandPitch)
  BOOL_PROPERTY(DictComplete, GetDictComplete, SetDictComplete)
  HRESULT GetIPPInfoLocalized(LONG index, BSTR* name) override {
    return Indexed(name, [index](W& p, std::wstring& out) { p.GetIPPInfoLocalized(index, out); });
  }
  HRESULT GetCountryCount(LONG* count) override { return Count(count, [](W& p) { return p.GetCountryCount(); }); }
  HRESULT GetCountryInfo(LONG index, BSTR* name, CvnRecoStarCountryType* type, LONG* code_page,
                         BSTR* languages) override {
    if (name == nullptr || type == nullptr || code_page == nullptr || languages == nullptr) return E_POINTER;
    return With([&](W& p) {
      std::wstring country, list;
      CountryType kind{};
      int32_t page = 0;
      p.GetCountryInfo(index, country, kind, page, list);
      const HRESULT result = TwoStrings(name, country, languages, list);
      if (SUCCEEDED(result)) {
        *type = static_cast<CvnRecoStarCountryType>(kind);
        *code_page = page;
      }
      return result;
    });
  }
  HRESULT GetCountryLocalized(BSTR country, BSTR* localized) override {
    if (localized == nullptr) return E_POINTER;
    return With([&](W& p) { return OutString(localized, p.GetCountryLocalized(FromBstr(country))); });
  }
  HRESULT IsCombinable(BSTR countries, BSTR* not_combinable, VARIANT_BOOL* result) override {
    return Tested(not_combinable, result,
                  [&](W& p, std::wstring& message) { return p.IsCombinable(FromBstr(countries), message); });
  }
  STRING_PROPERTY(Pattern, GetPattern, SetPattern)

  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return IsEqualIID(iid, Traits::kIid) ? S_OK : S_FALSE; }

  // ---- The internal interface
  HRESULT GetRecogProfile(RecogProfile** profile) override {
    if (profile == nullptr) return E_POINTER;
    *profile = profile_;
    return S_OK;
  }
  HRESULT SetRecogProfile(RecogProfile* profile) override { return Replace(profile); }
  HRESULT RegisterFactory() override {
    return Guarded(Traits::kIid, Traits::kSource, [&] {
      Traits::Register();
      // Kept for the life of the process: the registered factory's code
      // must stay loaded.
      Module().Lock();
      return S_OK;
    });
  }

 protected:
  ~ProfileObject() override {
    if (profile_ != nullptr) profile_->Release();
  }
  void* FindInterface(REFIID iid) override {
    if (IsEqualIID(iid, Traits::kIid) || IsEqualIID(iid, IID_IDispatch) || Traits::IsBase(iid))
      return static_cast<typename Traits::Interface*>(this);
    if (IsEqualIID(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
    if (IsEqualIID(iid, Traits::kInternalIid)) return static_cast<typename Traits::Internal*>(this);
    return nullptr;
  }
  HRESULT Fail(const wchar_t* text) { return tarn::com::ReportError(E_FAIL, text, Traits::kIid, Traits::kSource); }
  template <typename Body>
  HRESULT With(Body&& body) {
    if (profile_ == nullptr) return NoWrappedObject(Traits::kIid, Traits::kSource);
    return Guarded(Traits::kIid, Traits::kSource, [&] { return body(*profile_); });
  }
  template <typename Get>
  HRESULT Text(BSTR* value, Get&& get) {
    if (value == nullptr) return E_POINTER;
    return With([&](W& p) { return OutString(value, get(p)); });
  }
  template <typename Get>
  HRESULT Count(LONG* count, Get&& get) {
    if (count == nullptr) return E_POINTER;
    return With([&](W& p) {
      *count = get(p);
      return S_OK;
    });
  }
  template <typename Get>
  HRESULT Indexed(BSTR* name, Get&& get) {
    if (name == nullptr) return E_POINTER;
    return With([&](W& p) {
      std::wstring out;
      get(p, out);
      return OutString(name, out);
    });
  }
  template <typename Test>
  HRESULT Tested(BSTR* message, VARIANT_BOOL* result, Test&& test) {
    if (message == nullptr || result == nullptr) return E_POINTER;
    return With([&](W& p) {
      std::wstring text;
      const bool accepted = test(p, text);
      const HRESULT made = OutString(message, text);
      if (SUCCEEDED(made)) *result = ToVariantBool(accepted);
      return made;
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
  // The sets of the internal interface: the old profile goes; null is
  // accepted; a profile of another class leaves the object without one.
  template <typename Base>
  HRESULT Replace(Base* profile) {
    return Guarded(Traits::kIid, Traits::kSource, [&] {
      if (profile_ != nullptr) profile_->Release();
      profile_ = nullptr;
      if (profile == nullptr) return S_OK;
      W* accepted = dynamic_cast<W*>(profile);
      if (accepted == nullptr) return Fail(L"The profile is not a RecoStar profile of this kind.");
      accepted->AddRefCount();
      profile_ = accepted;
      return S_OK;
    });
  }

  W* profile_ = nullptr;
};

#undef STRING_PROPERTY
#undef BOOL_PROPERTY
#undef VALUE_PROPERTY

// ---- The two classes ------------------------------------------------------------------
class PageProfileObject final : public ProfileObject<PageTraits> {
 public:
  using ProfileObject::ProfileObject;
  TARN_COM_DISPATCH(kTable, ICvnPageRecogProfileRecoStar)
  HRESULT CreateRecognizer(ICvnPageRecognizer** recognizer) override {
    if (recognizer == nullptr) return E_POINTER;
    return CoCreateInstance(CLSID_CvnPageRecognizerRecoStar, nullptr, CLSCTX_ALL, IID_ICvnPageRecognizerRecoStar,
                            reinterpret_cast<void**>(recognizer));
  }
  HRESULT get_DetectOrientation(VARIANT_BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    return With([&](W& p) {
      *value = ToVariantBool(p.GetDetectOrientation());
      return S_OK;
    });
  }
  HRESULT put_DetectOrientation(VARIANT_BOOL value) override {
    return With([&](W& p) {
      p.SetDetectOrientation(FromVariantBool(value));
      return S_OK;
    });
  }
  HRESULT GetWordSeparators(BSTR* value) override { return get_WordSeparators(value); }
  HRESULT GetPageRecogProfile(PageRecogProfile** profile) override {
    if (profile == nullptr) return E_POINTER;
    *profile = profile_;
    return S_OK;
  }
  HRESULT SetPageRecogProfile(PageRecogProfile* profile) override { return Replace(profile); }

  static const tarn::com::DispMember kMembers[];
  static const tarn::com::DispTable kTable;
};

class ZoneProfileObject final : public ProfileObject<ZoneTraits> {
 public:
  using ProfileObject::ProfileObject;
  TARN_COM_DISPATCH(kTable, ICvnZoneRecogProfileRecoStar)
  HRESULT CreateRecognizer(ICvnZoneRecognizer** recognizer) override {
    if (recognizer == nullptr) return E_POINTER;
    return CoCreateInstance(CLSID_CvnZoneRecognizerRecoStar, nullptr, CLSCTX_ALL, IID_ICvnZoneRecognizerRecoStar,
                            reinterpret_cast<void**>(recognizer));
  }
  HRESULT TestRegex(BSTR pattern, BSTR* error_message, VARIANT_BOOL* result) override {
    return Tested(error_message, result,
                  [&](W& p, std::wstring& message) { return p.TestRegex(FromBstr(pattern), message); });
  }
  HRESULT TestCharacterSet(BSTR value, BSTR* error_message, VARIANT_BOOL* result) override {
    return Tested(error_message, result,
                  [&](W& p, std::wstring& message) { return p.TestCharacterSet(FromBstr(value), message); });
  }
  HRESULT GetZoneRecogProfile(ZoneRecogProfile** profile) override {
    if (profile == nullptr) return E_POINTER;
    *profile = profile_;
    return S_OK;
  }
  HRESULT SetZoneRecogProfile(ZoneRecogProfile* profile) override { return Replace(profile); }

  static const tarn::com::DispMember kMembers[];
  static const tarn::com::DispTable kTable;
};

// ---- Dispatch tables ---------------------------------------------------------------------
#define RET(vt) {vt, ParamKind::RetVal}
#define IN(vt) {vt, ParamKind::In}
#define OUT(vt) {vt, ParamKind::Out}
#define GET(I, id, Name, vt, T)                                                                       \
  {id, L## #Name, DISPATCH_PROPERTYGET,                                                              \
   [](void* s, const DispCall& c) { return static_cast<I*>(s)->get_##Name(c.Out<T>(0)); }, 1, {RET(vt)}}
#define PUT(I, id, Name, vt, Read)                                                                    \
  {id, L## #Name, DISPATCH_PROPERTYPUT,                                                              \
   [](void* s, const DispCall& c) { return static_cast<I*>(s)->put_##Name(Read); }, 1, {IN(vt)}}
#define PROP_S(I, id, Name) GET(I, id, Name, VT_BSTR, BSTR), PUT(I, id, Name, VT_BSTR, c.Bstr(0))
#define PROP_B(I, id, Name) GET(I, id, Name, VT_BOOL, VARIANT_BOOL), PUT(I, id, Name, VT_BOOL, c.Bool(0))
#define PROP_L(I, id, Name) GET(I, id, Name, VT_I4, LONG), PUT(I, id, Name, VT_I4, c.Long(0))
#define PROP_E(I, id, Name, E) GET(I, id, Name, VT_I4, E), PUT(I, id, Name, VT_I4, static_cast<E>(c.Long(0)))
#define COUNT(I, id, Name)                                                                            \
  {id, L## #Name, DISPATCH_METHOD,                                                                   \
   [](void* s, const DispCall& c) { return static_cast<I*>(s)->Name(c.Out<LONG>(0)); }, 1, {OUT(VT_I4)}}
#define INDEXED(I, id, Name)                                                                          \
  {id, L## #Name, DISPATCH_METHOD,                                                                   \
   [](void* s, const DispCall& c) { return static_cast<I*>(s)->Name(c.Long(0), c.Out<BSTR>(1)); }, 2, \
   {IN(VT_I4), OUT(VT_BSTR)}}
#define TESTED(I, id, Name)                                                                           \
  {id, L## #Name, DISPATCH_METHOD,                                                                   \
   [](void* s, const DispCall& c) {                                                                   \
     return static_cast<I*>(s)->Name(c.Bstr(0), c.Out<BSTR>(1), c.Out<VARIANT_BOOL>(2));              \
   },                                                                                                 \
   3, {IN(VT_BSTR), OUT(VT_BSTR), RET(VT_BOOL)}}

#define PROFILE_ROWS(I)                                                                               \
  GET(I, 1, Classname, VT_BSTR, BSTR), GET(I, 2, Displayname, VT_BSTR, BSTR),                         \
      GET(I, 3, Description, VT_BSTR, BSTR), GET(I, 4, Type, VT_I4, CvnRecogType),                    \
      GET(I, 5, Subtype, VT_I4, CvnRecogSubtype),                                                     \
      {7, L"GetControlInfo", DISPATCH_METHOD,                                                         \
       [](void* s, const DispCall& c) { return static_cast<I*>(s)->GetControlInfo(c.Out<BSTR>(0), c.Out<BSTR>(1)); }, \
       2, {OUT(VT_BSTR), OUT(VT_BSTR)}},                                                              \
      PROP_S(I, 8, DataXML), PROP_S(I, 9, Name), PROP_L(I, 10, Id)

#define RECOSTAR_ROWS(I)                                                                              \
  COUNT(I, 100, GetLanguageCount),                                                                    \
      {101, L"GetLanguageInfo", DISPATCH_METHOD,                                                      \
       [](void* s, const DispCall& c) {                                                               \
         return static_cast<I*>(s)->GetLanguageInfo(c.Long(0), c.Out<BSTR>(1), c.Out<BSTR>(2));       \
       },                                                                                             \
       3, {IN(VT_I4), OUT(VT_BSTR), OUT(VT_BSTR)}},                                                   \
      PROP_S(I, 102, Languages), PROP_S(I, 103, WordSeparators), PROP_B(I, 104, CorrectSplitNumbers), \
      PROP_E(I, 106, Font, CvnRecoStarFontType), PROP_E(I, 107, Syntax, CvnRecoStarSyntaxType),       \
      PROP_E(I, 108, TrigramMode, CvnRecoStarTrigramType), PROP_B(I, 109, LogicalContext),            \
      PROP_S(I, 110, CharacterSet), PROP_E(I, 111, Engine, CvnRecoStarEngineType),                    \
      PROP_S(I, 112, Dictionary), COUNT(I, 113, GetDictionaryCount), INDEXED(I, 114, GetDictionaryInfo), \
      PROP_L(I, 115, VotingRisk), PROP_L(I, 116, VotingBias), PROP_S(I, 117, IPP),                    \
      COUNT(I, 118, GetIPPCount), INDEXED(I, 119, GetIPPInfo), PROP_E(I, 120, Lines, CvnRecoStarLinesType), \
      PROP_E(I, 121, MachinePitch, CvnRecoStarPitchType), PROP_E(I, 122, HandPitch, CvnRecoStarPitchType), \
      PROP_B(I, 123, DictComplete), INDEXED(I, 124, GetIPPInfoLocalized), COUNT(I, 125, GetCountryCount), \
      {126, L"GetCountryInfo", DISPATCH_METHOD,                                                       \
       [](void* s, const DispCall& c) {                                                               \
         return static_cast<I*>(s)->GetCountryInfo(c.Long(0), c.Out<BSTR>(1), c.Out<CvnRecoStarCountryType>(2), \
                                                   c.Out<LONG>(3), c.Out<BSTR>(4));                   \
       },                                                                                             \
       5, {IN(VT_I4), OUT(VT_BSTR), OUT(VT_I4), OUT(VT_I4), OUT(VT_BSTR)}},                           \
      {127, L"GetCountryLocalized", DISPATCH_METHOD,                                                  \
       [](void* s, const DispCall& c) { return static_cast<I*>(s)->GetCountryLocalized(c.Bstr(0), c.Out<BSTR>(1)); }, \
       2, {IN(VT_BSTR), RET(VT_BSTR)}},                                                               \
      TESTED(I, 128, IsCombinable), PROP_S(I, 129, Pattern)

const tarn::com::DispMember PageProfileObject::kMembers[] = {
    PROFILE_ROWS(ICvnPageRecogProfileRecoStar),
    {20, L"CreateRecognizer", DISPATCH_METHOD,
     [](void* s, const DispCall& c) {
       return static_cast<ICvnPageRecogProfileRecoStar*>(s)->CreateRecognizer(c.Out<ICvnPageRecognizer*>(0));
     },
     1, {RET(VT_DISPATCH)}},
    PROP_B(ICvnPageRecogProfileRecoStar, 21, DetectOrientation),
    {22, L"GetWordSeparators", DISPATCH_METHOD,
     [](void* s, const DispCall& c) {
       return static_cast<ICvnPageRecogProfileRecoStar*>(s)->GetWordSeparators(c.Out<BSTR>(0));
     },
     1, {RET(VT_BSTR)}},
    RECOSTAR_ROWS(ICvnPageRecogProfileRecoStar),
};
const tarn::com::DispTable PageProfileObject::kTable = tarn::com::MakeDispTable(PageProfileObject::kMembers);

const tarn::com::DispMember ZoneProfileObject::kMembers[] = {
    PROFILE_ROWS(ICvnZoneRecogProfileRecoStar),
    {20, L"CreateRecognizer", DISPATCH_METHOD,
     [](void* s, const DispCall& c) {
       return static_cast<ICvnZoneRecogProfileRecoStar*>(s)->CreateRecognizer(c.Out<ICvnZoneRecognizer*>(0));
     },
     1, {RET(VT_DISPATCH)}},
    RECOSTAR_ROWS(ICvnZoneRecogProfileRecoStar),
    TESTED(ICvnZoneRecogProfileRecoStar, 130, TestRegex),
    TESTED(ICvnZoneRecogProfileRecoStar, 131, TestCharacterSet),
};
const tarn::com::DispTable ZoneProfileObject::kTable = tarn::com::MakeDispTable(ZoneProfileObject::kMembers);

}  // namespace

HRESULT CreatePageProfile(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<PageProfileObject>(outer, iid, object);
}
HRESULT CreateZoneProfile(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<ZoneProfileObject>(outer, iid, object);
}

}  // namespace Tarn::recostar_com
