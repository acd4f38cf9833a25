// The plug-in files as a host loads them at run time: loading a library
// binds its string table, its exported Register function adds the factory
// with the method's texts, and unloading the library removes the factory.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"

namespace Tarn {
namespace {

struct Plugin {
  const char* file;
  const char* registration;
  const wchar_t* name;
  const wchar_t* display;
};

TEST(EvaluatorPlugins, LoadRegisterAndUnload) {
  const char* build = std::getenv("TARN_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const Plugin plugins[] = {
      {"libTarnInvEval.so", "RegisterInvEval", L"InvoiceEvaluator", L"Invoice Evaluator"},
      {"libTarnOCRVotingEval.so", "RegisterOCRVotingEval", L"OCRVotingEvaluator", L"OCR Voting Evaluator"},
      {"libTarnStdEval.so", "RegisterStdEval", L"StandardEvaluator", L"Standard Evaluator"},
      {"libTarnStdEval.so", "RegisterRelationEval", L"RelationEvaluator", L"Relation Evaluator"},
  };
  auto& platform = ExtractionMethodFactoryPlatform::GetFactoryPlatform();
  for (const Plugin& p : plugins) {
    const std::string path = std::string(build) + "/lib/" + p.file;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto registration = reinterpret_cast<void (*)()>(dlsym(library, p.registration));
    ASSERT_NE(registration, nullptr) << p.registration;
    registration();
    const ExtractionMethodFactory* factory = platform.GetFactoryByName(p.name);
    ASSERT_NE(factory, nullptr) << p.registration;
    EXPECT_EQ(factory->GetDisplayName(), p.display);
    ExtractionMethod* method = factory->CreateExtractionMethod();
    EXPECT_EQ(method->GetDisplayName(), p.display);
    method->Release();
    EXPECT_EQ(dlclose(library), 0);
    EXPECT_EQ(platform.GetFactoryByName(p.name), nullptr) << "still registered after unloading " << p.file;
  }
}

}  // namespace
}  // namespace Tarn
