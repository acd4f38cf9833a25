// The TarnAddrEval library as a host loads it: its registration entry hands
// the factory to the host's platform, which creates the evaluator through
// it; unloading the library takes the factory back.
#include <gtest/gtest.h>

#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Text.h"

namespace {

TEST(AddrEvalModule, RegistersThroughItsEntryAndUnregistersWhenUnloaded) {
  HMODULE module = LoadLibraryExW(tarn::platform::FromUtf8(TARN_ADDREVAL_LIBRARY).c_str(), nullptr,
                                  LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr) << tarn::platform::LastLoadErrorText();
  auto& platform = Tarn::ExtractionMethodFactoryPlatform::GetFactoryPlatform();
  EXPECT_EQ(platform.GetFactoryByName(L"AddressEval"), nullptr);  // loading alone registers nothing
  using Entry = void (*)();
  auto registerEntry = reinterpret_cast<Entry>(GetProcAddress(module, "RegisterAddrEvaluator"));
  ASSERT_NE(registerEntry, nullptr);
  registerEntry();
  const Tarn::ExtractionMethodFactory* factory = platform.GetFactoryByName(L"AddressEval");
  ASSERT_NE(factory, nullptr);
  Tarn::ExtractionMethod* method = factory->CreateExtractionMethod();
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->GetName(), L"AddressEval");
  EXPECT_EQ(method->GetDisplayName(), L"Address Evaluator");
  EXPECT_TRUE(method->CanEvaluate());
  method->Release();
  FreeLibrary(module);
  EXPECT_EQ(platform.GetFactoryByName(L"AddressEval"), nullptr);
}

}  // namespace
