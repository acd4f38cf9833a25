// The A2iA document table: new tables, the country, field sections as zones
// change, the table file and taking back an edited file, the reference
// image and the files a table names gathered into the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tarn/A2iATable.h"
#include "tarn/A2iAZoneLocModel.h"
#include "tarn/Image.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

struct Owner : A2iATableOwner {
  int changes = 0;
  void OnDocumentTypeChanged() override { ++changes; }
};

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::wistringstream in(text);
  for (std::wstring line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A table with its zones, for the reader given.
struct Fixture {
  explicit Fixture(int32_t reader = 1) {
    table = A2iATable::Create(&owner);
    table->SetReader(static_cast<A2iAZoneLocReader>(reader), true, nullptr);
    zones = A2iAZoneLocZones::Create(table);
    subfields = A2iAZoneLocSubfields::Create();
    mappings = A2iAZoneLocMappings::Create();
  }
  ~Fixture() {
    mappings->Release();
    subfields->Release();
    zones->Release();
    table->Release();
  }
  A2iAZoneLocZone* Add(const std::wstring& name, double left = 10, double top = 20, double width = 30.5,
                       double height = 5) {
    A2iAZoneLocZone* zone = A2iAZoneLocZone::Create(nullptr);
    zone->SetId(zones->GetNextId(true));
    zone->SetNameDirect(name);
    zone->SetPageNr(0);
    zone->SetLeft(left);
    zone->SetTop(top);
    zone->SetWidth(width);
    zone->SetHeight(height);
    zones->AppendItem(zone);
    zone->Release();
    zone->SetA2iATable(table);
    return zone;
  }
  std::wstring Field(int i, const wchar_t* suffix = L"") const {
    return L"MaskTable.defaultDefinition.doc.documentTypeInfo.Case" + table->GetDocTypeName() + L".custom.fields[" +
           std::to_wstring(i) + L"]" + suffix;
  }
  Owner owner;
  A2iATable* table;
  A2iAZoneLocZones* zones;
  A2iAZoneLocSubfields* subfields;
  A2iAZoneLocMappings* mappings;
};

TEST(A2iATable, NewTablesForBothReaders) {
  tarn::platform::UnsetEnv(L"Zelkor Components Language");
  Fixture f;
  EXPECT_EQ(Lines(f.table->GetContent()),
            (std::vector<std::wstring>{L"[MaskTable]", L"productRelease = 3", L"productVersion = 3.2",
                                       L"productName = A2iA FieldReader", L"keyType = String", L"",
                                       L"[MaskTable.defaultDefinition]", L"imageName = <Empty>", L"",
                                       L"[MaskTable.defaultDefinition.doc]", L"documentType = Custom", L"",
                                       L"[MaskTable.defaultDefinition.doc.image]", L"resolution_Dpi = 1"}));
  Fixture check(0);
  const std::wstring text = check.table->GetContent();
  EXPECT_NE(text.find(L"productName = A2iA CheckReader"), std::wstring::npos);
  EXPECT_NE(text.find(L"productVersion = 4.2"), std::wstring::npos);
  EXPECT_NE(text.find(L"[MaskTable.defaultDefinition.doc.documentTypeInfo.CaseCheck.check]\ncountry = Generic"),
            std::wstring::npos);
  EXPECT_EQ(check.table->GetCountry(), L"Generic");
}

// A Reader that is neither the CheckReader (0) nor the FieldReader (1)
// names neither a product nor a document type and has no country; its
// zones are still written as fields, under the empty type's section.
TEST(A2iATable, ReaderOtherThanCheckAndFieldReader) {
  tarn::platform::UnsetEnv(L"Zelkor Components Language");
  for (const int32_t reader : {2, -1, 7}) {
    SCOPED_TRACE(reader);
    Fixture f(reader);
    EXPECT_EQ(Lines(f.table->GetContent()),
              (std::vector<std::wstring>{L"[MaskTable]", L"keyType = String", L"",
                                         L"[MaskTable.defaultDefinition]", L"imageName = <Empty>", L"",
                                         L"[MaskTable.defaultDefinition.doc]", L"documentType = ", L"",
                                         L"[MaskTable.defaultDefinition.doc.image]", L"resolution_Dpi = 1"}));
    EXPECT_EQ(f.table->GetCountry(), L"");
    f.Add(L"Amount");
    const std::wstring field = L"MaskTable.defaultDefinition.doc.documentTypeInfo.Case.custom.fields[1]";
    EXPECT_EQ(f.table->GetValue(L"Id", field), L"Amount");
    EXPECT_EQ(f.table->GetValue(L"fieldType", field), L"Word");
  }
}

TEST(A2iATable, CountryFromTheEnvironment) {
  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"en-GB", L"UK"}, {L"en-US", L"US"}, {L"fr-FR", L"France"}, {L"zn-HK", L"HK"}, {L"en-AU", L"AU"},
      {L"en-IE", L"IE"}, {L"en-CA", L"CA"}, {L"pt-BR", L"BR"},     {L"pt-PT", L"PT"}, {L"es-MX", L"MX"},
      {L"nl-NL", L"NL"}, {L"th-TH", L"TH"}, {L"de-DE", L"DE"},     {L"es-CL", L"CL"}, {L"nl-BE", L"BE"},
      {L"it-IT", L"IT"}, {L"zh-SG", L"SG"}, {L"ms-MY", L"MY"},     {L"af-ZA", L""},   {L"zh-HK", L"Generic"},
      {L"EN-GB", L"Generic"}};
  for (const auto& [language, country] : rows) {
    tarn::platform::SetEnv(L"Zelkor Components Language", language);
    Owner owner;
    A2iATable* table = A2iATable::Create(&owner);
    EXPECT_EQ(table->GetDefaultCountry(), country) << tarn::platform::ToUtf8(language);
    table->Release();
  }
  tarn::platform::UnsetEnv(L"Zelkor Components Language");
  Owner owner;
  A2iATable* table = A2iATable::Create(&owner);
  EXPECT_EQ(table->GetDefaultCountry(), L"Generic");
  table->Release();
}

