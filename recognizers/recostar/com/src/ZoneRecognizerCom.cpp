// CvnZoneRecognizerRecoStar: the RecoStar zone recognizer as a COM object.
// It takes the image, the profile and the character collection out of their
// COM objects through their internal interfaces and reads one rectangle.
#include "ComSupport.h"
#include "ZoneRecognizerRecoStar.h"
#include "tarn/RecogProfile.h"
#include "tarn/RecognizerComObject.h"

namespace Tarn::recostar_com {
namespace {

using tarn::com::DispCall;
using tarn::com::ParamKind;

// Ties the zone recognizer to the shared recognizer object. A call of Recognize, direct or through
// Invoke, ends in RecognizeObjects, which unwraps its arguments and runs the ZoneRecognizer that
// Create made or a set put in its place.
struct ZoneRecognizerTraits {
  using Interface = ICvnZoneRecognizerRecoStar;
  using Internal = ICvnZoneRecognizerInt;
  using Kind = ZoneRecognizer;
  using Wrapped = ZoneRecognizerRecoStar;
  static constexpr const IID& kIid = IID_ICvnZoneRecognizerRecoStar;
  static constexpr const IID& kInternalIid = IID_ICvnZoneRecognizerInt;
  static constexpr const wchar_t* kSource = L"CvnRecoStar.CvnZoneRecognizerRecoStar.1";
  static constexpr const wchar_t* kForeignText = L"The recognizer is not a RecoStar zone recognizer.";
  static ZoneRecognizer* Create() { return ZoneRecognizerRecoStar::Create(); }
  static tarn::com::ComModule& Module() { return recostar_com::Module(); }
  static HRESULT NothingWrapped() { return NoWrappedObject(kIid, kSource); }
  // The RecoStar interface derives from this one, so FindInterface can answer both ids with one
  // pointer.
  static bool IsShared(REFIID iid) { return IsEqualIID(iid, IID_ICvnZoneRecognizer); }
};
constexpr const wchar_t* kSource = ZoneRecognizerTraits::kSource;

class ZoneRecognizerObject final : public com_edge::RecognizerComObject<ZoneRecognizerTraits> {
 public:
  using RecognizerComObject::RecognizerComObject;
  TARN_COM_DISPATCH(kTable, ICvnZoneRecognizerRecoStar)

  HRESULT Recognize2(IPnxImage*, ICvnZoneRecogProfile*, LONG, SAFEARRAY*, SAFEARRAY*, SAFEARRAY*, SAFEARRAY*,
                     SAFEARRAY**, SAFEARRAY**) override {
    // Answers before looking at any argument, so the out-arrays stay as the caller left them.
    return E_NOTIMPL;
  }
  HRESULT Recognize(IPnxImage* image, ICvnZoneRecogProfile* profile, LONG left, LONG top, LONG width, LONG height,
                    BSTR* text, double* confidence, IPnxXDocChars* characters) override {
    // The typed pointers become plain IUnknown pointers here, so that direct calls and Invoke
    // share one implementation.
    return RecognizeObjects(image, profile, left, top, width, height, text, confidence, characters);
  }
  // Recognize over the objects as they come: each is only asked for its
  // internal interface, so an object of another kind answers E_NOINTERFACE.
  // Invoke calls it with its VT_DISPATCH arguments as they are, which may be
  // any object at all.
  HRESULT RecognizeObjects(IUnknown* image, IUnknown* profile, LONG left, LONG top, LONG width, LONG height,
                           BSTR* text, double* confidence, IUnknown* characters) {
    // The confidence is required like the text, because it is later passed to the recognizer by
    // reference. Only characters may be null.
    if (text == nullptr || confidence == nullptr) return E_POINTER;
    if (image == nullptr || profile == nullptr) return E_POINTER;
    // Tested by hand because this method does not go through With; the call inside the guarded
    // part below relies on it.
    if (wrapped_ == nullptr) return ZoneRecognizerTraits::NothingWrapped();
    // The internal interfaces, released on every way out.
    struct Held {
      // Starts as null so that the destructor has nothing to release when an earlier step returns
      // first. The three holders live until the method ends, which keeps the COM objects alive
      // while the recognizer works on what they wrap.
      IUnknown* p = nullptr;
      ~Held() {
        if (p != nullptr) p->Release();
      }
    } imageInt, profileInt, charsInt;
    HRESULT result = image->QueryInterface(IID_IPnxImageInt, reinterpret_cast<void**>(&imageInt.p));
    if (FAILED(result)) return result;
    Tarn::Image* wrappedImage = nullptr;
    // The cast is right because QueryInterface stored a pointer to exactly this interface in p,
    // and IUnknown is its base.
    result = static_cast<IPnxImageInt*>(imageInt.p)->GetImage(&wrappedImage);
    if (FAILED(result)) return result;
    result = profile->QueryInterface(IID_ICvnZoneRecogProfileInt, reinterpret_cast<void**>(&profileInt.p));
    if (FAILED(result)) return result;
    // Declared as the general profile class, which is what GetRecogProfile hands out; whether it
    // is a zone profile is decided below. If it stays null, the dynamic_cast gives null too and
    // the recognizer refuses it in the same way.
    RecogProfile* wrappedProfile = nullptr;
    result = static_cast<ICvnZoneRecogProfileInt*>(profileInt.p)->GetRecogProfile(&wrappedProfile);
    if (FAILED(result)) return result;
    // Remains null when the caller wants no characters, and is passed on like that.
    XDocChars* wrappedChars = nullptr;
    if (characters != nullptr) {
      result = characters->QueryInterface(IID_IPnxXDocCharsInt, reinterpret_cast<void**>(&charsInt.p));
      if (FAILED(result)) return result;
      result = static_cast<IPnxXDocCharsInt*>(charsInt.p)->GetXDocChars(&wrappedChars);
      if (FAILED(result)) return result;
    }
    // The return type must be stated: the body returns an int32_t in one place and an HRESULT in
    // another, and C++ deduces no common type from the two.
    return Guarded(IID_ICvnZoneRecognizerRecoStar, kSource, [&]() -> HRESULT {
      std::wstring read;
      // A page profile's wrapped object is no zone profile: the recognizer
      // refuses a null one with its own error.
      auto* zoneProfile = dynamic_cast<ZoneRecogProfile*>(wrappedProfile);
      // The confidence goes straight into the caller's variable, so it may already have changed
      // when the call then fails.
      const int32_t answered = wrapped_->Recognize(wrappedImage, zoneProfile, left, top, width, height, read,
                                                      *confidence, wrappedChars, false, nullptr);
      // A negative answer is a failure code and is returned unchanged: -2147467259 is E_FAIL,
      // 0x80004005. Zero and positive answers count as success and are dropped; the caller gets
      // the result of OutString, so an answer of 1 does not reach it.
      if (answered < 0) return answered;
      return OutString(text, read);
    });
  }

