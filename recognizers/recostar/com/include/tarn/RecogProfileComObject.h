// The COM object of a recognition profile, shared by the recognizer servers:
// it wraps one class-interface profile (one reference), answers the
// profile's default interface (and the shared profile interfaces it
// derives from), IDispatch by its table, ISupportErrorInfo and the internal
// interface that hands the wrapped profile to a recognizer.
//
// RecogProfileComObject, a WrappingComObject (WrappingComObject.h) of the
// profile, holds what every profile offers (ICvnRecogProfile:
// names, type, control, XML, name and id; the internal get, set and factory
// registration); PageRecogProfileMembers adds the page profile's members
// over it (recognizer, orientation, word separators, the internal page
// get and set). A server writes its class as
//   class ProfileObject final : public PageRecogProfileMembers<RecogProfileComObject<Traits>>
// with its own members and TARN_COM_DISPATCH, and its dispatch table from
// TARN_RECOG_PROFILE_DISP_ROWS and TARN_PAGE_PROFILE_DISP_ROWS.
//
// How the servers differ is their traits, a small policy:
//   using Interface, Internal;          the default and the internal interface
//   using Wrapped;                      the class a set must be (its Create(-1) makes one)
//   static constexpr const IID& kIid, kInternalIid, kKindIid;
//                                       the default, the internal and the page
//                                       or zone profile interface
//   static constexpr const wchar_t* kSource;   the ProgID for error information
//   static constexpr const wchar_t* kControlDll, kControlClass;  GetControlInfo's answer
//   static constexpr const wchar_t* kForeignText;  the refusal of a foreign set
//                                       (null: a plain E_FAIL, without error information)
//   static constexpr bool kXmlFailuresAnswered;    a failed XML save or load answers
//                                       E_FAIL with error information (false: S_OK,
//                                       as the host's editing control of some servers expects)
//   static constexpr bool kEveryMemberNeedsProfile;  GetControlInfo and CreateRecognizer
//                                       too answer NothingWrapped() when nothing is wrapped
//   static constexpr bool kRegistrationKeepsLibrary;  RegisterFactory locks the module
//                                       for the life of the process (the registered
//                                       factory's code must stay loaded)
//   static tarn::com::ComModule& Module();
//   static HRESULT NothingWrapped();    the answer of an object that wraps nothing
//   static void Register();             the factory registration of RegisterFactory
// and, for PageRecogProfileMembers:
//   static constexpr const CLSID& kRecognizerClsid; static constexpr const IID& kRecognizerIid;
//   static std::wstring WordSeparators(Wrapped&);
//
// Cost: every member is one guarded call on the wrapped profile.
#pragma once

#include <string>

#include "tarn/CvnRecogInterfaces.h"
#include "tarn/RecogProfile.h"
#include "tarn/RecognizerComEdge.h"
#include "tarn/WrappingComObject.h"
#include "tarn/platform/ComObject.h"
#include "tarn/platform/DispatchRows.h"

// The get and put of a text, flag or other value setting of a profile
// object's class: `Get` and `Set` are the wrapped profile's members, a
// value crosses as `ComType` and is set as `WrappedType`.
#define TARN_PROFILE_STRING_PROPERTY(Name, Get, Set)                                                 \
  HRESULT get_##Name(BSTR* value) override { return this->Text(value, [](W& p) { return p.Get(); }); } \
  HRESULT put_##Name(BSTR value) override {                                                          \
    return this->With([&](W& p) {                                                                    \
      p.Set(::tarn::com::FromBstr(value));                                                           \
      return S_OK;                                                                                   \
    });                                                                                              \
  }
#define TARN_PROFILE_BOOL_PROPERTY(Name, Get, Set)                                                 \
  HRESULT get_##Name(VARIANT_BOOL* value) override {                                              \
    return this->Value(value, [](W& p) { return ::Tarn::com_edge::ToVariantBool(p.Get()); });     \
  }                                                                                               \
  HRESULT put_##Name(VARIANT_BOOL value) override {                                               \
    return this->With([&](W& p) {                                                                 \
      p.Set(::Tarn::com_edge::FromVariantBool(value));                                            \
      return S_OK;                                                                                \
    });                                                                                           \
  }
#define TARN_PROFILE_VALUE_PROPERTY(Name, ComType, WrappedType, Get, Set)                          \
  HRESULT get_##Name(ComType* value) override {                                                   \
    return this->Value(value, [](W& p) { return static_cast<ComType>(p.Get()); });                \
  }                                                                                               \
  HRESULT put_##Name(ComType value) override {                                                    \
    return this->With([&](W& p) {                                                                 \
      p.Set(static_cast<WrappedType>(value));                                                     \
      return S_OK;                                                                                \
    });                                                                                           \
  }

