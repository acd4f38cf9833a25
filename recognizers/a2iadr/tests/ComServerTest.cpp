// The CvnA2iADR2 COM server as a host reaches it: registered into a test
// registry file, the profile created by ProgID, its properties set through
// IDispatch by name, its recognizer created by the profile, and a host
// document recognised through the vtables.
#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <iterator>

#include "A2iADRTestSupport.h"
#include "tarn/CvnA2iADRLib.h"
#include "tarn/CvnA2iADRServer.h"
#include "tarn/platform/ComObject.h"
#include "tarn/platform/Registry.h"
#include "tarn/testing/ComServerFixture.h"
#include "tarn/testing/ForeignRecognizer.h"

namespace {

using namespace a2iadr_test;
using tarn::com::FromBstr;

template <typename T>
using Ref = tarn::testing::ComRef<T>;
using Bstr = tarn::testing::ComBstr;

// Each test starts with a freshly created profile object, obtained through the registry and the
// class factory rather than by linking to the class.
class CursiveCom : public tarn::testing::ComServerFixture {
 protected:
  // Registration has to come first, because both the ProgID lookup and the object creation read
  // the entries it writes.
  void SetUp() override {
    RegisterServer(TARN_A2IADR_LIBRARY);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"CvnA2iADR.CvnPageRecogProfileA2iADR", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ICvnPageRecogProfileA2iADR, profile.out()),
              S_OK);
  }
  // The profile goes before the base fixture cleans up, so that no object of the server is still
  // held at that point.
  void TearDown() override {
    profile.reset();
    ComServerFixture::TearDown();
  }
  // Returns -1, the value of DISPID_UNKNOWN, when the object does not know the name, so a
  // comparison with an expected id fails plainly.
  DISPID Id(IDispatch* object, const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = -1;
    return object->GetIDsOfNames(IID_NULL, names, 1, 0, &id) == S_OK ? id : -1;
  }
  // IDispatch wants the new value of a property as an argument named DISPID_PROPERTYPUT, hence the
  // one named argument. The VARIANT is passed as a shallow copy: a string in it still belongs to
  // the caller.
  HRESULT Put(IDispatch* object, const char16_t* name, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return object->Invoke(Id(object, name), IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  }
  static std::wstring ErrorText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return L"<none>";
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::wstring out = FromBstr(text);
    SysFreeString(text);
    info->Release();
    return out;
  }
  Ref<ICvnPageRecogProfileA2iADR> profile;
};

TEST_F(CursiveCom, RegistryFilesAsCommitted) {
  ExpectRegistryFilesAsCommitted("recognizers/a2iadr/com/tests/registry", "CvnA2iADR2",
                                 L"CLSID\\{A067DB51-5D4E-4E33-8901-E6B6744204DC}");
}

// Checks the keys of both classes, which share one application id and one type library, and then
// what unregistration takes away. The profile's versioned ProgID has another stem than its
// unversioned one, so both are written out in full.
TEST_F(CursiveCom, RegistryEntries) {
  for (const RegisteredClass& c :
       {RegisteredClass{L"{A067DB51-5D4E-4E33-8901-E6B6744204DC}", L"CvnPageRecognizerA2iADR",
                        L"CvnA2iADR.CvnPageRecognizerA2iADR.1", L"CvnA2iADR.CvnPageRecognizerA2iADR"},
        RegisteredClass{L"{AB1AE01F-2E90-4FCC-8122-ADC84E4C4A1C}", L"CvnPageRecogProfileA2iADR",
                        L"CvnA2iADR.CvnPageRecogProfileRecoSt.1", L"CvnA2iADR.CvnPageRecogProfileA2iADR"}})
    ExpectClassKeys(c, L"{EAF73171-EDA7-463a-A7B0-48EE40BC9E24}", L"{DD5D40B2-5685-4B35-B340-6FA2FDC04618}");
  EXPECT_EQ(Value(L"AppID\\{EAF73171-EDA7-463a-A7B0-48EE40BC9E24}"), L"CvnA2iADR");
  EXPECT_EQ(Value(L"AppID\\CvnA2iADR.DLL", L"AppID"), L"{EAF73171-EDA7-463a-A7B0-48EE40BC9E24}");
  EXPECT_EQ(Value(L"TypeLib\\{DD5D40B2-5685-4B35-B340-6FA2FDC04618}\\4.0"), L"CvnA2iADRLib");

  // Unregistration removes the classes and keeps the application id.
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_EQ(Value(L"CLSID\\{A067DB51-5D4E-4E33-8901-E6B6744204DC}"), L"<none>");
  EXPECT_EQ(Value(L"CvnA2iADR.CvnPageRecogProfileRecoSt.1"), L"<none>");
  EXPECT_EQ(Value(L"AppID\\{EAF73171-EDA7-463a-A7B0-48EE40BC9E24}"), L"CvnA2iADR");
  // The unversioned ProgID must be gone too, so a client can no longer get from the name to the
  // class.
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"CvnA2iADR.CvnPageRecognizerA2iADR", &clsid), REGDB_E_CLASSNOTREG);
}

