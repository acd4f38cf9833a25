// The CvnMixed2 COM server as a Windows host sees it: the library is loaded
// by path and registered into a test registry file, the classes are created
// by ProgID through CoCreateInstance and driven through their vtables and
// IDispatch, and the recognizer reads a host document with the real
// detector. The test does not link the recognizer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/CvnMixedLib.h"
#include "tarn/Image.h"
#include "tarn/Recognizer.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Com.h"
#include "tarn/platform/ComObject.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/ComServerFixture.h"
#include "tarn/testing/ForeignRecognizer.h"

namespace {

using tarn::com::FromBstr;
using tarn::platform::FromUtf8;

template <typename T>
using Ref = tarn::testing::ComRef<T>;
using Bstr = tarn::testing::ComBstr;

// Each test gets its own fixture object, and with it a fresh registration of the library, so a
// test that unregisters the server leaves the following ones unaffected.
class ComServer : public tarn::testing::ComServerFixture {
 protected:
  void SetUp() override { RegisterServer(TARN_MIXED_LIBRARY); }
  // A host document of one bitonal page with a few blots of ink.
  IPnxXDocument* Document(Tarn::XDocument*& document) {
    // The caller gets two handles on one document: the C++ object through the parameter, whose
    // creation reference the caller must release, and the COM object that wraps it as the return
    // value.
    document = Tarn::XDocument::Create();
    Tarn::Image* image = Tarn::Image::Create();
    tarn::testing::MakeBlankPage(image, tarn::testing::PageKind::kBitonal, 800, 600, 300, 300);
    // The blots run diagonally from (50, 100) for i = 0 to (600, 200) for i = 5. At 40 by 30
    // pixels and 110 apart they neither touch each other nor leave the 800 by 600 page.
    for (int i = 0; i < 6; ++i) tarn::testing::FillRect(image, 50 + 110 * i, 100 + 20 * i, 40, 30, 1);
    document->GetCDocument()->AddPage()->SetImage(image);
    // Gives back the reference from Create once the page has the image; the pointer is not used
    // after this.
    image->Release();
    IPnxXDocument* object = nullptr;
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and so
    // cannot stand in a function that returns a pointer. After a failure the caller goes on with
    // whatever object holds.
    EXPECT_EQ(PnxCreateXDocument(document, &object), S_OK);
    return object;
  }
};

TEST_F(ComServer, RegistryFilesAsCommitted) {
  ExpectRegistryFilesAsCommitted("recognizers/mixed/com/tests/registry", "CvnMixed2",
                                 L"CLSID\\{083D8A72-6676-4546-A468-9E7E8E72C68E}");
}

TEST_F(ComServer, RegistryEntriesOfBothClassesAndTheAppId) {
  const std::wstring library = Value(L"CLSID\\{083D8A72-6676-4546-A468-9E7E8E72C68E}\\InprocServer32");
  // Compares the files rather than the path texts, so another spelling of the same path still
  // passes.
  EXPECT_TRUE(std::filesystem::equivalent(tarn::platform::ToUtf8(library), TARN_MIXED_LIBRARY));
  // Each row gives class id, class name, versioned ProgID and version-independent ProgID. For the
  // profile the two ProgIDs differ in more than the ".1" (CvnPageRecogProfileRecoSt against
  // CvnPageRecogProfileMixed), so neither can be derived from the other.
  for (const RegisteredClass& c :
       {RegisteredClass{L"{083D8A72-6676-4546-A468-9E7E8E72C68E}", L"CvnPageRecognizerMixed",
                        L"CvnMixed.CvnPageRecognizerMixed.1", L"CvnMixed.CvnPageRecognizerMixed"},
        RegisteredClass{L"{B07D135A-7318-41D7-9760-487EBCF582F7}", L"CvnPageRecogProfileMixed",
                        L"CvnMixed.CvnPageRecogProfileRecoSt.1", L"CvnMixed.CvnPageRecogProfileMixed"}})
    ExpectClassKeys(c, L"{E387DAE1-8B62-4f59-BF64-14C71FF7CDBB}", L"{7BF39927-5DDC-4852-8CA6-135F020D6CA3}");
  EXPECT_EQ(Value(L"AppID\\{E387DAE1-8B62-4f59-BF64-14C71FF7CDBB}"), L"CvnMixed");
  EXPECT_EQ(Value(L"AppID\\CvnMixed.DLL", L"AppID"), L"{E387DAE1-8B62-4f59-BF64-14C71FF7CDBB}");
  EXPECT_EQ(Value(L"TypeLib\\{7BF39927-5DDC-4852-8CA6-135F020D6CA3}\\4.0"), L"CvnMixedLib");

  // Unregistration removes the classes and keeps the application id.
  ASSERT_EQ(Entry("DllUnregisterServer")(), S_OK);
  // The key survives because the server table sets app_id_kept; the class keys checked next have
  // no such exception.
  EXPECT_EQ(Value(L"AppID\\{E387DAE1-8B62-4f59-BF64-14C71FF7CDBB}"), L"CvnMixed");
  EXPECT_EQ(Value(L"CLSID\\{083D8A72-6676-4546-A468-9E7E8E72C68E}"), L"<none>");
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"CvnMixed.CvnPageRecognizerMixed", &clsid), REGDB_E_CLASSNOTREG);
}

