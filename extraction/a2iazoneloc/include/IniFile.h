// IniFile: a sectioned key and value text held as records in text order
// with an index for lookups by key and section - the form in which the A2iA
// engines read their document tables. The base of the A2iA document table,
// which alone uses it: its constructor and operations are protected. It works
// on wide text in memory and never touches a file.
//
// Reading: lines split at line feeds and trimmed of " \t\n\r"; a line with
// "[" and without " = " is a header (its first character and everything from
// its last "]" on are cut away; without any "]" reading fails with
// std::out_of_range, keeping the records read so far); then a line with
// " = " is an entry (key before the first " = ", value after it), else a
// line with " =" an entry with an empty value; every line becomes a record,
// so a line that passes neither test is a header of the empty name.
// Writing: an empty line before every header but the first, "[name]",
// "key = value" lines, line feeds only.
//
// Lookup keys are the Key, "@" and the Section (a header: "@" and its name).
// Of records that share a lookup key the index holds the last one pushed or
// inserted; when that one is erased, the index moves to the last remaining
// record of the same key, so none becomes unfindable.
// Lookups cost O(log n); listing, deleting and renaming sections and
// finding the insertion point of a new entry scan the records.
#pragma once

#include <list>
#include <map>
#include <sstream>
#include <string>

#include "tarn/platform/Export.h"

class TARN_EXPORT IniFile {
 public:
  struct Record {
    std::wstring Section;
    std::wstring Key;
    std::wstring Value;
  };
  using RecordList = std::list<Record*>;

  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

 protected:
  IniFile() = default;
  virtual ~IniFile();
  virtual std::wstring GetContent();
  virtual bool SetContent(std::wstring text);

  bool Load(std::wstringstream& stream);
  bool Save(std::wstringstream& stream);
  static std::wstring GetKey(std::wstring key, std::wstring section);
  bool RecordExists(std::wstring key, std::wstring section) const;
  bool SectionExists(std::wstring section) const;
  RecordList GetRecord(std::wstring key, std::wstring section) const;
  std::wstring GetValue(std::wstring key, std::wstring section) const;
  bool SetValue(std::wstring key, std::wstring value, std::wstring section);
  bool DeleteRecord(std::wstring key, std::wstring section);
  bool DeleteSection(std::wstring section);
  RecordList GetSections() const;
  RecordList GetSection(std::wstring section) const;
  bool AddSection(std::wstring section);
  bool RenameSection(std::wstring oldName, std::wstring newName);

  void ContentPushBack(Record* record);
  void ContentInsert(RecordList::iterator position, Record* record);
  RecordList::iterator ContentErase(RecordList::iterator position);
  void ContentClear();

  RecordList Content;
  std::map<std::wstring, Record*> Index;
};
