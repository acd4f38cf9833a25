// The COM subset: GUID text, BSTR layout, VARIANT conversion, error
// information, the thread locale, the registry file and table dispatch.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tarn/platform/Com.h"
#include "tarn/platform/ComObject.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/TempFolder.h"

namespace {

using tarn::com::AllocBstr;
using tarn::com::FromBstr;

// Exercises the COM functions through their public calls and compares the results with literal
// values. The registry tests work on a file in a temporary folder that the fixture names in
// TARN_REGISTRY_FILE. The dispatch tests create a Sample, whose member table leads from an id
// given to Invoke to a method of ISample. Sample objects are counted in the shared g_module, so
// the check that ends the aggregation test holds only if each Sample made before it has been
// released.
TEST(ComGuid, TextRoundTripAndBadText) {
  const GUID guid = {0x4DBE7A4C, 0x5637, 0x40EF, {0xAC, 0xBD, 0xFA, 0xB6, 0x29, 0x68, 0x75, 0x39}};
  // 38 characters and the terminator. The returned count includes the terminator, and a buffer of
  // 38 is refused with 0.
  OLECHAR text[39];
  ASSERT_EQ(StringFromGUID2(guid, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{4DBE7A4C-5637-40EF-ACBD-FAB629687539}");
  EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
  GUID back{};
  // Lower-case digits are accepted, although StringFromGUID2 writes upper-case ones.
  ASSERT_EQ(CLSIDFromString(u"{4dbe7a4c-5637-40ef-acbd-fab629687539}", &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back, guid));
  // In order: empty, no braces, one digit short, a character after the brace, a wrong separator
  // and a digit that is not hexadecimal.
  for (const char16_t* bad : {u"", u"4DBE7A4C-5637-40EF-ACBD-FAB629687539", u"{4DBE7A4C-5637-40EF-ACBD-FAB62968753}",
                              u"{4DBE7A4C-5637-40EF-ACBD-FAB629687539}x", u"{4DBE7A4C+5637-40EF-ACBD-FAB629687539}",
                              u"{4DBE7A4G-5637-40EF-ACBD-FAB629687539}"})
    EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING) << tarn::platform::ToUtf8(tarn::platform::FromUtf16(bad));
}

TEST(ComBstr, ByteLengthBeforeTheCharactersAndZeroAfter) {
  BSTR text = SysAllocString(u"abc");
  ASSERT_NE(text, nullptr);
  uint32_t stored = 0;
  // A BSTR points at its first character, and the four bytes before it hold the length in bytes
  // without the terminator: three units of two bytes make 6.
  std::memcpy(&stored, reinterpret_cast<char*>(text) - 4, 4);
  EXPECT_EQ(stored, 6u);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(SysStringByteLen(text), 6u);
  EXPECT_EQ(text[3], 0);
  SysFreeString(text);
  // Embedded zeros count; FromBstr stops at the first one.
  BSTR embedded = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(embedded), 3u);
  EXPECT_EQ(FromBstr(embedded), L"a");
  SysFreeString(embedded);
  // A null BSTR stands for the empty string.
  EXPECT_EQ(FromBstr(nullptr), L"");
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  BSTR wide = AllocBstr(L"\U0001F600");  // one character, two UTF-16 units
  EXPECT_EQ(SysStringLen(wide), 2u);
  EXPECT_EQ(FromBstr(wide), L"\U0001F600");
  SysFreeString(wide);
}

// Pins the 64-bit layout, in which DISPPARAMS is two 8-byte pointers followed by two 4-byte
// counts. Reordering or resizing a member fails here.
TEST(ComVariant, WindowsLayout) {
  EXPECT_EQ(offsetof(VARIANT, vt), 0u);
  EXPECT_EQ(offsetof(VARIANT, lVal), 8u);
  EXPECT_EQ(sizeof(VARIANT), 24u);
  EXPECT_EQ(offsetof(DISPPARAMS, rgvarg), 0u);
  EXPECT_EQ(offsetof(DISPPARAMS, rgdispidNamedArgs), 8u);
  EXPECT_EQ(offsetof(DISPPARAMS, cArgs), 16u);
  EXPECT_EQ(offsetof(DISPPARAMS, cNamedArgs), 20u);
}

TEST(ComVariant, ChangeType) {
  struct Case {
    VARIANT from;
    VARTYPE to;
    HRESULT result;
    // Compared only when the conversion is expected to succeed; the 0 in the failing cases is a
    // filler.
    LONG number;
  };
  VARIANT i4;
  VariantInit(&i4);
  i4.vt = VT_I4;
  i4.lVal = 42;
  VARIANT r8;
  VariantInit(&r8);
  r8.vt = VT_R8;
  // Beyond the range of a 32-bit LONG, so the conversion has to report overflow and not wrap.
  r8.dblVal = 3e12;
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"17");
  VARIANT word;
  VariantInit(&word);
  word.vt = VT_BSTR;
  word.bstrVal = SysAllocString(u"x");
  VARIANT unknown;
  VariantInit(&unknown);
  unknown.vt = VT_UNKNOWN;
  LONG target = 5;
  VARIANT byref;
  VariantInit(&byref);
  byref.vt = VT_BYREF | VT_I4;
  // The conversion follows the reference, so the expected number is the 5 held in target.
  byref.plVal = &target;
  // The cases hold plain copies that share the strings of text and word. Only the originals are
  // cleared, after the loop, so each string is freed once.
  for (const Case& c : {Case{i4, VT_I4, S_OK, 42}, Case{r8, VT_I4, DISP_E_OVERFLOW, 0}, Case{text, VT_I4, S_OK, 17},
                        Case{word, VT_I4, DISP_E_TYPEMISMATCH, 0}, Case{unknown, VT_I4, DISP_E_TYPEMISMATCH, 0},
                        Case{byref, VT_I4, S_OK, 5}, Case{i4, VT_CY, DISP_E_BADVARTYPE, 0}}) {
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.result);
    if (c.result == S_OK) {
      EXPECT_EQ(out.lVal, c.number);
    }
    VariantClear(&out);
  }
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &i4, 0, VT_BSTR), S_OK);
  EXPECT_EQ(FromBstr(out.bstrVal), L"42");
  VariantClear(&out);
  VariantClear(&text);
  VariantClear(&word);
}

