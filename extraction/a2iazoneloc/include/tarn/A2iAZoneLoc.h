// A2iAZoneLoc: the A2iA zone locator, an extraction method (name "A2iAZone")
// whose definition holds zones on the class's reference pages, result
// sub-fields, mappings from zones to sub-fields and an A2iA document table.
//
// The definition stream (format 101) holds the settings, the data folder's
// Guid, the Reader and the three lists; the table text lives beside it in
// the locator's data folder "<project>\Data\A2iA_<Guid>\A2iAZoneLocator.tbl"
// with a savepoint copy. Save writes the table file and its savepoint in the
// same call; Load first restores the table file from a savepoint left by an
// interrupted edit, then reads the file whole. A list or record newer than
// this reader gives LocatorException 305 "A2iA Zone Locator", a table text
// that cannot be applied LocatorException 307 "Corrupt TBL string.", a
// missing table file BaseException 3 with its name; a data folder or
// savepoint that cannot be written FileIOException 2002 with its path. Save
// first gathers the files the table names into the data folder
// (A2iATable::MoveRelatedFilesToLocalFolder). Command keeps the default
// answer of every extraction method (false).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "tarn/A2iATable.h"
#include "tarn/A2iAZoneLocModel.h"
#include "tarn/ExtractionMethod.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class AutoRegistration;
class FormDef;
class Image;
class MatchResult;
class XDocChars;
class XDocSubField;
class XDocument;

class TARN_EXPORT A2iAZoneLoc : public ExtractionMethod, public A2iATableOwner {
 public:
  static constexpr int32_t kStreamVersion = 101;

  // A new locator with one reference; BaseException 5 without memory.
  static A2iAZoneLoc* Create();
  A2iAZoneLoc(const A2iAZoneLoc&) = delete;
  A2iAZoneLoc& operator=(const A2iAZoneLoc&) = delete;

  const std::wstring& GetName() override;
  const std::wstring& GetDisplayName() override;
  const std::wstring& GetDescription() override;
  eExtractionFieldType GetRequiredFieldType() override;
  void SetupLocatorDef(LocatorDef* locatorDef) override;
  void Locate(XDocument* document, LocatorDef* locatorDef) override;
  bool CanLocate() override { return true; }
  bool CanExtract() override { return false; }
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;
  bool NeedsOCR() override { return false; }
  bool Export(std::ostream* stream, const std::wstring& folder) override;
  bool Import(std::istream* stream, const std::wstring& folder) override;
  bool SupportTraining(int32_t) override { return false; }
  bool SupportCharacterInfo() override { return true; }
  void StartTraining(bool) override {}
  void TrainDocument(XDocument*, uint32_t) override {}
  void StopTraining() override {}
  bool ValidateDefinition(std::wstring& message, eWarningType& level) override;
  void MarkPages(CDocument* document, LocatorRegions* regions) override;

  // The table's notice: rebuilds the predefined sub-fields of the new
  // document type (those of the old one go, with their mappings) while the
  // predefined-update flag is set.
  void OnDocumentTypeChanged() override;
  void CompletePredefinedFields();

  A2iAZoneLocZones* GetZones() const { return m_zones; }
  A2iAZoneLocSubfields* GetSubfields() const { return m_subfields; }
  A2iAZoneLocMappings* GetMappings() const { return m_mappings; }
  A2iATable* GetA2iATable() const { return m_table; }
  int32_t GetRegType() const { return m_regType; }
  void SetRegType(int32_t type) { m_regType = type; }
  bool GetRegLocalMatch() const { return m_regLocalMatch; }
  void SetRegLocalMatch(bool on) { m_regLocalMatch = on; }
  bool GetSaveXDocImages() const { return m_saveXDocImages; }
  void SetSaveXDocImages(bool on) { m_saveXDocImages = on; }
  A2iAZoneLocReader GetReader() const { return m_reader; }
  void SetReader(A2iAZoneLocReader reader);
  const std::wstring& GetGuid() const { return m_guid; }
  void SetGuid(const std::wstring& guid) { m_guid = guid; }
  void SetA2iATableImageFileName(const std::wstring& path) { m_table->SetImageFileName(path); }
  std::wstring GetA2iANewZoneName() const { return A2iATable::GetA2iANewZoneName(); }
  A2iAZoneLocDocType GetA2iADocumentType() const { return m_table->GetA2iADocumentType(); }
  void SetA2iADocumentType(A2iAZoneLocDocType type) { m_table->SetA2iADocumentType(type); }

