/*
 * Keeps the A2iA document table as INI text and in step with the locator's zones. Text comes in
 * through SetContent, which also adopts the document type it names; zones go in through SetValues,
 * as numbered field sections found again by their Id. Flush writes the text to the table file and
 * remembers the Ids of the fields in it; Diff reads an edited file back and needs those Ids to
 * tell which fields have vanished, so a Flush has to come first. CheckNew gives an empty table its
 * header lines before values are added.
 */
#include "tarn/A2iATable.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <locale>
#include <new>
#include <sstream>
#include <stdexcept>

#include "tarn/A2iAZoneLocModel.h"
#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/Image.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

constexpr const wchar_t* kMaskTable = L"MaskTable";
constexpr const wchar_t* kDefinition = L"MaskTable.defaultDefinition";
constexpr const wchar_t* kDoc = L"MaskTable.defaultDefinition.doc";
constexpr const wchar_t* kImage = L"MaskTable.defaultDefinition.doc.image";
// XXX takes the document type and {0} the field number: Custom and 3 give
// "...CaseCustom.custom.fields[3]".
constexpr const wchar_t* kFieldTemplate = L"MaskTable.defaultDefinition.doc.documentTypeInfo.CaseXXX.custom.fields[{0}]";
// The order must follow A2iAZoneLocDocType, because the index is cast to the enumeration and back.
constexpr const wchar_t* kDocTypes[] = {L"Check", L"Custom", L"DepositTicket", L"SingleField"};
constexpr const wchar_t* kUnsupportedType = L"Not supported A2iA DocumentType: %s. All changes will be discarded.";
// The largest table file Diff reads, 64 MiB.
constexpr size_t kMaxTableFile = 64u << 20;

struct CountryRow {
  const wchar_t* language;
  const wchar_t* country;
};
constexpr CountryRow kCountries[] = {
    {L"en-GB", L"UK"}, {L"en-US", L"US"}, {L"fr-FR", L"France"}, {L"zn-HK", L"HK"}, {L"en-AU", L"AU"},
    {L"en-IE", L"IE"}, {L"en-CA", L"CA"}, {L"pt-BR", L"BR"},     {L"pt-PT", L"PT"}, {L"es-MX", L"MX"},
    {L"nl-NL", L"NL"}, {L"th-TH", L"TH"}, {L"de-DE", L"DE"},     {L"es-CL", L"CL"}, {L"nl-BE", L"BE"},
    {L"it-IT", L"IT"}, {L"zh-SG", L"SG"}, {L"ms-MY", L"MY"},     {L"af-ZA", L""}};