// Follows a client from setting properties by name to the recognised words, and then takes the
// wrapped profile away to see the error cross the COM border.
TEST_F(CursiveCom, ClientSetsPropertiesAndRecognisesAHostDocument) {
  EngineRun run;
  // With the threshold of 0.5 set below, the word with 100 in front is expected to drop out, while
  // those with 980 and 640 stay. The script must be written before Recognize runs.
  run.Script("page\nword 980 10 30 5 12 Liebe\nword 100 40 50 5 12 noise\nword 640 60 90 5 12 Grete\n");
  Ref<IDispatch> dispatch;
  ASSERT_EQ(profile->QueryInterface(IID_IDispatch, dispatch.out()), S_OK);
  VARIANT language;
  VariantInit(&language);
  language.vt = VT_I4;
  language.lVal = CvnA2L_DE;
  // The name is given in lower case although the member is Language, since IDispatch names are
  // matched without regard to case.
  EXPECT_EQ(Put(dispatch.p, u"language", language), S_OK);
  VARIANT threshold;
  VariantInit(&threshold);
  threshold.vt = VT_BSTR;  // converted to the declared type
  threshold.bstrVal = SysAllocString(u"0.5");
  EXPECT_EQ(Put(dispatch.p, u"Threshold", threshold), S_OK);
  // Put received only a shallow copy, so the string allocated for the threshold is freed here.
  VariantClear(&threshold);
  Bstr name;
  name.b = SysAllocString(u"Letters");
  ASSERT_EQ(profile->put_Name(name.b), S_OK);

  CvnA2iADRLanguage got{};
  // Reading back through the vtable shows that the values set by name arrived in the same object,
  // and that the text "0.5" was stored as a number.
  ASSERT_EQ(profile->get_Language(&got), S_OK);
  EXPECT_EQ(got, CvnA2L_DE);
  double limit = 0;
  ASSERT_EQ(profile->get_Threshold(&limit), S_OK);
  EXPECT_DOUBLE_EQ(limit, 0.5);

  Ref<ICvnPageRecognizer> recognizer;
  ASSERT_EQ(profile->CreateRecognizer(&recognizer.p), S_OK);
  Bstr classname;
  ASSERT_EQ(recognizer->get_Classname(&classname.b), S_OK);
  EXPECT_EQ(classname.text(), L"RECOG_PAGE_OCR_A2IADR");
  VARIANT_BOOL parallel = 0;
  ASSERT_EQ(recognizer->get_IsParallelizable(&parallel), S_OK);
  EXPECT_EQ(parallel, VARIANT_TRUE);

  TestDocument document(1);
  Ref<IPnxXDocument> pnx;
  ASSERT_EQ(PnxCreateXDocument(document.doc, &pnx.p), S_OK);
  // The -1 asks for all pages; the document has one.
  ASSERT_EQ(recognizer->Recognize(pnx.p, profile.p, -1), S_OK);
  EXPECT_EQ(PageWords(document.doc, 0), (std::vector<std::wstring>{L"Liebe", L"Grete"}));
  // The one expected line shows a single upload. Its 14 is the German language code, the same that
  // leads to string 414.
  EXPECT_EQ(run.Lines("upload"), std::vector<std::string>{"14|"});

  // The 3001 of a profile object that wraps nothing crosses as
  // 0x80001000 + 3001 with its text.
  Ref<ICvnPageRecogProfileInt> internal;
  ASSERT_EQ(profile->QueryInterface(IID_ICvnPageRecogProfileInt, internal.out()), S_OK);
  // Taking the wrapped profile out leaves the COM object itself alive, so the recognizer can still
  // be called with it.
  ASSERT_EQ(internal->SetPageRecogProfile(nullptr), S_OK);
  // The null profile fails the cast at the start of PageRecognizerA2iADR::Recognize, which throws
  // kArgument. As an HRESULT that is 0x80001BB9, because 3001 is 0xBB9.
  EXPECT_EQ(recognizer->Recognize(pnx.p, profile.p, -1), static_cast<HRESULT>(0x80001000u + 3001));
  EXPECT_EQ(ErrorText(), L"At least one of the required arguments is NULL.");
  // The profile itself now answers E_UNEXPECTED.
  Bstr none;
  EXPECT_EQ(profile->get_Name(&none.b), E_UNEXPECTED);
}

