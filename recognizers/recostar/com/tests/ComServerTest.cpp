// The CvnRecoStar2 COM server as a Windows host sees it: the library is
// loaded by path and registered into a test registry file, the classes are
// created by ProgID through CoCreateInstance and driven through their
// vtables and through IDispatch. The test does not link the recognizer: it
// reaches it only through the registry.
#include <gtest/gtest.h>

#include <array>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ComSupport.h"
#include "tarn/CvnRecoStarLib.h"
#include "tarn/Image.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Com.h"
#include "tarn/platform/ComObject.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/RecoStarJobRecord.h"
#include "tarn/testing/RecoStarScript.h"
#include "tarn/testing/ComServerFixture.h"

namespace {

using tarn::com::AllocBstr;
using tarn::com::FromBstr;
using tarn::platform::FromUtf8;

// Most tests here start from a server that SetUp has just registered, create its objects by ProgID
// and judge them by return codes, out parameters and reference counts. Images, documents and
// character lists are built natively and wrapped with the PnxCreate functions before the server
// sees them. Where recognition has to yield text, a scripted engine result is installed first,
// because the page itself is blank and the expected words come from the script. Out parameters
// often start from an impossible value, so a write that did not happen, or should not have, shows
// up. The unload checks depend on earlier references being released first. The last test needs no
// registered server and calls the exception guard directly.
template <typename T>
using Ref = tarn::testing::ComRef<T>;
using Bstr = tarn::testing::ComBstr;

// The host's image object of a blank bitonal 300 dpi page.
HRESULT BlankPnxImage(uint32_t width, uint32_t height, Ref<IPnxImage>& object) {
  // The result is kept in a variable so that the local reference is dropped whether or not the
  // wrapper was made. After a successful return the image lives through the wrapper alone, and the
  // caller has nothing native to release.
  Tarn::Image* image = Tarn::Image::Create();
  tarn::testing::MakeBlankPage(image, tarn::testing::PageKind::kBitonal, width, height, 300, 300);
  const HRESULT made = PnxCreateImage(image, &object.p);
  image->Release();
  return made;
}

// The arguments of the zone recognizer's Recognize through Invoke, last
// first: image, profile, left, top, width, height, out text, out confidence,
// characters (none: VT_EMPTY).
struct ZoneRecognizeArguments {
  // The pointers are borrowed: no reference is added, so the objects and both out variables must
  // outlive the Invoke call, and the variants must not be cleared with VariantClear, which would
  // release the objects.
  ZoneRecognizeArguments(IDispatch* image, IDispatch* profile, std::array<LONG, 4> box, BSTR* text,
                         double* confidence, IDispatch* characters) {
    for (auto& a : args) VariantInit(&a);
    args[8].vt = VT_DISPATCH;
    args[8].pdispVal = image;
    args[7].vt = VT_DISPATCH;
    args[7].pdispVal = profile;
    // The box runs left, top, width, height and fills slots 6 down to 3: {100, 200, 50, 40} puts
    // 100 in args[6] and 40 in args[3].
    for (int i = 0; i < 4; ++i) {
      args[6 - i].vt = VT_I4;
      args[6 - i].lVal = box[size_t(i)];
    }
    // By-reference variants carry the address of the caller's variable, so Invoke can write the
    // text and the confidence straight into the test's locals.
    args[2].vt = VT_BYREF | VT_BSTR;
    args[2].pbstrVal = text;
    args[1].vt = VT_BYREF | VT_R8;
    args[1].pdblVal = confidence;
    // A null collection is sent as VT_EMPTY, not as a VT_DISPATCH holding null, which makes it an
    // omitted argument; the pointer stored below is then ignored.
    args[0].vt = characters == nullptr ? VT_EMPTY : VT_DISPATCH;
    args[0].pdispVal = characters;
  }
  VARIANT args[9];
  // params points into args of this same object. A copy of the struct would still point at the
  // original's array, so it has to be used in place.
  DISPPARAMS params{args, nullptr, 9, 0};
};

class ComServer : public tarn::testing::ComServerFixture {
 protected:
  // Runs before each test of the fixture, so a test may unregister the server or change its keys
  // without disturbing the next one.
  void SetUp() override {
    tarn::testing::RecordRecoStarJobs(temp_.File("record.txt"));
    RegisterServer(TARN_RECOSTAR_LIBRARY);
  }
};

TEST_F(ComServer, RegistryFilesAsCommitted) {
  ExpectRegistryFilesAsCommitted("recognizers/recostar/com/tests/registry", "CvnRecoStar2",
                                 L"CLSID\\{17ADACE1-5EBA-4EBA-B691-901DAB122CC7}");
}

TEST_F(ComServer, RegistryEntriesOfEveryClassAndTheAppId) {
  const std::wstring library = Value(L"CLSID\\{17ADACE1-5EBA-4EBA-B691-901DAB122CC7}\\InprocServer32");
  // Compares file identity, not spelling, so a relative or differently written path to the same
  // library passes.
  EXPECT_TRUE(std::filesystem::equivalent(tarn::platform::ToUtf8(library), TARN_RECOSTAR_LIBRARY));
  for (const RegisteredClass& c :
       {RegisteredClass{L"{386FB631-AB6D-4C92-86E8-69B14550DA68}", L"CvnPageRecognizerRecoStar",
                        L"CvnRecoStar.CvnPageRecognizerRecoStar.1", L"CvnRecoStar.CvnPageRecognizerRecoStar"},
        RegisteredClass{L"{849A2B2C-DACD-4539-8EBA-7A764BC28F52}", L"CvnPageRecogProfileRecoStar",
                        L"CvnRecoStar.CvnPageRecogProfileRecoSt.1", L"CvnRecoStar.CvnPageRecogProfileRecoStar"},
        RegisteredClass{L"{17ADACE1-5EBA-4EBA-B691-901DAB122CC7}", L"CvnZoneRecognizerRecoStar",
                        L"CvnRecoStar.CvnZoneRecognizerRecoStar.1", L"CvnRecoStar.CvnZoneRecognizerRecoStar"},
        RegisteredClass{L"{F5269FFE-48A0-4968-B00D-0E477901E44D}", L"CvnZoneRecogProfileRecoStar",
                        L"CvnRecoStar.CvnZoneRecogProfileRecoSt.1", L"CvnRecoStar.CvnZoneRecogProfileRecoStar"}}) {
    // A ProgID is at most 39 characters.
    EXPECT_LE(std::wcslen(c.progid), 39u);
    // The version-independent names have to fit as well. The longest, for the page and zone
    // profiles, have 11 characters, a dot and 27 more, which is exactly 39.
    EXPECT_LE(std::wcslen(c.independent), 39u);
    ExpectClassKeys(c, L"{09ACDF03-5F7E-4ECB-9B74-894964CB92BF}", L"{4DBE7A4C-5637-40EF-ACBD-FAB629687539}");
  }
  // Shows why the versioned profile names end in RecoSt: 11 characters, a dot, 25 characters and
  // ".1" make 39. With RecoStar written out the name would have 41.
  EXPECT_EQ(std::wcslen(L"CvnRecoStar.CvnPageRecogProfileRecoSt.1"), 39u);
  EXPECT_EQ(Value(L"AppID\\{09ACDF03-5F7E-4ECB-9B74-894964CB92BF}"), L"CvnRecoStar");
  EXPECT_EQ(Value(L"AppID\\CvnRecoStar.DLL", L"AppID"), L"{09ACDF03-5F7E-4ECB-9B74-894964CB92BF}");
  EXPECT_EQ(Value(L"TypeLib\\{4DBE7A4C-5637-40EF-ACBD-FAB629687539}\\5.0"), L"CvnRecoStarLib");
  EXPECT_EQ(Value(L"Interface\\{A5E57115-A86E-4859-B4E1-C668F8B06FFE}"), L"ICvnZoneRecognizerRecoStar");

  // Unregistration removes the entries and keeps the shared keys.
  ASSERT_EQ(Entry("DllUnregisterServer")(), S_OK);
  std::vector<tarn::platform::RegistryKeyRecord> keys;
  // The registry file is parsed directly instead of being asked for known keys, so a leftover
  // nobody thought of is found too.
  std::ifstream in(registry_, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(tarn::platform::ParseRegistryText(text, keys));
  std::vector<std::wstring> left;
  for (const auto& k : keys) left.push_back(k.path);
  // The whole list is compared, order included. A class key left under CLSID would add a path and
  // fail, and so would the loss of one of the four shared parents.
  EXPECT_EQ(left, (std::vector<std::wstring>{L"HKEY_CLASSES_ROOT\\AppID", L"HKEY_CLASSES_ROOT\\CLSID",
                                             L"HKEY_CLASSES_ROOT\\TypeLib", L"HKEY_CLASSES_ROOT\\Interface"}));
  // The lookup by name has to miss as well, which shows that the runtime sees the change and does
  // not answer from the earlier registration.
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"CvnRecoStar.CvnZoneRecognizerRecoStar", &clsid), REGDB_E_CLASSNOTREG);
}

