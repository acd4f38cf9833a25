// HResultToString: component, operation, the code in hexadecimal and the
// meaning of the codes the table knows.
#include "tarn/HResultText.h"

#include <gtest/gtest.h>

namespace {

TEST(HResultTextTest, NamesComponentOperationCodeAndMeaning) {
  struct Case {
    int32_t code;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {static_cast<int32_t>(0x80004005u), L"Loc: Recognize failed with error 0x80004005 (Unspecified error)."},
      {static_cast<int32_t>(0x8007000Eu),
       L"Loc: Recognize failed with error 0x8007000E (Not enough memory resources are available)."},
      {-1, L"Loc: Recognize failed with error 0xFFFFFFFF."},
      {1, L"Loc: Recognize returned 0x00000001."},
  };
  for (const Case& c : cases) EXPECT_EQ(Tarn::HResultToString(c.code, L"Loc", L"Recognize"), c.expected);
}

}  // namespace
