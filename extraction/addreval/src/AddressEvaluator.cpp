// The address evaluator's settings, column roles, commands and input
// locators (see AddressEvaluator.h).
#include "tarn/AddressEvaluator.h"

#include <new>

#include "internal/ModuleTexts.h"
#include "tarn/Exceptions.h"
#include "tarn/LocatorDef.h"
#include "tarn/RecordSearch.h"
#include "tarn/StringUtils.h"
#include "tarn/XDocField.h"

namespace Tarn {

// Keeps the configuration that the lookup and the import work from: which database column plays
// which role and which input locator feeds it. SetMapColumnID records the roles column by column,
// the import then sets NumberOfDBFields, and SetupLocatorDef turns the columns into sub-fields.
// Locate finds the target column of the k-th text or number input through the GetSubFieldIndex
// methods, so names, column lists and ColumnRoles must stay in step. Command keeps them so when a
// locator is renamed or deleted.
AddressEvaluator* AddressEvaluator::Create() {
  auto* method = new (std::nothrow) AddressEvaluator();
  if (method == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  method->AddRefCount();
  return method;
}

AddressEvaluator::AddressEvaluator() { addreval::FillMethodTexts(); }

AddressEvaluator::~AddressEvaluator() { ReleaseSearchIndex(); }

AddressEvaluator::AddressEvaluator(const AddressEvaluator& other) : ExtractionMethod(other) { CopySettings(other); }

AddressEvaluator& AddressEvaluator::operator=(const AddressEvaluator& other) {
  // Without this test, assigning an object to itself would close its own open index.
  if (this == &other) return *this;
  ExtractionMethod::operator=(other);
  // The open index belongs to the old IndexFile; once it is null, the next Locate opens the one
  // named by the copied path.
  ReleaseSearchIndex();
  CopySettings(other);
  return *this;
}

// Serves both the copy constructor and the assignment, so a new setting has to be added here to
// survive either. SearchIndex is left out on purpose of ownership: each evaluator releases its
// own, and a copy opens the index again from IndexFile.
void AddressEvaluator::CopySettings(const AddressEvaluator& other) {
  DatabaseName = other.DatabaseName;
  ZipCode = other.ZipCode;
  StreetNumber = other.StreetNumber;
  CityName = other.CityName;
  ProjectFolder = other.ProjectFolder;
  IndexFileRel = other.IndexFileRel;
  IndexFile = other.IndexFile;
  ZipMapFileRel = other.ZipMapFileRel;
  ZipMapFile = other.ZipMapFile;
  CityMapFileRel = other.CityMapFileRel;
  CityMapFile = other.CityMapFile;
  ProcessedDBFileRel = other.ProcessedDBFileRel;
  ProcessedDBFile = other.ProcessedDBFile;
  DataFolder = other.DataFolder;
  DataFolderRel = other.DataFolderRel;
  FieldNames = other.FieldNames;
  DelimiterChars = other.DelimiterChars;
  IgnoreCase = other.IgnoreCase;
  FirstLineIsCaption = other.FirstLineIsCaption;
  MinConfidence = other.MinConfidence;
  MinimumThresholdForOtherTextField = other.MinimumThresholdForOtherTextField;
  MinimumThresholdForNumericField = other.MinimumThresholdForNumericField;
  MaxAlternatives = other.MaxAlternatives;
  ZipColumn = other.ZipColumn;
  CityColumn = other.CityColumn;
  StreetColumn = other.StreetColumn;
  NumberOfDBFields = other.NumberOfDBFields;
  TextColumns = other.TextColumns;
  NumberColumns = other.NumberColumns;
  TextFields = other.TextFields;
  NumberFields = other.NumberFields;
  ColumnRoles = other.ColumnRoles;
  CityMap = other.CityMap;
  ZipMap = other.ZipMap;
  SubstitutionPairs = other.SubstitutionPairs;
  CallBack = other.CallBack;
  BoundProjectFolder = other.BoundProjectFolder;
}

void AddressEvaluator::ReleaseSearchIndex() {
  if (SearchIndex != nullptr) {
    SearchIndex->Release();
    // Null makes a second call harmless and is also what tells Locate to open the index.
    SearchIndex = nullptr;
  }
}

const std::wstring& AddressEvaluator::GetName() { return addreval::Texts().name; }

const std::wstring& AddressEvaluator::GetDisplayName() { return addreval::Texts().displayName; }

const std::wstring& AddressEvaluator::GetDescription() { return addreval::Texts().description; }

eExtractionFieldType AddressEvaluator::GetRequiredFieldType() { return EFT_SimpleField; }

void AddressEvaluator::SetupLocatorDef(LocatorDef* locatorDef) {
  locatorDef->SetFieldType(EFT_FieldGroup);
  locatorDef->ClearSubFields();
  // Before an import has set the number of columns, the definition remains a field group without
  // sub-fields.
  if (NumberOfDBFields < 1) return;
  locatorDef->SetSubFieldCount(static_cast<unsigned int>(NumberOfDBFields));
  for (size_t i = 0; i < FieldNames.size(); ++i) locatorDef->SetSubFieldName(static_cast<unsigned int>(i), FieldNames[i]);
}

bool AddressEvaluator::ValidateDefinition(std::wstring& message, eWarningType& /*level*/) {
  LocatorDef* def = GetLocatorDef();
  // An evaluator that has no locator definition counts as valid, and message is then left
  // untouched.
  return def == nullptr || def->ValidateSubFields(message);
}

// Appends to names without clearing it, as the two methods below do, so a caller can collect
// several lists in one vector.
void AddressEvaluator::GetFieldNames(std::vector<std::wstring>& names) const {
  names.insert(names.end(), FieldNames.begin(), FieldNames.end());
}

void AddressEvaluator::GetTextFields(std::vector<std::wstring>& names) const {
  names.insert(names.end(), TextFields.begin(), TextFields.end());
}

void AddressEvaluator::GetNumberFields(std::vector<std::wstring>& names) const {
  names.insert(names.end(), NumberFields.begin(), NumberFields.end());
}

// Expects one call per column in ascending order from 0, because the role is appended to
// ColumnRoles and its place there becomes the column number. Calling with 0 zip, 1 city, 2 text
// gives three roles and TextColumns {2}.
void AddressEvaluator::SetMapColumnID(int32_t column, eformatDatabaseField role) {
  // A nonzero count means the roles belong to an imported database, so the first call of a new
  // mapping drops them. The count is then 0, which keeps the following calls from clearing what
  // this one adds.
  if (NumberOfDBFields != 0) {
    ColumnRoles.clear();
    TextColumns.clear();
    NumberColumns.clear();
    StreetColumn = -1;
    NumberOfDBFields = 0;
  }
  switch (role) {
    case FDF_ZipCode:
      ZipColumn = column;
      break;
    case FDF_City:
      CityColumn = column;
      break;
    case FDF_Street:
      StreetColumn = column;
      break;
    case FDF_TextField:
      TextColumns.push_back(column);
      break;
    case FDF_NumberField:
      NumberColumns.push_back(column);
      break;
    default:
      break;
  }
  if (column >= 0) {
    ColumnRoles.push_back(role);
  } else {
    ColumnRoles.clear();
  }
}

void AddressEvaluator::GetMapColumnID(int32_t column, eformatDatabaseField* role) const {
  // Only a negative column is an error; a column past the recorded roles is answered as a text
  // field.
  if (column < 0) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, column, static_cast<int32_t>(ColumnRoles.size()));
  *role = static_cast<size_t>(column) < ColumnRoles.size() ? ColumnRoles[static_cast<size_t>(column)] : FDF_TextField;
}

// Looks the column up in the order zip, street, city, number, text. An empty answer means that the
// column has no input, either because it has no role or because its locator name is missing or was
// cleared.
std::wstring AddressEvaluator::GetInputLocatorName(int32_t column) const {
  if (ZipColumn == column) return ZipCode;
  if (StreetColumn == column) return StreetNumber;
  if (CityColumn == column) return CityName;
  for (size_t k = 0; k < NumberColumns.size(); ++k) {
    // The k-th number column is fed by the k-th number name; there may be fewer names than
    // columns.
    if (NumberColumns[k] == column) return k < NumberFields.size() ? NumberFields[k] : std::wstring();
  }
  for (size_t k = 0; k < TextColumns.size(); ++k) {
    if (TextColumns[k] == column) return k < TextFields.size() ? TextFields[k] : std::wstring();
  }
  return std::wstring();
}

int32_t AddressEvaluator::GetInputLocatorCount(int32_t column) { return GetInputLocatorName(column).empty() ? 0 : 1; }

std::wstring AddressEvaluator::GetInputLocator(int32_t column, int32_t index, std::wstring& subField) {
  const std::wstring name = GetInputLocatorName(column);
  // A column has at most one input locator, so index 0 is the only valid one, and only where
  // GetInputLocatorCount answers 1.
  if (name.empty() || index != 0) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, index, 0);
  std::wstring locator;
  SplitLocatorName(name, locator, subField);
  return locator;
}

