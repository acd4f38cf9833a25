// An independent oracle for the COM subset's constants and layouts: the
// headers of Debian's mingw-w64-common, read as text (nothing of them is
// compiled in). Skipped when the package is not installed.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tarn/platform/Com.h"

namespace {

// Checks the constants, interface ids and struct layouts of the project's own COM header against a
// second source. Header loads a mingw header as one string, regular expressions pick the numbers
// out of it, and each is compared with the value compiled into this test. The fixture skips its
// tests when the headers are absent and holds the two lookups for result codes and enumeration
// values. Layouts are checked in two steps: the text must show the members in the expected order,
// and offsetof must then place them accordingly.
const char* const kIncludes = "/usr/share/mingw-w64/include";

// A file that cannot be opened yields an empty string, not an error. SetUp relies on this to
// detect the missing package; elsewhere it shows up as a pattern that is not found.
std::string Header(const char* name) {
  std::ifstream in(std::string(kIncludes) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MingwHeaders : public ::testing::Test {
 protected:
  void SetUp() override {
    // One header stands for the whole package. A skip in SetUp also keeps the test body from
    // running.
    if (Header("winerror.h").empty()) GTEST_SKIP() << "mingw-w64-common is not installed";
  }
  // The number of "#define NAME _HRESULT_TYPEDEF_(0x...)".
  static long long HResultOf(const std::string& text, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("#define " + name + R"( _HRESULT_TYPEDEF_\((0x[0-9A-Fa-f]+)L?\))")))
      return -1;
    return std::stoll(m[1].str(), nullptr, 16);
  }
  // The value of "NAME = value," in an enumeration.
  static long long EnumOf(const std::string& text, const std::string& name) {
    std::smatch m;
    // The hexadecimal form is tried first; otherwise 0x4000 would match as a plain 0. The word
    // boundary and the equals sign pin down the whole name, so VT_I1 does not match inside a
    // longer one.
    if (!std::regex_search(text, m, std::regex("\\b" + name + R"(\s*=\s*(0x[0-9A-Fa-f]+|[0-9]+))"))) return -1;
    // Base 0 lets the prefix decide, so both 0x4000 and 13 are read correctly.
    return std::stoll(m[1].str(), nullptr, 0);
  }
};

TEST_F(MingwHeaders, ResultCodes) {
  const std::string text = Header("winerror.h");
  const std::pair<const char*, HRESULT> codes[] = {
      {"E_NOTIMPL", E_NOTIMPL}, {"E_NOINTERFACE", E_NOINTERFACE}, {"E_POINTER", E_POINTER}, {"E_ABORT", E_ABORT},
      {"E_FAIL", E_FAIL}, {"E_UNEXPECTED", E_UNEXPECTED}, {"E_ACCESSDENIED", E_ACCESSDENIED}, {"E_HANDLE", E_HANDLE},
      {"E_OUTOFMEMORY", E_OUTOFMEMORY}, {"E_INVALIDARG", E_INVALIDARG},
      {"CLASS_E_NOAGGREGATION", CLASS_E_NOAGGREGATION}, {"CLASS_E_CLASSNOTAVAILABLE", CLASS_E_CLASSNOTAVAILABLE},
      {"REGDB_E_READREGDB", REGDB_E_READREGDB}, {"REGDB_E_WRITEREGDB", REGDB_E_WRITEREGDB},
      {"REGDB_E_CLASSNOTREG", REGDB_E_CLASSNOTREG}, {"DISP_E_UNKNOWNINTERFACE", DISP_E_UNKNOWNINTERFACE},
      {"DISP_E_MEMBERNOTFOUND", DISP_E_MEMBERNOTFOUND}, {"DISP_E_PARAMNOTFOUND", DISP_E_PARAMNOTFOUND},
      {"DISP_E_TYPEMISMATCH", DISP_E_TYPEMISMATCH}, {"DISP_E_UNKNOWNNAME", DISP_E_UNKNOWNNAME},
      {"DISP_E_NONAMEDARGS", DISP_E_NONAMEDARGS}, {"DISP_E_BADVARTYPE", DISP_E_BADVARTYPE},
      {"DISP_E_EXCEPTION", DISP_E_EXCEPTION}, {"DISP_E_OVERFLOW", DISP_E_OVERFLOW},
      {"DISP_E_BADINDEX", DISP_E_BADINDEX}, {"DISP_E_BADPARAMCOUNT", DISP_E_BADPARAMCOUNT},
      {"DISP_E_PARAMNOTOPTIONAL", DISP_E_PARAMNOTOPTIONAL}};
  for (const auto& [name, ours] : codes)
    EXPECT_EQ(HResultOf(text, name), static_cast<long long>(static_cast<uint32_t>(ours))) << name;
}

TEST_F(MingwHeaders, StandardInterfaceIds) {
  // The definitions are spread over several headers; joining the texts lets one search find each
  // id wherever it stands.
  const std::string text = Header("unknwn.h") + Header("oaidl.h") + Header("oleauto.h");
  const std::pair<const char*, const IID*> ids[] = {
      {"IID_IUnknown", &IID_IUnknown},           {"IID_IClassFactory", &IID_IClassFactory},
      {"IID_IDispatch", &IID_IDispatch},         {"IID_ISupportErrorInfo", &IID_ISupportErrorInfo},
      {"IID_IErrorInfo", &IID_IErrorInfo},       {"IID_ICreateErrorInfo", &IID_ICreateErrorInfo}};
  const std::string hex = R"(\s*(0x[0-9A-Fa-f]+))";
  for (const auto& [name, ours] : ids) {
    std::string pattern = std::string("DEFINE_GUID\\(") + name;
    // A GUID is written as eleven numbers: three for Data1 to Data3 and eight for the bytes of
    // Data4. They become groups 1 to 11, so byte i is found in group 4 + i.
    for (int i = 0; i < 11; ++i) pattern += "," + hex;
    std::smatch m;
    // Stops the test when there is no match, because the groups read below would be empty and
    // stoul would throw.
    ASSERT_TRUE(std::regex_search(text, m, std::regex(pattern))) << name;
    EXPECT_EQ(std::stoul(m[1].str(), nullptr, 16), ours->Data1) << name;
    EXPECT_EQ(std::stoul(m[2].str(), nullptr, 16), ours->Data2) << name;
    EXPECT_EQ(std::stoul(m[3].str(), nullptr, 16), ours->Data3) << name;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(std::stoul(m[4 + i].str(), nullptr, 16), ours->Data4[i]) << name;
  }
}

TEST_F(MingwHeaders, VarTypesDispidAndContexts) {
  const std::string wtypes = Header("wtypes.h");
  const std::pair<const char*, long long> types[] = {
      {"VT_EMPTY", VT_EMPTY}, {"VT_NULL", VT_NULL}, {"VT_I2", VT_I2}, {"VT_I4", VT_I4}, {"VT_R4", VT_R4},
      {"VT_R8", VT_R8}, {"VT_CY", VT_CY}, {"VT_DATE", VT_DATE}, {"VT_BSTR", VT_BSTR}, {"VT_DISPATCH", VT_DISPATCH},
      {"VT_ERROR", VT_ERROR}, {"VT_BOOL", VT_BOOL}, {"VT_VARIANT", VT_VARIANT}, {"VT_UNKNOWN", VT_UNKNOWN},
      {"VT_DECIMAL", VT_DECIMAL}, {"VT_I1", VT_I1}, {"VT_UI1", VT_UI1}, {"VT_UI2", VT_UI2}, {"VT_UI4", VT_UI4},
      {"VT_I8", VT_I8}, {"VT_UI8", VT_UI8}, {"VT_INT", VT_INT}, {"VT_UINT", VT_UINT}, {"VT_VOID", VT_VOID},
      {"VT_HRESULT", VT_HRESULT}, {"VT_SAFEARRAY", VT_SAFEARRAY}, {"VT_ARRAY", VT_ARRAY}, {"VT_BYREF", VT_BYREF}};
  for (const auto& [name, ours] : types) EXPECT_EQ(EnumOf(wtypes, name), ours) << name;

  std::smatch m;
  const std::string oaidl = Header("oaidl.h");
  // This constant has its own pattern because it is negative, and the two shared lookups accept no
  // minus sign.
  ASSERT_TRUE(std::regex_search(oaidl, m, std::regex(R"(#define DISPID_PROPERTYPUT \((-?[0-9]+)\))")));
  EXPECT_EQ(std::stol(m[1].str()), DISPID_PROPERTYPUT);

  const std::string base = Header("wtypesbase.h");
  EXPECT_EQ(EnumOf(base, "CLSCTX_INPROC_SERVER"), CLSCTX_INPROC_SERVER);
  EXPECT_EQ(EnumOf(base, "CLSCTX_INPROC_HANDLER"), CLSCTX_INPROC_HANDLER);
  EXPECT_EQ(EnumOf(base, "CLSCTX_LOCAL_SERVER"), CLSCTX_LOCAL_SERVER);
  EXPECT_EQ(EnumOf(base, "CLSCTX_REMOTE_SERVER"), CLSCTX_REMOTE_SERVER);
}

// The members of VARIANT and DISPPARAMS, in the headers' order, lie where
// natural alignment puts them on this platform.
TEST_F(MingwHeaders, LayoutOfVariantAndDispParams) {
  const std::string oaidl = Header("oaidl.h");
  std::smatch m;
  // offsetof cannot tell whether the header declares the same members, so the order and the types
  // are taken from its text first.
  ASSERT_TRUE(std::regex_search(
      oaidl, m, std::regex(R"(struct __tagVARIANT \{\s*VARTYPE vt;\s*WORD wReserved1;\s*WORD wReserved2;\s*WORD wReserved3;\s*union)")));
  EXPECT_EQ(offsetof(VARIANT, vt), 0u);
  EXPECT_EQ(offsetof(VARIANT, wReserved1), 2u);
  EXPECT_EQ(offsetof(VARIANT, wReserved2), 4u);
  EXPECT_EQ(offsetof(VARIANT, wReserved3), 6u);
  // The four 16-bit fields fill bytes 0 to 7, so the union starts at 8 and its members share that
  // offset.
  EXPECT_EQ(offsetof(VARIANT, lVal), 8u);
  EXPECT_EQ(offsetof(VARIANT, dblVal), 8u);
  EXPECT_EQ(offsetof(VARIANT, bstrVal), 8u);
  // The union is as large as two pointers: the whole is 24 bytes with 8-byte pointers and 16 with
  // 4-byte ones.
  EXPECT_EQ(sizeof(VARIANT), 8 + 2 * sizeof(void*));

  ASSERT_TRUE(std::regex_search(
      oaidl, m,
      std::regex(R"(typedef struct tagDISPPARAMS \{\s*VARIANTARG \*rgvarg;\s*DISPID \*rgdispidNamedArgs;\s*UINT cArgs;\s*UINT cNamedArgs;\s*\} DISPPARAMS;)")));
  EXPECT_EQ(offsetof(DISPPARAMS, rgvarg), 0u);
  EXPECT_EQ(offsetof(DISPPARAMS, rgdispidNamedArgs), sizeof(void*));
  EXPECT_EQ(offsetof(DISPPARAMS, cArgs), 2 * sizeof(void*));
  // With 8-byte pointers the members lie at 0, 8, 16 and 20 and the size is 24, with no padding at
  // the end.
  EXPECT_EQ(offsetof(DISPPARAMS, cNamedArgs), 2 * sizeof(void*) + 4);
  EXPECT_EQ(sizeof(DISPPARAMS), 2 * sizeof(void*) + 8);
}

}  // namespace
