// The CvnA2iA2 COM server as a host sees it: the library is loaded by path
// and registered into a test registry file together with the host's
// character collection class, the class is created by ProgID through
// CoCreateInstance and driven through its class slots; the engine behind it
// is the stand-in FieldReader.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "A2iATestSupport.h"
#include "ComServer.h"
#include "tarn/CvnA2iALib.h"
#include "tarn/Image.h"
#include "tarn/XDocChars.h"
#include "tarn/platform/Com.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/ComServerFixture.h"

namespace {

using tarn::com::FromBstr;
using tarn::platform::FromUtf8;

template <typename T>
using Ref = tarn::testing::ComRef<T>;

// The three arrays one Recognize call hands out. Use a fresh one per call, since a second call
// would overwrite the pointers without freeing them. SafeArrayDestroy accepts null, so a failed
// call needs no special handling.
struct Arrays {
  SAFEARRAY* texts = nullptr;
  SAFEARRAY* confidences = nullptr;
  SAFEARRAY* characters = nullptr;
  ~Arrays() {
    SafeArrayDestroy(texts);
    SafeArrayDestroy(confidences);
    SafeArrayDestroy(characters);
  }
};

// The server is registered together with the host's character collection
// class.
class A2iAComServer : public tarn::testing::ComServerFixture {
 protected:
  void SetUp() override {
    RegisterServer(TARN_A2IA_LIBRARY);
    chars_ = LoadLibraryW(FromUtf8(TARN_PNX_CHARS_LIBRARY).c_str());
    ASSERT_NE(chars_, nullptr);
    // Recognize creates one collection per field by class id, so this class must be registered
    // before a test reads any field.
    ASSERT_EQ(Entry(chars_, "DllRegisterServer")(), S_OK);
    page_ = Tarn::a2ia_test::Page(64, 8, 20);
    ASSERT_EQ(PnxCreateImage(page_, reinterpret_cast<IPnxImage**>(pnxPage_.out())), S_OK);
  }
  void TearDown() override {
    if (page_ != nullptr) page_->Release();
    // Released explicitly because the member's destructor would run only after the libraries have
    // been dealt with below. Arrays and references local to a test body are already gone by then.
    pnxPage_.reset();
    if (chars_ != nullptr) FreeLibrary(chars_);
    ComServerFixture::TearDown();
  }
  using ComServerFixture::Entry;
  // Overloads the fixture's Entry for any module. The one function type also serves
  // DllUnregisterServer, which has the same signature.
  static DllRegisterServerFunction Entry(HMODULE module, const char* name) {
    return reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, name));
  }
  // The object's class slots, reached as a caller that knows the class.
  ICvnZoneRecognizerA2iAClass* Create(Ref<IUnknown>& object) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"CvnA2iA.CvnZoneRecognizerA2iA", &clsid), S_OK);
    // ISupportErrorInfo is requested because the object answers it with its class interface
    // pointer; that is what makes the downcast below valid.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISupportErrorInfo, object.out()), S_OK);
    // Borrowed from `object`: usable only while that reference lives, and null when creation
    // failed, which is why callers assert on it.
    return static_cast<ICvnZoneRecognizerA2iAClass*>(static_cast<ISupportErrorInfo*>(object.p));
  }
  SAFEARRAY* Images(size_t count) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(count));
    // Every element is the same page; the array adds a reference for each, so SafeArrayDestroy
    // leaves pnxPage_ intact.
    for (LONG i = 0; i < static_cast<LONG>(count); ++i) SafeArrayPutElement(array, &i, pnxPage_.p);
    return array;
  }
  HRESULT Recognize(ICvnZoneRecognizerA2iAClass* object, SAFEARRAY* images, const std::string& table,
                    Arrays& out) {
    BSTR path = tarn::com::AllocBstr(FromUtf8(table));
    const HRESULT result = object->Recognize(images, path, &out.texts, &out.confidences, &out.characters);
    // The path stays the caller's, so it is freed here after the call.
    SysFreeString(path);
    return result;
  }
  static std::wstring ErrorDescription() {
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so a description can be
    // read only once per failure. S_FALSE means that none was set.
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return L"<none>";
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::wstring description = FromBstr(text);
    SysFreeString(text);
    info->Release();
    return description;
  }
  bool KeyExists(const wchar_t* key) {
    HKEY opened = nullptr;
    // Only the key's presence counts; a key without values is found as well.
    const bool found = RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &opened) == ERROR_SUCCESS;
    if (found) RegCloseKey(opened);
    return found;
  }

  Tarn::a2ia_test::EngineFiles files_;
  HMODULE chars_ = nullptr;
  Tarn::Image* page_ = nullptr;
  Ref<IUnknown> pnxPage_;
};