  // Writes the table into the data folder and takes its savepoint.
  void A2iAFlush();
  // Takes back what was edited in the table file (A2iATable::Diff).
  bool A2iADiff(std::wstring& message);

  // The data folder and its files (see the class comment).
  std::wstring GetA2iAPathName();
  std::wstring GetA2iATableName() { return GetA2iAPathName() + L"A2iAZoneLocator.tbl"; }
  std::wstring GetA2iATableFileName() { return GetA2iATableName(); }
  std::wstring GetA2iATableSavepointName() { return GetA2iATableName() + L".savepoint"; }
  std::wstring GetA2iATableTempName() { return GetA2iAPathName() + NewGuid() + L".tbl"; }
  void CreateDataFolderIfNotExists();
  void ToSavepoint();
  void BackToSavepoint();

  // The locate run for one zone without a locator definition: the text and
  // confidence the engine gave the zone; the error text "Zone not found"
  // for a zone the table has no field of. Outputs are written when given.
  void LocateTest(XDocument* document, A2iAZoneLocZone* zone, std::wstring* text, double* confidence,
                  std::wstring* error);

  // Writes one zone's result into every sub-field mapped to it. A sub-field's
  // first result is taken whole; a later one replaces it when its
  // confidence is higher (ResultType 0, best) or is joined to it with the
  // sub-field's delimiter, the rectangle becoming the union and the
  // confidence the running mean (ResultType 1, join); any other ResultType
  // gives BaseException 17. `subfields` holds one reference per entry.
  void SaveResultToMappedSubfields(A2iAZoneLocZone* zone, int32_t page, int32_t left, int32_t top, int32_t width,
                                   int32_t height, const std::wstring& text, double confidence, XDocChars* characters,
                                   std::map<int32_t, XDocSubField*>& subfields, std::map<int32_t, int32_t>& counts);
  // The ids of the sub-fields no mapping feeds, in collection order.
  std::vector<int32_t> GetUnmappedSubfields() const;

  // LocatorException 17 with the text of a failed engine result code.
  [[noreturn]] static void ThrowException(int32_t result);

  // A fresh random Guid as "%X-%X-%X-%X%X-%X%X%X%X%X%X" (the eight last
  // bytes one by one, no leading zeros).
  static std::wstring NewGuid();

  // Whether the class's reference document "<project>\Samples<class
  // path>\Sample0.xdc" exists; BaseException 1 without a project.
  bool CheckXDocRef();
  const std::wstring& GetClassPath() const { return m_classPath; }

 protected:
  A2iAZoneLoc();
  ~A2iAZoneLoc() override;

 private:
  struct PixelBox {
    int32_t left = 0, top = 0, width = 0, height = 0;
  };
  void LocateRun(XDocument* document, LocatorDef* definition, A2iAZoneLocZone* testZone, std::wstring* text,
                 double* confidence, std::wstring* error);
  XDocument* GetXDocRef();
  Image* PrepareZone(A2iAZoneLocZone* zone, int32_t referencePages, int32_t documentPages, XDocument* reference,
                     XDocument* document, Image* pageImage, double& left, double& top, double& width, double& height);
  static int32_t PageToInt(XDocument* document, int32_t page);
  void BRARInit(int32_t pages);
  void BRARRelease();
  bool BRGet(XDocument* reference, int32_t page, FormDef*& form, AutoRegistration*& registration);
  bool ARGet(XDocument* reference, int32_t page, AutoRegistration*& registration);
  AutoRegistration* ARCreate(XDocument* reference, int32_t page);
  Image* BitonalPage(XDocument* document, int32_t page);

  bool LoadInternal(std::istream* stream, int32_t* version, const std::wstring& guid);
  void CreatePredefinedSubfields(bool remove);
  // The class path into m_classPath; false (and no class path) when a class
  // name on the way is no single folder name.
  bool BuildClassPath();
  std::wstring DataFolder();
  std::wstring SampleFolder();

  A2iAZoneLocZones* m_zones = nullptr;
  A2iAZoneLocSubfields* m_subfields = nullptr;
  A2iAZoneLocMappings* m_mappings = nullptr;
  int32_t m_regType = 1;
  bool m_regLocalMatch = true;
  A2iAZoneLocReader m_reader = kA2iAFieldReader;
  std::wstring m_classPath;
  std::wstring m_guid;
  bool m_saveXDocImages = false;
  A2iATable* m_table = nullptr;
  bool m_predefinedUpdate = true;
  std::vector<FormDef*> m_formDefs;
  std::vector<AutoRegistration*> m_autoRegistrations;
  std::vector<MatchResult*> m_matchResults;
};

}  // namespace Tarn