TEST(A2iATable, ZonesAddRemoveAndRename) {
  Fixture f;
  for (int i = 1; i <= 10; ++i) f.Add(L"Z" + std::to_wstring(i));
  EXPECT_EQ(f.table->GetValue(L"Id", f.Field(3)), L"Z3");
  EXPECT_EQ(f.table->GetValue(L"x_tl", f.Field(1, L".box")), L"10");
  EXPECT_EQ(f.table->GetValue(L"x_br", f.Field(1, L".box")), L"40.5");
  EXPECT_EQ(f.table->GetValue(L"y_br", f.Field(1, L".box")), L"25");
  EXPECT_EQ(f.table->GetValue(L"unit", f.Field(1, L".box")), L"Millimetres");
  EXPECT_EQ(f.table->GetValue(L"fieldType", f.Field(1)), L"Word");
  // Sections of other kinds with brackets keep their names and numbers.
  f.table->SetValue(L"fileName", L"x.bin", L"MaskTable.persistentData[10]");
  // Removing field 9 of ten renames field 10 to 9, completely.
  f.zones->RemoveItemByName(L"Z9");
  EXPECT_EQ(f.table->GetValue(L"Id", f.Field(9)), L"Z10");
  EXPECT_EQ(f.table->GetValue(L"x_br", f.Field(9, L".box")), L"40.5");
  EXPECT_FALSE(f.table->SectionExists(f.Field(10)));
  EXPECT_FALSE(f.table->SectionExists(f.Field(10, L".box")));
  EXPECT_EQ(f.table->GetValue(L"fileName", L"MaskTable.persistentData[10]"), L"x.bin");
  EXPECT_EQ(f.table->GetContent().find(L"]]]"), std::wstring::npos);
  // Removing the second of three closes the gap.
  f.zones->RemoveItemByName(L"Z2");
  EXPECT_EQ(f.table->GetValue(L"Id", f.Field(2)), L"Z3");
  // A rename keeps the index.
  f.zones->GetItemByName(L"Z3")->SetName(L"Renamed");
  EXPECT_EQ(f.table->GetValue(L"Id", f.Field(2)), L"Renamed");
  bool isNew = true;
  EXPECT_EQ(f.table->GetIndex(L"Renamed", isNew), 2);
  EXPECT_FALSE(isNew);
  // The next index counts every bracketed section.
  EXPECT_EQ(f.table->GetIndex(L"unknown", isNew), 11);
  EXPECT_TRUE(isNew);
  // A rectangle for a name the table does not know writes nothing.
  EXPECT_FALSE(f.table->SetValues(L"unknown", 1, 2, 3, 4));
  EXPECT_TRUE(f.table->SetValues(L"Renamed", 1, 2, 3, 4));
  EXPECT_EQ(f.table->GetValue(L"x_br", f.Field(2, L".box")), L"4");
}

