// CvnPageRecogProfileRecoStar and CvnZoneRecogProfileRecoStar: the RecoStar
// recognition profiles as COM objects: the shared profile members
// (tarn/RecogProfileComObject.h) and, for both, the same RecoStar settings
// (one template, ProfileObject); the page profile adds the shared page
// members, the zone profile the pattern and character set tests.
#include <string>

#include "ComSupport.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/RecogProfileComObject.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/ZoneRecogProfileRecoStar.h"

namespace Tarn::recostar_com {
namespace {

using tarn::com::DispCall;
using tarn::com::FromBstr;

// What the two profiles share of the policy (tarn/RecogProfileComObject.h).
struct RecoStarPolicy {
  // Replace reports this text with E_FAIL when the object it is given is not of the class
  // Traits::Wrapped. By then the old profile has been released, so after a refusal the COM object
  // wraps nothing and With answers NothingWrapped() until a fitting profile is set.
  static constexpr const wchar_t* kForeignText = L"The profile is not a RecoStar profile of this kind.";
  static constexpr bool kXmlFailuresAnswered = true;
  static constexpr bool kEveryMemberNeedsProfile = false;
  static constexpr bool kRegistrationKeepsLibrary = true;
  // The namespace must be written out: inside the struct the plain name Module finds this function
  // itself, which would then call itself without end.
  static tarn::com::ComModule& Module() { return recostar_com::Module(); }
};

// The page profile's answers to what the shared profile object asks of its traits. The settings
// common to both kinds come from RecoStarPolicy; what stands here differs by interface, wrapped
// class or registration.
struct PageTraits : RecoStarPolicy {
  using Interface = ICvnPageRecogProfileRecoStar;
  using Internal = ICvnPageRecogProfileInt;
  using Wrapped = PageRecogProfileRecoStar;
  static constexpr const IID& kIid = IID_ICvnPageRecogProfileRecoStar;
  static constexpr const IID& kInternalIid = IID_ICvnPageRecogProfileInt;
  static constexpr const IID& kKindIid = IID_ICvnPageRecogProfile;
  // The same ProgID as in the class table of ServerModule.cpp; the two must agree, as this one
  // names the source in error information. It has 39 characters, the longest that COM allows for a
  // ProgID; with RecoStar spelled out it would have 41.
  static constexpr const wchar_t* kSource = L"CvnRecoStar.CvnPageRecogProfileRecoSt.1";
  static constexpr const wchar_t* kControlDll = L"Zelkor.PR.RecoStar";
  static constexpr const wchar_t* kControlClass = L"ctlPrProfileRecoStar";
  // The zone traits have no such pair of ids, because ZoneProfileObject writes its own
  // CreateRecognizer.
  static constexpr const CLSID& kRecognizerClsid = CLSID_CvnPageRecognizerRecoStar;
  static constexpr const IID& kRecognizerIid = IID_ICvnPageRecognizerRecoStar;
  // With returns this in place of running its body when no profile is held, so a body can take its
  // reference to the profile as valid.
  static HRESULT NothingWrapped() { return NoWrappedObject(kIid, kSource); }
  static void Register() { RegisterPageRecogProfileRecoStar(); }
  static std::wstring WordSeparators(Wrapped& p) { return p.GetWordSeparators(); }
};

// The zone counterpart of PageTraits. It names neither a recognizer class nor word separators;
// whoever moves a member that uses those into the code common to both kinds must add them here.
struct ZoneTraits : RecoStarPolicy {
  using Interface = ICvnZoneRecogProfileRecoStar;
  using Internal = ICvnZoneRecogProfileInt;
  using Wrapped = ZoneRecogProfileRecoStar;
  static constexpr const IID& kIid = IID_ICvnZoneRecogProfileRecoStar;
  static constexpr const IID& kInternalIid = IID_ICvnZoneRecogProfileInt;
  static constexpr const IID& kKindIid = IID_ICvnZoneRecogProfile;
  static constexpr const wchar_t* kSource = L"CvnRecoStar.CvnZoneRecogProfileRecoSt.1";
  static constexpr const wchar_t* kControlDll = L"Zelkor.ZR.RecoStar";
  static constexpr const wchar_t* kControlClass = L"ctlZrProfileRecoStar";
  static HRESULT NothingWrapped() { return NoWrappedObject(kIid, kSource); }
  static void Register() { RegisterZoneRecogProfileRecoStar(); }
};

// Short names for use inside ProfileObject, undefined again after the class. Name is the COM
// property; Get and Set are the methods of the wrapped profile.
#define STRING_PROPERTY(Name, Get, Set) TARN_PROFILE_STRING_PROPERTY(Name, Get, Set)
#define BOOL_PROPERTY(Name, Get, Set) TARN_PROFILE_BOOL_PROPERTY(Name, Get, Set)
// Takes two types because the COM side and the wrapped profile declare their own. Even VotingRisk
// needs both: LONG is a long and int32_t an int, which C++ treats as different types although both
// have 32 bits on Windows.
#define VALUE_PROPERTY(Name, ComType, WrappedType, Get, Set) \
  TARN_PROFILE_VALUE_PROPERTY(Name, ComType, WrappedType, Get, Set)

// The RecoStar settings, over the shared profile members.
template <typename Traits>
class ProfileObject : public com_edge::RecogProfileComObject<Traits> {
 public:
  using Base = com_edge::RecogProfileComObject<Traits>;
  using W = typename Traits::Wrapped;
  using Base::Base;