// The cast to IPnxXDocument works for this test because QueryInterface is the first entry of every
// COM vtable, so the recognizer's question reaches the profile object properly.
TEST_F(CursiveCom, SystemFailuresPassThroughWithoutErrorInformation) {
  Ref<ICvnPageRecognizer> recognizer;
  ASSERT_EQ(profile->CreateRecognizer(&recognizer.p), S_OK);
  SetErrorInfo(0, nullptr);
  // The profile object is no host document: its QueryInterface answer
  // comes back as it is.
  EXPECT_EQ(recognizer->Recognize(reinterpret_cast<IPnxXDocument*>(profile.p), profile.p, -1), E_NOINTERFACE);
  EXPECT_EQ(ErrorText(), L"<none>");
}

TEST_F(CursiveCom, MembersAndDispatchIds) {
  Ref<IDispatch> dispatch;
  ASSERT_EQ(profile->QueryInterface(IID_IDispatch, dispatch.out()), S_OK);
  // Clients bound to the type library call by these numbers, so they have to stay fixed; 6 is not
  // among those checked.
  const std::pair<const char16_t*, DISPID> ids[] = {
      {u"Classname", 1},         {u"Displayname", 2},     {u"Description", 3},      {u"Type", 4},
      {u"Subtype", 5},           {u"GetControlInfo", 7},  {u"DataXML", 8},          {u"Name", 9},
      {u"Id", 10},               {u"CreateRecognizer", 20}, {u"DetectOrientation", 21}, {u"GetWordSeparators", 22},
      {u"GetLanguageCount", 100}, {u"GetLanguageInfo", 101}, {u"Language", 102},     {u"Vocabulary", 103},
      {u"Threshold", 104}};
  for (const auto& [name, id] : ids) EXPECT_EQ(Id(dispatch.p, name), id) << id;

  Bstr dll, control;
  ASSERT_EQ(profile->GetControlInfo(&dll.b, &control.b), S_OK);
  EXPECT_EQ(dll.text(), L"Zelkor.PR.A2iADR");
  EXPECT_EQ(control.text(), L"ctlPrProfileA2iADR");
  CvnRecogType type{};
  ASSERT_EQ(profile->get_Type(&type), S_OK);
  EXPECT_EQ(type, CvnRecogTypePage);
  Bstr separators;
  ASSERT_EQ(profile->GetWordSeparators(&separators.b), S_OK);
  EXPECT_EQ(separators.text(), L"");

  // Only -1 sets the flag.
  for (const auto& [in, out] : {std::pair<VARIANT_BOOL, VARIANT_BOOL>{VARIANT_TRUE, VARIANT_TRUE}, {1, VARIANT_FALSE}}) {
    ASSERT_EQ(profile->put_DetectOrientation(in), S_OK);
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that wrote nothing would
    // be noticed.
    VARIANT_BOOL value = 7;
    ASSERT_EQ(profile->get_DetectOrientation(&value), S_OK);
    EXPECT_EQ(value, out);
  }

  LONG count = 0;
  ASSERT_EQ(profile->GetLanguageCount(&count), S_OK);
  EXPECT_EQ(count, 4);
  CvnA2iADRLanguage language{};
  Bstr languageName;
  // Index 3 is the last entry of the language table. Its name comes from string 403, so the code
  // behind it is 3 as well, which does not hold for German at index 2 with code 14.
  ASSERT_EQ(profile->GetLanguageInfo(3, &language, &languageName.b), S_OK);
  EXPECT_EQ(language, CvnA2L_UK);
  EXPECT_EQ(languageName.text(), L"English (UK)");
  Bstr bad;
  // Index 4 equals the count and is the first one out of range. The host's error number 8 is added
  // to 0x80001000 in the same way as the 3001 above.
  EXPECT_EQ(profile->GetLanguageInfo(4, &language, &bad.b), static_cast<HRESULT>(0x80001000u + 8));
  EXPECT_EQ(profile->GetLanguageCount(nullptr), E_POINTER);

  Ref<ISupportErrorInfo> support;
  ASSERT_EQ(profile->QueryInterface(IID_ISupportErrorInfo, support.out()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICvnPageRecogProfileA2iADR), S_OK);
  // Error information is promised for the object's own interface only; the base interface
  // ICvnRecogProfile gets S_FALSE, which is an answer and not a failure.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICvnRecogProfile), S_FALSE);
  Ref<IUnknown> nothing;
  EXPECT_EQ(profile->QueryInterface(IID_ICvnPageRecognizer, nothing.out()), E_NOINTERFACE);
}