TEST_F(ComServer, RegistrationKeepsTheCallersLocale) {
  // Sets a known locale on this thread so that it can be compared after each call. SetUp has
  // already registered the server, so the registration below runs over existing entries and must
  // still succeed.
  SetThreadLocale(0x407);
  EXPECT_EQ(Entry("DllRegisterServer")(), S_OK);
  EXPECT_EQ(GetThreadLocale(), 0x407u);
  EXPECT_EQ(Entry("DllUnregisterServer")(), S_OK);
  EXPECT_EQ(GetThreadLocale(), 0x407u);
}

TEST_F(ComServer, ZoneReadThroughTheRegistry) {
  // Two characters on one line, with 255 and 204 as their last values. The confidence expected
  // below is 204 / 255 = 0.8, that of the weaker character; the mean of the two would be 0.9.
  tarn::testing::RecoStarScript()
      .Line()
      .Word()
      .Rect('4', 3, 4, 7, 9, 255)
      .Rect('2', 12, 4, 7, 9, 204)
      .Line()
      .Install(temp_.File("script.txt"));
  Ref<ICvnZoneRecogProfileRecoStar> profile;
  ASSERT_EQ(Create(u"CvnRecoStar.CvnZoneRecogProfileRecoStar", IID_ICvnZoneRecogProfileRecoStar, profile), S_OK);
  Bstr empty;
  empty.b = SysAllocString(u"");
  ASSERT_EQ(profile->put_IPP(empty.b), S_OK);
  Ref<ICvnZoneRecognizer> recognizer;
  ASSERT_EQ(Create(u"CvnRecoStar.CvnZoneRecognizerRecoStar", IID_ICvnZoneRecognizerRecoStar, recognizer), S_OK);

  Ref<IPnxImage> pnxImage;
  // The page is large enough for the zone used below: left 100 plus width 50 is 150 of 400, and
  // top 200 plus height 40 is 240 of 300.
  ASSERT_EQ(BlankPnxImage(400, 300, pnxImage), S_OK);
  // The native pointer is kept next to the wrapper so that the test can count the characters the
  // server added through the COM side. Its reference is given up only after that count.
  Tarn::XDocChars* chars = Tarn::XDocChars::Create();
  Ref<IPnxXDocChars> pnxChars;
  ASSERT_EQ(PnxCreateXDocChars(chars, reinterpret_cast<IPnxXDocChars**>(pnxChars.out())), S_OK);

  Bstr text;
  // A confidence of -1 cannot come from a recognition, so a call that returned S_OK without
  // writing it would be noticed.
  double confidence = -1;
  ASSERT_EQ(recognizer->Recognize(pnxImage.p, profile.p, 100, 200, 50, 40, &text.b, &confidence, pnxChars.p), S_OK);
  EXPECT_EQ(text.text(), L"42");
  EXPECT_DOUBLE_EQ(confidence, 0.8);
  EXPECT_EQ(chars->GetCount(), 2u);
  chars->Release();

  // Without the character collection, through IDispatch by name.
  Ref<IDispatch> dispatch;
  ASSERT_EQ(recognizer->QueryInterface(IID_IDispatch, dispatch.out()), S_OK);
  // The name is given in lower case on purpose of the lookup: IDispatch names are matched without
  // regard to case, so this must find Recognize.
  LPOLESTR name[] = {const_cast<LPOLESTR>(u"recognize")};
  DISPID id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, name, 1, 0, &id), S_OK);
  // The number is part of the contract, since a client may have bound to it early. The next test
  // calls Invoke with a literal 6 and relies on it.
  EXPECT_EQ(id, 6);
  Bstr byName;
  double conf2 = 0;
  ZoneRecognizeArguments call(pnxImage.p, profile.p, {100, 200, 50, 40}, &byName.b, &conf2, nullptr);
  // No result variant is passed, because the text and the confidence come back through the two
  // by-reference arguments.
  ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &call.params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(byName.text(), L"42");
  EXPECT_DOUBLE_EQ(conf2, 0.8);
}