// A hand-edited field header with a note behind it ("...fields[3] ;moved")
// reads as a section without its closing bracket: it holds no bracketed
// number, so removing an earlier zone (directly, or by Diff for a field the
// file no longer has) leaves it as it is and throws nothing out of the table.
TEST(A2iATable, HeaderWithATrailingNoteIsNoNumberedField) {
  tarn::testing::TempFolder folder;
  for (const bool byDiff : {false, true}) {
    SCOPED_TRACE(byDiff ? "Diff" : "RemoveItemByName");
    Fixture f;
    for (const wchar_t* name : {L"Z1", L"Z2", L"Z3"}) f.Add(name);
    const std::string path = folder.File("t.tbl").string();
    f.table->SetFileName(tarn::platform::FromUtf8(path));
    f.table->Flush();
    std::wstring text = f.table->GetContent();
    // The header's closing bracket gives way to the note.
    const std::wstring header = L"[" + f.Field(3) + L"]";
    const size_t at = text.find(header + L"\n");
    ASSERT_NE(at, std::wstring::npos);
    text.replace(at + header.size() - 1, 1, L" ;moved");
    const std::wstring noted = f.Field(3).substr(0, f.Field(3).size() - 1);
    if (byDiff) {
      // The file has lost field 1, whose zone Diff then removes.
      for (const std::wstring& section : {f.Field(1), f.Field(1, L".box"), f.Field(1, L".fieldInfo")}) {
        const size_t start = text.find(L"[" + section + L"]\n");
        ASSERT_NE(start, std::wstring::npos);
        const size_t end = text.find(L"\n[", start + 1);
        text.erase(start, end == std::wstring::npos ? std::wstring::npos : end + 1 - start);
      }
      std::ofstream(path, std::ios::binary) << tarn::platform::ToAnsi(text);
      std::wstring message;
      ASSERT_NO_THROW(EXPECT_TRUE(f.table->Diff(f.zones, f.subfields, f.mappings, message)));
      EXPECT_FALSE(f.zones->ItemExistsByName(L"Z1"));
      EXPECT_EQ(f.table->GetValue(L"Id", f.Field(2)), L"Z2");
    } else {
      f.table->SetContent(text);
      ASSERT_NO_THROW(f.zones->RemoveItemByName(L"Z1"));
      // Field 2 took the place of field 1.
      EXPECT_EQ(f.table->GetValue(L"Id", f.Field(1)), L"Z2");
      EXPECT_FALSE(f.table->SectionExists(f.Field(2)));
    }
    // The noted section kept its name and its entries.
    EXPECT_TRUE(f.table->SectionExists(noted));
    EXPECT_EQ(f.table->GetValue(L"Id", noted), L"Z3");
  }
}

