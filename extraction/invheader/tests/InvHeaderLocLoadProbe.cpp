// Load probe of TarnInvHeaderLoc: as a host does, it registers the factory,
// creates the method through it and reads its names, texts and a saved
// definition (version 11), then gives everything back.
#include <sstream>

#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/InvoiceHeaderLocator.h"
#include "tarn/testing/LoadProbe.h"

TARN_LOAD_PROBE(report, library) {
  (void)library;
  Tarn::RegisterInvHeaderLoc();
  auto& platform = Tarn::ExtractionMethodFactoryPlatform::GetFactoryPlatform();
  const Tarn::ExtractionMethodFactory* factory = platform.GetFactoryByName(L"Invoice Headers");
  report.Check(factory != nullptr, "the factory is registered under its name");
  if (factory != nullptr) {
    report.Equal(factory->GetDisplayName(), std::wstring(L"Invoice Header Locator"), "factory display name");
    Tarn::ExtractionMethod* method = factory->CreateExtractionMethod();
    report.Equal(method->GetName(), std::wstring(L"Invoice Headers"), "method name");
    report.Equal(method->GetDescription(), std::wstring(L"Locates the header data on unknown invoices"), "description");
    std::ostringstream out;
    method->Save(&out);
    const std::string bytes = out.str();
    report.Check(bytes.size() > 4 && bytes[0] == 11 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0,
                 "the saved definition is of version 11");
    method->Release();
  }
  Tarn::UnregisterInvHeaderLoc();
  report.Check(platform.GetFactoryByName(L"Invoice Headers") == nullptr, "the factory is gone after Unregister");
}