// Invoke hands a VT_DISPATCH argument over as the object it is: an object of
// another class in the place of the image, the profile, the characters or
// the document is refused with E_NOINTERFACE, and nothing is written out.
TEST_F(ComServer, DispatchRefusesObjectsOfAnotherKind) {
  Ref<IDispatch> zoneRecognizer, zoneProfile, pageRecognizer, pageProfile;
  ASSERT_EQ(Create(u"CvnRecoStar.CvnZoneRecognizerRecoStar", IID_IDispatch, zoneRecognizer), S_OK);
  ASSERT_EQ(Create(u"CvnRecoStar.CvnZoneRecogProfileRecoStar", IID_IDispatch, zoneProfile), S_OK);
  ASSERT_EQ(Create(u"CvnRecoStar.CvnPageRecognizerRecoStar", IID_IDispatch, pageRecognizer), S_OK);
  ASSERT_EQ(Create(u"CvnRecoStar.CvnPageRecogProfileRecoStar", IID_IDispatch, pageProfile), S_OK);
  Ref<IPnxImage> pnxImage;
  ASSERT_EQ(BlankPnxImage(40, 30, pnxImage), S_OK);
  Tarn::XDocument* document = Tarn::XDocument::Create();
  Ref<IPnxXDocument> pnxDocument;
  ASSERT_EQ(PnxCreateXDocument(document, &pnxDocument.p), S_OK);
  // From here on the wrapper keeps the document alive; the test needs no native access to it.
  document->Release();

  // Zone Recognize: image, profile, characters (the arguments in reverse).
  struct ZoneCase {
    // Goes into the trace, so that a failure names the argument that was swapped.
    const char* name;
    IDispatch* image;
    IDispatch* profile;
    IDispatch* characters;
  };
  // Each row puts a foreign object in one place and keeps the other arguments valid, so the
  // refusal can only be due to that place. The foreign objects are real IDispatch objects of this
  // server, which means that a check for IDispatch alone would let them through.
  for (const ZoneCase& c : {ZoneCase{"image", pageRecognizer.p, zoneProfile.p, nullptr},
                            ZoneCase{"profile", pnxImage.p, pageRecognizer.p, nullptr},
                            ZoneCase{"characters", pnxImage.p, zoneProfile.p, pageProfile.p}}) {
    SCOPED_TRACE(c.name);
    Bstr text;
    double confidence = -1;
    ZoneRecognizeArguments call(c.image, c.profile, {1, 1, 1, 1}, &text.b, &confidence, c.characters);
    EXPECT_EQ(zoneRecognizer->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &call.params, nullptr, nullptr, nullptr),
              E_NOINTERFACE);
    // The starting values, null and -1, must survive: the objects are checked before any result is
    // written.
    EXPECT_EQ(text.b, nullptr);
    EXPECT_EQ(confidence, -1);
  }
  // Page Recognize: document, profile, page number.
  for (IDispatch* foreign : {zoneProfile.p, pageRecognizer.p}) {
    for (bool asDocument : {true, false}) {
      VARIANT args[3];
      for (auto& a : args) VariantInit(&a);
      args[2].vt = VT_DISPATCH;
      // The arguments are reversed here too: the document is in slot 2, the profile in slot 1 and
      // the page number in slot 0.
      args[2].pdispVal = asDocument ? foreign : static_cast<IDispatch*>(pnxDocument.p);
      args[1].vt = VT_DISPATCH;
      args[1].pdispVal = asDocument ? pageProfile.p : foreign;
      args[0].vt = VT_I4;
      args[0].lVal = -1;
      DISPPARAMS params{args, nullptr, 3, 0};
      EXPECT_EQ(pageRecognizer->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
                E_NOINTERFACE)
          << asDocument;
    }
  }
}

