/*
 * Holds INI-style text as records in text order and finds them by key and section. Content owns
 * the records, while Index only points to them, so whatever adds, removes or renames a record must
 * keep both in step. A section header is a record with an empty key, and its entries repeat the
 * section name. Load builds the records from text and Save writes them back in the order of
 * Content.
 */
#include "IniFile.h"

#include <stdexcept>

namespace {

const wchar_t* const kBlanks = L" \t\n\r";

// Cuts blanks at both ends, including the carriage return that getline leaves on CRLF lines. A
// line of blanks gives an empty string, which Load skips.
std::wstring Trim(const std::wstring& line) {
  const size_t first = line.find_first_not_of(kBlanks);
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = line.find_last_not_of(kBlanks);
  return line.substr(first, last - first + 1);
}

}  // namespace

IniFile::~IniFile() { ContentClear(); }

std::wstring IniFile::GetContent() {
  std::wstringstream stream;
  Save(stream);
  return stream.str();
}

bool IniFile::SetContent(std::wstring text) {
  std::wstringstream stream(text);
  return Load(stream);
}

bool IniFile::Load(std::wstringstream& stream) {
  // The flags are reset before seeking, since seekg does nothing on a stream whose fail bit is
  // still set from an earlier read to the end.
  stream.clear();
  stream.seekg(0);
  ContentClear();
  std::wstring section;
  for (std::wstring raw; std::getline(stream, raw, L'\n');) {
    std::wstring line = Trim(raw);
    if (line.empty()) continue;
    Record* record = new Record();
    // An entry whose name holds "[" and whose value is empty is written as
    // "name = " and read back trimmed to "name =": still an entry.
    const bool emptyEntry = line.size() >= 2 && line.compare(line.size() - 2, 2, L" =") == 0;
    if (line.find(L'[') != std::wstring::npos && line.find(L" = ") == std::wstring::npos &&
        !(emptyEntry && line.rfind(L']') == std::wstring::npos)) {
      const size_t close = line.rfind(L']');
      if (close == std::wstring::npos || close < 1) {
        delete record;
        throw std::out_of_range("IniFile: a header without its closing bracket");
      }
      // The last closing bracket counts, so a name may itself contain one: "[a]b]" has it at 4,
      // and three characters from 1 give "a]b".
      line = line.substr(1, close - 1);
      record->Section = line;
      section = line;
    }
    // The first separator splits the line, so "a = b = c" gives key "a" and value "b = c".
    const size_t equals = line.find(L" = ");
    if (equals != std::wstring::npos) {
      record->Section = section;
      record->Key = line.substr(0, equals);
      record->Value = line.substr(equals + 3);
    } else {
      // Trimming has cut the blank after the equals sign of an empty value, so "name =" is matched
      // here in its shorter form.
      const size_t bare = line.find(L" =");
      if (bare != std::wstring::npos) {
        record->Section = section;
        record->Key = line.substr(0, bare);
        record->Value.clear();
      }
    }
    ContentPushBack(record);
  }
  return true;
}

bool IniFile::Save(std::wstringstream& stream) {
  stream.str(std::wstring());
  stream.clear();
  bool first = true;
  for (const Record* r : Content) {
    if (r->Key.empty()) {
      // A blank line separates sections, except before the first record; Load skips it when
      // reading the text back.
      if (!first) stream << L'\n';
      stream << L'[' << r->Section << L"]\n";
    } else {
      stream << r->Key << L" = " << r->Value << L'\n';
    }
    first = false;
  }
  return true;
}

// Builds the key of Index: "Left" in section "Zone1" becomes "Left@Zone1", and the header of that
// section, having no key, "@Zone1".
std::wstring IniFile::GetKey(std::wstring key, std::wstring section) { return key + L"@" + section; }

bool IniFile::RecordExists(std::wstring key, std::wstring section) const {
  return Index.count(GetKey(key, section)) != 0;
}

bool IniFile::SectionExists(std::wstring section) const { return Index.count(GetKey(L"", section)) != 0; }

IniFile::RecordList IniFile::GetRecord(std::wstring key, std::wstring section) const {
  const auto it = Index.find(GetKey(key, section));
  return it == Index.end() ? RecordList{} : RecordList{it->second};
}