// The class id is spelled with a lower-case "4c19" here, as the registration writes it.
TEST_F(A2iAComServer, RegistryFilesAsCommitted) {
  ExpectRegistryFilesAsCommitted("recognizers/a2ia/com/tests/registry", "CvnA2iA2",
                                 L"CLSID\\{6AC6B1CD-B9ED-4c19-B95C-B48CCC5F214A}");
}

TEST_F(A2iAComServer, RegistryAfterRegistrationAndUnregistration) {
  struct Value {
    std::wstring key;
    const wchar_t* name;
    const wchar_t* data;
  };
  const std::wstring module = FromUtf8(TARN_A2IA_LIBRARY);
  // Upper-case "4C19" on purpose: registry key lookup ignores case, so these reads must find the
  // key that was written with "4c19".
  const std::wstring clsid = L"CLSID\\{6AC6B1CD-B9ED-4C19-B95C-B48CCC5F214A}";
  const Value values[] = {
      {L"AppID\\{E620B725-301E-4041-8B36-FBAA44C9D79F}", L"", L"CvnA2iA"},
      {L"AppID\\CvnA2iA.DLL", L"AppID", L"{E620B725-301E-4041-8B36-FBAA44C9D79F}"},
      {L"CvnA2iA.CvnZoneRecognizerA2iA.1", L"", L"CvnZoneRecognizerA2iA Class"},
      {L"CvnA2iA.CvnZoneRecognizerA2iA.1\\CLSID", L"", L"{6AC6B1CD-B9ED-4C19-B95C-B48CCC5F214A}"},
      {L"CvnA2iA.CvnZoneRecognizerA2iA", L"", L"CvnZoneRecognizerA2iA Class"},
      {L"CvnA2iA.CvnZoneRecognizerA2iA\\CurVer", L"", L"CvnA2iA.CvnZoneRecognizerA2iA.1"},
      {clsid, L"", L"CvnZoneRecognizerA2iA Class"},
      {clsid, L"AppID", L"{E620B725-301E-4041-8B36-FBAA44C9D79F}"},
      {clsid + L"\\ProgID", L"", L"CvnA2iA.CvnZoneRecognizerA2iA.1"},
      {clsid + L"\\VersionIndependentProgID", L"", L"CvnA2iA.CvnZoneRecognizerA2iA"},
      {clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {clsid + L"\\TypeLib", L"", L"{2DDC0F6F-56FB-4660-BB34-08BB78B6CCEC}"},
      {L"TypeLib\\{2DDC0F6F-56FB-4660-BB34-08BB78B6CCEC}\\4.0", L"", L"Zelkor Corvane A2iA 4.0"},
      {L"Interface\\{6A5B327D-A886-41AD-8195-C7081AA7756B}", L"", L"ICvnZoneRecognizerA2iA Interface"},
  };
  // The key is printed with each failure, since the loop alone would not tell which row was wrong.
  for (const Value& v : values) {
    std::wstring read;
    EXPECT_TRUE(tarn::platform::ReadRegistryString(HKEY_CLASSES_ROOT, v.key, v.name, read)) << tarn::platform::ToUtf8(v.key);
    EXPECT_EQ(read, v.data) << tarn::platform::ToUtf8(v.key);
  }
  EXPECT_TRUE(KeyExists((clsid + L"\\Programmable").c_str()));
  std::wstring server;
  ASSERT_TRUE(tarn::platform::ReadRegistryString(HKEY_CLASSES_ROOT, clsid + L"\\InprocServer32", L"", server));
  // Only the library name is compared, which leaves the directory and the form of the path open.
  EXPECT_NE(server.find(L"CvnA2iA2"), std::wstring::npos);
  std::stringstream text;
  text << std::ifstream(registry_).rdbuf();
  // Reads the registry file as raw text, because a lookup could not show that the original
  // lower-case spelling was kept.
  EXPECT_NE(text.str().find("{6AC6B1CD-B9ED-4c19-B95C-B48CCC5F214A}"), std::string::npos);
  // Registering twice is fine; unregistering keeps AppID, CLSID, TypeLib.
  EXPECT_EQ(Entry(library_, "DllRegisterServer")(), S_OK);
  EXPECT_EQ(Entry(library_, "DllUnregisterServer")(), S_OK);
  EXPECT_FALSE(KeyExists(clsid.c_str()));
  EXPECT_FALSE(KeyExists(L"CvnA2iA.CvnZoneRecognizerA2iA"));
  EXPECT_FALSE(KeyExists(L"AppID\\{E620B725-301E-4041-8B36-FBAA44C9D79F}"));
  EXPECT_TRUE(KeyExists(L"AppID"));
  EXPECT_TRUE(KeyExists(L"CLSID"));
  // The character collection class was registered by another library and must survive:
  // unregistering may remove this server's own keys, not everything below CLSID.
  EXPECT_TRUE(KeyExists(L"CLSID\\{FC3F85F3-B3CB-48D2-9979-6382C21FD93A}"));
}

TEST_F(A2iAComServer, TwoFieldsGiveThreeArraysOfTwo) {
  // The first field has two char lines and the second none, which gives the collection counts 2
  // and 0 below. The confidences 800 and 600 come back as 0.8 and 0.6.
  files_.WriteScript("field First 2 800 ab\nchar a 700 1 2 0 4 3 0\nchar b 900 3 4 0 4 3 0\n"
                     "field Second 5 600 no characters\n");
  const std::string table = files_.WriteTable({"First", "Second"});
  Ref<IUnknown> object;
  ICvnZoneRecognizerA2iAClass* recognizer = Create(object);
  ASSERT_NE(recognizer, nullptr);
  SAFEARRAY* images = Images(1);
  Arrays out;
  // The description is fetched only when the assertion fails, so a passing run leaves the error
  // object untouched.
  ASSERT_EQ(Recognize(recognizer, images, table, out), S_OK) << tarn::platform::ToUtf8(ErrorDescription());
  SafeArrayDestroy(images);
  LONG upper = -1;
  for (SAFEARRAY* a : {out.texts, out.confidences, out.characters}) {
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &upper), S_OK);
    // The arrays start at 0, so two fields give the upper bound 1.
    EXPECT_EQ(upper, 1);
  }
  const std::wstring texts[] = {L"ab", L"no characters"};
  const double confidences[] = {0.8, 0.6};
  const size_t counts[] = {2, 0};
  for (LONG i = 0; i < 2; ++i) {
    BSTR text = nullptr;
    // SafeArrayGetElement returns a copy of the string, which has to be freed here.
    ASSERT_EQ(SafeArrayGetElement(out.texts, &i, &text), S_OK);
    EXPECT_EQ(FromBstr(text), texts[i]);
    SysFreeString(text);
    double confidence = 0;
    ASSERT_EQ(SafeArrayGetElement(out.confidences, &i, &confidence), S_OK);
    EXPECT_DOUBLE_EQ(confidence, confidences[i]);
    Ref<IUnknown> chars;
    // The element arrives with a reference of its own, which Ref releases. It must be non-null
    // even for the second field, which has no characters.
    ASSERT_EQ(SafeArrayGetElement(out.characters, &i, &chars.p), S_OK);
    ASSERT_NE(chars.p, nullptr);
    Ref<IPnxXDocCharsInt> inner;
    ASSERT_EQ(chars->QueryInterface(IID_IPnxXDocCharsInt, inner.out()), S_OK);
    Tarn::XDocChars* collection = nullptr;
    ASSERT_EQ(inner->GetXDocChars(&collection), S_OK);
    EXPECT_EQ(collection->GetCount(), counts[i]);
    if (counts[i] == 2) {
      EXPECT_EQ(collection->GetText(), L"ab");
    }
  }
  EXPECT_EQ(recognizer->InterfaceSupportsErrorInfo(IID_ICvnZoneRecognizerA2iA), S_OK);
  // Rich errors are confirmed for the recognizer interface alone, although the object also answers
  // IDispatch.
  EXPECT_EQ(recognizer->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  Ref<IDispatch> dispatch;
  EXPECT_EQ(object->QueryInterface(IID_ICvnZoneRecognizerA2iA, dispatch.out()), S_OK);
}