TEST_F(ComServer, ProfileRulesThroughTheInterfaces) {
  Ref<ICvnZoneRecogProfileRecoStar> zone;
  ASSERT_EQ(Create(u"CvnRecoStar.CvnZoneRecogProfileRecoStar", IID_ICvnZoneRecogProfileRecoStar, zone), S_OK);
  Ref<ICvnPageRecogProfileRecoStar> page;
  ASSERT_EQ(Create(u"CvnRecoStar.CvnPageRecogProfileRecoStar", IID_ICvnPageRecogProfileRecoStar, page), S_OK);
  // VARIANT_BOOL: only -1 is true; true reads back as -1.
  for (const auto& [in, out] : {std::pair<VARIANT_BOOL, VARIANT_BOOL>{1, 0}, {-1, -1}, {0, 0}, {2, 0}}) {
    ASSERT_EQ(page->put_CorrectSplitNumbers(in), S_OK);
    // 7 is neither of the two legal results, so a getter that leaves its out parameter alone
    // cannot pass.
    VARIANT_BOOL read = 7;
    ASSERT_EQ(page->get_CorrectSplitNumbers(&read), S_OK);
    EXPECT_EQ(read, out) << in;
  }
  // Every member answers E_POINTER for a null out pointer.
  EXPECT_EQ(page->get_WordSeparators(nullptr), E_POINTER);
  EXPECT_EQ(page->GetWordSeparators(nullptr), E_POINTER);
  EXPECT_EQ(zone->get_Languages(nullptr), E_POINTER);
  EXPECT_EQ(zone->get_VotingRisk(nullptr), E_POINTER);
  EXPECT_EQ(zone->get_Type(nullptr), E_POINTER);
  EXPECT_EQ(zone->GetCountryInfo(0, nullptr, nullptr, nullptr, nullptr), E_POINTER);
  CvnRecogType type{};
  ASSERT_EQ(page->get_Type(&type), S_OK);
  EXPECT_EQ(type, CvnRecogTypePage);
  ASSERT_EQ(zone->get_Type(&type), S_OK);
  EXPECT_EQ(type, CvnRecogTypeZone);
  Bstr empty;
  // The BSTR was not allocated and is still null, which COM treats as an empty string. The setter
  // accepts it, and the language list then reads back as USA instead of as empty.
  ASSERT_EQ(page->put_Languages(empty.b), S_OK);
  Bstr languages;
  ASSERT_EQ(page->get_Languages(&languages.b), S_OK);
  EXPECT_EQ(languages.text(), L"USA");
  LONG count = 5;
  EXPECT_EQ(zone->GetDictionaryCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  // With no dictionaries, index 0 is already past the end, yet the call answers S_OK and leaves
  // the out pointer alone. A plain BSTR holds the marker address, because a wrapper would try to
  // free it.
  BSTR untouched = reinterpret_cast<BSTR>(0x1);
  EXPECT_EQ(zone->GetDictionaryInfo(0, &untouched), S_OK);
  EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x1));
  Bstr dll, control;
  ASSERT_EQ(zone->GetControlInfo(&dll.b, &control.b), S_OK);
  EXPECT_EQ(dll.text(), L"Zelkor.ZR.RecoStar");
  EXPECT_EQ(control.text(), L"ctlZrProfileRecoStar");
  // An index past the list: the engine adapter's exception stays inside.
  Bstr ipp;
  const HRESULT outside = zone->GetIPPInfo(1000000, &ipp.b);
  // The code follows the rule shown in ExceptionsBecomeCodesWithErrorInformation, 0x80001000 plus
  // the exception's number, so this one carries number 8.
  EXPECT_EQ(outside, static_cast<HRESULT>(0x80001008u));
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands over the thread's error object and clears it, so the caller must release it
  // and a second call would find nothing.
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  GUID guid{};
  info->GetGUID(&guid);
  EXPECT_TRUE(IsEqualGUID(guid, IID_ICvnZoneRecogProfileRecoStar));
  info->Release();
  // Malformed XML: a failure with error information, not S_OK.
  Bstr bad;
  bad.b = SysAllocString(u"<not xml");
  EXPECT_EQ(zone->put_DataXML(bad.b), E_FAIL);
  // The earlier error object was taken above, so finding one here proves that the failed
  // put_DataXML set its own.
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  info->Release();
  // ISupportErrorInfo answers for the default interface only.
  Ref<ISupportErrorInfo> support;
  ASSERT_EQ(page->QueryInterface(IID_ISupportErrorInfo, support.out()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICvnPageRecogProfileRecoStar), S_OK);
  // The RecoStar interface extends this one, but error information is promised for the derived
  // interface alone, hence S_FALSE.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICvnPageRecogProfile), S_FALSE);
}