TEST_F(ComServer, RecognizeReadsAHostDocumentPage) {
  Ref<ICvnPageRecognizerMixed> recognizer;
  ASSERT_EQ(Create(u"CvnMixed.CvnPageRecognizerMixed", IID_ICvnPageRecognizerMixed, recognizer), S_OK);
  Ref<ICvnPageRecogProfileMixed> profile;
  ASSERT_EQ(Create(u"CvnMixed.CvnPageRecogProfileMixed", IID_ICvnPageRecogProfileMixed, profile), S_OK);
  Tarn::XDocument* document = nullptr;
  Ref<IPnxXDocument> pnx;
  pnx.p = Document(document);
  // The profile is fresh from its factory, so both profile ids still hold their default of -1.
  EXPECT_EQ(recognizer->Recognize(pnx.p, profile.p, -1), S_OK);
  // Neither profile is named: the detector alone runs.
  EXPECT_TRUE(document->XValueExists(L"PercentageHP_Page0"));
  EXPECT_TRUE(document->GetPage(0)->GetOCRPerformed());
  EXPECT_EQ(document->GetRepresentation(0)->GetName(), L"Mixed");

  // The same through IDispatch, by name and id.
  Ref<IDispatch> dispatch;
  ASSERT_EQ(recognizer->QueryInterface(IID_IDispatch, dispatch.out()), S_OK);
  // Late-bound clients may store these numbers instead of the names, so an id must stay with its
  // member even when members are added or reordered.
  const struct {
    const char16_t* name;
    DISPID id;
  } ids[] = {{u"Classname", 1}, {u"Recognize", 6}, {u"GetVersion", 7}, {u"IsParallelizable", 8}};
  for (const auto& e : ids) {
    // GetIDsOfNames takes non-const strings although it only reads them, hence the cast.
    LPOLESTR name = const_cast<LPOLESTR>(e.name);
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, e.id);
  }
  // IDispatch takes arguments last to first: args[2] is the document, args[1] the profile and
  // args[0] the page index. The variants only borrow the interface pointers, so they must not be
  // cleared with VariantClear, which would release references they never took.
  VARIANT args[3];
  args[2].vt = VT_DISPATCH;
  args[2].pdispVal = pnx.p;
  args[1].vt = VT_DISPATCH;
  args[1].pdispVal = profile.p;
  args[0].vt = VT_I4;
  args[0].lVal = 0;
  DISPPARAMS params{args, nullptr, 3, 0};
  EXPECT_EQ(dispatch->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);

  Bstr name, engine, build;
  EXPECT_EQ(recognizer->get_Classname(&name.b), S_OK);
  EXPECT_EQ(name.text(), L"RECOG_PAGE_OCR_MIXED");
  EXPECT_EQ(recognizer->GetVersion(&engine.b, &build.b), S_OK);
  EXPECT_EQ(engine.text(), L"1.0");
  EXPECT_EQ(build.text(), L"5,5,4502");
  VARIANT_BOOL parallel = 0;
  EXPECT_EQ(recognizer->get_IsParallelizable(&parallel), S_OK);
  // VARIANT_TRUE is -1, so the exact comparison also rejects a plain 1.
  EXPECT_EQ(parallel, VARIANT_TRUE);
  document->Release();
}