// The search goes on behind the inserted text, so a replacement that contains `what` is not
// replaced again. `what` must not be empty, or the loop would not end.
std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with) {
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The text before the first "[" of the field template, with the type.
std::wstring FieldPrefix(const std::wstring& docType) {
  // For "Custom" this gives
  // "MaskTable.defaultDefinition.doc.documentTypeInfo.CaseCustom.custom.fields[".
  const std::wstring define = ReplaceAll(kFieldTemplate, L"XXX", docType);
  return define.substr(0, define.find(L'[') + 1);
}

// Whether the section name holds a first bracketed number: its first "["
// has a "]" after it. A hand-edited header such as "...fields[3] ;moved"
// reads as "...fields[3" and has none, so that it is no numbered field.
bool HasBracketedNumber(const std::wstring& section) {
  const size_t open = section.find(L'[');
  return open != std::wstring::npos && section.find(L']', open) != std::wstring::npos;
}

// The part of `path` after `folder` (which ends with "\\") when the path
// lies inside it: it starts with the folder and no part after it climbs out.
bool InsideFolder(const std::wstring& path, const std::wstring& folder, std::wstring& rest) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  rest = path.substr(folder.size());
  // Each part between separators of either kind is compared whole: "a\..\b" is refused, while
  // "a..b" is an ordinary name. The loop runs up to and including size() so that a last part is
  // checked as well.
  for (size_t start = 0; start <= rest.size();) {
    const size_t end = std::min(rest.find_first_of(L"\\/", start), rest.size());
    if (rest.compare(start, end - start, L"..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  // A doubled separator after the folder leaves one backslash at the front, which would make the
  // stored name look rooted.
  if (!rest.empty() && rest.front() == L'\\') rest.erase(0, 1);
  return true;
}

}  // namespace

A2iATable::A2iATable(A2iATableOwner* owner) : m_owner(owner) { SetDefaultCountry(); }

A2iATable* A2iATable::Create(A2iATableOwner* owner) {
  A2iATable* table = new (std::nothrow) A2iATable(owner);
  if (table == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  table->AddRefCount();
  return table;
}

// The caller owns the clone's one reference. SetContent carries over only the text and the
// document type named in it, so the resolutions, the reader and the type itself are copied by hand
// afterwards.
A2iATable* A2iATable::Clone() {
  A2iATable* clone = Create(m_owner);
  try {
    clone->SetContent(GetContent());
  } catch (...) {
    clone->Release();
    throw;
  }
  clone->m_xRes = m_xRes;
  clone->m_yRes = m_yRes;
  clone->m_reader = m_reader;
  clone->m_docType = m_docType;
  return clone;
}

// The language must match a row exactly, including case: "de-DE" gives "DE", "de-de" stays
// "Generic". An unset variable or one of 260 characters or more also stays "Generic".
void A2iATable::SetDefaultCountry() {
  const std::wstring language = tarn::platform::GetEnv(L"Zelkor Components Language").value_or(L"");
  m_country = L"Generic";
  if (language.size() >= 260) return;
  for (const CountryRow& row : kCountries)
    if (language == row.language) m_country = row.country;
}

// The section that holds the document-wide country. Only the CheckReader's Check and DepositTicket
// types have one; otherwise the name is empty.
std::wstring A2iATable::CaseSection() const {
  if (m_reader == 0 && m_docType == L"Check") return L"MaskTable.defaultDefinition.doc.documentTypeInfo.CaseCheck.check";
  if (m_reader == 0 && m_docType == L"DepositTicket")
    return L"MaskTable.defaultDefinition.doc.documentTypeInfo.CaseDepositTicket.depositTicket";
  return std::wstring();
}

void A2iATable::SetDefaultCountryValue() {
  if (m_reader != 0) return;
  // A country already in the table is kept; the default only fills a gap.
  if (!RecordExists(L"country", CaseSection())) SetValue(L"country", m_country, CaseSection());
}

std::wstring A2iATable::GetCountry() const { return IniFile::GetValue(L"country", CaseSection()); }

std::wstring A2iATable::GetContent() {
  CheckNew();
  return IniFile::GetContent();
}

// A documentType in the text that differs from the current one goes through
// SetA2iADocumentTypeAsString, so loading a text can remove sections and notify the owner. A text
// without one leaves the type as it was. The result is true whenever the call returns; a text that
// cannot be read shows up as an exception.
bool A2iATable::SetContent(std::wstring text) {
  IniFile::SetContent(text);
  const std::wstring type = IniFile::GetValue(L"documentType", kDoc);
  if (!type.empty()) SetA2iADocumentTypeAsString(type);
  return true;
}

// Does nothing once the table holds anything, so it has to run before the first SetValue: a single
// value written earlier would keep the header lines from ever being added.
void A2iATable::CheckNew() {
  if (!IsEmpty()) return;
  SetContent(L"");
  SetValue(L"keyType", L"String", kMaskTable);
  if (m_reader == 0 || m_reader == 1) {
    SetValue(L"productName", m_reader == 0 ? L"A2iA CheckReader" : L"A2iA FieldReader", kMaskTable);
    SetValue(L"productVersion", m_reader == 0 ? L"4.2" : L"3.2", kMaskTable);
    SetValue(L"productRelease", L"3", kMaskTable);
  }
  SetValue(L"imageName", m_imageFileName, kDefinition);
  SetValue(L"documentType", m_docType, kDoc);
  SetValue(L"resolution_Dpi", DoubleToString(m_xRes), kImage);
  SetDefaultCountryValue();
}

// Answers whether the type changed. The new type is stored before the old type's sections go and
// the owner is told last, so the owner's handler already sees the new type and the updated text.
// Only Check and DepositTicket have their sections removed on leaving.
bool A2iATable::SetA2iADocumentTypeAsString(const std::wstring& name) {
  const std::wstring previous = m_docType;
  m_docType = name;
  if (name == previous) return false;
  if (previous == L"Check" || previous == L"DepositTicket") RemoveSections(previous);
  SetValue(L"documentType", m_docType, kDoc);
  if (m_owner != nullptr) m_owner->OnDocumentTypeChanged();
  return true;
}

A2iAZoneLocDocType A2iATable::GetA2iADocumentType() const {
  for (int32_t i = 0; i < 4; ++i)
    if (m_docType == kDocTypes[i]) return static_cast<A2iAZoneLocDocType>(i);
  // A type name outside the four known ones counts as Custom.
  return kA2iADocCustom;
}

void A2iATable::SetA2iADocumentType(A2iAZoneLocDocType value) {
  if (value >= 0 && value < 4) SetA2iADocumentTypeAsString(kDocTypes[value]);
}

// Reader 0 forces the type Check and reader 1 Custom. With `rewrite`, a changed type or any other
// reader empties the text and builds it anew, since CheckNew writes the product lines only into an
// empty table. For example, going from reader 1 with Custom to reader 0 changes the type, so the
// zones are written back as fields numbered from 1.
void A2iATable::SetReader(A2iAZoneLocReader reader, bool rewrite, A2iAZoneLocZones* zones) {
  // Stored first because CheckNew and CaseSection choose their values by it.
  m_reader = reader;
  bool changed = false;
  if (reader == 0) changed = SetA2iADocumentTypeAsString(L"Check");
  if (reader == 1) changed = SetA2iADocumentTypeAsString(L"Custom");
  if (rewrite && (changed || (reader != 0 && reader != 1))) {
    SetContent(L"");
    CheckNew();
    for (unsigned int i = 0; zones != nullptr && i < zones->GetCount(); ++i) {
      A2iAZoneLocZone* zone = zones->GetItem(static_cast<int32_t>(i));
      SetValues(zone, zone->GetName());
    }
  }
}

void A2iATable::SetImageFileName(const std::wstring& path) {
  // Comes first because the SetValue calls below would otherwise make the table non-empty without
  // its header.
  CheckNew();
  m_imageFileName = path;
  Image* image = nullptr;
  try {
    image = Image::Create();
    image->Load(path, 0);
    m_xRes = image->GetXResolution();
    m_yRes = image->GetYResolution();
  } catch (...) {
    // An image that cannot be read leaves the resolutions as they were.
  }
  // Reached with or without a failure above; the pointer is null only when the image could not be
  // created.
  if (image != nullptr) image->Release();
  SetValue(L"imageName", m_imageFileName, kDefinition);
  SetValue(L"resolution_Dpi", DoubleToString(m_xRes), kImage);
}

// Fills in the document type but leaves {0} for Numbered, so the result names a section only after
// that step: ".box" with index 3 under Custom ends in "fields[3].box".
std::wstring A2iATable::Define(const wchar_t* suffix) const {
  return ReplaceAll(kFieldTemplate, L"XXX", m_docType) + suffix;
}
std::wstring A2iATable::GetFieldDefine() const { return Define(L""); }
std::wstring A2iATable::GetBoxDefine() const { return Define(L".box"); }
std::wstring A2iATable::GetFieldInfoDefine() const { return Define(L".fieldInfo"); }
std::wstring A2iATable::GetWordInputDefine() const { return Define(L".fieldTypeInfo.CaseWord.wordInput"); }
std::wstring A2iATable::GetCaseCharactersDefine() const { return Define(L".fieldTypeInfo.CaseCharacters"); }

std::wstring A2iATable::Numbered(const std::wstring& define, int32_t index) {
  return ReplaceAll(define, L"{0}", IntToString(index));
}

// Reads the number in the first brackets: "...fields[12].box" gives 12. A name without "[" gives
// 0, and one without "]" is read up to its end.
int32_t A2iATable::SectionIndex(const std::wstring& section) {
  const size_t open = section.find(L'[');
  if (open == std::wstring::npos) return 0;
  const size_t close = section.find(L']', open);
  return StringToInt(section.substr(open + 1, close == std::wstring::npos ? std::wstring::npos : close - open - 1));
}

// Counts bracketed numbers of all sections, not just fields, so the answer is above every number
// in use: with fields[2] and persistentData[7] it is 8. An empty table gives 1.
int32_t A2iATable::GetNextIndex() const {
  int32_t largest = 0;
  for (const Record* r : GetSections()) largest = std::max(largest, SectionIndex(r->Section));
  return largest + 1;
}

// The first section whose Id equals the name wins. When none does, isNew is set and the index is
// the next free one, which callers may use to create the field.
int32_t A2iATable::GetIndex(const std::wstring& name, bool& isNew) const {
  isNew = false;
  for (const Record* r : GetSections())
    if (IniFile::GetValue(L"Id", r->Section) == name) return SectionIndex(r->Section);
  isNew = true;
  return GetNextIndex();
}

// `name` is the Id the field has in the table now, while the zone may already carry a new one. For
// a rename from "A" to "B" the field is found as "A" and its Id is overwritten with "B", keeping
// its number and its other settings.
void A2iATable::SetValues(A2iAZoneLocZone* zone, const std::wstring& name) {
  CheckNew();
  bool isNew = false;
  const int32_t i = GetIndex(name, isNew);
  const std::wstring field = Numbered(GetFieldDefine(), i);
  const std::wstring box = Numbered(GetBoxDefine(), i);
  // These values are written only when the field is created, so later calls keep what the table
  // holds for them.
  if (isNew) {
    SetValue(L"fieldType", zone->GetType() == 1 ? L"CheckBox" : L"Word", field);
    SetValue(L"origin", L"TopLeft", box);
    SetValue(L"unit", L"Millimetres", box);
    SetValue(L"country", m_country, Numbered(GetFieldInfoDefine(), i));
  }
  SetValue(L"Id", zone->GetName(), field);
  SetValue(L"x_tl", DoubleToString(zone->GetLeft()), box);
  // The table stores corners where the zone stores sizes: left 10 and width 25.5 give x_tl 10 and
  // x_br 35.5.
  SetValue(L"x_br", DoubleToString(zone->GetLeft() + zone->GetWidth()), box);
  SetValue(L"y_tl", DoubleToString(zone->GetTop()), box);
  SetValue(L"y_br", DoubleToString(zone->GetTop() + zone->GetHeight()), box);
  SetValue(L"pageIndex", IntToString(zone->GetPageNr()), box);
}

// Moves an existing field only; an unknown name gives false and changes nothing. The page stays as
// it is.
bool A2iATable::SetValues(const std::wstring& name, double left, double top, double width, double height) {
  bool isNew = false;
  const int32_t i = GetIndex(name, isNew);
  if (isNew) return false;
  const std::wstring box = Numbered(GetBoxDefine(), i);
  SetValue(L"x_tl", DoubleToString(left), box);
  SetValue(L"x_br", DoubleToString(left + width), box);
  SetValue(L"y_tl", DoubleToString(top), box);
  SetValue(L"y_br", DoubleToString(top + height), box);
  return true;
}

void A2iATable::RemoveSections(A2iAZoneLocZone* zone) {
  if (zone == nullptr) return;
  bool isNew = false;
  // For a zone without a field this is the next free index, above every section's number, so
  // nothing below is deleted or renamed.
  const int32_t i = GetIndex(zone->GetName(), isNew);
  // Only the field sections are numbered by field: other bracketed sections
  // (such as MaskTable.persistentData[i]) keep their names.
  const std::wstring prefix = FieldPrefix(m_docType);
  // With both brackets in the mark, "[1]" does not match "[12]".
  const std::wstring mark = L"[" + IntToString(i) + L"]";
  std::vector<std::wstring> doomed, later;
  for (const Record* r : GetSections()) {
    if (r->Section.compare(0, prefix.size(), prefix) != 0) continue;
    if (r->Section.find(mark) != std::wstring::npos) doomed.push_back(r->Section);
    else if (HasBracketedNumber(r->Section) && SectionIndex(r->Section) > i) later.push_back(r->Section);
  }
  // Deletion comes before renumbering, or the sections moved down would meet the names of those
  // being removed. With fields 1 to 3 and field 2 removed, "fields[2].box" is deleted and then
  // "fields[3].box" becomes "fields[2].box".
  for (const std::wstring& s : doomed) DeleteSection(s);
  for (const std::wstring& s : later) {
    const size_t open = s.find(L'[');
    const size_t close = s.find(L']', open);
    // The rest from "]" on is kept, so each subsection moves along with its field. The "]" is
    // known to exist because HasBracketedNumber was checked when the name was collected.
    RenameSection(s, s.substr(0, open + 1) + IntToString(SectionIndex(s) - 1) + s.substr(close));
  }
}

void A2iATable::RemoveSections(const std::wstring& typeName) {
  const std::wstring mark = L"Case" + typeName;
  // Names are collected first so that the section list is not changed while it is being walked.
  std::vector<std::wstring> doomed;
  for (const Record* r : GetSections())
    if (r->Section.find(mark) != std::wstring::npos) doomed.push_back(r->Section);
  for (const std::wstring& s : doomed) DeleteSection(s);
}

// Only the number is taken from `section`; the field and box names are rebuilt from it for the
// current document type. A missing or unreadable coordinate counts as 0.
void A2iATable::SectionToZone(const std::wstring& section, A2iAZoneLocZone* zone) {
  const int32_t i = SectionIndex(section);
  const std::wstring field = Numbered(GetFieldDefine(), i);
  const std::wstring box = Numbered(GetBoxDefine(), i);
  const double xtl = StringToDouble(IniFile::GetValue(L"x_tl", box));
  const double xbr = StringToDouble(IniFile::GetValue(L"x_br", box));
  const double ytl = StringToDouble(IniFile::GetValue(L"y_tl", box));
  const double ybr = StringToDouble(IniFile::GetValue(L"y_br", box));
  const bool update = zone->GetEnableUpdate();
  // With updates on, every setter below would write the half-filled zone back into the table it is
  // being read from. The previous switch setting is restored at the end.
  zone->SetEnableUpdate(false);
  zone->SetNameDirect(IniFile::GetValue(L"Id", field));
  zone->SetLeft(xtl);
  zone->SetTop(ytl);
  zone->SetWidth(xbr - xtl);
  zone->SetHeight(ybr - ytl);
  zone->SetPageNr(StringToInt(IniFile::GetValue(L"pageIndex", box)));
  zone->SetType(IniFile::GetValue(L"fieldType", field) == L"CheckBox" ? 1 : 0);
  zone->SetEnableUpdate(update);
}

void A2iATable::Flush() {
  const std::string text = TarnToString(GetContent());
  std::ofstream out(tarn::platform::ToNativePath(m_fileName), std::ios::binary | std::ios::trunc);
  if (!out) throw FileIOException(ErrorId::kStreamWrite, m_fileName);
  for (const char c : text) {
    // The stream is binary, so line ends are written here as "\r\n". The text must hold bare "\n",
    // since an existing "\r" would be doubled.
    if (c == '\n') out.put('\r');
    out.put(c);
  }
  // Closing writes out what is still buffered, so the check after it also catches a disk that
  // fills up at the end.
  out.close();
  if (!out) throw FileIOException(ErrorId::kStreamWrite, m_fileName);
  // The baseline for Diff: the Ids of all sections that have both an Id and a fieldType, which is
  // what marks a field here.
  m_flushedIds.clear();
  for (const Record* r : GetSections()) {
    const std::wstring id = IniFile::GetValue(L"Id", r->Section);
    if (!id.empty() && !IniFile::GetValue(L"fieldType", r->Section).empty()) m_flushedIds.push_back(id);
  }
}

// Answers true when the file was taken over. It answers false with `message` untouched when the
// file cannot be opened, and false with `message` set when the document type does not suit the
// reader.
bool A2iATable::Diff(A2iAZoneLocZones* zones, A2iAZoneLocSubfields* subfields, A2iAZoneLocMappings* mappings,
                     std::wstring& message) {
  const std::wstring kept = GetContent();
  std::ifstream in(tarn::platform::ToNativePath(m_fileName), std::ios::binary);
  if (!in) return false;
  std::string bytes;
  char buffer[65536];
  // The last, shorter read fails but still delivers bytes, so gcount decides whether the loop goes
  // on.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<size_t>(in.gcount()));
    // Thrown before the table's text is touched, so nothing has to be put back.
    if (bytes.size() > kMaxTableFile) throw BaseException(ErrorId::kUnusableData, m_fileName);
  }
  // The text ends at the first zero byte; without one, find gives npos and everything is kept.
  bytes = bytes.substr(0, bytes.find('\0'));
  try {
    SetContent(StringToTarn(bytes));
  } catch (const std::exception&) {
    // A file the table cannot read leaves the previous text in place.
    SetContent(kept);
    throw LocatorException(307, L"Corrupt TBL string.");
  }
  const std::wstring type = IniFile::GetValue(L"documentType", kDoc);
  // The FieldReader takes Custom only, the CheckReader takes Check and DepositTicket; SingleField
  // and other readers are turned down.
  const bool supported = (m_reader == 1 && type == L"Custom") ||
                         (m_reader == 0 && (type == L"Check" || type == L"DepositTicket"));
  if (!supported) {
    message = ReplaceAll(kUnsupportedType, L"%s", type);
    SetContent(kept);
    return false;
  }
  // The file's text is the table's now; should applying it fail all the
  // same, the previous text comes back and the caller gets the table's own
  // error, never a standard-library one.
  try {
    SetA2iADocumentTypeAsString(type);
    int32_t counter = 0;
    std::vector<std::wstring> seen;
    // Adds a zone with a generated name, the counter starting at 0 in each Diff. Updates stay off
    // until the zone has been filled from its section. The pointer returned is borrowed: the
    // collection's reference keeps the zone alive.
    const auto newZone = [&](const std::wstring& base) {
      A2iAZoneLocZone* zone = A2iAZoneLocZone::Create(this);
      zone->SetEnableUpdate(false);
      zone->SetNameDirect(base + GetA2iANewZoneName() + L"." + IntToString(counter++));
      zones->AppendItem(zone);
      zone->Release();
      return zone;
    };
    for (const Record* header : GetSections()) {
      const std::wstring section = header->Section;
      if (IniFile::GetValue(L"fieldType", section).empty()) continue;
      const std::wstring id = IniFile::GetValue(L"Id", section);
      A2iAZoneLocZone* zone = nullptr;
      // The first field with an Id keeps it; a further one with the same Id gets a zone of its own
      // under a generated name, so two fields never share a zone.
      if (!id.empty() && std::find(seen.begin(), seen.end(), id) != seen.end()) {
        zone = newZone(L"");
      } else if (!id.empty()) {
        seen.push_back(id);
        if (zones->ItemExistsByName(id)) {
          zone = zones->GetItemByName(id);
          // Crossing off each Id that is still present leaves exactly the vanished fields in
          // m_flushedIds.
          m_flushedIds.erase(std::remove(m_flushedIds.begin(), m_flushedIds.end(), id), m_flushedIds.end());
        } else {
          zone = newZone(id);
        }
      } else {
        zone = newZone(L"");
      }
      // Must come before SectionToZone, which takes the zone's name from the section's Id.
      // Otherwise an empty or duplicate Id from the file would replace the name just generated.
      SetValue(L"Id", zone->GetName(), section);
      SectionToZone(section, zone);
      zone->SetEnableUpdate(true);
      const int32_t i = SectionIndex(section);
      const std::wstring info = Numbered(GetFieldInfoDefine(), i);
      // Defaults fill in only what the file leaves out, here and for Characters fields below.
      if (!RecordExists(L"country", info)) SetValue(L"country", m_country, info);
      if (IniFile::GetValue(L"fieldType", section) == L"Characters") {
        const std::wstring chars = Numbered(GetCaseCharactersDefine(), i);
        if (!RecordExists(L"charactersType", chars)) SetValue(L"charactersType", L"Digits", chars);
        if (!RecordExists(L"spaceDetection", chars)) SetValue(L"spaceDetection", L"No", chars);
      }
    }
    // Fields the file no longer has: their zones go, with their mappings, and
    // a sub-field goes when no other mapping still feeds it.
    const std::vector<std::wstring> vanished = m_flushedIds;
    for (const std::wstring& id : vanished) {
      if (!zones->ItemExistsByName(id)) continue;
      A2iAZoneLocZone* zone = zones->GetItemByName(id);
      // Taken before the removal, after which the zone may no longer exist.
      const int32_t zoneId = zone->GetId();
      zones->RemoveItemByName(id);
      // Runs backwards so that removing an entry does not shift the ones still to be visited.
      for (int32_t m = static_cast<int32_t>(mappings->GetCount()) - 1; m >= 0; --m) {
        A2iAZoneLocMapping* mapping = mappings->GetItem(m);
        if (mapping->GetZoneId() != zoneId) continue;
        const int32_t subfieldId = mapping->GetSubfieldId();
        mappings->RemoveItem(m);
        // Asked after the mapping is gone, so it sees only other mappings: a sub-field fed by two
        // zones survives the loss of one.
        if (!mappings->ItemExistsBySubfieldId(subfieldId) && subfields->ItemExistsById(subfieldId))
          subfields->RemoveItemById(subfieldId);
      }
    }
  } catch (const std::exception&) {
    SetContent(kept);
    throw LocatorException(307, L"Corrupt TBL string.");
  }
  // Without a new Flush, a further Diff has no baseline and would find no vanished fields.
  m_flushedIds.clear();
  return true;
}

void A2iATable::MoveRelatedFilesToLocalFolder(std::wstring folder) {
  // InsideFolder and the joined paths below rely on the trailing backslash.
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  std::vector<std::wstring> sections;
  for (const Record* r : GetSections())
    if (r->Section.rfind(L"MaskTable.persistentData", 0) != 0) sections.push_back(r->Section);
  for (const std::wstring& section : sections) {
    const std::wstring source = IniFile::GetValue(L"fileName", section);
    // Regular files only: a device or pipe named here would never end.
    std::error_code error;
    if (source.empty() || !TarnFileExists(source) ||
        !std::filesystem::is_regular_file(tarn::platform::ToNativePath(source), error))
      continue;
    std::wstring rest;
    // A file already in the folder is not copied; its name is just stored relative to the folder.
    if (InsideFolder(source, folder, rest)) {
      SetValue(L"fileName", rest, section);
      continue;
    }
    // The copy is named by the source's last part, after either separator.
    const size_t slash = source.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? source : source.substr(slash + 1);
    // Split at the last dot: "scan.v2.bmp" gives "scan.v2" and ".bmp". Without a dot the whole
    // name is the base.
    const size_t dot = name.rfind(L'.');
    const std::wstring base = name.substr(0, dot), extension = dot == std::wstring::npos ? L"" : name.substr(dot);
    std::wstring stored = base + extension;
    // A name in use by a file or folder gets a number before its extension: "logo.bmp", then
    // "logo1.bmp", then "logo2.bmp".
    for (int32_t n = 1; TarnFileExists(folder + stored) || TarnFolderExists(folder + stored); ++n)
      stored = base + IntToString(n) + extension;
    // Thrown before SetValue, so the section still names the original file when the copy fails.
    if (!TarnCopyFile(source, folder + stored, false)) throw FileIOException(ErrorId::kFileCreate, folder + stored);
    SetValue(L"fileName", stored, section);
  }
}

std::wstring A2iATable::IntToString(int32_t value) { return std::to_wstring(value); }

// Reads the leading number and ignores what follows: "12abc" gives 12. Empty, non-numeric or
// out-of-range text gives 0.
int32_t A2iATable::StringToInt(const std::wstring& text) {
  std::wistringstream in(text);
  in.imbue(std::locale::classic());
  int32_t value = 0;
  in >> value;
  return in.fail() ? 0 : value;
}

// The classic locale keeps the decimal point whatever the system's language. The stream's default
// precision writes six significant digits, so 1234.5678 becomes "1234.57".
std::wstring A2iATable::DoubleToString(double value) {
  std::wostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// Expects a decimal point: "12.5" gives 12.5, while "12,5" stops at the comma and gives 12. Text
// without a number gives 0.
double A2iATable::StringToDouble(const std::wstring& text) {
  std::wistringstream in(text);
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  return in.fail() ? 0.0 : value;
}

// Flush writes through this conversion and Diff reads through its counterpart below, so the two
// must stay a matching pair.
std::string A2iATable::TarnToString(const std::wstring& text) { return tarn::platform::ToAnsi(text); }

std::wstring A2iATable::StringToTarn(const std::string& text) { return tarn::platform::FromAnsi(text); }

}  // namespace Tarn