namespace {

// Finds the k-th column, counted from 0, that has the role. With roles zip, text, city, text and
// count 4, k = 1 for text gives column 3 and k = 2 gives -1. Locate sends the input of column -1
// to a scratch sub-field.
int32_t NthColumnOfRole(const std::vector<eformatDatabaseField>& roles, int32_t count, eformatDatabaseField role,
                        int32_t k) {
  int32_t seen = 0;
  for (int32_t column = 0; column < count && static_cast<size_t>(column) < roles.size(); ++column) {
    if (roles[static_cast<size_t>(column)] != role) continue;
    if (seen == k) return column;
    ++seen;
  }
  return -1;
}

// Removes every entry equal to name from the list, from its end to its
// start, together with the entry of the paired column list at the same
// index. Answers the columns removed.
std::vector<int32_t> RemovePaired(std::vector<std::wstring>& names, std::vector<int32_t>& columns,
                                  const std::wstring& name) {
  std::vector<int32_t> removed;
  // Going backwards keeps the indexes still to be visited valid after an erase. Names {A, B, A}
  // with columns {2, 3, 4} and name A leave {B} and {3}, and the answer is {4, 2}.
  for (size_t k = names.size(); k-- > 0;) {
    if (names[k] != name) continue;
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(k));
    if (k < columns.size()) {
      removed.push_back(columns[k]);
      columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
  return removed;
}

}  // namespace

int32_t AddressEvaluator::GetSubFieldIndexForTextField(int32_t k) const {
  return NthColumnOfRole(ColumnRoles, NumberOfDBFields, FDF_TextField, k);
}

int32_t AddressEvaluator::GetSubFieldIndexForNumberField(int32_t k) const {
  return NthColumnOfRole(ColumnRoles, NumberOfDBFields, FDF_NumberField, k);
}

bool AddressEvaluator::Command(eCommandName command, const std::wstring& first, const std::wstring& second,
                               std::wstring& result) {
  switch (static_cast<int32_t>(command)) {
    // Answered here with false, without reaching the base class.
    case 2:
      return false;
    case CMD_LocatorRenamed:
      // One locator may feed several columns, so every slot that holds the old name is changed,
      // not just the first match.
      for (std::wstring* name : {&ZipCode, &CityName, &StreetNumber}) {
        if (*name == first) *name = second;
      }
      for (auto* list : {&TextFields, &NumberFields}) {
        for (std::wstring& name : *list) {
          if (name == first) name = second;
        }
      }
      return true;
    case CMD_LocatorDeleted: {
      // Clearing the zip or city name turns the lookup off, since Locate returns at once when
      // either is empty.
      for (std::wstring* name : {&ZipCode, &CityName, &StreetNumber}) {
        if (*name == first) name->clear();
      }
      // A text or number column whose input locator is deleted goes with
      // its name, so later names keep feeding their own columns; the column
      // itself stays in the record as a column without input (role none:
      // the record's text is written with confidence 0.0).
      std::vector<int32_t> removed = RemovePaired(TextFields, TextColumns, first);
      const std::vector<int32_t> removedNumbers = RemovePaired(NumberFields, NumberColumns, first);
      removed.insert(removed.end(), removedNumbers.begin(), removedNumbers.end());
      // With roles zip, city, text, text and names {A, B}, deleting A takes column 2 out of
      // TextColumns and its text role away. B is then text input 0, and the first text role is
      // found at column 3, where B belongs.
      for (int32_t column : removed) {
        if (column >= 0 && static_cast<size_t>(column) < ColumnRoles.size()) {
          ColumnRoles[static_cast<size_t>(column)] = static_cast<eformatDatabaseField>(-1);
        }
      }
      return true;
    }
    default:
      return ExtractionMethod::Command(command, first, second, result);
  }
}

}  // namespace Tarn