std::wstring IniFile::GetValue(std::wstring key, std::wstring section) const {
  const auto it = Index.find(GetKey(key, section));
  return it == Index.end() ? std::wstring() : it->second->Value;
}

// Overwrites an existing value, adds a missing key to an existing section, or appends header and
// entry when the section is missing.
bool IniFile::SetValue(std::wstring key, std::wstring value, std::wstring section) {
  if (SectionExists(section)) {
    const auto it = Index.find(GetKey(key, section));
    if (it != Index.end()) {
      it->second->Value = value;
      return true;
    }
    auto position = Content.begin();
    while (position != Content.end() && (*position)->Section != section) ++position;
    // Steps past the section's first record, so a new key comes before the older ones: adding b to
    // a header followed by a gives header, b, a.
    if (position != Content.end()) ++position;
    ContentInsert(position, new Record{section, key, value});
    return true;
  }
  ContentPushBack(new Record{section, L"", L""});
  ContentPushBack(new Record{section, key, value});
  return true;
}

// Removes one record only, the first match in text order; later duplicates stay.
bool IniFile::DeleteRecord(std::wstring key, std::wstring section) {
  for (auto it = Content.begin(); it != Content.end(); ++it) {
    if ((*it)->Section == section && (*it)->Key == key) {
      ContentErase(it);
      return true;
    }
  }
  return false;
}

bool IniFile::DeleteSection(std::wstring section) {
  // Walks from the end: ContentErase returns the position after the removed record, and the next
  // decrement leads to the one before it. The result is true even if nothing matched.
  for (auto it = Content.end(); it != Content.begin();) {
    --it;
    if ((*it)->Section == section) it = ContentErase(it);
  }
  return true;
}

// The returned pointers still belong to Content and are valid only until their record is deleted
// or the content is reloaded.
IniFile::RecordList IniFile::GetSections() const {
  RecordList sections;
  for (Record* r : Content)
    if (r->Key.empty()) sections.push_back(r);
  return sections;
}

IniFile::RecordList IniFile::GetSection(std::wstring section) const {
  RecordList entries;
  for (Record* r : Content)
    if (!r->Key.empty() && r->Section == section) entries.push_back(r);
  return entries;
}

bool IniFile::AddSection(std::wstring section) {
  ContentPushBack(new Record{section, L"", L""});
  return true;
}

bool IniFile::RenameSection(std::wstring oldName, std::wstring newName) {
  for (Record* r : Content) {
    if (r->Section != oldName) continue;
    const auto it = Index.find(GetKey(r->Key, oldName));
    // The old entry is found before Section changes, and erased only if it points to this record,
    // as a duplicate may own it.
    if (it != Index.end() && it->second == r) Index.erase(it);
    r->Section = newName;
    Index[GetKey(r->Key, newName)] = r;
  }
  return true;
}

// Takes ownership of the record. If the key and section already exist, Index now points to this
// newer record while the older one stays in Content.
void IniFile::ContentPushBack(Record* record) {
  Content.push_back(record);
  Index[GetKey(record->Key, record->Section)] = record;
}

void IniFile::ContentInsert(RecordList::iterator position, Record* record) {
  Content.insert(position, record);
  Index[GetKey(record->Key, record->Section)] = record;
}

IniFile::RecordList::iterator IniFile::ContentErase(RecordList::iterator position) {
  Record* record = *position;
  const std::wstring key = GetKey(record->Key, record->Section);
  const auto next = Content.erase(position);
  const auto indexed = Index.find(key);
  // Index needs repair only if it pointed to the erased record; with duplicates it may point to
  // another one, which stays as it is.
  if (indexed != Index.end() && indexed->second == record) {
    // Another record of the same key stays findable: the last one in text order.
    Record* remaining = nullptr;
    for (Record* r : Content)
      if (r->Key == record->Key && r->Section == record->Section) remaining = r;
    if (remaining != nullptr) indexed->second = remaining; else Index.erase(indexed);
  }
  // Deleted last, because the search for a remaining duplicate still compares with its key and
  // section.
  delete record;
  return next;
}

void IniFile::ContentClear() {
  for (Record* r : Content) delete r;
  Content.clear();
  Index.clear();
}