// The order of the steps matters. The wrong arguments and the absent detector both need an object
// that still wraps a recognizer, so the foreign recognizer, which empties the object for good,
// comes last.
TEST_F(ComServer, RecognizerFailuresAndForeignArguments) {
  Ref<ICvnPageRecognizerMixed> recognizer;
  ASSERT_EQ(Create(u"CvnMixed.CvnPageRecognizerMixed", IID_ICvnPageRecognizerMixed, recognizer), S_OK);
  Ref<ICvnPageRecogProfileMixed> profile;
  ASSERT_EQ(Create(u"CvnMixed.CvnPageRecogProfileMixed", IID_ICvnPageRecogProfileMixed, profile), S_OK);
  Tarn::XDocument* document = nullptr;
  Ref<IPnxXDocument> pnx;
  pnx.p = Document(document);

  // A document object without the host's internal interface.
  EXPECT_EQ(recognizer->Recognize(reinterpret_cast<IPnxXDocument*>(profile.p), profile.p, 0), E_NOINTERFACE);
  // The same through IDispatch, which hands its arguments over as the
  // objects they are: an object of another class as the document or as the
  // profile.
  Ref<IDispatch> dispatch;
  ASSERT_EQ(recognizer->QueryInterface(IID_IDispatch, dispatch.out()), S_OK);
  for (bool asDocument : {true, false}) {
    VARIANT args[3];
    args[2].vt = VT_DISPATCH;
    // In the first round the profile object stands in for the document beside a valid profile; in
    // the second the document is valid and the recognizer itself is passed as the profile. Each
    // round thus has exactly one wrong argument.
    args[2].pdispVal = asDocument ? static_cast<IDispatch*>(profile.p) : static_cast<IDispatch*>(pnx.p);
    args[1].vt = VT_DISPATCH;
    args[1].pdispVal = asDocument ? static_cast<IDispatch*>(profile.p) : dispatch.p;
    args[0].vt = VT_I4;
    args[0].lVal = 0;
    DISPPARAMS params{args, nullptr, 3, 0};
    // The member's own HRESULT comes back from Invoke directly, not wrapped as DISP_E_EXCEPTION.
    EXPECT_EQ(dispatch->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), E_NOINTERFACE)
        << asDocument;
  }

  // No detector: exception 3002 through COM, with its description.
  tarn::testing::TempFolder empty;
  // The calls above stopped at their arguments, so the next one is the first in this test to get
  // as far as loading the detector, and it now looks in an empty folder.
  tarn::platform::SetEnv(L"CommonProgramFiles", FromUtf8(empty.path().string()));
  // COM codes for exceptions are 0x80001000 plus the exception id: 3002 is 0xBBA, which gives
  // 0x80001BBA.
  EXPECT_EQ(recognizer->Recognize(pnx.p, profile.p, 0), static_cast<HRESULT>(0x80001000u + 3002));
  IErrorInfo* info = nullptr;
  // GetErrorInfo takes the error object off the thread and hands its reference to the caller, so
  // it is read once, before any other COM call could replace it, and released below.
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR description = nullptr;
  info->GetDescription(&description);
  // rfind with position 0 tests for a prefix. The rest of the text is left open because it names a
  // path that depends on the temporary folder.
  EXPECT_EQ(FromBstr(description).rfind(L"Recognize failed: Could not load Mixed DLL \"", 0), 0u);
  SysFreeString(description);
  GUID guid{};
  info->GetGUID(&guid);
  EXPECT_TRUE(IsEqualGUID(guid, IID_ICvnPageRecognizerMixed));
  info->Release();

  // A foreign recognizer set through the internal interface: E_FAIL, and
  // the object wraps nothing afterwards.
  auto* foreign = new Tarn::testing::ForeignPageRecognizer(L"FOREIGN");
  foreign->AddRefCount();
  Ref<ICvnPageRecognizerInt> internal;
  ASSERT_EQ(recognizer->QueryInterface(IID_ICvnPageRecognizerInt, internal.out()), S_OK);
  EXPECT_EQ(internal->SetPageRecognizer(foreign), E_FAIL);
  foreign->Release();
  // A non-null marker: only a call that really writes its result can turn it into null.
  Tarn::PageRecognizer* wrapped = reinterpret_cast<Tarn::PageRecognizer*>(0x1);
  EXPECT_EQ(internal->GetPageRecognizer(&wrapped), S_OK);
  EXPECT_EQ(wrapped, nullptr);
  Bstr name;
  EXPECT_EQ(recognizer->get_Classname(&name.b), E_UNEXPECTED);
  // Document and profile are the valid ones from before and the detector is still absent, yet the
  // answer is not the 3002 code: the check for a wrapped recognizer comes first.
  EXPECT_EQ(recognizer->Recognize(pnx.p, profile.p, 0), E_UNEXPECTED);
  document->Release();
}

