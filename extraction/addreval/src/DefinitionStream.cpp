// The address evaluator's definition stream, version 3, little-endian:
// version; the four data-folder file names relative to the project folder;
// zip, city and street column, each followed by its input locator name when
// the column is not -1; the text-field pairs (column, name) and the
// number-field pairs behind their counts; the number of database columns,
// the delimiter characters, the caption and ignore-case flags (32 bits), the
// database file name, the substitution pairs, the field names and the column
// roles behind their counts; the two thresholds (doubles). Versions up to 2
// end after the roles. A string is a 32-bit byte count 2 x (units + 1), the
// UTF-16LE text and its zero unit.
//
// Limits, the same for writing and reading, so a saved definition always
// loads: a string holds at most 511 UTF-16 units (byte count 1024), a list
// at most 1024 entries; Save refuses a definition beyond them with
// BaseException 17 before it writes anything, Load with the same exception.
// Load stops at the first read that fails (FileIOException 2004), refuses a
// newer version and data-folder names other than the import's own
// (LocatorException 305), and changes nothing unless the whole stream was
// read.
#include <cstdio>
#include <istream>
#include <ostream>

#include "internal/DataFolder.h"
#include "internal/LineMap.h"
#include "tarn/AddressEvaluator.h"
#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/StreamHelper.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Text.h"

namespace Tarn {

namespace {

constexpr int32_t kMaxStringBytes = 1024;
const wchar_t* const kStreamText = L"Address Evaluator";

void CheckString(const std::wstring& text) {
  if (tarn::platform::Utf16Length(text) > AddressEvaluator::kMaxStreamStringLength) {
    throw BaseException(ErrorId::kNotSupported);
  }
}

void CheckCount(size_t count) {
  if (count > static_cast<size_t>(AddressEvaluator::kMaxStreamListCount)) throw BaseException(ErrorId::kNotSupported);
}

std::wstring ReadBoundedString(std::istream* in) {
  const int32_t bytes = StreamHelper::ReadLong(in);
  if (bytes > kMaxStringBytes) throw BaseException(ErrorId::kNotSupported);
  if (bytes < 0) throw FileIOException(ErrorId::kStreamRead, L"");
  std::string buffer(static_cast<size_t>(bytes), '\0');
  in->read(buffer.data(), bytes);
  if (in->gcount() != bytes) throw FileIOException(ErrorId::kStreamRead, L"");
  std::wstring text = tarn::platform::FromUtf16Le(buffer.data(), buffer.size());
  const size_t zero = text.find(L'\0');
  if (zero != std::wstring::npos) text.resize(zero);
  return text;
}

int32_t ReadCount(std::istream* in) {
  const int32_t count = StreamHelper::ReadLong(in);
  if (count < 0 || count > AddressEvaluator::kMaxStreamListCount) throw BaseException(ErrorId::kNotSupported);
  return count;
}

}  // namespace

// The members a stream carries, read apart and taken over as a whole.
struct AddressEvaluatorStream {
  std::wstring indexRel, processedRel, zipMapRel, cityMapRel;
  int32_t zipColumn = -1, cityColumn = -1, streetColumn = -1;
  std::wstring zipCode, cityName, streetNumber;
  std::vector<int32_t> textColumns, numberColumns;
  std::vector<std::wstring> textFields, numberFields;
  int32_t numberOfDBFields = 0;
  std::wstring delimiterChars;
  bool firstLineIsCaption = false, ignoreCase = false;
  std::wstring databaseName;
  std::vector<SubstitutionPair> pairs;
  std::vector<std::wstring> fieldNames;
  std::vector<eformatDatabaseField> roles;
  double otherTextThreshold = 0.5, numericThreshold = 0.5;
  bool hasThresholds = false;

