// The load probe of CvnA2iADR2 (see tarn/testing/LoadProbe.h): through what
// the library exports it registers the profile factory as the host does,
// asks the factory for a profile and its texts and the language table, and
// gives everything back; the load test then unloads the library and checks
// that the factory and the string table are gone.
#include "tarn/PageRecogProfileA2iADR.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/testing/LoadProbe.h"

TARN_LOAD_PROBE(report, library) {
  (void)library;
  Tarn::RegisterPageRecogProfileA2iADR();
  Tarn::PageRecogProfileFactory* factory =
      Tarn::PageRecogProfileRegistry::GetInstance().GetFactoryByClassname(L"RECOG_PAGE_OCR_A2IADR");
  report.Check(factory != nullptr, "the factory is registered");
  if (factory == nullptr) return;
  Tarn::PageRecogProfile* profile = factory->CreatePageRecogProfile(0);
  report.Equal(profile->GetName(), std::wstring(L"A2iADR_CursivePage"), "predefined profile name");
  report.Equal(factory->GetDisplayname(), std::wstring(L"Cursive (A2iA DR 3.0)"), "display name");
  auto* cursive = dynamic_cast<Tarn::PageRecogProfileA2iADR*>(profile);
  report.Check(cursive != nullptr, "the profile is a cursive profile");
  if (cursive != nullptr) {
    Tarn::A2iADRLanguage language{};
    std::wstring name;
    cursive->GetLanguageInfo(2, language, name);
    report.Equal(name, std::wstring(L"German"), "language 2");
  }
  profile->Release();
  Tarn::UnregisterPageRecogProfileA2iADR();
}