  // ---- The RecoStar settings
  HRESULT GetLanguageCount(LONG* count) override { return Count(count, [](W& p) { return p.GetLanguageCount(); }); }
  // The out-pointers are tested before the profile is looked at, so a null one answers E_POINTER
  // even when no profile is held. The index is passed on as it is; its range is for the wrapped
  // profile to judge.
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
    // Unlike the other counts this does not go through With, so it answers 0 even for an object
    // that wraps nothing.
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  // S_OK does not mean that a name was written, so a caller must set its variable beforehand. A
  // loop from 0 up to GetDictionaryCount makes no call here, as that count is 0.
  HRESULT GetDictionaryInfo(LONG, BSTR* name) override { return name == nullptr ? E_POINTER : S_OK; }
  VALUE_PROPERTY(VotingRisk, LONG, int32_t, GetVotingRisk, SetVotingRisk)
  VALUE_PROPERTY(VotingBias, LONG, int32_t, GetVotingBias, SetVotingBias)
  STRING_PROPERTY(IPP, GetIPP, SetIPP)
  HRESULT GetIPPCount(LONG* count) override { return Count(count, [](W& p) { return p.GetIPPCount(); }); }
  HRESULT GetIPPInfo(LONG index, BSTR* name) override {
    // The lambda only fills the string that Indexed owns; Indexed turns it into the BSTR once the
    // profile's getter has returned.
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
    // All four out-arguments are required; there is no way to ask for only some of them.
    if (name == nullptr || type == nullptr || code_page == nullptr || languages == nullptr) return E_POINTER;
    return With([&](W& p) {
      std::wstring country, list;
      // The profile fills locals of its own types, since a reference to int32_t cannot bind to the
      // caller's LONG, nor one to CountryType to the COM enumeration. Both start at zero, so they
      // hold a defined value whatever the getter does.
      CountryType kind{};
      int32_t page = 0;
      p.GetCountryInfo(index, country, kind, page, list);
      const HRESULT result = TwoStrings(name, country, languages, list);
      // The type and the code page are written only after both strings have been made, so a call
      // that fails there leaves these two variables of the caller as they were.
      if (SUCCEEDED(result)) {
        *type = static_cast<CvnRecoStarCountryType>(kind);
        *code_page = page;
      }
      return result;
    });
  }
  HRESULT GetCountryLocalized(BSTR country, BSTR* localized) override {
    if (localized == nullptr) return E_POINTER;
    // FromBstr is called inside the body and not before it, so an exception while the string is
    // built is caught by Guarded as well.
    return With([&](W& p) { return OutString(localized, p.GetCountryLocalized(FromBstr(country))); });
  }
  HRESULT IsCombinable(BSTR countries, BSTR* not_combinable, VARIANT_BOOL* result) override {
    // The HRESULT tells only whether the test could be run. Countries that cannot be combined
    // still answer S_OK, with the verdict in result and the text in not_combinable.
    return Tested(not_combinable, result,
                  [&](W& p, std::wstring& message) { return p.IsCombinable(FromBstr(countries), message); });
  }
  STRING_PROPERTY(Pattern, GetPattern, SetPattern)