// ReportError returns the code it is given, so a method can report and return in one statement.
// GetErrorInfo hands the stored object over and forgets it, which is why the second call gives
// S_FALSE and a null pointer.
TEST(ComErrorInfo, PerThreadAndHandedOverOnce) {
  const IID iid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(tarn::com::ReportError(E_FAIL, L"went wrong", iid, L"Some.Class"), E_FAIL);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR description = nullptr;
  BSTR source = nullptr;
  GUID guid{};
  info->GetDescription(&description);
  info->GetSource(&source);
  info->GetGUID(&guid);
  EXPECT_EQ(FromBstr(description), L"went wrong");
  EXPECT_EQ(FromBstr(source), L"Some.Class");
  EXPECT_TRUE(IsEqualGUID(guid, iid));
  // The getters return strings that the caller owns and must free.
  SysFreeString(description);
  SysFreeString(source);
  info->Release();
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
  EXPECT_EQ(info, nullptr);
}

// The first check needs a thread on which no locale has been set; a test that called
// SetThreadLocale earlier on the same thread would break it.
TEST(ComLocale, PerThreadFromSystemDefault) {
  EXPECT_EQ(GetThreadLocale(), 0x800u);
  SetThreadLocale(0x407);
  EXPECT_EQ(GetThreadLocale(), 0x407u);
}

// Directs the registry functions to a file in a temporary folder. SetUp names the file in the
// environment before the test body makes its first registry call.
class RegistryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = temp_.File("registry.reg").string();
    tarn::platform::SetEnv(L"TARN_REGISTRY_FILE", tarn::platform::FromUtf8(file_));
  }
  std::string Content() const {
    // Binary mode keeps the \r\n line ends, which the comparisons spell out.
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The size is in bytes and includes the terminator, so L"Apartment" goes in as 10 wide
  // characters.
  static LSTATUS SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  tarn::testing::TempFolder temp_;
  std::string file_;
};