  HRESULT GetZoneRecognizer(ZoneRecognizer** recognizer) override { return Current(recognizer); }
  // After a null or refused set the object wraps nothing, and RecognizeObjects answers
  // NothingWrapped() until a fitting recognizer is set.
  HRESULT SetZoneRecognizer(ZoneRecognizer* recognizer) override { return Replace(recognizer); }

 private:
  // Private, so that the object cannot live on the stack or be deleted from outside; its life ends
  // through its reference count.
  ~ZoneRecognizerObject() override = default;

  static const tarn::com::DispMember kMembers[];
  static const tarn::com::DispTable kTable;
};

using I = ICvnZoneRecognizerRecoStar;
// The position of each type in a row is the index that its lambda reads with, so both must be
// changed together.
const tarn::com::DispMember ZoneRecognizerObject::kMembers[] = {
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
       return static_cast<ZoneRecognizerObject*>(static_cast<I*>(s))
           ->RecognizeObjects(c.Unknown(0), c.Unknown(1), c.Long(2), c.Long(3), c.Long(4), c.Long(5), c.Out<BSTR>(6),
                              c.Out<double>(7), c.Unknown(8));
     },
     9,
     {{VT_DISPATCH, ParamKind::In},
      {VT_DISPATCH, ParamKind::In},
      {VT_I4, ParamKind::In},
      {VT_I4, ParamKind::In},
      {VT_I4, ParamKind::In},
      {VT_I4, ParamKind::In},
      {VT_BSTR, ParamKind::Out},
      {VT_R8, ParamKind::Out},
      {VT_DISPATCH, ParamKind::In}}},
    {7, L"Recognize2", DISPATCH_METHOD,
     [](void* s, const DispCall& c) {
       // Passes null for the image and the profile, since Recognize2 expects typed pointers and
       // Invoke may bring any object; the method ignores both.
       return static_cast<I*>(s)->Recognize2(nullptr, nullptr, c.Long(2), c.Array(3), c.Array(4), c.Array(5),
                                             c.Array(6), c.Out<SAFEARRAY*>(7), c.Out<SAFEARRAY*>(8));
     },
     9,
     {{VT_DISPATCH, ParamKind::In},
      {VT_DISPATCH, ParamKind::In},
      {VT_I4, ParamKind::In},
      {VT_ARRAY | VT_I4, ParamKind::In},
      {VT_ARRAY | VT_I4, ParamKind::In},
      {VT_ARRAY | VT_I4, ParamKind::In},
      {VT_ARRAY | VT_I4, ParamKind::In},
      {VT_ARRAY | VT_BSTR, ParamKind::Out},
      {VT_ARRAY | VT_R8, ParamKind::Out}}},
    {8, L"GetVersion", DISPATCH_METHOD,
     [](void* s, const DispCall& c) { return static_cast<I*>(s)->GetVersion(c.Out<BSTR>(0), c.Out<BSTR>(1)); }, 2,
     {{VT_BSTR, ParamKind::Out}, {VT_BSTR, ParamKind::Out}}},
};
// Made after kMembers, whose size and contents it needs.
const tarn::com::DispTable ZoneRecognizerObject::kTable = tarn::com::MakeDispTable(ZoneRecognizerObject::kMembers);

}  // namespace

// Listed in kClasses of ServerModule.cpp as the creator for the zone recognizer's class.
HRESULT CreateZoneRecognizer(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<ZoneRecognizerObject>(outer, iid, object);
}

}  // namespace Tarn::recostar_com