namespace Tarn::com_edge {

// The profile kind of an object's traits (WrappingComObject.h): a new
// profile is made with index -1; the default interface derives from
// ICvnRecogProfile and the page or zone profile interface.
template <typename Traits>
struct RecogProfileKind : Traits {
  static typename Traits::Wrapped* Create() { return Traits::Wrapped::Create(-1); }
  static bool IsShared(REFIID iid) {
    return IsEqualIID(iid, IID_ICvnRecogProfile) || IsEqualIID(iid, Traits::kKindIid);
  }
};

template <typename ServerTraits>
class RecogProfileComObject
    : public WrappingComObject<RecogProfileKind<ServerTraits>, typename ServerTraits::Wrapped> {
  using Base = WrappingComObject<RecogProfileKind<ServerTraits>, typename ServerTraits::Wrapped>;

 public:
  using Traits = ServerTraits;
  using W = typename Traits::Wrapped;
  using Base::Base;

  // ---- ICvnRecogProfile
  HRESULT get_Classname(BSTR* value) override { return this->Text(value, [](W& p) { return p.GetClassname(); }); }
  HRESULT get_Displayname(BSTR* value) override {
    return this->Text(value, [](W& p) { return p.GetDisplayname(); });
  }
  HRESULT get_Description(BSTR* value) override {
    return this->Text(value, [](W& p) { return p.GetDescription(); });
  }
  HRESULT get_Type(CvnRecogType* value) override {
    return this->Value(value, [](W& p) { return static_cast<CvnRecogType>(p.GetType()); });
  }
  HRESULT get_Subtype(CvnRecogSubtype* value) override {
    return this->Value(value, [](W& p) { return static_cast<CvnRecogSubtype>(p.GetSubtype()); });
  }
  HRESULT GetControlInfo(BSTR* dll_name, BSTR* class_name) override {
    if (dll_name == nullptr || class_name == nullptr) return E_POINTER;
    if (Traits::kEveryMemberNeedsProfile && this->wrapped_ == nullptr) return Traits::NothingWrapped();
    return Guarded(Traits::kIid, Traits::kSource,
                   [&] { return TwoStrings(dll_name, Traits::kControlDll, class_name, Traits::kControlClass); });
  }
  HRESULT get_DataXML(BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    return this->With([&](W& p) {
      std::wstring xml;
      if (!p.SaveXML(xml) && Traits::kXmlFailuresAnswered)
        return this->Fail(L"The profile could not be written as XML.");
      return OutString(value, xml);
    });
  }
  HRESULT put_DataXML(BSTR value) override {
    return this->With([&](W& p) {
      std::wstring xml = tarn::com::FromBstr(value);
      if (!p.LoadXML(xml) && Traits::kXmlFailuresAnswered)
        return this->Fail(L"The profile could not be read from the XML text.");
      return S_OK;
    });
  }
  TARN_PROFILE_STRING_PROPERTY(Name, GetName, SetName)
  TARN_PROFILE_VALUE_PROPERTY(Id, LONG, int32_t, GetId, SetId)

  // ---- The internal interface
  HRESULT GetRecogProfile(RecogProfile** profile) override { return this->Current(profile); }
  HRESULT SetRecogProfile(RecogProfile* profile) override { return this->Replace(profile); }
  HRESULT RegisterFactory() override {
    return Guarded(Traits::kIid, Traits::kSource, [&] {
      Traits::Register();
      if constexpr (Traits::kRegistrationKeepsLibrary) Traits::Module().Lock();
      return S_OK;
    });
  }

 protected:
  ~RecogProfileComObject() override = default;
};

// The members of the page profile interface (and of the internal page
// interface) over a profile object `Base`.
template <typename Base>
class PageRecogProfileMembers : public Base {
 public:
  using Traits = typename Base::Traits;
  using W = typename Base::W;
  using Base::Base;

  HRESULT CreateRecognizer(ICvnPageRecognizer** recognizer) override {
    if (recognizer == nullptr) return E_POINTER;
    if constexpr (Traits::kEveryMemberNeedsProfile) {
      *recognizer = nullptr;
      if (this->wrapped_ == nullptr) return Traits::NothingWrapped();
    }
    return CoCreateInstance(Traits::kRecognizerClsid, nullptr, CLSCTX_ALL, Traits::kRecognizerIid,
                            reinterpret_cast<void**>(recognizer));
  }
  TARN_PROFILE_BOOL_PROPERTY(DetectOrientation, GetDetectOrientation, SetDetectOrientation)
  HRESULT GetWordSeparators(BSTR* value) override {
    return this->Text(value, [](W& p) { return Traits::WordSeparators(p); });
  }
  HRESULT GetPageRecogProfile(PageRecogProfile** profile) override { return this->Current(profile); }
  HRESULT SetPageRecogProfile(PageRecogProfile* profile) override { return this->Replace(profile); }
};

}  // namespace Tarn::com_edge

// The dispatch rows of ICvnRecogProfile's members (ids 1 to 10) and of the
// page profile's (20 to 22), for the table of a profile whose thunks take
// `I`.
#define TARN_RECOG_PROFILE_DISP_ROWS(I)                                                                          \
  TARN_DISP_GET(I, 1, Classname, VT_BSTR, BSTR), TARN_DISP_GET(I, 2, Displayname, VT_BSTR, BSTR),               \
      TARN_DISP_GET(I, 3, Description, VT_BSTR, BSTR), TARN_DISP_GET(I, 4, Type, VT_I4, CvnRecogType),          \
      TARN_DISP_GET(I, 5, Subtype, VT_I4, CvnRecogSubtype),                                                     \
      {7, L"GetControlInfo", DISPATCH_METHOD,                                                                   \
       [](void* s, const ::tarn::com::DispCall& c) {                                                            \
         return static_cast<I*>(s)->GetControlInfo(c.Out<BSTR>(0), c.Out<BSTR>(1));                             \
       },                                                                                                       \
       2, {TARN_DISP_OUT(VT_BSTR), TARN_DISP_OUT(VT_BSTR)}},                                                    \
      TARN_DISP_PROP_S(I, 8, DataXML), TARN_DISP_PROP_S(I, 9, Name), TARN_DISP_PROP_L(I, 10, Id)

#define TARN_PAGE_PROFILE_DISP_ROWS(I)                                                                   \
  TARN_DISP_RESULT(I, 20, CreateRecognizer, ICvnPageRecognizer*, TARN_DISP_RET(VT_DISPATCH)),           \
      TARN_DISP_PROP_B(I, 21, DetectOrientation),                                                       \
      TARN_DISP_RESULT(I, 22, GetWordSeparators, BSTR, TARN_DISP_RET(VT_BSTR))