TEST_F(ComServer, InternalSetsAndTheModuleLock) {
  Ref<ICvnZoneRecogProfileRecoStar> zone;
  ASSERT_EQ(Create(u"CvnRecoStar.CvnZoneRecogProfileRecoStar", IID_ICvnZoneRecogProfileRecoStar, zone), S_OK);
  Ref<ICvnPageRecogProfileRecoStar> page;
  ASSERT_EQ(Create(u"CvnRecoStar.CvnPageRecogProfileRecoStar", IID_ICvnPageRecogProfileRecoStar, page), S_OK);
  Ref<ICvnZoneRecogProfileInt> zoneInt;
  ASSERT_EQ(zone->QueryInterface(IID_ICvnZoneRecogProfileInt, zoneInt.out()), S_OK);
  Ref<ICvnPageRecogProfileInt> pageInt;
  ASSERT_EQ(page->QueryInterface(IID_ICvnPageRecogProfileInt, pageInt.out()), S_OK);
  Tarn::RecogProfile* pageProfile = nullptr;
  ASSERT_EQ(pageInt->GetRecogProfile(&pageProfile), S_OK);
  // A profile of the other kind is refused and leaves the object without one.
  EXPECT_EQ(zoneInt->SetRecogProfile(pageProfile), E_FAIL);
  // Starts as a non-null pointer, so that the null read back must have been written by the call.
  Tarn::RecogProfile* none = pageProfile;
  EXPECT_EQ(zoneInt->GetRecogProfile(&none), S_OK);
  EXPECT_EQ(none, nullptr);
  Bstr name;
  EXPECT_EQ(zone->get_Name(&name.b), E_FAIL);
  // Setting null is accepted, unlike a profile of the wrong kind, but the object still has no
  // profile, so reading its name fails as before.
  EXPECT_EQ(zoneInt->SetRecogProfile(nullptr), S_OK);
  EXPECT_EQ(zone->get_Name(&name.b), E_FAIL);
  // A page profile object has no zone internal interface.
  Ref<ICvnZoneRecognizer> recognizer;
  ASSERT_EQ(Create(u"CvnRecoStar.CvnZoneRecognizerRecoStar", IID_ICvnZoneRecognizerRecoStar, recognizer), S_OK);
  Bstr text;
  double confidence = 0;
  Tarn::Image* image = Tarn::Image::Create();
  Ref<IPnxImage> pnxImage;
  ASSERT_EQ(PnxCreateImage(image, reinterpret_cast<IPnxImage**>(pnxImage.out())), S_OK);
  image->Release();
  // The cast forces a page profile through a parameter typed for zone profiles, as a careless C++
  // caller could. The recognizer has to ask the object for the internal interface instead of
  // trusting the static type, and gets E_NOINTERFACE.
  EXPECT_EQ(recognizer->Recognize(pnxImage.p, reinterpret_cast<ICvnZoneRecogProfile*>(page.p), 0, 0, 1, 1, &text.b,
                                  &confidence, nullptr),
            E_NOINTERFACE);
  EXPECT_EQ(text.b, nullptr);
  // The answer is E_NOTIMPL even though every pointer is null, so the arguments are not looked at
  // first.
  EXPECT_EQ(recognizer->Recognize2(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            E_NOTIMPL);
  // A registered factory keeps the library loaded.
  zone.reset();
  zoneInt.reset();
  ASSERT_EQ(pageInt->RegisterFactory(), S_OK);
  pageInt.reset();
  page.reset();
  recognizer.reset();
  pnxImage.reset();
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_FALSE);
}

