// The load probe of TarnCore (see tarn/testing/LoadProbe.h): the host's base
// library answers through its exports: its version, a document that saves
// and loads back, and a string table that is registered and removed again.
#include <string>

#include "tarn/ResMgr.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Module.h"
#include "tarn/testing/LoadProbe.h"

extern "C" const char* TarnCoreVersion();

TARN_LOAD_PROBE(report, library) {
  const auto version = reinterpret_cast<const char* (*)()>(GetProcAddress(library, "TarnCoreVersion"));
  report.Check(version != nullptr && std::string(version()) == TarnCoreVersion(), "TarnCoreVersion");

  Tarn::XDocument* document = Tarn::XDocument::Create();
  document->SetXValue(L"Key", L"Value");
  const std::string saved = document->SaveToMemory();
  Tarn::XDocument* loaded = Tarn::XDocument::Create();
  loaded->LoadFromMemory(saved);
  report.Equal(loaded->GetXValue(L"Key"), std::wstring(L"Value"), "document round trip");
  loaded->Release();
  document->Release();

  static const Tarn::ResString kTable[] = {{7, L"seven"}};
  static int owner = 0;
  Tarn::ResMgr::RegisterStringTable(&owner, kTable, 1);
  Tarn::ResMgr manager;
  manager.Init(&owner);
  report.Equal(manager.GetString(7), std::wstring(L"seven"), "registered string");
  Tarn::ResMgr::UnregisterStringTable(&owner);
  report.Equal(manager.GetString(7), std::wstring(), "string after unregistering");
}