TEST_F(RegistryFile, KeysValuesAndTreesInTheExportLayout) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // One call creates the whole path. The file text expected below has a section for each of the
  // three keys, with the two parents empty.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{X}\\InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            static_cast<LSTATUS>(ERROR_SUCCESS));
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // A null name means the default value of the key, written as @ in the file. Quotes and
  // backslashes inside the text come out escaped by a backslash.
  EXPECT_EQ(SetString(key, nullptr, L"C:\\a \"b\"\\lib.dll"), static_cast<LSTATUS>(ERROR_SUCCESS));
  EXPECT_EQ(SetString(key, L"ThreadingModel", L"Apartment"), static_cast<LSTATUS>(ERROR_SUCCESS));
  RegCloseKey(key);
  EXPECT_EQ(Content(),
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\CLSID]\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{X}]\r\n\r\n[HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32]\r\n"
            "@=\"C:\\\\a \\\"b\\\"\\\\lib.dll\"\r\n\"ThreadingModel\"=\"Apartment\"\r\n");
  // Names without regard to case; the buffer rules.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"clsid\\{x}\\inprocserver32", 0, KEY_READ, &key),
            static_cast<LSTATUS>(ERROR_SUCCESS));
  DWORD size = 0;
  DWORD type = 0;
  // Without a buffer the call succeeds and reports only the type and the size needed.
  EXPECT_EQ(RegQueryValueExW(key, L"threadingmodel", nullptr, &type, nullptr, &size), static_cast<LSTATUS>(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_SZ);
  // Nine letters and the terminator.
  EXPECT_EQ(size, 10 * sizeof(wchar_t));
  wchar_t small[4];
  DWORD small_size = sizeof small;
  // The buffer has room for 4 of the 10 characters, so the call fails and does not pass off a
  // shortened value as complete.
  EXPECT_EQ(RegQueryValueExW(key, L"ThreadingModel", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &small_size),
            static_cast<LSTATUS>(ERROR_MORE_DATA));
  RegCloseKey(key);
  // Takes InprocServer32 along with {X} but leaves the parent CLSID, as the two opens below show;
  // deleting {X} a second time finds nothing.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"CLSID\\{X}"), static_cast<LSTATUS>(ERROR_SUCCESS));
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{X}\\InprocServer32", 0, KEY_READ, &key),
            static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &key), static_cast<LSTATUS>(ERROR_SUCCESS));
  RegCloseKey(key);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"CLSID\\{X}"), static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
}

// The texts have, in order, a wrong header, a value before the first key, an unclosed quote, an
// unknown root key and a dword of two digits. Creating a key must fail and leave the bytes alone,
// so that a damaged file is not overwritten.
TEST_F(RegistryFile, MalformedFileIsRefusedAndKeptAsItWas) {
  for (const char* text : {"not a registry\r\n", "Windows Registry Editor Version 5.00\r\n@=\"x\"\r\n",
                           "Windows Registry Editor Version 5.00\r\n[HKEY_CLASSES_ROOT\\A]\r\n@=\"unterminated\r\n",
                           "Windows Registry Editor Version 5.00\r\n[HKEY_NOWHERE\\A]\r\n",
                           "Windows Registry Editor Version 5.00\r\n[HKEY_CLASSES_ROOT\\A]\r\n\"v\"=dword:12\r\n"}) {
    { std::ofstream(file_, std::ios::binary) << text; }
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              static_cast<LSTATUS>(ERROR_BADDB));
    EXPECT_EQ(Content(), text);
    CLSID clsid{};
    // The class functions do not pass the file error on; to them the class is simply not
    // registered.
    EXPECT_EQ(CLSIDFromProgID(u"A", &clsid), REGDB_E_CLASSNOTREG);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
  }
}

TEST_F(RegistryFile, ScriptRegistersAndRemovesAllButTheKeptKeys) {
  // The trailing true marks a key that UnregisterScript leaves in place. CLSID has it because the
  // entries of other classes lie under the same key.
  const tarn::platform::RegistryScript script{
      HKEY_CLASSES_ROOT,
      {{L"Some.Class", L"Some Class", {}},
       {L"Some.Class\\CLSID", L"{1}", {}},
       {L"CLSID", nullptr, {}, true},
       {L"CLSID\\{1}", L"Some Class", {}},
       {L"CLSID\\{1}\\InprocServer32", L"%MODULE%", {{L"ThreadingModel", L"Apartment"}}}}};
  // The address of a function in the platform library tells RegisterScript which module's path
  // replaces %MODULE%. The checks below expect an absolute path containing the library's name.
  ASSERT_EQ(tarn::platform::RegisterScript(script, reinterpret_cast<const void*>(&SysAllocString)), S_OK);
  std::wstring path;
  ASSERT_TRUE(tarn::platform::ReadRegistryString(HKEY_CLASSES_ROOT, L"CLSID\\{1}\\InprocServer32", L"", path));
  EXPECT_NE(path.find(L"TarnPlatform"), std::wstring::npos);
  EXPECT_EQ(path[0], L'/');
  ASSERT_EQ(tarn::platform::UnregisterScript(script), S_OK);
  std::vector<tarn::platform::RegistryKeyRecord> keys;
  ASSERT_TRUE(tarn::platform::ParseRegistryText(Content(), keys));
  // Some.Class and CLSID\{1} are gone with their subkeys, and the kept key remains as the only
  // record.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].path, L"HKEY_CLASSES_ROOT\\CLSID");
}