TEST(A2iATable, NumberTexts) {
  EXPECT_EQ(A2iATable::DoubleToString(1.0), L"1");
  EXPECT_EQ(A2iATable::DoubleToString(12.25), L"12.25");
  EXPECT_EQ(A2iATable::DoubleToString(100.123456), L"100.123");
  EXPECT_EQ(A2iATable::StringToInt(L"12abc"), 12);
  EXPECT_EQ(A2iATable::StringToInt(L"abc"), 0);
  EXPECT_DOUBLE_EQ(A2iATable::StringToDouble(L"30.5mm"), 30.5);
  EXPECT_EQ(A2iATable::StringToDouble(L"x"), 0.0);
  EXPECT_EQ(A2iATable::SectionIndex(L"a.fields[12].box"), 12);
  EXPECT_EQ(A2iATable::SectionIndex(L"MaskTable"), 0);
  // Text of more bytes than characters would need in other code pages.
  EXPECT_EQ(A2iATable::TarnToString(L"\u00E9t\u00E9"), std::string("\xE9t\xE9"));
}

TEST(A2iATable, FlushWritesCrLfAndAFailureIsReported) {
  tarn::testing::TempFolder folder;
  Fixture f;
  f.Add(L"A");
  f.table->SetFileName(tarn::platform::FromUtf8(folder.File("t.tbl").string()));
  f.table->Flush();
  std::ifstream in(folder.File("t.tbl"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str().substr(0, 30), "[MaskTable]\r\nproductRelease = ");
  EXPECT_EQ(f.table->GetFlushedIds(), std::vector<std::wstring>{L"A"});
  f.table->SetFileName(tarn::platform::FromUtf8(folder.File("missing/dir/t.tbl").string()));
  try {
    f.table->Flush();
    ADD_FAILURE() << "no exception";
  } catch (const FileIOException& e) {
    EXPECT_EQ(e.GetErrorId(), 2001);
  }
}

TEST(A2iATable, DiffTakesBackAnEditedFile) {
  tarn::testing::TempFolder folder;
  Fixture f;
  A2iAZoneLocZone* a = f.Add(L"A");
  A2iAZoneLocZone* b = f.Add(L"B");
  // Two sub-fields: one fed by A only, one fed by A and B.
  A2iAZoneLocSubfield* only = A2iAZoneLocSubfield::Create();
  only->SetId(f.subfields->GetNextId(true));
  only->SetName(L"OnlyA");
  f.subfields->AppendItem(only);
  only->Release();
  A2iAZoneLocSubfield* shared = A2iAZoneLocSubfield::Create();
  shared->SetId(f.subfields->GetNextId(true));
  shared->SetName(L"Shared");
  f.subfields->AppendItem(shared);
  shared->Release();
  for (auto [zone, sub] : {std::pair{a->GetId(), 0}, std::pair{a->GetId(), 1}, std::pair{b->GetId(), 1}}) {
    A2iAZoneLocMapping* m = A2iAZoneLocMapping::Create();
    m->SetZoneId(zone);
    m->SetSubfieldId(sub);
    f.mappings->AppendItem(m);
    m->Release();
  }
  const std::string path = folder.File("t.tbl").string();
  f.table->SetFileName(tarn::platform::FromUtf8(path));
  f.table->Flush();
  const std::wstring before = f.table->GetContent();

  // The file loses field A, moves B, and gains a copy of B's id.
  std::wstring edited = before;
  const auto cut = [&](const std::wstring& section) {
    const size_t at = edited.find(L"[" + section + L"]");
    const size_t end = edited.find(L"\n[", at + 1);
    edited.erase(at, end == std::wstring::npos ? std::wstring::npos : end + 1 - at);
  };
  cut(f.Field(1));
  cut(f.Field(1, L".box"));
  cut(f.Field(1, L".fieldInfo"));
  edited += L"\n[" + f.Field(7) + L"]\nId = B\nfieldType = Characters\n";
  std::ofstream(path, std::ios::binary) << tarn::platform::ToUtf8(edited);
  std::wstring message;
  ASSERT_TRUE(f.table->Diff(f.zones, f.subfields, f.mappings, message));
  EXPECT_FALSE(f.zones->ItemExistsByName(L"A"));
  EXPECT_TRUE(f.zones->ItemExistsByName(L"B"));
  EXPECT_TRUE(f.zones->ItemExistsByName(L"@@@new<<<.0"));
  // A's mappings went, with the sub-field only A fed; Shared stays.
  EXPECT_EQ(f.mappings->GetCount(), 1u);
  EXPECT_FALSE(f.subfields->ItemExistsByName(L"OnlyA"));
  EXPECT_TRUE(f.subfields->ItemExistsByName(L"Shared"));
  EXPECT_EQ(f.table->GetValue(L"charactersType", f.Field(7, L".fieldTypeInfo.CaseCharacters")), L"Digits");

  // An unsupported type: message 105, the previous text back.
  const std::wstring kept = f.table->GetContent();
  std::ofstream(path, std::ios::binary) << "[MaskTable.defaultDefinition.doc]\ndocumentType = Check\n";
  EXPECT_FALSE(f.table->Diff(f.zones, f.subfields, f.mappings, message));
  EXPECT_EQ(message, L"Not supported A2iA DocumentType: Check. All changes will be discarded.");
  EXPECT_EQ(f.table->GetContent(), kept);
  // A text the table cannot read: 307, the previous text back.
  std::ofstream(path, std::ios::binary) << "[MaskTable]\n[broken\n";
  try {
    f.table->Diff(f.zones, f.subfields, f.mappings, message);
    ADD_FAILURE() << "no exception";
  } catch (const LocatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 307);
  }
  EXPECT_EQ(f.table->GetContent(), kept);
  // A flushed id that has no zone any more is skipped.
  f.table->Flush();
  f.zones->RemoveItemByName(L"@@@new<<<.0");
  EXPECT_TRUE(f.table->Diff(f.zones, f.subfields, f.mappings, message));
  // No file: false, nothing changed.
  f.table->SetFileName(tarn::platform::FromUtf8(folder.File("none.tbl").string()));
  EXPECT_FALSE(f.table->Diff(f.zones, f.subfields, f.mappings, message));
}

}  // namespace
}  // namespace Tarn