  void Read(std::istream* in) {
    const int32_t version = StreamHelper::ReadLong(in);
    if (version > AddressEvaluator::kStreamVersion) throw LocatorException(305, kStreamText);
    indexRel = ReadBoundedString(in);
    processedRel = ReadBoundedString(in);
    zipMapRel = ReadBoundedString(in);
    cityMapRel = ReadBoundedString(in);
    std::wstring folder;
    if (!addreval::CheckDataFiles(indexRel, processedRel, zipMapRel, cityMapRel, folder)) {
      throw LocatorException(305, kStreamText);
    }
    zipColumn = StreamHelper::ReadLong(in);
    if (zipColumn != -1) zipCode = ReadBoundedString(in);
    cityColumn = StreamHelper::ReadLong(in);
    if (cityColumn != -1) cityName = ReadBoundedString(in);
    streetColumn = StreamHelper::ReadLong(in);
    if (streetColumn != -1) streetNumber = ReadBoundedString(in);
    for (int32_t k = 0, t = ReadCount(in); k < t; ++k) {
      textColumns.push_back(StreamHelper::ReadLong(in));
      textFields.push_back(ReadBoundedString(in));
    }
    for (int32_t k = 0, u = ReadCount(in); k < u; ++k) {
      numberColumns.push_back(StreamHelper::ReadLong(in));
      numberFields.push_back(ReadBoundedString(in));
    }
    numberOfDBFields = StreamHelper::ReadLong(in);
    delimiterChars = ReadBoundedString(in);
    firstLineIsCaption = StreamHelper::ReadLong(in) != 0;
    ignoreCase = StreamHelper::ReadLong(in) != 0;
    databaseName = ReadBoundedString(in);
    for (int32_t k = 0, p = ReadCount(in); k < p; ++k) {
      std::wstring search = ReadBoundedString(in);
      std::wstring replacement = ReadBoundedString(in);
      pairs.emplace_back(search, replacement);
    }
    for (int32_t k = 0, f = ReadCount(in); k < f; ++k) fieldNames.push_back(ReadBoundedString(in));
    for (int32_t k = 0, c = ReadCount(in); k < c; ++k) {
      roles.push_back(static_cast<eformatDatabaseField>(StreamHelper::ReadLong(in)));
    }
    if (version > 2) {
      otherTextThreshold = StreamHelper::ReadDouble(in);
      numericThreshold = StreamHelper::ReadDouble(in);
      hasThresholds = true;
    }
  }
};

bool AddressEvaluator::Save(std::ostream* out) {
  // Everything that Load would refuse is refused before the first byte.
  for (const std::wstring* text : {&IndexFileRel, &ProcessedDBFileRel, &ZipMapFileRel, &CityMapFileRel,
                                   &DelimiterChars, &DatabaseName}) {
    CheckString(*text);
  }
  if (ZipColumn != -1) CheckString(ZipCode);
  if (CityColumn != -1) CheckString(CityName);
  if (StreetColumn != -1) CheckString(StreetNumber);
  CheckCount(TextFields.size());
  CheckCount(NumberFields.size());
  CheckCount(SubstitutionPairs.size());
  CheckCount(FieldNames.size());
  CheckCount(ColumnRoles.size());
  for (const auto* list : {&TextFields, &NumberFields, &FieldNames}) {
    for (const std::wstring& text : *list) CheckString(text);
  }
  for (const SubstitutionPair& pair : SubstitutionPairs) {
    CheckString(pair.GetFirst());
    CheckString(pair.GetSecond());
  }
  // A name without its column (or a column without its name) is not
  // written: the stream pairs them by index.
  const size_t textPairs = std::min(TextFields.size(), TextColumns.size());
  const size_t numberPairs = std::min(NumberFields.size(), NumberColumns.size());

  StreamHelper::WriteLong(out, kStreamVersion);
  StreamHelper::WriteString(out, IndexFileRel);
  StreamHelper::WriteString(out, ProcessedDBFileRel);
  StreamHelper::WriteString(out, ZipMapFileRel);
  StreamHelper::WriteString(out, CityMapFileRel);
  StreamHelper::WriteLong(out, ZipColumn);
  if (ZipColumn != -1) StreamHelper::WriteString(out, ZipCode);
  StreamHelper::WriteLong(out, CityColumn);
  if (CityColumn != -1) StreamHelper::WriteString(out, CityName);
  StreamHelper::WriteLong(out, StreetColumn);
  if (StreetColumn != -1) StreamHelper::WriteString(out, StreetNumber);
  StreamHelper::WriteLong(out, static_cast<int32_t>(textPairs));
  for (size_t k = 0; k < textPairs; ++k) {
    StreamHelper::WriteLong(out, TextColumns[k]);
    StreamHelper::WriteString(out, TextFields[k]);
  }
  StreamHelper::WriteLong(out, static_cast<int32_t>(numberPairs));
  for (size_t k = 0; k < numberPairs; ++k) {
    StreamHelper::WriteLong(out, NumberColumns[k]);
    StreamHelper::WriteString(out, NumberFields[k]);
  }
  StreamHelper::WriteLong(out, NumberOfDBFields);
  StreamHelper::WriteString(out, DelimiterChars);
  StreamHelper::WriteLong(out, FirstLineIsCaption ? 1 : 0);
  StreamHelper::WriteLong(out, IgnoreCase ? 1 : 0);
  StreamHelper::WriteString(out, DatabaseName);
  StreamHelper::WriteLong(out, static_cast<int32_t>(SubstitutionPairs.size()));
  for (const SubstitutionPair& pair : SubstitutionPairs) {
    StreamHelper::WriteString(out, pair.GetFirst());
    StreamHelper::WriteString(out, pair.GetSecond());
  }
  StreamHelper::WriteLong(out, static_cast<int32_t>(FieldNames.size()));
  for (const std::wstring& name : FieldNames) StreamHelper::WriteString(out, name);
  StreamHelper::WriteLong(out, static_cast<int32_t>(ColumnRoles.size()));
  for (eformatDatabaseField role : ColumnRoles) StreamHelper::WriteLong(out, role);
  StreamHelper::WriteDouble(out, MinimumThresholdForOtherTextField);
  StreamHelper::WriteDouble(out, MinimumThresholdForNumericField);
  return true;
}

bool AddressEvaluator::Load(std::istream* in) {
  AddressEvaluatorStream read;
  read.Read(in);

  const bool folderChanged = read.indexRel != IndexFileRel;
  IndexFileRel = read.indexRel;
  ProcessedDBFileRel = read.processedRel;
  ZipMapFileRel = read.zipMapRel;
  CityMapFileRel = read.cityMapRel;
  ZipColumn = read.zipColumn;
  ZipCode = read.zipCode;
  CityColumn = read.cityColumn;
  CityName = read.cityName;
  StreetColumn = read.streetColumn;
  StreetNumber = read.streetNumber;
  TextColumns = std::move(read.textColumns);
  TextFields = std::move(read.textFields);
  NumberColumns = std::move(read.numberColumns);
  NumberFields = std::move(read.numberFields);
  NumberOfDBFields = read.numberOfDBFields;
  DelimiterChars = read.delimiterChars;
  FirstLineIsCaption = read.firstLineIsCaption;
  IgnoreCase = read.ignoreCase;
  DatabaseName = read.databaseName;
  SubstitutionPairs = std::move(read.pairs);
  FieldNames = std::move(read.fieldNames);
  ColumnRoles = std::move(read.roles);
  if (read.hasThresholds) {
    MinimumThresholdForOtherTextField = read.otherTextThreshold;
    MinimumThresholdForNumericField = read.numericThreshold;
  }
  // An index opened for another data folder does not serve this one.
  if (folderChanged) ReleaseSearchIndex();
  BindDataFolder();
  return true;
}

void AddressEvaluator::BindDataFolder() {
  Project* project = GetProject();
  const std::wstring folder = project != nullptr ? project->GetProjectPath() : std::wstring();
  auto absolute = [&](const std::wstring& relative) { return relative.empty() ? std::wstring() : folder + relative; };
  IndexFile = absolute(IndexFileRel);
  ProcessedDBFile = absolute(ProcessedDBFileRel);
  ZipMapFile = absolute(ZipMapFileRel);
  CityMapFile = absolute(CityMapFileRel);
  DataFolder = GetPathFolder(IndexFile);
  DataFolderRel = GetPathFolder(IndexFileRel);
  for (auto [path, map] : {std::pair{&ZipMapFile, &ZipMap}, std::pair{&CityMapFile, &CityMap}}) {
    if (path->empty()) continue;
    std::FILE* file = tarn::platform::OpenFile(*path, "rb");
    if (file == nullptr) continue;
    addreval::ReadLineMap(file, *map);
    std::fclose(file);
  }
  BoundProjectFolder = folder;
}

}  // namespace Tarn
