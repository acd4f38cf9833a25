// The load probe of CvnMixed2 (see tarn/testing/LoadProbe.h): through what
// the shipped library exports it registers the profile factory, as the host
// does, creates the predefined profile and its recognizer and asks for the
// class-wide texts; the load test then unloads the library and checks that
// the factory and the string table are gone.
#include <string>

#include "tarn/RecogProfileMixed.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/Recognizer.h"
#include "tarn/testing/LoadProbe.h"

TARN_LOAD_PROBE(report, library) {
  (void)library;  // reached through its exports, which the probe links
  Tarn::RegisterPageRecogProfileMixed();
  const Tarn::PageRecogProfileFactory* factory =
      Tarn::PageRecogProfileRegistry::GetInstance().GetFactoryByClassname(L"RECOG_PAGE_OCR_MIXED");
  report.Check(factory != nullptr, "no page profile factory registered");
  if (factory == nullptr) return;
  report.Equal(factory->GetDisplayname(), std::wstring(), "display name before the first profile");
  Tarn::PageRecogProfile* profile = factory->CreatePageRecogProfile(0);
  report.Equal(profile->GetName(), std::wstring(L"Mixed Print"), "predefined profile");
  report.Equal(factory->GetDisplayname(), std::wstring(L"Mixed Print"), "display name");
  report.Equal(factory->GetDescription(), std::wstring(L"Page Recognizer Mixed Print"), "description");
  Tarn::PageRecognizer* recognizer = profile->CreateRecognizer();
  report.Check(recognizer != nullptr, "no recognizer");
  if (recognizer != nullptr) {
    report.Equal(recognizer->GetClassname(), std::wstring(L"RECOG_PAGE_OCR_MIXED"), "recognizer class name");
    report.Equal(recognizer->GetDisplayname(), std::wstring(L"Mixed Print"), "recognizer display name");
    recognizer->Release();
  }
  profile->Release();
  // The factory stays registered: the library's detach step removes it.
}