 protected:
  using Base::Current;
  using Base::Replace;
  using Base::Text;
  using Base::Value;
  using Base::With;

  // The number is stored only after the getter has returned, so an exception from the profile
  // leaves the caller's variable unchanged.
  template <typename Get>
  HRESULT Count(LONG* count, Get&& get) {
    if (count == nullptr) return E_POINTER;
    return With([&](W& p) {
      *count = get(p);
      // The getter returns the count and not a code, so success has to be stated here; With passes
      // the body's result on to the caller.
      return S_OK;
    });
  }
  // The path for a single string chosen by index: get writes into a local wide string, and only a
  // getter that returns normally leads to a BSTR for the caller.
  template <typename Get>
  HRESULT Indexed(BSTR* name, Get&& get) {
    if (name == nullptr) return E_POINTER;
    return With([&](W& p) {
      std::wstring out;
      get(p, out);
      return OutString(name, out);
    });
  }
  // The common path of the tests that give a verdict and a message. The test runs first because it
  // fills the text, then the message is made, then the verdict is stored. A refused value thus
  // gives S_OK, VARIANT_FALSE and the test's text.
  template <typename Test>
  HRESULT Tested(BSTR* message, VARIANT_BOOL* result, Test&& test) {
    if (message == nullptr || result == nullptr) return E_POINTER;
    return With([&](W& p) {
      std::wstring text;
      const bool accepted = test(p, text);
      // The message is handed out for an accepted value too; it is then whatever the test left in
      // the text, which starts out empty.
      const HRESULT made = OutString(message, text);
      // Stored last, so that a call which fails to make the message does not also report a
      // verdict. The conversion is needed because COM's true is -1, not the 1 that a C++ bool
      // becomes.
      if (SUCCEEDED(made)) *result = ToVariantBool(accepted);
      return made;
    });
  }
};

#undef STRING_PROPERTY
#undef BOOL_PROPERTY
#undef VALUE_PROPERTY

// ---- The two classes ------------------------------------------------------------------
class PageProfileObject final : public com_edge::PageRecogProfileMembers<ProfileObject<PageTraits>> {
 public:
  using PageRecogProfileMembers::PageRecogProfileMembers;
  TARN_COM_DISPATCH(kTable, ICvnPageRecogProfileRecoStar)

