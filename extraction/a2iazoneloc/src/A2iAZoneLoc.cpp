// A2iAZoneLoc: construction, the extraction method answers, the data folder
// and its savepoint, the definition stream, export and import (see
// A2iAZoneLoc.h).
#include "tarn/A2iAZoneLoc.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <utility>

#include "internal/A2iAZoneLocTexts.h"
#include "internal/FlagOff.h"
#include "tarn/ClassFolderPath.h"
#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/HResultText.h"
#include "tarn/LocatorDef.h"
#include "tarn/LocatorRegions.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/StreamHelper.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Uuid.h"

namespace Tarn {
namespace {

std::wstring Hex(unsigned value) {
  wchar_t text[16];
  std::swprintf(text, std::size(text), L"%X", value);
  return text;
}

}  // namespace

A2iAZoneLoc* A2iAZoneLoc::Create() {
  A2iAZoneLoc* locator = new (std::nothrow) A2iAZoneLoc();
  if (locator == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  locator->AddRefCount();
  return locator;
}

A2iAZoneLoc::A2iAZoneLoc() {
  FillA2iAZoneLocTexts();
  m_table = A2iATable::Create(this);
  m_zones = A2iAZoneLocZones::Create(m_table);
  m_subfields = A2iAZoneLocSubfields::Create();
  m_mappings = A2iAZoneLocMappings::Create();
  m_guid = NewGuid();
  m_table->SetFileName(GetA2iATableName());
  m_table->SetReader(kA2iAFieldReader, false, nullptr);
}

A2iAZoneLoc::~A2iAZoneLoc() {
  BRARRelease();
  m_zones->Release();
  m_subfields->Release();
  m_mappings->Release();
  m_table->Release();
}

const std::wstring& A2iAZoneLoc::GetName() { return A2iAZoneLocMethodName(); }
const std::wstring& A2iAZoneLoc::GetDisplayName() { return A2iAZoneLocDisplayName(); }
const std::wstring& A2iAZoneLoc::GetDescription() { return A2iAZoneLocDescription(); }
eExtractionFieldType A2iAZoneLoc::GetRequiredFieldType() { return static_cast<eExtractionFieldType>(1); }

void A2iAZoneLoc::SetupLocatorDef(LocatorDef* locatorDef) {
  locatorDef->SetFieldType(static_cast<eExtractionFieldType>(1));
  locatorDef->ClearSubFields();
  const unsigned int count = m_subfields->GetCount();
  locatorDef->SetSubFieldCount(count);
  for (unsigned int i = 0; i < count; ++i)
    locatorDef->SetSubFieldName(i, m_subfields->GetItem(static_cast<int32_t>(i))->GetName());
}

void A2iAZoneLoc::Locate(XDocument* document, LocatorDef* locatorDef) {
  LocateRun(document, locatorDef, nullptr, nullptr, nullptr, nullptr);
}

void A2iAZoneLoc::LocateTest(XDocument* document, A2iAZoneLocZone* zone, std::wstring* text, double* confidence,
                             std::wstring* error) {
  LocateRun(document, nullptr, zone, text, confidence, error);
}

bool A2iAZoneLoc::ValidateDefinition(std::wstring& message, eWarningType& /*level*/) {
  if (!CheckXDocRef()) {
    message = A2iAZoneLocString(A2iAZoneLocText::kNoReference);
    return false;
  }
  LocatorDef* definition = GetLocatorDef();
  return definition == nullptr || definition->ValidateSubFields(message);
}

void A2iAZoneLoc::MarkPages(CDocument* document, LocatorRegions* regions) {
  if (m_regType == 2 && regions != nullptr) regions->MarkPages(document);
}

void A2iAZoneLoc::SetReader(A2iAZoneLocReader reader) {
  m_reader = reader;
  m_table->SetReader(reader, true, m_zones);
}

void A2iAZoneLoc::OnDocumentTypeChanged() {
  if (m_predefinedUpdate) CreatePredefinedSubfields(true);
}

void A2iAZoneLoc::CompletePredefinedFields() { CreatePredefinedSubfields(false); }

void A2iAZoneLoc::CreatePredefinedSubfields(bool remove) {
  m_subfields->CreatePredefinedSubfields(m_table->GetA2iADocumentType(), remove, m_mappings);
}

void A2iAZoneLoc::A2iAFlush() {
  CreateDataFolderIfNotExists();
  m_table->SetFileName(GetA2iATableFileName());
  m_table->Flush();
  ToSavepoint();
}

bool A2iAZoneLoc::A2iADiff(std::wstring& message) {
  return m_table->Diff(m_zones, m_subfields, m_mappings, message);
}

// Paths ------------------------------------------------------------------------------

std::wstring A2iAZoneLoc::NewGuid() {
  GUID guid{};
  if (UuidCreate(&guid) != RPC_S_OK) throw BaseException(ErrorId::kUnusableData, L"UuidCreate");
  std::wstring text = Hex(guid.Data1) + L"-" + Hex(guid.Data2) + L"-" + Hex(guid.Data3) + L"-" +
                      Hex(guid.Data4[0]) + Hex(guid.Data4[1]) + L"-";
  for (int i = 2; i < 8; ++i) text += Hex(guid.Data4[i]);
  return text;
}

namespace {

// Hexadecimal digits in groups joined by "-", as NewGuid writes them.
bool IsGuidText(const std::wstring& text) {
  if (text.empty() || text.size() > 64 || text.front() == L'-' || text.back() == L'-') return false;
  for (wchar_t c : text) {
    const bool hex = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
    if (!hex && c != L'-') return false;
  }
  return true;
}

}  // namespace

void A2iAZoneLoc::ThrowException(int32_t result) {
  throw LocatorException(ErrorId::kNotSupported, HResultToString(result, kA2iAModuleTitle, L"Recognize"));
}

std::wstring A2iAZoneLoc::DataFolder() {
  std::wstring folder = GetProject() != nullptr ? GetProject()->GetProjectPath() : std::wstring();
  return folder + L"\\Data\\A2iA_" + m_guid;
}

std::wstring A2iAZoneLoc::GetA2iAPathName() { return DataFolder() + L"\\"; }

void A2iAZoneLoc::CreateDataFolderIfNotExists() {
  const std::wstring project = GetProject() != nullptr ? GetProject()->GetProjectPath() : std::wstring();
  for (const std::wstring& folder : {project + L"\\Data", DataFolder()}) {
    if (!TarnFolderExists(folder) && !CreateFolder(folder)) throw FileIOException(ErrorId::kFileCreate, folder);
  }
}

void A2iAZoneLoc::ToSavepoint() {
  const std::wstring savepoint = GetA2iATableSavepointName();
  if (!TarnCopyFile(GetA2iATableName(), savepoint, false)) throw FileIOException(ErrorId::kFileCreate, savepoint);
}

void A2iAZoneLoc::BackToSavepoint() {
  const std::wstring savepoint = GetA2iATableSavepointName();
  if (!TarnFileExists(savepoint)) return;
  const std::wstring table = GetA2iATableName();
  if (!TarnCopyFile(savepoint, table, false)) throw FileIOException(ErrorId::kFileCreate, table);
  TarnDeleteFile(savepoint);
}

bool A2iAZoneLoc::BuildClassPath() { return BuildClassFolderPath(GetProject(), GetClassId(), m_classPath); }

std::wstring A2iAZoneLoc::SampleFolder() {
  if (GetProject() == nullptr) throw BaseException(ErrorId::kMissingObject);
  return GetProject()->GetProjectPath() + L"\\Samples" + m_classPath + L"\\";
}

bool A2iAZoneLoc::CheckXDocRef() {
  if (GetProject() == nullptr) throw BaseException(ErrorId::kMissingObject);
  try {
    return BuildClassPath() && TarnFileExists(SampleFolder() + L"Sample0.xdc");
  } catch (...) {
    return false;
  }
}

// Definition stream ------------------------------------------------------------------

bool A2iAZoneLoc::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kStreamVersion);
  StreamHelper::WriteLong(stream, m_regType);
  StreamHelper::WriteBool(stream, m_regLocalMatch);
  StreamHelper::WriteString(stream, m_guid);
  CreateDataFolderIfNotExists();
  m_table->MoveRelatedFilesToLocalFolder(DataFolder());
  m_table->SetFileName(GetA2iATableFileName());
  m_table->Flush();
  ToSavepoint();
  StreamHelper::WriteLong(stream, m_reader);
  m_zones->Save(stream);
  m_subfields->Save(stream);
  m_mappings->Save(stream);
  return true;
}

