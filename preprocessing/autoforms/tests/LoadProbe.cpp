// The load probe of TarnAutoFrm: the factory registers under its name,
// answers the module's texts and creates the method; the probe removes it
// again, as the host does before it unloads the library.
#include "tarn/AutoFormsPreprocessing.h"
#include "tarn/AutoFormsPreprocessingFactory.h"
#include "tarn/PreprocessingMethodFactoryPlatform.h"
#include "tarn/testing/LoadProbe.h"

TARN_LOAD_PROBE(report, library) {
  (void)library;  // reached through its exports, which the probe links
  Tarn::RegisterAutoFormsPreprocessing();
  const Tarn::PreprocessingMethodFactory* factory =
      Tarn::PreprocessingMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"AutoFormsPrep");
  report.Check(factory != nullptr, "the factory is registered as AutoFormsPrep");
  if (factory != nullptr) {
    Tarn::PreprocessingMethod* method = factory->CreatePreprocessingMethod();
    report.Equal(method->GetName(), std::wstring(L"AutoFormsPrep"), "method name");
    report.Equal(method->GetDisplayName(), std::wstring(L"Automatic Forms Preprocessing"), "display name");
    report.Equal(factory->GetDescription(), std::wstring(L"Automatically removes lines from forms"), "description");
    method->Release();
  }
  Tarn::UnregisterAutoFormsPreprocessing();
  report.Check(Tarn::PreprocessingMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"AutoFormsPrep") ==
                   nullptr,
               "the factory is removed again");
}