// A small class with a table: a string property, a long property, a method
// with an in, a by-reference out and a return value.
struct ISample : IDispatch {
  virtual HRESULT get_Name(BSTR* value) = 0;
  virtual HRESULT put_Name(BSTR value) = 0;
  virtual HRESULT get_Flag(VARIANT_BOOL* value) = 0;
  virtual HRESULT Twice(LONG in, BSTR* text, double* result) = 0;
};

// Counts the live Sample objects: CanUnloadNow gives S_FALSE while a test holds one and S_OK once
// the last is released.
tarn::com::ComModule g_module;

class Sample : public tarn::com::ComObject, public ISample {
 public:
  explicit Sample(IUnknown* outer) : ComObject(outer, g_module) {}
  HRESULT Construct() { return S_OK; }
  TARN_COM_UNKNOWN
  TARN_COM_DISPATCH(kTable, ISample)
  HRESULT get_Name(BSTR* value) override {
    *value = AllocBstr(name);
    return S_OK;
  }
  // Stores its own copy in a std::wstring, so the caller still owns value and frees it.
  HRESULT put_Name(BSTR value) override {
    name = FromBstr(value);
    return S_OK;
  }
  HRESULT get_Flag(VARIANT_BOOL* value) override {
    *value = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT Twice(LONG in, BSTR* text, double* result) override {
    *text = AllocBstr(std::to_wstring(in));
    *result = 2.0 * in;
    return S_OK;
  }
  std::wstring name = L"first";

 private:
  // The cast names ISample because IDispatch is reached through that base, whose address inside
  // the object can differ from that of Sample itself.
  void* FindInterface(REFIID iid) override {
    return IsEqualIID(iid, IID_IDispatch) ? static_cast<ISample*>(this) : nullptr;
  }
  static const tarn::com::DispMember kMembers[];
  static const tarn::com::DispTable kTable;
};

using tarn::com::DispCall;
using tarn::com::ParamKind;
// Each entry gives id, name, kind of call, a function that makes the call, and the parameters in
// declaration order. The get and the put of Name share id 1 and are told apart by kind. The
// functions cast their pointer back to ISample, the type named in TARN_COM_DISPATCH; with another
// base of Sample the address could be wrong.
const tarn::com::DispMember Sample::kMembers[] = {
    {1, L"Name", DISPATCH_PROPERTYGET,
     [](void* s, const DispCall& c) { return static_cast<ISample*>(s)->get_Name(c.Out<BSTR>(0)); }, 1,
     {{VT_BSTR, ParamKind::RetVal}}},
    {1, L"Name", DISPATCH_PROPERTYPUT,
     [](void* s, const DispCall& c) { return static_cast<ISample*>(s)->put_Name(c.Bstr(0)); }, 1,
     {{VT_BSTR, ParamKind::In}}},
    {2, L"Flag", DISPATCH_PROPERTYGET,
     [](void* s, const DispCall& c) { return static_cast<ISample*>(s)->get_Flag(c.Out<VARIANT_BOOL>(0)); }, 1,
     {{VT_BOOL, ParamKind::RetVal}}},
    {3, L"Twice", DISPATCH_METHOD,
     [](void* s, const DispCall& c) {
       return static_cast<ISample*>(s)->Twice(c.Long(0), c.Out<BSTR>(1), c.Out<double>(2));
     },
     3, {{VT_I4, ParamKind::In}, {VT_BSTR, ParamKind::Out}, {VT_R8, ParamKind::RetVal}}},
};
// Defined after kMembers, from which it is built, because statics in one file are initialized from
// top to bottom.
const tarn::com::DispTable Sample::kTable = tarn::com::MakeDispTable(Sample::kMembers);

// Gives each test a new Sample held by one reference, so a name set in one test does not show up
// in the next.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tarn::com::CreateComObject<Sample>(nullptr, IID_IDispatch, reinterpret_cast<void**>(&dispatch_)), S_OK);
  }
  void TearDown() override { dispatch_->Release(); }
  DISPID Id(const char16_t* name) {
    DISPID id = 0;
    // GetIDsOfNames takes names without const, although the tests pass literals.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    return id;
  }
  IDispatch* dispatch_ = nullptr;
};