// Offers the recognizer object something of the wrong class and expects both a refusal and the
// loss of what it wrapped before.
TEST_F(CursiveCom, ForeignSetLeavesTheObjectWrappingNothing) {
  Ref<ICvnPageRecognizer> recognizer;
  ASSERT_EQ(profile->CreateRecognizer(&recognizer.p), S_OK);
  Ref<ICvnPageRecognizerInt> internal;
  ASSERT_EQ(recognizer->QueryInterface(IID_ICvnPageRecognizerInt, internal.out()), S_OK);
  // A recognizer of another class: a stand-in of the base class.
  auto* foreign = new Tarn::testing::ForeignPageRecognizer(L"other");
  // The test holds its own reference during the call, so the foreign object is still valid after
  // the refusal and is released here, not by the server.
  foreign->AddRefCount();
  EXPECT_EQ(internal->SetPageRecognizer(foreign), E_FAIL);
  foreign->Release();
  // Starting from a pointer that is not null proves that GetPageRecognizer really wrote the null.
  Tarn::PageRecognizer* wrapped = reinterpret_cast<Tarn::PageRecognizer*>(1);
  ASSERT_EQ(internal->GetPageRecognizer(&wrapped), S_OK);
  EXPECT_EQ(wrapped, nullptr);
  Bstr text;
  // Here the COM object answers by itself, with a text that is not in the recognizer's string
  // table, because there is no recognizer left to ask.
  EXPECT_EQ(recognizer->get_Classname(&text.b), E_UNEXPECTED);
  EXPECT_EQ(ErrorText(), L"The object wraps no recognition object.");
}

}  // namespace

namespace {

// A profile object that wraps nothing refuses every member, its control
// and its recognizer too, with E_UNEXPECTED and its text.
TEST_F(CursiveCom, ProfileWrappingNothingRefusesItsControlAndRecognizer) {
  Ref<ICvnPageRecogProfileInt> internal;
  ASSERT_EQ(profile->QueryInterface(IID_ICvnPageRecogProfileInt, internal.out()), S_OK);
  // The same state as a profile object from which a host has withdrawn the profile.
  ASSERT_EQ(internal->SetPageRecogProfile(nullptr), S_OK);
  Bstr dll, control;
  EXPECT_EQ(profile->GetControlInfo(&dll.b, &control.b), E_UNEXPECTED);
  EXPECT_EQ(ErrorText(), L"The object wraps no recognition object.");
  // The output starts as a pointer that is not null: on failure the method must also clear it, or
  // a client might release a pointer it never received.
  ICvnPageRecognizer* recognizer = reinterpret_cast<ICvnPageRecognizer*>(1);
  EXPECT_EQ(profile->CreateRecognizer(&recognizer), E_UNEXPECTED);
  EXPECT_EQ(recognizer, nullptr);
  Bstr separators;
  EXPECT_EQ(profile->GetWordSeparators(&separators.b), E_UNEXPECTED);
}

}  // namespace