TEST_F(ComServer, ProfileMembersAndTheirRules) {
  Ref<ICvnPageRecogProfileMixed> profile;
  ASSERT_EQ(Create(u"CvnMixed.CvnPageRecogProfileMixed", IID_ICvnPageRecogProfileMixed, profile), S_OK);
  Bstr name, classname, dll, control, separators;
  EXPECT_EQ(profile->get_Name(&name.b), S_OK);
  EXPECT_EQ(name.text(), L"");  // made with index -1
  EXPECT_EQ(profile->get_Classname(&classname.b), S_OK);
  EXPECT_EQ(classname.text(), L"RECOG_PAGE_OCR_MIXED");
  EXPECT_EQ(profile->GetControlInfo(&dll.b, &control.b), S_OK);
  EXPECT_EQ(dll.text(), L"Zelkor.PR.Mixed");
  EXPECT_EQ(control.text(), L"ctlPrProfileMixed");
  EXPECT_EQ(profile->GetWordSeparators(&separators.b), S_OK);
  EXPECT_EQ(separators.text(), L"/:()-#");
  CvnRecogType type{};
  CvnRecogSubtype subtype{};
  EXPECT_EQ(profile->get_Type(&type), S_OK);
  EXPECT_EQ(profile->get_Subtype(&subtype), S_OK);
  EXPECT_EQ(type, CvnRecogTypePage);
  EXPECT_EQ(subtype, CvnRecogSubtypeOcr);

  // Bool puts: only -1 is true.
  VARIANT_BOOL value = 0;
  // The rows run in this order so that the put of 1 follows a stored true and has to change it to
  // false; a put that was ignored would show.
  for (const auto& [put, expected] : {std::pair<VARIANT_BOOL, VARIANT_BOOL>{VARIANT_TRUE, VARIANT_TRUE},
                                      {1, VARIANT_FALSE}, {0, VARIANT_FALSE}}) {
    EXPECT_EQ(profile->put_UseSingleProfileOnly(put), S_OK);
    EXPECT_EQ(profile->get_UseSingleProfileOnly(&value), S_OK);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(profile->put_RemoveLines(put), S_OK);
    EXPECT_EQ(profile->get_RemoveLines(&value), S_OK);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(profile->put_DetectOrientation(put), S_OK);
    EXPECT_EQ(profile->get_DetectOrientation(&value), S_OK);
    EXPECT_EQ(value, expected);
  }
  LONG number = 0;
  // Three different values, none of them a default, so members wired to the wrong field would show
  // up in the XML.
  EXPECT_EQ(profile->put_MachinePrintProfileID(12), S_OK);
  EXPECT_EQ(profile->put_HandPrintProfileID(13), S_OK);
  EXPECT_EQ(profile->put_MinHandPrint(44), S_OK);
  Bstr xml;
  EXPECT_EQ(profile->get_DataXML(&xml.b), S_OK);
  EXPECT_NE(xml.text().find(L"MinHand=\"44\""), std::wstring::npos);
  // The id is written as it is here; a save with the flag set would write -1 for both profile ids.
  EXPECT_NE(xml.text().find(L"MachID=\"12\""), std::wstring::npos);
  // An empty text loads nothing and still answers S_OK.
  EXPECT_EQ(profile->put_DataXML(nullptr), S_OK);
  EXPECT_EQ(profile->get_MinHandPrint(&number), S_OK);
  // Had the empty text been loaded as XML without keys, the threshold would have gone back to its
  // default of 50.
  EXPECT_EQ(number, 44);

  // Dispatch ids of the profile's own members.
  Ref<IDispatch> dispatch;
  ASSERT_EQ(profile->QueryInterface(IID_IDispatch, dispatch.out()), S_OK);
  const struct {
    const char16_t* name;
    DISPID id;
  } ids[] = {{u"DataXML", 8},  {u"Id", 10}, {u"CreateRecognizer", 20}, {u"DetectOrientation", 21},
             {u"GetWordSeparators", 22}, {u"MachinePrintProfileID", 100}, {u"HandPrintProfileID", 101},
             {u"UseSingleProfileOnly", 102}, {u"MinHandPrint", 103}, {u"RemoveLines", 104}};
  for (const auto& e : ids) {
    LPOLESTR text = const_cast<LPOLESTR>(e.name);
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &text, 1, 0, &id), S_OK);
    EXPECT_EQ(id, e.id);
  }

  // CreateRecognizer gives a new recognizer object by class id.
  Ref<ICvnPageRecognizer> created;
  // The object is made from the class id in the profile's traits, so the recognizer class has to
  // be registered at this point.
  ASSERT_EQ(profile->CreateRecognizer(&created.p), S_OK);
  Bstr recognizerName;
  EXPECT_EQ(created->get_Classname(&recognizerName.b), S_OK);
  EXPECT_EQ(recognizerName.text(), L"RECOG_PAGE_OCR_MIXED");

  // Registering the factory; a null set leaves the object empty.
  Ref<ICvnPageRecogProfileInt> internal;
  ASSERT_EQ(profile->QueryInterface(IID_ICvnPageRecogProfileInt, internal.out()), S_OK);
  EXPECT_EQ(internal->RegisterFactory(), S_OK);
  // Null is accepted with S_OK, whereas a foreign object is refused with E_FAIL; the object ends
  // up empty in both cases.
  EXPECT_EQ(internal->SetPageRecogProfile(nullptr), S_OK);
  EXPECT_EQ(profile->get_MinHandPrint(&number), E_UNEXPECTED);
}

}  // namespace