namespace Tarn {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path, const std::string& text = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(A2iATable, ReferenceImageGivesNameAndResolution) {
  tarn::testing::TempFolder folder;
  Image* image = Image::Create();
  image->CreateBinaryImage(40, 30, 200, 150);
  const std::wstring path = tarn::platform::FromNativePath(folder.File("ref.tif").string());
  image->Save(path);
  image->Release();
  Fixture f;
  f.table->SetImageFileName(path);
  EXPECT_EQ(f.table->GetValue(L"imageName", L"MaskTable.defaultDefinition"), path);
  EXPECT_EQ(f.table->GetValue(L"resolution_Dpi", L"MaskTable.defaultDefinition.doc.image"), L"200");
  EXPECT_EQ(f.table->GetYRes(), 150);
  // A name that no image answers is written; the resolutions stay.
  f.table->SetImageFileName(path + L".none");
  EXPECT_EQ(f.table->GetValue(L"imageName", L"MaskTable.defaultDefinition"), path + L".none");
  EXPECT_EQ(f.table->GetValue(L"resolution_Dpi", L"MaskTable.defaultDefinition.doc.image"), L"200");
}

// A "fileName" value, with {out} an outside folder and {data} the local one.
struct RelatedFileCase {
  const char* what;
  const wchar_t* section;
  const wchar_t* value;
  std::vector<std::string> alreadyInData;  // files the local folder holds before
  const wchar_t* stored;                   // the value afterwards ({out} and {data} filled in)
  const char* copiedAs;                    // the copy in the local folder, or null
};

std::wstring Fill(std::wstring text, const std::wstring& out, const std::wstring& data) {
  for (const auto& [mark, with] : {std::pair<std::wstring, std::wstring>{L"{out}", out}, {L"{data}", data}})
    for (size_t at = text.find(mark); at != std::wstring::npos; at = text.find(mark)) text.replace(at, mark.size(), with);
  return text;
}

TEST(A2iATable, RelatedFilesAreGatheredIntoTheLocalFolder) {
  const wchar_t* kField = L"MaskTable.defaultDefinition.doc.documentTypeInfo.CaseCustom.custom.fields[1]";
  const std::vector<RelatedFileCase> cases = {
      {"outside, name free", kField, L"{out}\\logo.tif", {}, L"logo.tif", "logo.tif"},
      {"outside, name taken twice", kField, L"{out}\\logo.tif", {"logo.tif", "logo1.tif"}, L"logo2.tif", "logo2.tif"},
      {"outside, no extension", kField, L"{out}\\README", {}, L"README", "README"},
      {"inside, kept relative", kField, L"{data}\\forms\\a.tif", {"forms/a.tif"}, L"forms\\a.tif", nullptr},
      {"missing file", kField, L"{out}\\none.tif", {}, L"{out}\\none.tif", nullptr},
      {"persistent data untouched", L"MaskTable.persistentData[1]", L"{out}\\logo.tif", {}, L"{out}\\logo.tif",
       nullptr},
      // Made safe: a path that climbs out of the folder is not inside it, and
      // a copy is named by the last part after either separator; devices
      // and pipes are not gathered.
      {"inside in name only", kField, L"{data}\\..\\root.tif", {}, L"root.tif", "root.tif"},
      {"last part behind a slash", kField, L"{out}\\s/../../root.tif", {}, L"root.tif", "root.tif"},
      {"a device is no file", kField, L"/dev/null", {}, L"/dev/null", nullptr},
  };
  for (const RelatedFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    tarn::testing::TempFolder folder;
    const fs::path out = folder.File("out"), data = folder.File("data");
    Touch(out / "logo.tif", "logo");
    Touch(out / "README", "readme");
    fs::create_directories(out / "s");
    Touch(folder.File("root.tif"), "root");
    fs::create_directories(data);
    for (const std::string& name : c.alreadyInData) Touch(data / name, "old");
    const std::wstring outPath = tarn::platform::FromNativePath(out.string());
    const std::wstring dataPath = tarn::platform::FromNativePath(data.string());
    Fixture f;
    f.table->SetValue(L"fileName", Fill(c.value, outPath, dataPath), c.section);
    f.table->MoveRelatedFilesToLocalFolder(dataPath);
    EXPECT_EQ(f.table->GetValue(L"fileName", c.section), Fill(c.stored, outPath, dataPath));
    if (c.copiedAs != nullptr) {
      std::ifstream copy(data / c.copiedAs, std::ios::binary);
      std::string text;
      std::getline(copy, text);
      EXPECT_NE(text, "");
      EXPECT_NE(text, "old");
    }
    for (const std::string& name : c.alreadyInData) EXPECT_TRUE(fs::exists(data / name)) << name;
    EXPECT_TRUE(fs::exists(folder.File("root.tif")));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 3u) << "nothing written beside the local folder";
  }
}

TEST(A2iATable, RelatedFileThatCannotBeCopiedIsReported) {
  tarn::testing::TempFolder folder;
  Touch(folder.File("logo.tif"));
  Fixture f;
  f.table->SetValue(L"fileName", tarn::platform::FromNativePath(folder.File("logo.tif").string()), L"");
  const std::wstring missing = tarn::platform::FromNativePath(folder.File("no/folder").string());
  try {
    f.table->MoveRelatedFilesToLocalFolder(missing);
    ADD_FAILURE() << "no exception";
  } catch (const FileIOException& e) {
    EXPECT_EQ(e.GetErrorId(), 2002);
    EXPECT_EQ(e.GetPathname(), missing + L"\\logo.tif");
  }
}

}  // namespace
}  // namespace Tarn