TEST_F(ComServer, FactoryAnswersOnlyItsClasses) {
  auto get = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(library_, "DllGetClassObject"));
  void* factory = reinterpret_cast<void*>(0x1);
  // An interface id serves as a class id the server does not know. The out pointer must be nulled
  // on failure, so that the caller is not left with the marker address.
  EXPECT_EQ(get(IID_IDispatch, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  ASSERT_EQ(get(CLSID_CvnZoneRecognizerRecoStar, IID_IClassFactory, &factory), S_OK);
  void* object = nullptr;
  // This address is not a real object. That is harmless because a request for anything but
  // IUnknown under aggregation is refused before the outer object is touched.
  IUnknown* outer = reinterpret_cast<IUnknown*>(0x10);
  EXPECT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(outer, IID_IDispatch, &object), CLASS_E_NOAGGREGATION);
  // The factory is released before the question below, which expects a library with nothing
  // outstanding.
  static_cast<IClassFactory*>(factory)->Release();
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_OK);
}

// Each of the four classes by ProgID through CoCreateInstance, driven
// through its vtable and through IDispatch by name; the page road runs a
// host document through the COM page recognizer over the scripted engine.
TEST_F(ComServer, AllFourClassesByProgIdAndThePageRoad) {
  struct Row {
    const char16_t* progid;
    // The class's own interface, used both to create the object and as the one that must support
    // error information.
    const IID* iid;
    const wchar_t* classname;
  };
  for (const Row& r : {Row{u"CvnRecoStar.CvnPageRecognizerRecoStar", &IID_ICvnPageRecognizerRecoStar,
                           L"RECOG_PAGE_OCR_RECOSTAR"},
                       Row{u"CvnRecoStar.CvnPageRecogProfileRecoStar", &IID_ICvnPageRecogProfileRecoStar,
                           L"RECOG_PAGE_OCR_RECOSTAR"},
                       Row{u"CvnRecoStar.CvnZoneRecognizerRecoStar", &IID_ICvnZoneRecognizerRecoStar,
                           L"RECOG_ZONE_OCR_RECOSTAR"},
                       Row{u"CvnRecoStar.CvnZoneRecogProfileRecoStar", &IID_ICvnZoneRecogProfileRecoStar,
                           L"RECOG_ZONE_OCR_RECOSTAR"}}) {
    SCOPED_TRACE(tarn::platform::ToUtf8(r.classname));
    // The object is created by its own interface but held as IDispatch. This works because these
    // interfaces are dual: their vtables begin with the methods of IDispatch.
    Ref<IDispatch> object;
    ASSERT_EQ(Create(r.progid, *r.iid, object), S_OK);
    LPOLESTR name[] = {const_cast<LPOLESTR>(u"CLASSNAME")};
    DISPID id = 0;
    ASSERT_EQ(object->GetIDsOfNames(IID_NULL, name, 1, 0, &id), S_OK);
    // The same number is expected in all four classes, so a client can read the class name without
    // knowing which one it holds.
    EXPECT_EQ(id, 1);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(FromBstr(result.bstrVal), r.classname);
    // The caller owns the returned string, and clearing the variant frees it.
    VariantClear(&result);
    // Every class answers error information for its own interface only.
    Ref<ISupportErrorInfo> support;
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, support.out()), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(*r.iid), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  }

  tarn::testing::RecoStarScript()
      .Block()
      .Line()
      .Word()
      .Rect('H', 10, 20, 8, 10, 255)
      .Rect('i', 20, 20, 8, 10, 204)
      .Install(temp_.File("script.txt"));
  Ref<ICvnPageRecogProfileRecoStar> profile;
  ASSERT_EQ(Create(u"CvnRecoStar.CvnPageRecogProfileRecoStar", IID_ICvnPageRecogProfileRecoStar, profile), S_OK);
  Bstr empty;
  ASSERT_EQ(profile->put_IPP(empty.b), S_OK);
  Ref<ICvnPageRecognizer> recognizer;
  // The recognizer comes from the profile this time, not from a ProgID, so the factory method is
  // covered along with the recognition.
  ASSERT_EQ(profile->CreateRecognizer(&recognizer.p), S_OK);
  Tarn::XDocument* document = Tarn::XDocument::Create();
  Tarn::Image* image = Tarn::Image::Create();
  tarn::testing::MakeBlankPage(image, tarn::testing::PageKind::kBitonal, 600, 400, 300, 300);
  // The page keeps the image from here on, so the local reference can go. The document's own
  // reference stays until the end, because the results are read natively.
  document->GetCDocument()->AddPage()->SetImage(image);
  image->Release();
  Ref<IPnxXDocument> pnx;
  ASSERT_EQ(PnxCreateXDocument(document, &pnx.p), S_OK);
  ASSERT_EQ(recognizer->Recognize(pnx.p, profile.p, -1), S_OK);
  ASSERT_EQ(document->GetRepresentationCount(), 1u);
  Tarn::XDocPage* page = document->GetRepresentation(0)->GetPage(0);
  ASSERT_EQ(page->GetWordCount(), 1u);
  // The two scripted characters, H and i, come back as one word in the document's single
  // representation.
  EXPECT_EQ(page->GetWord(0)->GetText(), L"Hi");
  EXPECT_TRUE(page->GetOCRPerformed());
  // A page beyond the document: nothing recognised, still S_OK.
  EXPECT_EQ(recognizer->Recognize(pnx.p, profile.p, 3), S_OK);
  // A profile of the zone kind has no page internal interface.
  Ref<ICvnZoneRecogProfileRecoStar> zone;
  ASSERT_EQ(Create(u"CvnRecoStar.CvnZoneRecogProfileRecoStar", IID_ICvnZoneRecogProfileRecoStar, zone), S_OK);
  // Empties the thread's error slot first, so that S_FALSE below shows that the refusal itself
  // left no error information.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(recognizer->Recognize(pnx.p, reinterpret_cast<ICvnPageRecogProfile*>(zone.p), -1), E_NOINTERFACE);
  IErrorInfo* info = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
  document->Release();
}