namespace {

// A profile object that wraps nothing (its internal set given null)
// refuses what reads the profile with a plain E_UNEXPECTED, and still
// answers its control and makes its recognizer.
TEST_F(ComServer, ProfileWrappingNothingStillAnswersItsControlAndRecognizer) {
  Ref<ICvnPageRecogProfileMixed> profile;
  ASSERT_EQ(Create(u"CvnMixed.CvnPageRecogProfileMixed", IID_ICvnPageRecogProfileMixed, profile), S_OK);
  Ref<ICvnPageRecogProfileInt> internal;
  ASSERT_EQ(profile->QueryInterface(IID_ICvnPageRecogProfileInt, internal.out()), S_OK);
  ASSERT_EQ(internal->SetPageRecogProfile(nullptr), S_OK);
  // Clears what an earlier call may have left on this thread, so that the check below can only
  // find an error object set by get_DataXML.
  SetErrorInfo(0, nullptr);
  Bstr xml, dll, control;
  EXPECT_EQ(profile->get_DataXML(&xml.b), E_UNEXPECTED);
  // The value 1 is a mere marker and never a real object, so nothing is released here.
  IErrorInfo* info = reinterpret_cast<IErrorInfo*>(1);
  EXPECT_NE(GetErrorInfo(0, &info), S_OK);
  // Both names are constants of the class, and so is the recognizer's class id used below, which
  // is why these two members work without a profile.
  EXPECT_EQ(profile->GetControlInfo(&dll.b, &control.b), S_OK);
  EXPECT_EQ(dll.text(), L"Zelkor.PR.Mixed");
  Ref<ICvnPageRecognizer> recognizer;
  EXPECT_EQ(profile->CreateRecognizer(&recognizer.p), S_OK);
  EXPECT_NE(recognizer.p, nullptr);
}

}  // namespace
