// The address database import on a fuzzed source text, followed by a
// lookup: both either succeed or raise a BaseException, and an import that
// fails leaves no folder of its own behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tarn/AddressEvaluator.h"
#include "tarn/Exceptions.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Text.h"

namespace {

// Puts one named field with a single alternative into the document as a locator. Both objects are
// released once handed over, so the caller has nothing to free.
void AddInput(Tarn::XDocument* document, const std::wstring& name, const std::wstring& text) {
  Tarn::XDocField* field = Tarn::XDocField::Create();
  field->SetName(name);
  Tarn::XDocFieldAlternative* alternative = Tarn::XDocFieldAlternative::Create();
  alternative->SetText(text);
  field->AddAlternative(alternative);
  alternative->Release();
  document->AddLocator(field);
  field->Release();
}

}  // namespace

// Each run rebuilds its own project folder, imports the input as the database, and looks up one
// fixed address only if an index file came out.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  namespace fs = std::filesystem;
  // The process id keeps parallel fuzzing processes out of each other's folders.
  static const fs::path root = fs::temp_directory_path() / ("addreval-fuzz-" + std::to_string(getpid()));
  // A run that trapped never reached the removal at the end, and an old Data folder would set off
  // the check after the import.
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path source = root / "db.txt";
  {
    // The inner block closes the stream, so the text is flushed before the import opens the file.
    std::ofstream out(source, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Tarn::Project* project = Tarn::Project::Create();
  project->SetProjectPath(tarn::platform::FromUtf8(root.string()));
  Tarn::AddressEvaluator* method = Tarn::AddressEvaluator::Create();
  method->SetProject(project);
  // The deciding byte stays part of the text: a file starting with 'a' (0x61) gets the semicolon,
  // one with 'b' (0x62) comma and tab.
  method->SetDelimiterChars(size > 0 && (data[0] & 1) ? L";" : L",\t");
  method->SetIgnoreCase(size > 1 && (data[1] & 1));
  const Tarn::eformatDatabaseField roles[] = {Tarn::FDF_ZipCode, Tarn::FDF_City, Tarn::FDF_Street,
                                              Tarn::FDF_TextField, Tarn::FDF_NumberField};
  for (int32_t c = 0; c < 5; ++c) method->SetMapColumnID(c, roles[c]);
  // The names set here must match the fields that AddInput adds below.
  method->SetZipCode(L"Zip");
  method->SetCityName(L"City");
  method->SetStreetNumber(L"Street");
  method->SetTextFields({L"Text"});
  method->SetNumberFields({L"Number"});
  method->SetFieldNames({L"a", L"b", L"c", L"d", L"e"});
  bool imported = false;
  try {
    method->ImportDatabase(tarn::platform::FromUtf8(source.string()));
    // An import that returns without raising but sets no index file also counts as failed, so the
    // leftover check covers it.
    imported = !method->GetIndexFile().empty();
  } catch (const Tarn::BaseException&) {
  }
  if (!imported && fs::exists(root / "Data" / "AddressEvaluator.000")) __builtin_trap();
  if (imported) {
    Tarn::LocatorDef* def = Tarn::LocatorDef::Create(L"Address");
    Tarn::XDocument* document = Tarn::XDocument::Create();
    AddInput(document, L"Address", L"");
    AddInput(document, L"Zip", L"10115");
    AddInput(document, L"City", L"Berlin");
    AddInput(document, L"Street", L"Hauptstrasse");
    AddInput(document, L"Text", L"note");
    AddInput(document, L"Number", L"12");
    try {
      method->Locate(document, def);
    } catch (const Tarn::BaseException&) {
    }
    document->Release();
    delete def;
  }
  method->Release();
  project->Release();
  fs::remove_all(root);
  return 0;
}
