// AddressEvaluator: the extraction method "AddressEval" of TarnAddrEval, an
// evaluator. It takes the zip code, the city, optionally the street and any
// number of further text and number values that other locators of the same
// class found on a document, looks the address up in an address database
// that was imported into the project, and writes the best matching database
// record as the single alternative of its own field: one sub-field per
// database column, each with a confidence.
//
// The database is a delimited text file that ImportDatabase turns into a
// data folder of the project ("\Data\AddressEvaluator.NNN"): the records
// sorted by zip code and city (ProcessedDB.txt, Windows-1252, CR LF), a
// record-search index with one record per zip-and-city group (Grell.tk) and
// two maps from the file position of a group's first line to its line index
// (ZipMap.mp, CityMap.mp). One file per concept:
//   AddressEvaluator.cpp      settings, roles of columns, commands, inputs
//   AddressLookup.cpp         Locate
//   DefinitionStream.cpp      Save and Load
//   DatabaseImport.cpp        ImportDatabase with its sort and data folder
//   LineMap.cpp               the map files
//   RecordFilterSetup.cpp     the record filter and the substitution pairs
//
// Safety choices (a definition stream and a database file are outside
// input): the data-folder paths read from a stream are accepted only in the
// form the import writes them; an import builds its new folder beside the
// old one and switches to it only when it succeeded, so a failed, empty or
// cancelled import leaves the previous database as it was; a Load that
// fails leaves the previous definition as it was.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "tarn/ExtractionMethod.h"
#include "tarn/RecordFilter.h"
#include "tarn/platform/Export.h"

namespace Rivo2 {
class RecordSearch;
}

namespace Tarn {

class AddressEvaluatorDBImportCallback;
class Database;
class XDocSubField;
class XDocField;
class TextReader;

// Role of a database column.
enum eformatDatabaseField : int32_t {
  FDF_ZipCode = 0,
  FDF_City = 1,
  FDF_Street = 2,
  FDF_TextField = 3,
  FDF_NumberField = 4,
};

// Ordered map from a file position in ProcessedDB.txt to a line index.
using LineMap = std::map<uint64_t, uint32_t>;

class TARN_EXPORT AddressEvaluator : public ExtractionMethod {
 public:
  // The current version of the definition stream.
  static constexpr int32_t kStreamVersion = 3;
  // Longest string of the definition stream, in UTF-16 units.
  static constexpr size_t kMaxStreamStringLength = 511;
  // Most entries of each list of the definition stream.
  static constexpr int32_t kMaxStreamListCount = 1024;

  static AddressEvaluator* Create();

  AddressEvaluator(const AddressEvaluator& other);
  AddressEvaluator& operator=(const AddressEvaluator& other);

  // Operations of the extraction interface.
  const std::wstring& GetName() override;
  const std::wstring& GetDisplayName() override;
  const std::wstring& GetDescription() override;
  eExtractionFieldType GetRequiredFieldType() override;
  void SetupLocatorDef(LocatorDef* locatorDef) override;
  void Locate(XDocument* document, LocatorDef* locatorDef) override;
  bool CanLocate() override { return true; }
  bool CanExtract() override { return false; }
  bool CanEvaluate() override { return true; }
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;
  bool NeedsOCR() override { return false; }
  bool SupportTraining(int32_t) override { return false; }
  bool SupportCharacterInfo() override { return false; }
  void StartTraining(bool) override {}
  void TrainDocument(XDocument*, uint32_t) override {}
  void StopTraining() override {}
  bool ValidateDefinition(std::wstring& message, eWarningType& level) override;
  void MarkPages(CDocument*, LocatorRegions*) override {}
  bool Command(eCommandName command, const std::wstring& first, const std::wstring& second,
               std::wstring& result) override;
  int32_t GetInputLocatorCount(int32_t column) override;
  std::wstring GetInputLocator(int32_t column, int32_t index, std::wstring& subField) override;
  std::wstring GetDatabaseName() override { return DatabaseName; }

  // Settings.
  void SetDatabaseName(const std::wstring& name) { DatabaseName = name; }
  void SetZipCode(const std::wstring& name) { ZipCode = name; }
  void GetZipCode(std::wstring* name) const { *name = ZipCode; }
  void SetStreetNumber(const std::wstring& name) { StreetNumber = name; }
  void GetStreetNumber(std::wstring* name) const { *name = StreetNumber; }
  void SetCityName(const std::wstring& name) { CityName = name; }
  void GetCityName(std::wstring* name) const { *name = CityName; }
  void SetFieldNames(const std::vector<std::wstring>& names) { FieldNames = names; }
  void GetFieldNames(std::vector<std::wstring>& names) const;
  void SetTextFields(const std::vector<std::wstring>& names) { TextFields = names; }
  void GetTextFields(std::vector<std::wstring>& names) const;
  void SetNumberFields(const std::vector<std::wstring>& names) { NumberFields = names; }
  void GetNumberFields(std::vector<std::wstring>& names) const;
  void GetNumberOfDBFields(int32_t* count) const { *count = NumberOfDBFields; }
  void SetMaxAlternatives(int32_t value) { MaxAlternatives = value; }
  int32_t GetMaxAlternatives() const { return MaxAlternatives; }
  void SetMinConfidence(double value) { MinConfidence = value; }
  double GetMinConfidence() const { return MinConfidence; }
  void SetMinimumThresholdForOtherTextField(double value) { MinimumThresholdForOtherTextField = value; }
  double GetMinimumThresholdForOtherTextField() const { return MinimumThresholdForOtherTextField; }
  void SetMinimumThresholdForNumericField(double value) { MinimumThresholdForNumericField = value; }
  double GetMinimumThresholdForNumericField() const { return MinimumThresholdForNumericField; }
  void SetCallBack(AddressEvaluatorDBImportCallback* callBack) { CallBack = callBack; }
  // Roles are appended in call order: the caller assigns the columns 0, 1,
  // 2, ... one call each. A call after an import first discards the earlier
  // assignment (zip and city column stay until reassigned).
  void SetMapColumnID(int32_t column, eformatDatabaseField role);
  // Entry column of the roles; 3 past the table; OutOfBoundsException(8)
  // for a negative column.
  void GetMapColumnID(int32_t column, eformatDatabaseField* role) const;