// An outer object that aggregates a class: it holds the inner unknown, and
// every interface of the class hands its IUnknown calls to the outer one.
class Outer : public IUnknown {
 public:
  // The outer object is the identity of the pair, so it answers IUnknown itself. Other interfaces
  // come from the inner unknown, whose QueryInterface adds the reference to the outer object and
  // not to the inner one.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(iid, object);
  }
  ULONG AddRef() override { return ++count; }
  // Counts without deleting, since the test keeps the object on the stack.
  ULONG Release() override { return --count; }
  // Must be filled by CoCreateInstance before any other interface is asked for. It is a raw
  // pointer, and the test releases it by hand.
  IUnknown* inner = nullptr;
  ULONG count = 1;
};

TEST_F(ComServer, ClassesAggregate) {
  for (const char16_t* progid :
       {u"CvnRecoStar.CvnPageRecognizerRecoStar", u"CvnRecoStar.CvnPageRecogProfileRecoStar",
        u"CvnRecoStar.CvnZoneRecognizerRecoStar", u"CvnRecoStar.CvnZoneRecogProfileRecoStar"}) {
    SCOPED_TRACE(std::string(progid, progid + std::char_traits<char16_t>::length(progid)));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    Outer outer;
    // Aggregation hands out the inner unknown only.
    void* refused = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IDispatch, &refused), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // The interface's reference went to the outer object.
    EXPECT_EQ(outer.count, 2u);
    IUnknown* identity = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // Asking an inner interface for IUnknown must lead back to the outer object; otherwise the
    // pair would show two identities.
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    dispatch->Release();
    EXPECT_EQ(outer.count, 1u);
    // The inner unknown keeps a count of its own, apart from the outer one. Zero means that no
    // interface reference was charged to it by mistake and that the object is gone.
    EXPECT_EQ(outer.inner->Release(), 0u);
  }
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_OK);
}