TEST_F(Dispatch, NamesWithoutRegardToCase) {
  EXPECT_EQ(Id(u"twice"), 3);
  EXPECT_EQ(Id(u"NAME"), 1);
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Nothing")};
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // An unknown name also overwrites the id, so the 0 set above does not survive as a plausible
  // result.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // Starts at 7 to show that the call really writes the 0, which means that no type information is
  // offered.
  UINT count = 7;
  EXPECT_EQ(dispatch_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  // The fixture's dispatch_ is still alive here.
  EXPECT_EQ(g_module.CanUnloadNow(), S_FALSE);
}

TEST_F(Dispatch, GetPutAndMethodWithOuts) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(u"second");
  // A property put passes the new value as an argument named DISPID_PROPERTYPUT, hence one named
  // argument among one in all. WrongArgumentsGiveDispErrors shows that the same value without the
  // name is refused.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS put_params{&value, &put, 1, 1};
  EXPECT_EQ(dispatch_->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put_params, nullptr, nullptr, nullptr), S_OK);
  // Freeing the argument before the get shows that the object kept a copy of its own.
  VariantClear(&value);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(dispatch_->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(FromBstr(result.bstrVal), L"second");
  VariantClear(&result);
  EXPECT_EQ(dispatch_->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  // VARIANT_TRUE is -1 and not 1.
  EXPECT_EQ(result.boolVal, -1);

  BSTR text = nullptr;
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0].vt = VT_BYREF | VT_BSTR;  // the last argument first
  args[0].pbstrVal = &text;
  VariantInit(&args[1]);
  args[1].vt = VT_BSTR;
  // The table declares this parameter as VT_I4, so Invoke has to convert the text to the number 21
  // before the call.
  args[1].bstrVal = SysAllocString(u"21");
  // Two arguments serve three table parameters, because the one marked RetVal comes back through
  // result.
  DISPPARAMS params{args, nullptr, 2, 0};
  EXPECT_EQ(dispatch_->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_R8);
  EXPECT_EQ(result.dblVal, 42.0);
  EXPECT_EQ(FromBstr(text), L"21");
  // The method allocated this string for the caller, who has to free it.
  SysFreeString(text);
  VariantClear(&args[1]);
}

TEST_F(Dispatch, WrongArgumentsGiveDispErrors) {
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_I4;
  arg.lVal = 1;
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS one{&arg, nullptr, 1, 0};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  DISPPARAMS named{&arg, &put, 1, 1};
  VARIANT result;
  VariantInit(&result);
  UINT error = 99;
  struct Case {
    DISPID id;
    WORD flags;
    DISPPARAMS* params;
    HRESULT expected;
  };
  // In order: an unknown id; no argument and then one argument for Twice, which takes two; a put
  // without its named argument; a get with a named argument; and a put on Flag, which has only a
  // get.
  for (const Case& c : {Case{9, DISPATCH_METHOD, &none, DISP_E_MEMBERNOTFOUND},
                        Case{3, DISPATCH_METHOD, &none, DISP_E_BADPARAMCOUNT},
                        Case{3, DISPATCH_METHOD, &one, DISP_E_BADPARAMCOUNT},
                        Case{1, DISPATCH_PROPERTYPUT, &one, DISP_E_PARAMNOTFOUND},
                        Case{1, DISPATCH_PROPERTYGET, &named, DISP_E_NONAMEDARGS},
                        Case{2, DISPATCH_PROPERTYPUT, &named, DISP_E_MEMBERNOTFOUND}})
    EXPECT_EQ(dispatch_->Invoke(c.id, IID_NULL, 0, c.flags, c.params, &result, nullptr, &error), c.expected);
  // An out that is not passed by reference.
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0].vt = VT_BSTR;
  VariantInit(&args[1]);
  args[1].vt = VT_I4;
  DISPPARAMS params{args, nullptr, 2, 0};
  EXPECT_EQ(dispatch_->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, &error), DISP_E_TYPEMISMATCH);
  // The index of the offending argument in rgvarg. The arguments are stored last first, so the
  // out, the second one passed, is number 0; the initial 99 shows that the value was written.
  EXPECT_EQ(error, 0u);
}