  // Record filter settings and the user's substitution pairs.
  void SetIgnoreCase(bool on) { IgnoreCase = on; }
  bool GetIgnoreCase() const { return IgnoreCase; }
  void SetFirstLineIsCaption(bool on) { FirstLineIsCaption = on; }
  bool GetFirstLineIsCaption() const { return FirstLineIsCaption; }
  void SetDelimiterChars(const std::wstring& chars) { DelimiterChars = chars; }
  std::wstring GetDelimiterChars() const { return DelimiterChars; }
  unsigned int GetSubstitutionPairCount() const { return static_cast<unsigned int>(SubstitutionPairs.size()); }
  // OutOfBoundsException(8, index, count) outside the list.
  SubstitutionPair& GetSubstitutionPair(unsigned int index);
  void RemoveSubstitutionPair(unsigned int index);
  // BaseException(1) for an empty search text.
  void AddSubstitutionPair(const std::wstring& search, const std::wstring& replacement);

  // Builds a new data folder from the delimited text file; see
  // DatabaseImport.cpp for the steps and how a failure ends.
  void ImportDatabase(std::wstring sourceFile);

  // Read access for tools and tests.
  const std::wstring& GetDataFolder() const { return DataFolder; }
  const std::wstring& GetDataFolderRel() const { return DataFolderRel; }
  const std::wstring& GetIndexFile() const { return IndexFile; }
  const std::wstring& GetProcessedDBFile() const { return ProcessedDBFile; }
  const std::wstring& GetZipMapFile() const { return ZipMapFile; }
  const std::wstring& GetCityMapFile() const { return CityMapFile; }
  const LineMap& GetZipMap() const { return ZipMap; }
  const LineMap& GetCityMap() const { return CityMap; }
  bool HasOpenIndex() const { return SearchIndex != nullptr; }

 protected:
  AddressEvaluator();
  ~AddressEvaluator() override;

 private:
  friend struct AddressEvaluatorStream;
  friend struct AddressEvaluatorImport;

  void UpdateFieldInfo(Database*) {}
  void ClearFieldInfo() {}
  std::wstring GetInputLocatorName(int32_t column) const;
  int32_t GetSubFieldIndexForTextField(int32_t k) const;
  int32_t GetSubFieldIndexForNumberField(int32_t k) const;
  void InitXDocLocField(XDocField* field);
  void GetInputValue(XDocument* document, std::wstring& locator, std::wstring& subField, std::wstring& value,
                     XDocSubField* target);
  uint64_t GetDbaseRecord(uint64_t position, RecordFilter* filter, unsigned long fieldCount,
                          std::vector<std::wstring>& fields, int* status);
  RecordFilter* CreateRecordFilter();
  void AddInternalSubstitutionPairs(RecordFilter* filter);
  // Absolute paths from the project folder and the relative ones, and the
  // two maps read from their files.
  void BindDataFolder();
  void ReleaseSearchIndex();
  void CopySettings(const AddressEvaluator& other);

  std::wstring DatabaseName;
  std::wstring ZipCode;
  std::wstring StreetNumber;
  std::wstring CityName;
  std::wstring ProjectFolder;
  std::wstring IndexFileRel;
  std::wstring IndexFile;
  std::wstring ZipMapFileRel;
  std::wstring ZipMapFile;
  std::wstring CityMapFileRel;
  std::wstring CityMapFile;
  std::wstring ProcessedDBFileRel;
  std::wstring ProcessedDBFile;
  std::wstring DataFolder;
  std::wstring DataFolderRel;
  std::vector<std::wstring> FieldNames;
  std::wstring DelimiterChars;
  bool IgnoreCase = false;
  bool FirstLineIsCaption = false;
  double MinConfidence = 0.0;
  double MinimumThresholdForOtherTextField = 0.5;
  double MinimumThresholdForNumericField = 0.5;
  int32_t MaxAlternatives = 1;
  int32_t ZipColumn = -1;
  int32_t CityColumn = -1;
  int32_t StreetColumn = -1;
  int32_t NumberOfDBFields = 0;
  std::vector<int32_t> TextColumns;
  std::vector<int32_t> NumberColumns;
  std::vector<std::wstring> TextFields;
  std::vector<std::wstring> NumberFields;
  std::vector<eformatDatabaseField> ColumnRoles;
  LineMap CityMap;
  LineMap ZipMap;
  Rivo2::RecordSearch* SearchIndex = nullptr;
  std::vector<SubstitutionPair> SubstitutionPairs;
  AddressEvaluatorDBImportCallback* CallBack = nullptr;
  // The project folder the absolute paths and maps were bound to.
  std::wstring BoundProjectFolder;
  // The reader of ProcessedDB.txt while a lookup runs (not owned).
  TextReader* RecordReader = nullptr;
};

}  // namespace Tarn