bool A2iAZoneLoc::Load(std::istream* stream) { return LoadInternal(stream, nullptr, std::wstring()); }

bool A2iAZoneLoc::LoadInternal(std::istream* stream, int32_t* version, const std::wstring& guid) {
  FlagOff updates(m_predefinedUpdate);
  const int32_t format = StreamHelper::ReadLong(stream);
  if (version != nullptr) *version = format;
  const int32_t regType = StreamHelper::ReadLong(stream);
  const bool regLocalMatch = StreamHelper::ReadBool(stream);
  std::wstring storedGuid = StreamHelper::ReadString(stream);
  // The Guid names the data folder: a stored one that is not a Guid's text
  // could steer the folder out of the project's Data folder.
  if (guid.empty() && !IsGuidText(storedGuid)) throw BaseException(ErrorId::kUnusableData, storedGuid);
  const std::wstring previousGuid = m_guid;
  m_guid = guid.empty() ? storedGuid : guid;

  std::string bytes;
  int32_t reader = 0;
  try {
    BackToSavepoint();
    const std::wstring tableName = GetA2iATableFileName();
    std::ifstream in(tarn::platform::ToNativePath(tableName), std::ios::binary);
    if (!in) throw BaseException(ErrorId::kUnusableData, tableName);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A stream cut before its Reader keeps the locator's own Guid too.
    reader = StreamHelper::ReadLong(stream);
  } catch (...) {
    m_guid = previousGuid;
    throw;
  }
  // Carriage return and line feed read as one line feed, as in text mode;
  // the text ends at its first zero byte.
  const size_t end = bytes.find('\0');
  if (end != std::string::npos) bytes.resize(end);
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }

  // The lists are read into fresh collections and take the place of the
  // locator's only when all of the definition was taken, so that a refused
  // stream leaves the previous definition as it was.
  A2iAZoneLocZones* zones = A2iAZoneLocZones::Create(m_table);
  A2iAZoneLocSubfields* subfields = A2iAZoneLocSubfields::Create();
  A2iAZoneLocMappings* mappings = A2iAZoneLocMappings::Create();
  const std::wstring previousText = m_table->GetContent();
  const std::wstring previousFile = m_table->GetFileName();
  const A2iAZoneLocReader previousReader = m_table->GetReader();
  const auto restore = [&] {
    zones->Release();
    subfields->Release();
    mappings->Release();
    m_guid = previousGuid;
  };
  try {
    if (!zones->Load(stream) || !subfields->Load(stream) || !mappings->Load(stream))
      throw LocatorException(kA2iALocatorVersionError, kA2iAModuleTitle);
  } catch (...) {
    restore();
    throw;
  }
  try {
    m_table->SetFileName(GetA2iATableFileName());
    m_table->SetReader(static_cast<A2iAZoneLocReader>(reader), false, nullptr);
    m_table->SetContent(A2iATable::StringToTarn(text));
  } catch (...) {
    try {
      m_table->SetFileName(previousFile);
      m_table->SetReader(previousReader, false, nullptr);
      m_table->SetContent(previousText);
    } catch (...) {
    }
    restore();
    throw LocatorException(kA2iALocatorRunError, A2iAZoneLocString(A2iAZoneLocText::kCorruptTable));
  }
  std::swap(m_zones, zones);
  std::swap(m_subfields, subfields);
  std::swap(m_mappings, mappings);
  zones->Release();
  subfields->Release();
  mappings->Release();
  m_regType = regType;
  m_regLocalMatch = regLocalMatch;
  m_reader = static_cast<A2iAZoneLocReader>(reader);
  if (format <= 100 && reader == 0) CreatePredefinedSubfields(false);
  return true;
}