// The edge of every member: what leaves it for each kind of exception.
TEST(ComEdge, ExceptionsBecomeCodesWithErrorInformation) {
  const IID& iid = IID_ICvnZoneRecogProfileRecoStar;
  const wchar_t* source = L"CvnRecoStar.CvnZoneRecogProfileRecoSt.1";
  // The exception's number is added to 0x80001000: 200 is 0xC8, which gives 0x800010C8.
  EXPECT_EQ(Tarn::recostar_com::Guarded(iid, source, []() -> HRESULT { throw Tarn::BaseException(200, L"two hundred"); }),
            static_cast<HRESULT>(0x800010C8u));
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  Bstr description, from;
  info->GetDescription(&description.b);
  info->GetSource(&from.b);
  info->Release();
  EXPECT_EQ(description.text(), Tarn::BaseException(200, L"two hundred").GetErrorDescription());
  EXPECT_EQ(from.text(), source);
  EXPECT_EQ(Tarn::recostar_com::Guarded(iid, source, []() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  // A thrown int derives from no exception class, so this reaches the catch-all case. Nothing may
  // escape, because a C++ exception must not cross a COM boundary.
  EXPECT_EQ(Tarn::recostar_com::Guarded(iid, source, []() -> HRESULT { throw 5; }), E_FAIL);
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  info->Release();
}

}  // namespace