// With an outer object, creation must ask for IUnknown, since the outer one needs the inner
// object's own IUnknown to control its lifetime. Any other interface would count its references on
// the outer object.
TEST(ComObjects, AggregationAsksForIUnknown) {
  void* object = nullptr;
  Sample* fake_outer = nullptr;
  ASSERT_EQ(tarn::com::CreateComObject<Sample>(nullptr, IID_IUnknown, reinterpret_cast<void**>(&fake_outer)), S_OK);
  // The variable holds the IUnknown address that creation wrote through the void**, not the
  // address of a Sample, so it is reinterpreted and not converted.
  auto* outer = reinterpret_cast<IUnknown*>(fake_outer);
  EXPECT_EQ(tarn::com::CreateComObject<Sample>(outer, IID_IDispatch, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(tarn::com::CreateComObject<Sample>(outer, IID_IUnknown, &object), S_OK);
  // The inner object's interfaces count references on the outer one.
  void* dispatch = nullptr;
  ASSERT_EQ(static_cast<IUnknown*>(object)->QueryInterface(IID_IDispatch, &dispatch), S_OK);
  // One reference from creating the outer object, one from QueryInterface and one from this
  // AddRef. The two releases below undo the last two.
  EXPECT_EQ(static_cast<IDispatch*>(dispatch)->AddRef(), 3u);  // the outer's count
  static_cast<IDispatch*>(dispatch)->Release();
  static_cast<IDispatch*>(dispatch)->Release();
  // Gives up the inner object's own reference while the outer one still exists.
  static_cast<IUnknown*>(object)->Release();
  outer->Release();
  EXPECT_EQ(g_module.CanUnloadNow(), S_OK);
}

}  // namespace

// An IUnknown array holds one reference per element; a locked array is not
// destroyed; element addresses lie inside the bounds only.
TEST(ComSafeArray, UnknownElementsLocksAndAddresses) {
  // Lives on the stack and only counts. Release does not delete, so the count can still be read
  // after the array is destroyed.
  struct Counted : IUnknown {
    ULONG count = 1;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++count; }
    ULONG Release() override { return --count; }
  } item;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(SafeArrayGetDim(array), 1u);
  EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
  VARTYPE type = VT_EMPTY;
  EXPECT_EQ(SafeArrayGetVartype(array, &type), S_OK);
  EXPECT_EQ(type, VT_UNKNOWN);
  for (LONG i = 0; i < 2; ++i) EXPECT_EQ(SafeArrayPutElement(array, &i, &item), S_OK);
  // The test's own reference and one for each of the two elements.
  EXPECT_EQ(item.count, 3u);
  IUnknown* got = nullptr;
  LONG first = 0;
  EXPECT_EQ(SafeArrayGetElement(array, &first, &got), S_OK);
  EXPECT_EQ(got, &item);
  // SafeArrayGetElement adds a reference for the caller, which got->Release() gives back.
  EXPECT_EQ(item.count, 4u);
  got->Release();
  void* address = nullptr;
  EXPECT_EQ(SafeArrayPtrOfIndex(array, &first, &address), S_OK);
  // The address is that of the slot inside the array, so it is read as a pointer to an interface
  // pointer.
  EXPECT_EQ(*static_cast<IUnknown**>(address), &item);
  // Two elements from lower bound 0 have the indexes 0 and 1, so 2 is the first one outside.
  LONG outside = 2;
  EXPECT_EQ(SafeArrayPtrOfIndex(array, &outside, &address), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayLock(array), S_OK);
  EXPECT_NE(SafeArrayDestroy(array), S_OK);
  EXPECT_EQ(SafeArrayUnlock(array), S_OK);
  // The single lock has already been undone, so one more unlock is an error.
  EXPECT_EQ(SafeArrayUnlock(array), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
  // Destroying the array released both elements and left the test's own reference.
  EXPECT_EQ(item.count, 1u);
}