  static const tarn::com::DispMember kMembers[];
  static const tarn::com::DispTable kTable;
};

// Builds on ProfileObject directly, where the page class puts PageRecogProfileMembers in between,
// and adds the recognizer's creation, the two zone tests and the internal access to the wrapped
// profile.
class ZoneProfileObject final : public ProfileObject<ZoneTraits> {
 public:
  using ProfileObject::ProfileObject;
  TARN_COM_DISPATCH(kTable, ICvnZoneRecogProfileRecoStar)
  HRESULT CreateRecognizer(ICvnZoneRecognizer** recognizer) override {
    // Works without a wrapped profile. The new recognizer is not told of this profile; the caller
    // passes one to each Recognize call.
    if (recognizer == nullptr) return E_POINTER;
    // The recognizer is made through COM, so its class must be registered. It is asked for by its
    // RecoStar interface but handed out as ICvnZoneRecognizer; the cast holds because that
    // interface is the base of the other and the object answers both ids with the same pointer.
    // The caller owns the reference.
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
  // The pointer is good only while this object keeps the profile: a later SetZoneRecogProfile or
  // the last Release may destroy it. Whoever needs it longer must add a reference.
  HRESULT GetZoneRecogProfile(ZoneRecogProfile** profile) override { return Current(profile); }
  // Takes a reference of its own to an accepted profile, so the caller keeps the one it had.
  HRESULT SetZoneRecogProfile(ZoneRecogProfile* profile) override { return Replace(profile); }

  static const tarn::com::DispMember kMembers[];
  static const tarn::com::DispTable kTable;
};

// ---- Dispatch tables ---------------------------------------------------------------------
#define RET(vt) TARN_DISP_RET(vt)
// Together with RET these mark a parameter's direction. A late-bound caller passes a variable for
// an OUT parameter, but receives a RET one as the value of the call.
#define IN(vt) TARN_DISP_IN(vt)
#define OUT(vt) TARN_DISP_OUT(vt)
#define PROP_S(I, id, Name) TARN_DISP_PROP_S(I, id, Name)
#define PROP_B(I, id, Name) TARN_DISP_PROP_B(I, id, Name)
#define PROP_L(I, id, Name) TARN_DISP_PROP_L(I, id, Name)
#define PROP_E(I, id, Name, E) TARN_DISP_PROP_E(I, id, Name, E)
// The count is an OUT parameter, not a RET one, so a script has to pass a variable to receive it.
#define COUNT(I, id, Name) TARN_DISP_RESULT(I, id, Name, LONG, OUT(VT_I4))
#define INDEXED(I, id, Name)                                                                          \
  {id, L## #Name, DISPATCH_METHOD,                                                                   \
   [](void* s, const DispCall& c) { return static_cast<I*>(s)->Name(c.Long(0), c.Out<BSTR>(1)); }, 2, \
   {IN(VT_I4), OUT(VT_BSTR)}}
// The three parameters include the returned bool: a script calls IsCombinable with the countries
// and a variable for the message, and gets the verdict as the value of the call.
#define TESTED(I, id, Name)                                                                           \
  {id, L## #Name, DISPATCH_METHOD,                                                                   \
   [](void* s, const DispCall& c) {                                                                   \
     return static_cast<I*>(s)->Name(c.Bstr(0), c.Out<BSTR>(1), c.Out<VARIANT_BOOL>(2));              \
   },                                                                                                 \
   3, {IN(VT_BSTR), OUT(VT_BSTR), RET(VT_BOOL)}}

// Rows that both profiles share, so that a setting has the same dispatch id in each. The ids run
// from 100 to 129 without 105. Late-bound clients may keep an id, so existing ones must not be
// renumbered. GetLanguageInfo, GetCountryInfo and GetCountryLocalized are written out because
// their parameters fit none of the short forms; enumerations travel as VT_I4.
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
    TARN_RECOG_PROFILE_DISP_ROWS(ICvnPageRecogProfileRecoStar),
    TARN_PAGE_PROFILE_DISP_ROWS(ICvnPageRecogProfileRecoStar),
    RECOSTAR_ROWS(ICvnPageRecogProfileRecoStar),
};
// Must follow kMembers: the class declares that array without a size, which is known only from its
// definition, and statics of one source file are initialized in the order in which they are
// defined.
const tarn::com::DispTable PageProfileObject::kTable = tarn::com::MakeDispTable(PageProfileObject::kMembers);

// The zone's own rows are CreateRecognizer with id 20 and the two tests with 130 and 131, the next
// ids after the shared RecoStar rows. A new shared row must therefore avoid 130 and 131.
const tarn::com::DispMember ZoneProfileObject::kMembers[] = {
    TARN_RECOG_PROFILE_DISP_ROWS(ICvnZoneRecogProfileRecoStar),
    TARN_DISP_RESULT(ICvnZoneRecogProfileRecoStar, 20, CreateRecognizer, ICvnZoneRecognizer*, RET(VT_DISPATCH)),
    RECOSTAR_ROWS(ICvnZoneRecogProfileRecoStar),
    TESTED(ICvnZoneRecogProfileRecoStar, 130, TestRegex),
    TESTED(ICvnZoneRecogProfileRecoStar, 131, TestCharacterSet),
};
const tarn::com::DispTable ZoneProfileObject::kTable = tarn::com::MakeDispTable(ZoneProfileObject::kMembers);

}  // namespace

// The class factory's way in, listed in the class table of ServerModule.cpp. The object classes
// stay in the unnamed namespace, so these two functions are the only access to them from other
// sources.
HRESULT CreatePageProfile(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<PageProfileObject>(outer, iid, object);
}
HRESULT CreateZoneProfile(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<ZoneProfileObject>(outer, iid, object);
}

}  // namespace Tarn::recostar_com