TEST_F(A2iAComServer, FailuresAsHresultsWithErrorInformation) {
  const std::string table = files_.WriteTable({"A"});
  Ref<IUnknown> object;
  ICvnZoneRecognizerA2iAClass* recognizer = Create(object);
  ASSERT_NE(recognizer, nullptr);
  SAFEARRAY* images = Images(1);
  {
    files_.WriteScript("fail GetResult engine busy\n");
    Arrays out;
    // The engine's own message must travel through the recognizer's exception into the COM error
    // description.
    EXPECT_EQ(Recognize(recognizer, images, table, out), static_cast<HRESULT>(0x80001BBAu));
    EXPECT_EQ(ErrorDescription(),
              L"Recognize failed: Document could not be processed with A2IA OCR Engine. A2iA reported: engine busy");
    // Recognition failed before the first array was made, so the out pointer is still null.
    EXPECT_EQ(out.texts, nullptr);
    // The FieldReader was unloaded with nothing left open.
    EXPECT_EQ(files_.Lines("unload").back(), "unload 0");
  }
  {
    files_.WriteScript("output 3\n");
    Arrays out;
    // The code is 0x80001000 plus the error id: 3006 is 0xBBE, the id for an output type the
    // wrapper does not handle, which gives 0x80001BBE.
    EXPECT_EQ(Recognize(recognizer, images, table, out), static_cast<HRESULT>(0x80001BBEu));
    EXPECT_EQ(ErrorDescription(), L"The document type is not supported.");
  }
  {
    // Arrays that cannot be images: none, two dimensions, another type.
    Arrays out;
    EXPECT_EQ(Recognize(recognizer, nullptr, table, out), E_INVALIDARG);
    // Altering the descriptor is enough, since the dimension count is checked before any element
    // is read. It is set back to 1 so that the array can be used and destroyed normally.
    images->cDims = 2;
    EXPECT_EQ(Recognize(recognizer, images, table, out), E_INVALIDARG);
    images->cDims = 1;
    SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 1);
    EXPECT_EQ(Recognize(recognizer, numbers, table, out), E_INVALIDARG);
    SafeArrayDestroy(numbers);
  }
  {
    // Without a recognizer.
    Tarn::ZoneRecognizerA2iA* held = nullptr;
    EXPECT_EQ(recognizer->GetRecognizer(&held), S_OK);
    // Creation already supplied a recognizer. The pointer is borrowed, so it is only compared and
    // not released.
    EXPECT_NE(held, nullptr);
    EXPECT_EQ(recognizer->SetRecognizer(nullptr), S_OK);
    // Read again because SetRecognizer(nullptr) gave up the object's reference, and the earlier
    // pointer must no longer be used.
    EXPECT_EQ(recognizer->GetRecognizer(&held), S_OK);
    EXPECT_EQ(held, nullptr);
    Arrays out;
    // The image array is valid here, so the call gets past the argument checks and fails on the
    // absent recognizer.
    EXPECT_EQ(Recognize(recognizer, images, table, out), E_UNEXPECTED);
  }
  SafeArrayDestroy(images);
  // An allocation failure of the recognizer maps to 0x80001005.
  const auto body = []() -> HRESULT { throw Tarn::BaseException(Tarn::ErrorId::kOutOfMemory); };
  auto call = body;
  // Calls the guard directly, without needing a real allocation failure. The out-of-memory id is
  // 5, so 0x80001000 plus 5 gives the expected code.
  EXPECT_EQ(Tarn::a2ia_com::GuardedCall(IID_ICvnZoneRecognizerA2iA, L"source", call),
            static_cast<HRESULT>(0x80001005u));
}

}  // namespace