// Export and import ------------------------------------------------------------------

bool A2iAZoneLoc::Export(std::ostream* stream, const std::wstring& folder) {
  // The samples are copied from the class's folder, which a class name that
  // is no folder name would move out of the project.
  if (!folder.empty() && !BuildClassPath()) throw FileIOException(ErrorId::kFileCreate, folder);
  if (!Save(stream)) return false;
  if (folder.empty()) return true;
  if (!CopyFiles(GetA2iAPathName(), folder + L"\\Data", L"*.*", true, true)) return false;
  return CopyFiles(SampleFolder(), folder + L"\\Samples", L"*.*", true, true);
}

bool A2iAZoneLoc::Import(std::istream* stream, const std::wstring& folder) {
  int32_t version = 0;
  // Without a folder the definition goes on using the data folder of the
  // Guid stored in the stream, which the load takes; a refused stream keeps
  // the locator's own Guid, so that its next save still writes its own
  // folder (a Guid cleared here would stay cleared after a refusal).
  if (folder.empty()) return LoadInternal(stream, &version, std::wstring());
  if (!BuildClassPath()) throw FileIOException(ErrorId::kFileCreate, folder);
  const std::wstring guid = NewGuid();
  const std::wstring project = GetProject() != nullptr ? GetProject()->GetProjectPath() : std::wstring();
  const std::wstring dataFolder = project + L"\\Data\\A2iA_" + guid;
  // The new data folder belongs to this import alone: an import that fails
  // takes it away again, so that nothing of it stays in the project.
  try {
    if (!CopyFiles(folder + L"\\Data", dataFolder, L"*.*", true, true))
      throw FileIOException(ErrorId::kFileCreate, dataFolder);
    std::wstring samples = SampleFolder();
    samples.pop_back();
    if (!CopyFiles(folder + L"\\Samples", samples, L"*.*", true, true))
      throw FileIOException(ErrorId::kFileCreate, folder);
    return LoadInternal(stream, &version, guid);
  } catch (...) {
    TarnDelTree(dataFolder);
    throw;
  }
}

}  // namespace Tarn
